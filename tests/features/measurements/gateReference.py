"""numpy's frequency and duty of a part of a saved sweep, the measurement gate's oracle.

Arguments: the CSV the program saved, the column of the input (1 for the first
input saved), and the first and last sample of the part. Prints the frequency in
hertz and the duty in percent, each from the crossings of the level halfway
between the part's extremes, interpolated between samples; "none" for each when
the part holds no whole period.
"""

import sys

import numpy as np


def crossings(v, level, rising):
    below = v < level if rising else v >= level
    above = ~below
    at = np.nonzero(below[:-1] & above[1:])[0]
    return at + (level - v[at]) / (v[at + 1] - v[at])


def main():
    path, column, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    volts = np.loadtxt(path, delimiter=",", skiprows=1, usecols=column)[first : last + 1]
    level = (volts.min() + volts.max()) / 2
    rises = crossings(volts, level, True)
    falls = crossings(volts, level, False)
    if len(rises) < 2:
        print("none none")
        return
    interval = np.loadtxt(path, delimiter=",", skiprows=1, usecols=0, max_rows=2)
    dt = (interval[1] - interval[0]) / 1000  # the times are in ms
    period = (rises[-1] - rises[0]) / (len(rises) - 1)
    # Each whole period's high time: from its rise to the fall after it.
    high = [falls[falls > r][0] - r for r in rises[:-1]]
    print(f"{1 / (period * dt):.9g} {100 * np.mean(high) / period:.9g}")


main()
