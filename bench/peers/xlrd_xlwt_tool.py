#!/usr/bin/python3
"""The peers' side of bench_peers: the commands of xls_peer_tool done by
python3-xlrd (reading) and python3-xlwt (writing), one command per process.
Run with /usr/bin/python3, where Debian installs both.

  xlrd_xlwt_tool.py read FILE             open the workbook with xlrd
  xlrd_xlwt_tool.py check FILE            open it and print a checksum of its cells
  xlrd_xlwt_tool.py loads N FILE          open it N times; prints the seconds per load
  xlrd_xlwt_tool.py write KIND ROWS FILE  write a sheet of ROWS x 10 with xlwt
"""
import os
import sys
import time

import xlrd

# xlrd reports oddities of a file (ChemStation's compound documents have some)
# on standard output, where bench_peers reads the result.
QUIET = open(os.devnull, "w")


def number_at(row, col):
    # The same values as xls_peer_tool: integers in even columns, sevenths in odd ones.
    v = row * 10.0 + col
    return v if col % 2 == 0 else v / 7.0


def text_at(row, col):
    return "Item %d of column %d" % (row, col)


def read(path):
    book = xlrd.open_workbook(path, logfile=QUIET)
    cells = sum(sh.nrows * sh.ncols for sh in book.sheets())
    print("sheets %d used-area cells %d" % (book.nsheets, cells))


def check(path):
    book = xlrd.open_workbook(path, logfile=QUIET)
    total, numbers, texts = 0.0, 0, 0
    for sh in book.sheets():
        for r in range(sh.nrows):
            for ctype, value in zip(sh.row_types(r), sh.row_values(r)):
                if ctype == xlrd.XL_CELL_NUMBER:
                    total += value
                    numbers += 1
                elif ctype == xlrd.XL_CELL_TEXT:
                    texts += 1
    print("numbers %d sum %.6e texts %d" % (numbers, total, texts))


def loads(count, path):
    t = time.perf_counter()
    for _ in range(count):
        xlrd.open_workbook(path, logfile=QUIET)
    print("%.9f" % ((time.perf_counter() - t) / count))


def write(kind, rows, path):
    import xlwt

    if kind not in ("numeric", "mixed"):
        raise SystemExit("unknown kind of sheet " + kind)
    book = xlwt.Workbook()
    sheet = book.add_sheet("Sheet1")
    for r in range(rows):
        row = sheet.row(r)
        for c in range(10):
            if kind == "mixed" and c < 5:
                row.write(c, text_at(r, c))
            else:
                row.write(c, number_at(r, c))
        # xlwt keeps every row object unless told it is done with it.
        if r % 1000 == 999:
            sheet.flush_row_data()
    book.save(path)
    print("written")


def main(argv):
    if len(argv) == 3 and argv[1] == "read":
        read(argv[2])
    elif len(argv) == 3 and argv[1] == "check":
        check(argv[2])
    elif len(argv) == 4 and argv[1] == "loads":
        loads(max(1, int(argv[2])), argv[3])
    elif len(argv) == 5 and argv[1] == "write":
        write(argv[2], int(argv[3]), argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
