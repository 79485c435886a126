"""numpy's least-squares fit of a tone and its harmonics, the oracle of the
distortion figures.

Reads cases from standard input, each two lines: "<sample rate> <frequency
near the tone>" and the samples separated by spaces. For each, the frequency
is found by a golden-section search within half a bin of the one given, each
step a linear least-squares fit (numpy's lstsq) of DC, the fundamental and
its harmonics 2 to 10 more than a bin below the Nyquist frequency. Writes one line a case:
the frequency, the fundamental's mean square, the harmonics' summed mean
square, the largest harmonic's mean square, and the mean square of what the
fit leaves.
"""

import sys

import numpy as np

HIGHEST_HARMONIC = 10


def fit(volts, rate, hz):
    n = len(volts)
    t = np.arange(n) / rate
    # No harmonic within a bin of the Nyquist frequency, where its sine
    # column all but vanishes.
    harmonics = [h for h in range(1, HIGHEST_HARMONIC + 1) if h * hz < rate / 2 - rate / n]
    columns = [np.ones(n)]
    for h in harmonics:
        columns += [np.cos(2 * np.pi * h * hz * t), np.sin(2 * np.pi * h * hz * t)]
    a = np.column_stack(columns)
    x, _, _, _ = np.linalg.lstsq(a, volts, rcond=None)
    residual = volts - a @ x
    squares = [(x[1 + 2 * i]**2 + x[2 + 2 * i]**2) / 2 for i in range(len(harmonics))]
    return np.mean(residual**2), squares


def best_frequency(volts, rate, hz):
    half_bin = rate / len(volts) / 2
    low, high = hz - half_bin, hz + half_bin
    golden = (np.sqrt(5) - 1) / 2
    a = high - golden * (high - low)
    b = low + golden * (high - low)
    fa, fb = fit(volts, rate, a)[0], fit(volts, rate, b)[0]
    while high - low > 1e-9 * half_bin:
        if fa < fb:
            high, b, fb = b, a, fa
            a = high - golden * (high - low)
            fa = fit(volts, rate, a)[0]
        else:
            low, a, fa = a, b, fb
            b = low + golden * (high - low)
            fb = fit(volts, rate, b)[0]
    return (low + high) / 2


def main():
    lines = sys.stdin.read().splitlines()
    for head, samples in zip(lines[0::2], lines[1::2]):
        rate, hz = (float(v) for v in head.split())
        volts = np.array([float(v) for v in samples.split()])
        hz = best_frequency(volts, rate, hz)
        residual, squares = fit(volts, rate, hz)
        harmonics = squares[1:]
        print("%.17g %.17g %.17g %.17g %.17g" %
              (hz, squares[0], sum(harmonics), max(harmonics, default=0.0), residual))
    return 0


if __name__ == "__main__":
    sys.exit(main())
