#!/usr/bin/python3
"""A real client of the decoders' queries: PyVISA over pyvisa-py's TCPIP
SOCKET resource reads decoder 1's annotations as a block, lxi-tools the
number of decoders. Prints one JSON object for the test to check.

Usage: readAnnotations.py PORT"""

import json
import subprocess
import sys

import pyvisa


def main():
    port = int(sys.argv[1])
    manager = pyvisa.ResourceManager("@py")
    scope = manager.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n", timeout=20000)
    try:
        name = scope.query(":DEC1:NAME?")
        annotations = scope.query_binary_values(":DECoder1:ANNotations?", datatype="B", container=bytes)
        errors = scope.query(":SYST:ERR?")
    finally:
        scope.close()
        manager.close()
    # pyvisa has let go of the one connection a server takes: lxi's is next.
    count = subprocess.run(["lxi", "scpi", "--address", "127.0.0.1", "--port", str(port), "--raw", ":DEC:COUN?"],
                           capture_output=True, text=True, timeout=30)
    print(json.dumps({"name": name, "annotations": annotations.decode(), "errors": errors,
                      "count": count.stdout.strip(), "lxi_status": count.returncode}))


if __name__ == "__main__":
    main()
