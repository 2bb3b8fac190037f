"""What python3-xlrd reads from a workbook Tallyra wrote, one fact a line:

  sheet    <index> <name as JSON>
  cell     <sheet> <row> <col> <kind> <value> <number format as JSON> <font weight> <horizontal alignment>
  colwidth <sheet> <col> <width in 1/256 of a character>

kind is text, number, date, bool, error or blank; a text is written as JSON,
a number or date as Python's repr of the float. Usage: xlrd_written.py FILE
"""
import json
import sys

import xlrd

KINDS = {
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for s, sheet in enumerate(book.sheets()):
        print("sheet\t%d\t%s" % (s, json.dumps(sheet.name)))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                kind = KINDS[cell.ctype]
                if kind == "text":
                    value = json.dumps(cell.value)
                elif kind in ("number", "date"):
                    value = repr(float(cell.value))
                else:
                    value = str(cell.value) if kind != "blank" else ""
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                font = book.font_list[xf.font_index]
                print("cell\t%d\t%d\t%d\t%s\t%s\t%s\t%d\t%d" % (
                    s, r, c, kind, value, json.dumps(fmt), font.weight, xf.alignment.hor_align))
        for c in sorted(sheet.colinfo_map):
            print("colwidth\t%d\t%d\t%d" % (s, c, sheet.colinfo_map[c].width))


if __name__ == "__main__":
    main(sys.argv[1])
