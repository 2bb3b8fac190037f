#!/usr/bin/env python3
"""What python3-xlrd reads of a workbook, for the structure-editing oracle
test. Run with /usr/bin/python3 (Debian's python3-xlrd). One line per item,
fields separated by one TAB:

  cell   SHEET ROW COL KIND VALUE FONTHEIGHT   every cell, blank ones too;
                                               KIND number (VALUE as "%.17g"),
                                               text, bool (TRUE/FALSE), error,
                                               blank (VALUE empty); the height
                                               of the cell format's font in
                                               twips
  merge  SHEET ROW1 COL1 ROW2 COL2             a merged area, last row and
                                               column included
  hlink  SHEET ROW COL URL                     each cell a hyperlink covers
  pane   SHEET FROZEN COLS ROWS                 a sheet's pane: frozen or split,
                                               the columns left of it and the
                                               rows above it
"""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for i, sh in enumerate(book.sheets()):
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                t = sh.cell_type(r, c)
                if t == xlrd.XL_CELL_EMPTY:
                    continue
                v = sh.cell_value(r, c)
                if t == xlrd.XL_CELL_NUMBER:
                    kind, shown = "number", "%.17g" % v
                elif t == xlrd.XL_CELL_TEXT:
                    kind, shown = "text", v
                elif t == xlrd.XL_CELL_BOOLEAN:
                    kind, shown = "bool", "TRUE" if v else "FALSE"
                elif t == xlrd.XL_CELL_ERROR:
                    kind, shown = "error", xlrd.error_text_from_code.get(v, "?")
                else:
                    kind, shown = "blank", ""
                font = book.font_list[book.xf_list[sh.cell_xf_index(r, c)].font_index]
                out.append("cell\t%d\t%d\t%d\t%s\t%s\t%d" % (i, r, c, kind, shown, font.height))
        for rlo, rhi, clo, chi in sh.merged_cells:
            out.append("merge\t%d\t%d\t%d\t%d\t%d" % (i, rlo, clo, rhi - 1, chi - 1))
        if sh.has_pane_record:
            out.append("pane\t%d\t%d\t%d\t%d" % (i, sh.panes_are_frozen, sh.vert_split_pos, sh.horz_split_pos))
        for h in sh.hyperlink_list:
            for r in range(h.frowx, h.lrowx + 1):
                for c in range(h.fcolx, h.lcolx + 1):
                    out.append("hlink\t%d\t%d\t%d\t%s" % (i, r, c, h.url_or_path))
    sys.stdout.buffer.write("".join(line + "\n" for line in out).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
