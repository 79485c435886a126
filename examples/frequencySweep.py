#!/usr/bin/python3
"""A frequency sweep of A1, measuring input 1's amplitude at each step: the
response of whatever is wired between them."""
import pyvisa

scope = pyvisa.ResourceManager("@py").open_resource("TCPIP::127.0.0.1::5025::SOCKET", read_termination="\n",
                                                    timeout=20000)
scope.write(":CHAN1:DISP ON;:SOUR1:FUNC SIN;:SOUR1:VOLT 2;:SOUR1:POL BIP;:OUTP1 ON")
for hertz in (10, 20, 50, 100, 200, 500, 1000, 2000, 5000):
    # About ten periods on the screen at each step.
    scope.write(f":SOUR1:FREQ {hertz};:TIM:SCAL {1.0 / hertz}")
    scope.query(":SINGle;*OPC?")
    amplitude = float(scope.query(":MEAS:VAMP? CHAN1"))
    print(f"{hertz:6} Hz  {amplitude:.3f} V")
print(scope.query(":SYST:ERR?"))
