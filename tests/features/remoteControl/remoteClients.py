#!/usr/bin/python3
"""Real clients on the real program started with --remote=PORT: Python's
socket, PyVISA over pyvisa-py's TCPIP SOCKET resource, and lxi-tools. A
malformed line, a megabyte line, a second client and a client killed in the
middle of a block each leave the program serving the next client.

Usage: remoteClients.py PATH_TO_VANTOR"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

VANTOR = None
PROGRAM = None
PORT = None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_program():
    global PROGRAM, PORT
    PORT = free_port()
    argv = [VANTOR, f"--remote={PORT}"]
    if not os.environ.get("DISPLAY"):
        argv = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -dpi 96"] + argv
    env = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="vantor-remote-"))
    log = tempfile.TemporaryFile()
    PROGRAM = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if PROGRAM.poll() is not None:
            log.seek(0)
            raise RuntimeError("vantor ended at start: " + log.read().decode(errors="replace"))
        try:
            with Client() as client:
                if client.ask(":CHAN1:DISP?") in ("0", "1") and client.ask("*IDN?").startswith("Vantor,"):
                    return
        except OSError:
            time.sleep(0.2)
    raise RuntimeError("vantor never listened on port %d" % PORT)


def stop_program():
    if PROGRAM and PROGRAM.poll() is None:
        os.killpg(PROGRAM.pid, signal.SIGTERM)
        try:
            PROGRAM.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(PROGRAM.pid, signal.SIGKILL)
            PROGRAM.wait()


class Client:
    """One raw socket connection, LF-terminated answers."""

    def __init__(self, timeout=20):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=timeout)
        self.file = self.sock.makefile("rb")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.file.close()
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else (data + "\r\n").encode())

    def ask(self, line):
        self.send(line)
        return self.file.readline().decode().rstrip("\n")

    def block(self, line):
        self.send(line)
        assert self.file.read(1) == b"#"
        digits = int(self.file.read(1))
        data = self.file.read(int(self.file.read(digits)))
        assert self.file.read(1) == b"\n"
        return data

    def errors(self):
        codes = []
        while True:
            answer = self.ask(":SYST:ERR?")
            if answer.startswith("0,"):
                return codes
            codes.append(int(answer.split(",")[0]))


class RealClients(unittest.TestCase):
    def setUp(self):
        self.assertIsNone(PROGRAM.poll(), "the program still runs")

    def served(self):
        with Client() as client:
            self.assertTrue(client.ask("*IDN?").startswith("Vantor,Vantor USB Scope,"))

    def test_settings_and_a_sweep_over_the_socket(self):
        with Client() as client:
            client.send(":CHAN1:DISP ON;:CHAN1:SCAL 1V;:SOUR1:FUNC SIN;:SOUR1:FREQ 250Hz;:SOUR1:VOLT 2;"
                        ":SOUR1:POL BIP;:OUTP1 ON;:TIM:SCAL 1ms")
            self.assertEqual(client.ask(":SINGle;*OPC?"), "1")
            self.assertEqual(client.ask(":CHAN1:SCAL?;:SOUR1:FREQ?;:OUTP1?"), "1.000000E+00;2.500000E+02;1")
            self.assertEqual(client.errors(), [])
            frequency = float(client.ask(":MEAS:FREQ? CHAN1"))
            self.assertAlmostEqual(frequency, 250, delta=2.5)
            amplitude = float(client.ask(":MEAS:VPP? CHAN1"))
            self.assertAlmostEqual(amplitude, 4.0, delta=0.1)
            # Autoscaled, input 1 alone: 4 V peak to peak at 1 V/div, two
            # periods and more of 250 Hz in 12 divisions.
            self.assertEqual(client.ask(":CHAN2:DISP 0;:CHAN3:DISP 0;:CHAN4:DISP 0;:CHAN1:SCAL 50mV;:TIM:SCAL 20us;"
                                        ":AUToscale;*OPC?"), "1")
            self.assertEqual(client.ask(":CHAN1:SCAL?;:TIM:SCAL?"), "1.000000E+00;1.000000E-03")
            self.assertEqual(client.errors(), [])

    def test_pyvisa_reads_the_same_sweep_in_word_and_ascii(self):
        import pyvisa
        manager = pyvisa.ResourceManager("@py")
        scope = manager.open_resource(f"TCPIP::127.0.0.1::{PORT}::SOCKET", read_termination="\n",
                                      timeout=20000)
        try:
            self.assertTrue(scope.query("*IDN?").startswith("Vantor,"))
            scope.write(":CHAN2:DISP ON;:SOUR2:FUNC TRI;:SOUR2:FREQ 100;:OUTP2 ON;:TIM:SCAL 2ms")
            self.assertEqual(scope.query(":SING;*OPC?"), "1")
            scope.write(":WAV:SOUR CHAN2;:WAV:FORM WORD")
            pre = [float(x) for x in scope.query(":WAV:PRE?").split(",")]
            self.assertEqual(len(pre), 10)
            codes = scope.query_binary_values(":WAV:DATA?", datatype="H", is_big_endian=False,
                                              container=list)
            self.assertEqual(len(codes), int(pre[2]))
            word = [(c - pre[9]) * pre[7] + pre[8] for c in codes]
            scope.write(":WAV:FORM ASC")
            ascii_block = scope.query_binary_values(":WAV:DATA?", datatype="B", container=bytes)
            volts = [float(v) for v in ascii_block.decode().split(",")]
            self.assertEqual(len(volts), len(word))
            self.assertLessEqual(max(abs(a - b) for a, b in zip(word, volts)), pre[7] / 2 + 1e-6)
            self.assertGreater(max(volts) - min(volts), 0.9, "the triangle of 1 V is there")
            self.assertEqual(scope.query(":SYST:ERR?"), '0,"No error"')
        finally:
            scope.close()
            manager.close()

    def test_pyvisa_reads_the_spectrum_windows_peak_of_the_sweep(self):
        import numpy
        import pyvisa
        manager = pyvisa.ResourceManager("@py")
        scope = manager.open_resource(f"TCPIP::127.0.0.1::{PORT}::SOCKET", read_termination="\n",
                                      timeout=20000)
        try:
            scope.write(":CHAN1:DISP ON;:CHAN1:SCAL 1;:SOUR1:FUNC SIN;:SOUR1:FREQ 1.3kHz;:SOUR1:VOLT 2;"
                        ":SOUR1:POL BIP;:OUTP1 ON;:TIM:SCAL 1ms;:SPECtrum:DISPlay ON;:SPECtrum:SOUR CHAN1")
            self.assertEqual(scope.query(":SING;*OPC?"), "1")
            hz, dbv = (float(x) for x in scope.query(":SPECtrum:PEAK1?").split(","))
            self.assertEqual(scope.query(":SPECtrum:UNIT?"), "DBV")
            thd = float(scope.query(":SPECtrum:THD?"))
            scope.write(":WAV:SOUR CHAN1;:WAV:FORM ASC")
            volts = numpy.array([float(v) for v in scope.query_binary_values(
                ":WAV:DATA?", datatype="B", container=bytes).decode().split(",")])
            interval = float(scope.query(":WAV:PRE?").split(",")[4])
            self.assertEqual(scope.query(":SYST:ERR?"), '0,"No error"')
        finally:
            scope.close()
            manager.close()
        # numpy's FFT of the same sweep finds the tone, and a least-squares
        # sine at the window's frequency its level.
        bin_hz = 1 / (interval * len(volts))
        spectrum = numpy.abs(numpy.fft.rfft((volts - volts.mean()) * numpy.hanning(len(volts))))
        self.assertAlmostEqual(hz, numpy.argmax(spectrum) * bin_hz, delta=bin_hz)
        t = numpy.arange(len(volts)) * interval
        basis = numpy.column_stack([numpy.sin(2 * numpy.pi * hz * t), numpy.cos(2 * numpy.pi * hz * t),
                                    numpy.ones_like(t)])
        (a, b, _), *_ = numpy.linalg.lstsq(basis, volts, rcond=None)
        self.assertAlmostEqual(dbv, 20 * numpy.log10(numpy.hypot(a, b) / numpy.sqrt(2)), delta=0.5)
        self.assertLess(thd, 1.0, "a clean sine: well under 1 %")

    def test_lxi_one_liner(self):
        answer = subprocess.run(["lxi", "scpi", "--address", "127.0.0.1", "--port", str(PORT), "--raw", "*IDN?"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertTrue(answer.stdout.startswith("Vantor,Vantor USB Scope,"), answer.stdout)

    def test_faulty_clients_leave_the_next_one_served(self):
        with Client() as client:
            client.send(b"\x00\xff\xfe:garbage\x01\n")
            client.send(b"A" * (1 << 20) + b"\n")
            client.send(b":CHAN1:DISP ON;:CHAN1:SCAL 1\n")
            self.assertEqual(client.errors()[:2], [-101, -223])
            # The same connection goes on.
            self.assertEqual(client.ask(":CHAN1:SCAL?"), "1.000000E+00")
            # A second client is refused with the reason while this one is served.
            with Client() as second:
                refusal = second.file.readline().decode()
                self.assertIn("another client", refusal)
                self.assertEqual(second.file.read(), b"", "then closed")
            self.assertEqual(client.ask("*OPC?"), "1")
        self.served()

        # A client killed in the middle of reading a long block.
        killed = subprocess.Popen([sys.executable, "-c", f"""
import socket, time
s = socket.create_connection(("127.0.0.1", {PORT}))
s.sendall(b":CHAN1:DISP ON;:TIM:SCAL 0.5;:SING;*OPC?\\n")
s.recv(2)
s.sendall(b":WAV:FORM ASC" + b";:WAV:DATA?" * 40 + b"\\n")
s.recv(100)
print("reading", flush=True)
time.sleep(60)
"""], stdout=subprocess.PIPE)
        self.assertEqual(killed.stdout.readline(), b"reading\n")
        killed.kill()
        killed.wait()
        killed.stdout.close()
        self.served()


def main():
    global VANTOR
    VANTOR = sys.argv.pop(1)
    start_program()
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        stop_program()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
