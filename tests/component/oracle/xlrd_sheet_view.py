#!/usr/bin/python3
"""What python3-xlrd reads of each sheet's view, one line per sheet, fields
separated by one TAB:

    sheet  NAME  visibility=0|1|2  selected=0|1  scl=ZOOM|none  normal=ZOOM  preview=ZOOM
           shown=normal|preview  zoom=ZOOM  other=ZOOM

visibility is the BOUNDSHEET's hidden state (0 visible, 1 hidden, 2 very
hidden), selected WINDOW2's fSelected, scl the zoom of the SCL record, normal
and preview WINDOW2's wScaleNormal and wScaleSLV; shown the view the sheet
shows (WINDOW2's fSLV) and zoom that view's zoom as xlrd makes it of the two
records (the one the sheet opens with), other the zoom xlrd makes of them for
the view not shown (the page-break preview's default of 0 is 60).

Usage: xlrd_sheet_view.py FILE.xls
"""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        scl = sheet.scl_mag_factor
        preview = sheet.show_in_page_break_preview
        shown = sheet.cooked_page_break_preview_mag_factor if preview else sheet.cooked_normal_view_mag_factor
        other = sheet.cooked_normal_view_mag_factor if preview else sheet.cooked_page_break_preview_mag_factor
        print("sheet\t%s\tvisibility=%d\tselected=%d\tscl=%s\tnormal=%d\tpreview=%d\tshown=%s\tzoom=%d"
              "\tother=%d" % (
                  sheet.name, sheet.visibility, sheet.sheet_selected, "none" if scl is None else scl,
                  sheet.cached_normal_view_mag_factor, sheet.cached_page_break_preview_mag_factor,
                  "preview" if preview else "normal", shown, other))


if __name__ == "__main__":
    main(sys.argv[1])
