#!/usr/bin/python3
"""The formatting tables of a BIFF8 workbook as python3-xlrd reads them.

    /usr/bin/python3 xlrd_styles.py FILE

One line per item, fields separated by a TAB:

    format  KEY  TEXT                  each FORMAT record in file order (TEXT as JSON)
    xf      I  FONT  FMT  LOCKED  HIDDEN  HALIGN  VALIGN  ROT  INDENT  WRAP  SHRINK
            PATTERN  FORE  BACK  LSTYLE  LCOLOUR  RSTYLE  RCOLOUR  TSTYLE  TCOLOUR
            BSTYLE  BCOLOUR  DIAGDOWN  DIAGUP  DSTYLE  DCOLOUR  TEXTDIR
                                           each XF record, fields as stored
                                           (TEXTDIR: 0 context, 1 left-to-right,
                                           2 right-to-left)
    palette I  RRGGBB                  colour indexes 8..63 after any PALETTE record

The settings-reader oracle test prints the same lines from our model.
"""
import json
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=True,
                              logfile=open('/dev/null', 'w'))
    out = []
    for fmt in book.format_list:
        out.append('format\t%d\t%s' % (fmt.format_key, json.dumps(fmt.format_str, ensure_ascii=False)))
    for i, xf in enumerate(book.xf_list):
        a, b, g, p = xf.alignment, xf.border, xf.background, xf.protection
        fields = [i, xf.font_index, xf.format_key, p.cell_locked, p.formula_hidden,
                  a.hor_align, a.vert_align, a.rotation, a.indent_level, a.text_wrapped, a.shrink_to_fit,
                  g.fill_pattern, g.pattern_colour_index, g.background_colour_index,
                  b.left_line_style, b.left_colour_index, b.right_line_style, b.right_colour_index,
                  b.top_line_style, b.top_colour_index, b.bottom_line_style, b.bottom_colour_index,
                  b.diag_down, b.diag_up, b.diag_line_style, b.diag_colour_index, a.text_direction]
        out.append('xf\t' + '\t'.join(str(f) for f in fields))
    for i in range(8, 64):
        rgb = book.colour_map.get(i)
        if rgb:
            out.append('palette\t%d\t%02X%02X%02X' % (i, rgb[0], rgb[1], rgb[2]))
    sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))


if __name__ == '__main__':
    main(sys.argv[1])
