#!/usr/bin/python3
"""Log input 1's mean and frequency and the USB power draw once a second, as
CSV on standard output, until interrupted."""
import time

import pyvisa

scope = pyvisa.ResourceManager("@py").open_resource("TCPIP::127.0.0.1::5025::SOCKET", read_termination="\n",
                                                    timeout=20000)
scope.write(":CHAN1:DISP ON;:MEAS:SOUR CHAN1;:RUN")
print("time,mean_V,frequency_Hz,power_W")
try:
    while True:
        mean, frequency, power = scope.query(":MEAS:VAVG?;:MEAS:FREQ?;:POW?").split(";")
        print(f"{time.time():.1f},{mean},{frequency},{power}", flush=True)
        time.sleep(1)
except KeyboardInterrupt:
    pass
