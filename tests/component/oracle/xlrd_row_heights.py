#!/usr/bin/python3
"""The height python3-xlrd gives each of the first sheet's rows, in twips, and
the row's settings, one line per row asked for, fields separated by one TAB:

    row  ROW  HEIGHT  SETTINGS

SETTINGS are the words of those the row's ROW holds, separated by spaces:
"custom" (the custom-height flag), "hidden", "level N" for an outline level
N above 0, "collapsed" and "formatted" (the row's own format, the flag xlrd
names has_default_xf_index); "-" for none.

xlrd splits a ROW record's height word into its low 15 bits and bit 15 (the
"default height" flag). The height is the component's rule over that word:
a word of the flag alone (0x8000) or of every bit (0xFFFF) has no height of
its own and takes the sheet's DEFAULTROWHEIGHT; any other word has its low
15 bits, the flag or not. A row without a ROW record takes the sheet's
DEFAULTROWHEIGHT too.

Usage: xlrd_row_heights.py FILE.xls ROW...
"""
import sys

import xlrd


def main(path, rows):
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
    for row in rows:
        info = sheet.rowinfo_map.get(row)
        word = None if info is None else info.height | (info.has_default_height << 15)
        height = sheet.default_row_height if word in (None, 0x8000, 0xFFFF) else info.height
        settings = []
        if info is not None:
            if info.height_mismatch:
                settings.append("custom")
            if info.hidden:
                settings.append("hidden")
            if info.outline_level:
                settings.append("level %d" % info.outline_level)
            if info.outline_group_starts_ends:
                settings.append("collapsed")
            if info.has_default_xf_index:
                settings.append("formatted")
        print("row\t%d\t%s\t%s" % (row, height, " ".join(settings) or "-"))


if __name__ == "__main__":
    main(sys.argv[1], [int(r) for r in sys.argv[2:]])
