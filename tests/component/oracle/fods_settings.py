#!/usr/bin/python3
"""The print and sheet settings LibreOffice shows in a flat ODF spreadsheet
(made by `soffice --headless --convert-to fods`), one line each, fields
separated by one TAB:

    table      SHEET  print-ranges=RANGES  protected=true|false  password=0|1  rtl=0|1
    titles     SHEET  cols=N  rows=N        (header columns and rows, when any)
    rowbreaks  SHEET  ROW...                (0-based rows with a page break before them)
    colbreaks  SHEET  COL...
    page       SHEET  header=TEXT  footer=TEXT
    layout     SHEET  margin-left=..  margin-right=..  scale-to-X=..  scale-to-Y=..
                      centering=..  orientation=..  grid=0|1
    pageorder  SHEET  ltr|ttb               (pages across first, or down first)
    tabcolor   SHEET  RRGGBB                (a sheet tab with a colour of its own)

A header or footer TEXT is its paragraphs' text, each region's as
"left:", "center:" or "right:" and its text, joined by "|"; the page number
field reads "&P", the page count "&N", the sheet name "&A".

Usage: fods_settings.py FILE.fods
"""
import sys
import xml.etree.ElementTree as ET

from odf_names import NS, q


def text_of(element):
    parts = []
    if element.text:
        parts.append(element.text)
    for child in element:
        tag = child.tag
        if tag == q("text:page-number"):
            parts.append("&P")
        elif tag == q("text:page-count"):
            parts.append("&N")
        elif tag == q("text:sheet-name"):
            parts.append("&A")
        elif tag == q("text:s"):
            parts.append(" " * int(child.get(q("text:c"), "1")))
        else:
            parts.append(text_of(child))
        if child.tail:
            parts.append(child.tail)
    return "".join(parts)


def header_text(element):
    if element is None:
        return ""
    regions = []
    for region in ("left", "center", "right"):
        r = element.find("style:region-" + region, NS)
        if r is not None:
            regions.append(region + ":" + "".join(text_of(p) for p in r.findall("text:p", NS)))
    if regions:
        return "|".join(regions)
    return "|".join(text_of(p) for p in element.findall("text:p", NS))


def repeated(element, attribute):
    return int(element.get(q(attribute), "1"))


def main(path):
    root = ET.parse(path).getroot()
    styles = {}
    for style in root.iter(q("style:style")):
        styles[style.get(q("style:name"))] = style
    masters = {m.get(q("style:name")): m for m in root.iter(q("style:master-page"))}
    layouts = {l.get(q("style:name")): l for l in root.iter(q("style:page-layout"))}

    def breaks_before(style_name, properties):
        style = styles.get(style_name)
        if style is None:
            return False
        props = style.find(properties, NS)
        return props is not None and props.get(q("fo:break-before")) == "page"

    for table in root.iter(q("table:table")):
        name = table.get(q("table:name"))
        table_style = styles.get(table.get(q("table:style-name")))
        props = table_style.find("style:table-properties", NS) if table_style is not None else None
        rtl = 1 if props is not None and props.get(q("style:writing-mode")) == "rl-tb" else 0
        print("table\t%s\tprint-ranges=%s\tprotected=%s\tpassword=%d\trtl=%d" % (
            name, table.get(q("table:print-ranges"), ""), table.get(q("table:protected"), "false"),
            1 if table.get(q("table:protection-key")) else 0, rtl))
        # The tab colour: ODF 1.3 names it in the table namespace, older
        # LibreOffice in its own.
        tab_color = None
        if props is not None:
            tab_color = props.get(q("table:tab-color")) or props.get(
                "{http://openoffice.org/2009/table}tab-color")
        if tab_color:
            print("tabcolor\t%s\t%s" % (name, tab_color.lstrip("#").upper()))

        header_cols = sum(repeated(c, "table:number-columns-repeated")
                          for h in table.findall("table:table-header-columns", NS)
                          for c in h.findall("table:table-column", NS))
        header_rows = sum(repeated(r, "table:number-rows-repeated")
                          for h in table.findall("table:table-header-rows", NS)
                          for r in h.findall("table:table-row", NS))
        if header_cols or header_rows:
            print("titles\t%s\tcols=%d\trows=%d" % (name, header_cols, header_rows))

        def breaks(kind):
            """The 0-based columns or rows with a page break before them,
            counted in order inside header groups or not."""
            found, index = [], 0
            for element in table.iter(q("table:table-" + kind)):
                if breaks_before(element.get(q("table:style-name")), "style:table-%s-properties" % kind):
                    found.append(index)
                index += repeated(element, "table:number-%ss-repeated" % kind)
            return found

        col_breaks, row_breaks = breaks("column"), breaks("row")
        if row_breaks:
            print("rowbreaks\t%s\t%s" % (name, "\t".join(str(r) for r in row_breaks)))
        if col_breaks:
            print("colbreaks\t%s\t%s" % (name, "\t".join(str(c) for c in col_breaks)))

        master = masters.get(table_style.get(q("style:master-page-name"))) if table_style is not None else None
        if master is None:
            continue
        print("page\t%s\theader=%s\tfooter=%s" % (
            name, header_text(master.find("style:header", NS)), header_text(master.find("style:footer", NS))))
        layout = layouts.get(master.get(q("style:page-layout-name")))
        lp = layout.find("style:page-layout-properties", NS) if layout is not None else None
        if lp is None:
            continue
        get = lambda attribute: lp.get(q(attribute), "")
        print("layout\t%s\tmargin-left=%s\tmargin-right=%s\tscale-to-X=%s\tscale-to-Y=%s\tcentering=%s"
              "\torientation=%s\tgrid=%d" % (
                  name, get("fo:margin-left"), get("fo:margin-right"), get("style:scale-to-X"),
                  get("style:scale-to-Y"), get("style:table-centering"), get("style:print-orientation"),
                  1 if "grid" in get("style:print").split() else 0))
        print("pageorder\t%s\t%s" % (name, get("style:print-page-order") or "ttb"))


if __name__ == "__main__":
    main(sys.argv[1])
