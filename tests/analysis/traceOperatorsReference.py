"""numpy's reading of the whole-sweep operators of math traces, their tests' oracle.

Reads cases from standard input, each two lines: "<operator> <parameter> <interval s>"
and the samples separated by spaces. Writes, for each case, one line of the
result. The derivative is numpy's gradient, the integral numpy's trapezoid rule
over every prefix of the sweep, the filters their difference equations
written out sample by sample.
"""

import sys

import numpy as np


def trapezoid(x, dx):
    # numpy 2 renamed trapz to trapezoid.
    rule = getattr(np, "trapezoid", None) or np.trapz
    return rule(x, dx=dx)


def low_pass(x, dt, fc):
    rc = 1 / (2 * np.pi * fc)
    a = dt / (rc + dt)
    y = np.empty(len(x))
    y[0] = x[0]
    for i in range(1, len(x)):
        y[i] = y[i - 1] + a * (x[i] - y[i - 1])
    return y


def high_pass(x, dt, fc):
    rc = 1 / (2 * np.pi * fc)
    b = rc / (rc + dt)
    y = np.empty(len(x))
    y[0] = 0
    for i in range(1, len(x)):
        y[i] = b * (y[i - 1] + x[i] - x[i - 1])
    return y


def moving_average(x, length):
    before = (length - 1) // 2
    after = length - 1 - before
    return np.array([x[max(0, i - before):i + after + 1].mean() for i in range(len(x))])


def apply(name, parameter, dt, x):
    if name == "gradient":
        return np.gradient(x, dt)
    if name == "trapezoid":
        return np.array([trapezoid(x[:i + 1], dt) for i in range(len(x))])
    if name == "lowpass":
        return low_pass(x, dt, parameter)
    if name == "highpass":
        return high_pass(x, dt, parameter)
    if name == "average":
        return moving_average(x, int(parameter))
    if name == "dcremove":
        return x - x.mean()
    raise ValueError("no operator named %r" % name)


def main():
    lines = sys.stdin.read().splitlines()
    for head, samples in zip(lines[0::2], lines[1::2]):
        name, parameter, dt = head.split()
        x = np.array([float(v) for v in samples.split()])
        print(" ".join("%.17g" % v for v in apply(name, float(parameter), float(dt), x)))


if __name__ == "__main__":
    main()
