#!/usr/bin/python3
"""Read one single sweep of input 1 and plot it (Debian: python3-pyvisa,
python3-pyvisa-py, python3-matplotlib). Start Vantor with --remote first."""
import pyvisa

scope = pyvisa.ResourceManager("@py").open_resource("TCPIP::127.0.0.1::5025::SOCKET", read_termination="\n",
                                                    timeout=20000)
print(scope.query("*IDN?"))
scope.write(":CHAN1:DISP ON;:CHAN1:SCAL 1V;:SOUR1:FREQ 100Hz;:OUTP1 ON;:TIM:SCAL 2ms")
scope.query(":SINGle;*OPC?")  # answers once the sweep is complete
scope.write(":WAV:SOUR CHAN1;:WAV:FORM WORD")
fmt, kind, points, count, xinc, xorg, xref, yinc, yorg, yref = (float(v) for v in scope.query(":WAV:PRE?").split(","))
codes = scope.query_binary_values(":WAV:DATA?", datatype="H", is_big_endian=False)
volts = [(c - yref) * yinc + yorg for c in codes]
times = [xorg + (i - xref) * xinc for i in range(len(volts))]

import matplotlib.pyplot as plt

plt.plot(times, volts)
plt.xlabel("s")
plt.ylabel("V")
plt.show()
