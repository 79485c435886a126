#!/usr/bin/python3
"""A1's 1 kHz sine into input 1 at amplitudes from 0.5 V to 4.5 V: the
spectrum window's THD, SNR and largest peak at each, as CSV on standard
output."""
import pyvisa

scope = pyvisa.ResourceManager("@py").open_resource("TCPIP::127.0.0.1::5025::SOCKET", read_termination="\n",
                                                    timeout=20000)
scope.write(":CHAN1:DISP ON;:SOUR1:FUNC SIN;:SOUR1:FREQ 1kHz;:SOUR1:POL BIP;:OUTP1 ON;"
            ":SPECtrum:DISP ON;:SPECtrum:SOUR CHAN1;:SPECtrum:UNIT DBV")
print("amplitude_V,thd_percent,snr_dB,peak_Hz,peak_dBV")
for quarter in range(2, 19, 2):
    amplitude = quarter / 4
    # Autoscaled at each amplitude, so the converter's steps stay fine, then
    # a slower time base than its few periods: the spectrum wants many.
    scope.query(f":SOUR1:VOLT {amplitude};:AUToscale;*OPC?")
    scope.query(":TIM:SCAL 2ms;:SINGle;*OPC?")
    thd, snr, peak = scope.query(":SPECtrum:THD?;:SPECtrum:SNR?;:SPECtrum:PEAK1?").split(";")
    print(f"{amplitude},{thd},{snr},{peak}", flush=True)
