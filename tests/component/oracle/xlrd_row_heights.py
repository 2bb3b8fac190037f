#!/usr/bin/python3
"""The height python3-xlrd gives each of the first sheet's rows, in twips, one
line per row asked for, fields separated by one TAB:

    row  ROW  HEIGHT

A row with a ROW record has its height, unless the record flags the row as
one of the sheet's default height (bit 15 of the height word, xlrd's
has_default_height); that row, and a row without a ROW record, has the
sheet's DEFAULTROWHEIGHT.

Usage: xlrd_row_heights.py FILE.xls ROW...
"""
import sys

import xlrd


def main(path, rows):
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
    for row in rows:
        info = sheet.rowinfo_map.get(row)
        height = sheet.default_row_height if info is None or info.has_default_height else info.height
        print("row\t%d\t%s" % (row, height))


if __name__ == "__main__":
    main(sys.argv[1], [int(r) for r in sys.argv[2:]])
