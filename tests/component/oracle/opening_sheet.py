#!/usr/bin/python3
"""The name of the sheet a spreadsheet program opens a workbook on, one line.

    opening_sheet.py gnumeric FILE.xls
        gnumeric's ssconvert converts FILE to its own format; the workbook's
        UIData SelectedTab counts the sheets written before the one it opens.
        gnumeric takes that sheet from the last WINDOW2 with fPaged (0x0400)
        set, and the first sheet when none has it; WINDOW1's active tab and
        fSelected play no part.
    opening_sheet.py xlsx FILE.xlsx
        LibreOffice's conversion of a workbook to xlsx: workbookView's
        activeTab counts the sheets before the one it opens, which is
        WINDOW1's active tab. A headless conversion has no view, so a flat
        ODF file made that way holds no ActiveTable to ask.
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

import gnumeric_sheets
from gnumeric_sheets import GNM

SML = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def gnumeric(path):
    root = gnumeric_sheets.workbook(path)
    names = [sheet.find(GNM + "Name").text for sheet in root.iter(GNM + "Sheet")]
    ui = root.find(GNM + "UIData")
    return names[int(ui.get("SelectedTab", "0")) if ui is not None else 0]


def xlsx(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("xl/workbook.xml"))
    names = [sheet.get("name") for sheet in root.iter(SML + "sheet")]
    view = root.find(SML + "bookViews/" + SML + "workbookView")
    return names[int(view.get("activeTab", "0")) if view is not None else 0]


if __name__ == "__main__":
    print({"gnumeric": gnumeric, "xlsx": xlsx}[sys.argv[1]](sys.argv[2]))
