"""numpy's spectra of sweeps, the oracle of the spectrum engine's tests.

Reads cases from standard input, each two lines: "<window> <remove DC 0|1>"
and the samples separated by spaces. Writes, for each case, one line of the
single-sided spectrum in mean square volts per bin, bins 0 to n/2, scaled so
that a sine on a bin reads its RMS squared whatever the window.
"""

import sys

import numpy as np


def window(name, n):
    i = np.arange(n)
    if name == "Rectangular":
        return np.ones(n)
    # numpy's own windows are symmetric: n + 1 points less the last are the
    # periodic ones a spectrum takes.
    if name == "Hann":
        return np.hanning(n + 1)[:-1]
    if name == "Hamming":
        return np.hamming(n + 1)[:-1]
    # Nuttall's four-term Blackman-Harris, and the flat-top of D'Antona and
    # Ferrero, from their published coefficients.
    if name == "Blackman-Harris":
        a = (0.35875, 0.48829, 0.14128, 0.01168)
    elif name == "Flat-top":
        a = (0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368)
    else:
        raise ValueError("no window named %r" % name)
    return sum((-1)**m * a[m] * np.cos(2 * np.pi * m * i / n) for m in range(len(a)))


def spectrum(name, remove_dc, volts):
    n = len(volts)
    w = window(name, n)
    if remove_dc:
        volts = volts - np.average(volts, weights=w)
    power = np.abs(np.fft.rfft(volts * w))**2 / w.sum()**2
    power[1:(n + 1) // 2] *= 2  # every bin with a mirror image below zero
    return power


def main():
    lines = sys.stdin.read().splitlines()
    for head, samples in zip(lines[0::2], lines[1::2]):
        name, remove_dc = head.rsplit(" ", 1)
        power = spectrum(name, remove_dc == "1", np.array([float(v) for v in samples.split()]))
        print(" ".join("%.17g" % p for p in power))
    return 0


if __name__ == "__main__":
    sys.exit(main())
