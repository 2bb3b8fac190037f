#!/usr/bin/python3
"""The settings python3-xlrd reads from a workbook, one line each, fields
separated by one TAB:

    pane     SHEET  FROZEN  X  Y  TOPROW  LEFTCOL  ACTIVEPANE   (PANE record)
    pane     SHEET  none                                        (no PANE)
    view     SHEET  grid=0|1  rtl=0|1  zoom=NORMAL_VIEW_ZOOM    (WINDOW2)
    hbreaks  SHEET  (row, first col, last col)...               (when any)
    vbreaks  SHEET  (col, first row, last row)...               (when any)
    name     NAME   SCOPE  RESULT   (SCOPE: the sheet's name, or Workbook)

Usage: xlrd_settings.py FILE.xls
"""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        n = sheet.name
        if sheet.has_pane_record:
            print("pane\t%s\t%d\t%d\t%d\t%d\t%d\t%d" % (
                n, sheet.panes_are_frozen, sheet.vert_split_pos, sheet.horz_split_pos,
                sheet.horz_split_first_visible, sheet.vert_split_first_visible, sheet.split_active_pane))
        else:
            print("pane\t%s\tnone" % n)
        print("view\t%s\tgrid=%d\trtl=%d\tzoom=%d" % (
            n, sheet.show_grid_lines, sheet.columns_from_right_to_left, sheet.cached_normal_view_mag_factor))
        if sheet.horizontal_page_breaks:
            print("hbreaks\t%s\t%s" % (n, "\t".join(str(b) for b in sheet.horizontal_page_breaks)))
        if sheet.vertical_page_breaks:
            print("vbreaks\t%s\t%s" % (n, "\t".join(str(b) for b in sheet.vertical_page_breaks)))
    for name in book.name_obj_list:
        scope = book.sheet_by_index(name.scope).name if name.scope >= 0 else "Workbook"
        result = name.result.text if name.result is not None else "?"
        print("name\t%s\t%s\t%s" % (name.name, scope, result))


if __name__ == "__main__":
    main(sys.argv[1])
