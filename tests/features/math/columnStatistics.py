"""One column of a saved CSV, read back by numpy: its maximum, minimum,
peak-to-peak, mean and rms, one a line."""
import sys

import numpy as np

path, column = sys.argv[1], int(sys.argv[2])
values = np.genfromtxt(path, delimiter=",", skip_header=1, usecols=column)
for figure in (values.max(), values.min(), np.ptp(values), values.mean(), np.sqrt(np.mean(values**2))):
    print(repr(float(figure)))
