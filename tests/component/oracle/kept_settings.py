#!/usr/bin/python3
"""The workbook and sheet settings an independent program read from a
workbook, from the file it converted it to; one line each, fields separated
by one TAB:

  LibreOffice's flat ODF spreadsheet (FILE.fods):
    workbook    structure-protected=true|false  read-only=true|false  sheet-tabs=true|false
    margins     SHEET  LEFT  RIGHT          (the page's side margins, inches, 2 decimals)
  LibreOffice's Office Open XML workbook (FILE.xlsx):
    protection  SHEET_INDEX  sheet=..  objects=..  scenarios=..   (attributes of sheetProtection;
                                                                   "-" where it has none)
  gnumeric's own file (FILE.gnumeric, gzip-compressed or not):
    outlines    SHEET  0|1                  (the sheet shows outline symbols)

Usage: kept_settings.py FILE
"""
import gzip
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

from odf_names import NS, q


def inches(value):
    number = float(re.match(r"[-0-9.]+", value).group(0))
    if value.endswith("cm"):
        number /= 2.54
    elif value.endswith("mm"):
        number /= 25.4
    return "%.2f" % number


def fods(path):
    root = ET.parse(path).getroot()

    def config(name):
        for item in root.iter(q("config:config-item")):
            if item.get(q("config:name")) == name:
                return item.text
        return "false"

    spreadsheet = root.find("office:body/office:spreadsheet", NS)
    print("workbook\tstructure-protected=%s\tread-only=%s\tsheet-tabs=%s" % (
        spreadsheet.get(q("table:structure-protected"), "false"), config("LoadReadonly"),
        config("HasSheetTabs")))
    styles = {s.get(q("style:name")): s for s in root.iter(q("style:style"))}
    masters = {m.get(q("style:name")): m for m in root.iter(q("style:master-page"))}
    layouts = {l.get(q("style:name")): l for l in root.iter(q("style:page-layout"))}
    for table in root.iter(q("table:table")):
        style = styles.get(table.get(q("table:style-name")))
        master = masters.get(style.get(q("style:master-page-name"))) if style is not None else None
        layout = layouts.get(master.get(q("style:page-layout-name"))) if master is not None else None
        props = layout.find("style:page-layout-properties", NS) if layout is not None else None
        if props is None:
            continue
        print("margins\t%s\t%s\t%s" % (table.get(q("table:name")), inches(props.get(q("fo:margin-left"), "0")),
                                       inches(props.get(q("fo:margin-right"), "0"))))


def xlsx(path):
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    with zipfile.ZipFile(path) as z:
        sheets = sorted((n for n in z.namelist() if re.match(r"xl/worksheets/sheet\d+\.xml$", n)),
                        key=lambda n: int(re.search(r"(\d+)\.xml$", n).group(1)))
        for i, name in enumerate(sheets):
            protection = ET.fromstring(z.read(name)).find(main + "sheetProtection")
            get = (lambda a: protection.get(a, "-")) if protection is not None else (lambda a: "-")
            print("protection\t%d\tsheet=%s\tobjects=%s\tscenarios=%s" % (
                i, get("sheet"), get("objects"), get("scenarios")))


def gnumeric(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    gnm = "{http://www.gnumeric.org/v10.dtd}"
    for sheet in ET.fromstring(data).iter(gnm + "Sheet"):
        print("outlines\t%s\t%s" % (sheet.find(gnm + "Name").text, sheet.get("DisplayOutlines", "1")))


def main(path):
    if path.endswith(".fods"):
        fods(path)
    elif path.endswith(".xlsx"):
        xlsx(path)
    else:
        gnumeric(path)


if __name__ == "__main__":
    main(sys.argv[1])
