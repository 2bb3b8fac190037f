#!/usr/bin/env python3
"""Times python3-xlrd reading each workbook given (run with /usr/bin/python3,
Debian's python3-xlrd): the best of five open_workbook calls, with and
without formatting_info, and the number of cells read."""
import sys
import time

import xlrd


def best(path, **kw):
    times = []
    cells = 0
    for _ in range(5):
        t = time.perf_counter()
        book = xlrd.open_workbook(path, **kw)
        times.append(time.perf_counter() - t)
        cells = sum(sh.nrows * sh.ncols for sh in book.sheets())
    return min(times), cells


for path in sys.argv[1:]:
    plain, cells = best(path)
    fmt, _ = best(path, formatting_info=True)
    print("%s: %d cells, xlrd %.0f ms, with formatting_info %.0f ms" % (path, cells, plain * 1e3, fmt * 1e3))
