#!/usr/bin/python3
"""Dumps the cells of Excel 97 workbooks as JSON, read by python3-xlrd.

    /usr/bin/python3 xls_cells.py BOOK.xls [BOOK.xls ...]

Prints {path: null | [{"name": sheet, "cells": [[row, col, kind, value], ...]}]}
where null marks a file xlrd cannot load and kind is "n" (number, dates
included), "s" (text), "b" (Boolean), "e" (error) or "blank" (a formatted
empty cell). Cells that hold nothing are left out.
"""

import json
import os
import sys

import xlrd

KINDS = {xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_DATE: "n", xlrd.XL_CELL_TEXT: "s",
         xlrd.XL_CELL_BOOLEAN: "b", xlrd.XL_CELL_ERROR: "e", xlrd.XL_CELL_BLANK: "blank"}


def dump(path):
    try:
        book = xlrd.open_workbook(path, formatting_info=True, logfile=open(os.devnull, "w"))
    except Exception:  # noqa: BLE001 - any failure means "cannot be loaded"
        return None
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                kind = KINDS.get(cell.ctype)
                if kind is None:
                    continue
                value = cell.value
                if kind == "n":
                    value = float(value)
                elif kind == "b":
                    value = bool(value)
                elif kind in ("e", "blank"):
                    value = None
                cells.append([r, c, kind, value])
        sheets.append({"name": sheet.name, "cells": cells})
    return sheets


def main(paths):
    json.dump({p: dump(p) for p in paths}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
