#!/usr/bin/env python3
"""The sheets gnumeric reads from a workbook, in order, each with the number
of charts on it: gnumeric's ssconvert converts FILE to its own format, whose
XML this reads. One line per sheet: the name, a TAB, the number of charts.

Usage: /usr/bin/python3 gnumeric_sheets.py FILE"""
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

GNM = "{http://www.gnumeric.org/v10.dtd}"


def workbook(path):
    """The root of gnumeric's own file of the workbook at path."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "book.gnumeric")
        subprocess.run(["ssconvert", path, out], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with gzip.open(out) as f:
            return ET.parse(f).getroot()


def main(path):
    root = workbook(path)
    for sheet in root.iter(GNM + "Sheet"):
        name = sheet.find(GNM + "Name").text
        print("%s\t%d" % (name, len(list(sheet.iter(GNM + "SheetObjectGraph")))))


if __name__ == "__main__":
    main(sys.argv[1])
