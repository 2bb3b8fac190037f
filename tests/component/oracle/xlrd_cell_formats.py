"""The cell-format fields python3-xlrd reads for each cell of a workbook's
first sheet, one cell a line, fields separated by a TAB:

  cell <row> <col> <diag down> <diag up> <diag line style> <diag colour index>
       <text direction> <font colour index> <font outline> <font shadow>
       <rotation> <indent> <font name>

text direction is 0 context, 1 left-to-right, 2 right-to-left; rotation as
the file holds it (91 to 180 turned down, 255 stacked).
Usage: xlrd_cell_formats.py FILE
"""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            if sheet.cell_type(r, c) == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[sheet.cell_xf_index(r, c)]
            b = xf.border
            a = xf.alignment
            font = book.font_list[xf.font_index]
            print("cell\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s" % (
                r, c, b.diag_down, b.diag_up, b.diag_line_style, b.diag_colour_index,
                a.text_direction, font.colour_index, font.outline, font.shadow,
                a.rotation, a.indent_level, font.name))


if __name__ == "__main__":
    main(sys.argv[1])
