#!/usr/bin/python3
"""What independent readers see in a zip archive that holds one Excel 97
workbook: the zip entry (python's zipfile), the compound document
(python3-olefile), the workbook's sheets, fonts, number formats, cell
formats and styles (python3-xlrd) and the property-set streams, decoded here
from the bytes olefile gives ([MS-OLEPS]; olefile itself reads neither a
second section nor vectors). One line each, fields separated by one TAB,
texts as JSON strings:

    zip      entries=N  NAME  method=M
    cfb      clsid=CLSID
    stream   NAME  SIZE                       (every stream of the root)
    book     biff=V  codepage=C  datemode=D  sheets=N
    sheet    INDEX  NAME  visibility=V  rows=R  cols=C  defcolwidth=W  defrowheight=H
    view     INDEX  grid=G  headers=H  zeros=Z  autogridcolour=A  outline=O  selected=S  active=A  gridcolour=I
    font     INDEX  NAME  height=H  weight=W  colour=C  italic=I  underline=U  struck=S  outline=O  shadow=S
             escapement=E  family=F  charset=C
    format   ID  TEXT                         (FORMAT records, in stream order)
    xf       INDEX  font=F  format=N  style=0|1  parent=P  locked=L  hidden=H  used=0xUU  halign=A  valign=V
             rotation=R  borders=B  fill=P  colours=PATTERN/BACKGROUND
    style    NAME  builtin=0|1  xf=X          (STYLE records, in stream order)
    propset  STREAM  byteorder=0xBBBB  version=V  system=0xSSSSSSSS  clsid=CLSID  sections=N  tail=zero|data
    section  STREAM  INDEX  fmtid=FMTID  properties=N
    prop     STREAM  SECTION  ID  TYPE  VALUE (JSON; a BLOB as hex; a vector as a list of [TYPE, VALUE])

tail=zero when every byte after the last section is zero.

Usage: empty_workbook97_dump.py ARCHIVE.zip
"""
import io
import json
import struct
import sys
import uuid
import zipfile

import olefile
import xlrd

VT_NAMES = {2: "I2", 3: "I4", 11: "BOOL", 12: "VARIANT", 30: "LPSTR", 31: "LPWSTR", 64: "FILETIME", 65: "BLOB"}
VT_VECTOR = 0x1000


def q(text):
    return json.dumps(text)


def guid(data):
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


class Cursor:
    """Little-endian reads from a section, each checked against its end."""

    def __init__(self, data, at, end):
        self.data, self.at, self.end = data, at, end

    def take(self, count):
        if count < 0 or self.at + count > self.end:
            raise ValueError("a property runs past its section at %d" % self.at)
        chunk = self.data[self.at:self.at + count]
        self.at += count
        return chunk

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def align4(self):
        self.at += (-self.at) % 4


def typed_value(cur, vt, codepage):
    """The value of one TypedPropertyValue whose type word was read."""
    if vt & VT_VECTOR:
        count = cur.u32()
        items = []
        for _ in range(count):
            inner = vt & ~VT_VECTOR
            if inner == 12:  # a vector of variants: each item carries its own type
                inner = cur.u16()
                cur.u16()
            items.append([VT_NAMES.get(inner, str(inner)), typed_value(cur, inner, codepage)])
        return items
    if vt == 2:
        value = struct.unpack("<h", cur.take(2))[0]
        cur.align4()
        return value
    if vt == 3:
        return struct.unpack("<i", cur.take(4))[0]
    if vt == 11:
        value = cur.u16()
        cur.align4()
        return {0: False, 0xFFFF: True}.get(value, value)
    if vt == 30:
        size = cur.u32()
        raw = cur.take(size)
        cur.align4()
        text = raw.decode("utf-16-le" if codepage == 1200 else "cp%d" % codepage)
        return text[:-1] if text.endswith("\0") else text + "<no terminator>"
    if vt == 64:
        low, high = cur.u32(), cur.u32()
        return high << 32 | low
    if vt == 65:
        size = cur.u32()
        raw = cur.take(size)
        cur.align4()
        return raw.hex()
    raise ValueError("type 0x%04x is not decoded" % vt)


def dictionary(cur, codepage):
    entries = []
    for _ in range(cur.u32()):
        pid, length = cur.u32(), cur.u32()
        if codepage == 1200:
            name = cur.take(2 * length).decode("utf-16-le")
            cur.align4()
        else:
            name = cur.take(length).decode("cp%d" % codepage)
        entries.append([pid, name.rstrip("\0")])
    return entries


def dump_propset(name, data):
    label = q(name)
    order, version, system = struct.unpack_from("<HHI", data, 0)
    clsid = guid(data[8:24])
    (count,) = struct.unpack_from("<I", data, 24)
    sections = [(guid(data[28 + 20 * i:44 + 20 * i]), struct.unpack_from("<I", data, 44 + 20 * i)[0])
                for i in range(count)]
    end = max(offset + struct.unpack_from("<I", data, offset)[0] for _, offset in sections)
    tail = "zero" if not any(data[end:]) else "data"
    print("propset\t%s\tbyteorder=0x%04x\tversion=%d\tsystem=0x%08x\tclsid=%s\tsections=%d\ttail=%s"
          % (label, order, version, system, clsid, count, tail))
    for index, (fmtid, offset) in enumerate(sections):
        size, nprops = struct.unpack_from("<II", data, offset)
        print("section\t%s\t%d\tfmtid=%s\tproperties=%d" % (label, index, fmtid, nprops))
        ids = [struct.unpack_from("<II", data, offset + 8 + 8 * i) for i in range(nprops)]
        # The code page decides how texts and the dictionary read.
        codepage = 1252
        for pid, at in ids:
            if pid == 1:
                codepage = struct.unpack_from("<h", data, offset + at + 4)[0] & 0xFFFF
        for pid, at in sorted(ids):
            cur = Cursor(data, offset + at, offset + size)
            if pid == 0:
                print("prop\t%s\t%d\t0\tDICTIONARY\t%s" % (label, index, json.dumps(dictionary(cur, codepage))))
                continue
            vt = cur.u16()
            cur.u16()
            kind = VT_NAMES.get(vt & ~VT_VECTOR, "0x%04x" % vt)
            if vt & VT_VECTOR:
                kind = "VECTOR|" + kind
            print("prop\t%s\t%d\t%d\t%s\t%s" % (label, index, pid, kind, json.dumps(typed_value(cur, vt, codepage))))


def main(path):
    archive = zipfile.ZipFile(path)
    entries = archive.infolist()
    first = entries[0]
    document = archive.read(first)  # checks the CRC-32
    print("zip\tentries=%d\t%s\tmethod=%d" % (len(entries), q(first.filename), first.compress_type))

    ole = olefile.OleFileIO(io.BytesIO(document))
    print("cfb\tclsid=%s" % ole.root.clsid)
    for entry in sorted(ole.listdir(streams=True, storages=False)):
        print("stream\t%s\t%d" % (q("/".join(entry)), ole.get_size(entry)))

    book = xlrd.open_workbook(file_contents=document, formatting_info=True, on_demand=False)
    print("book\tbiff=%d\tcodepage=%s\tdatemode=%d\tsheets=%d" % (book.biff_version, book.codepage, book.datemode,
                                                               book.nsheets))
    for index, sheet in enumerate(book.sheets()):
        print("sheet\t%d\t%s\tvisibility=%d\trows=%d\tcols=%d\tdefcolwidth=%s\tdefrowheight=%s"
              % (index, q(sheet.name), sheet.visibility, sheet.nrows, sheet.ncols, sheet.defcolwidth,
                 sheet.default_row_height))
        print("view\t%d\tgrid=%d\theaders=%d\tzeros=%d\tautogridcolour=%d\toutline=%d\tselected=%d\tactive=%d"
              "\tgridcolour=%d"
              % (index, sheet.show_grid_lines, sheet.show_sheet_headers, sheet.show_zero_values,
                 sheet.automatic_grid_line_colour, sheet.show_outline_symbols, sheet.sheet_selected,
                 sheet.sheet_visible, sheet.gridline_colour_index))
    for f in book.font_list:
        print("font\t%d\t%s\theight=%d\tweight=%d\tcolour=%d\titalic=%d\tunderline=%d\tstruck=%d\toutline=%d"
              "\tshadow=%d\tescapement=%d\tfamily=%d\tcharset=%d"
              % (f.font_index, q(f.name), f.height, f.weight, f.colour_index, f.italic, f.underline_type,
                 f.struck_out, f.outline, f.shadow, f.escapement, f.family, f.character_set))
    for f in book.format_list:
        print("format\t%d\t%s" % (f.format_key, q(f.format_str)))
    for x in book.xf_list:
        used = (x._format_flag << 2 | x._font_flag << 3 | x._alignment_flag << 4 | x._border_flag << 5
                | x._background_flag << 6 | x._protection_flag << 7)
        b = x.border
        borders = (b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style, b.diag_line_style)
        print("xf\t%d\tfont=%d\tformat=%d\tstyle=%d\tparent=%d\tlocked=%d\thidden=%d\tused=0x%02X\thalign=%d"
              "\tvalign=%d\trotation=%d\tborders=%d\tfill=%d\tcolours=%d/%d"
              % (x.xf_index, x.font_index, x.format_key, x.is_style, x.parent_style_index,
                 x.protection.cell_locked, x.protection.formula_hidden, used, x.alignment.hor_align,
                 x.alignment.vert_align, x.alignment.rotation, sum(borders), x.background.fill_pattern,
                 x.background.pattern_colour_index, x.background.background_colour_index))
    for name, (built_in, xf) in book.style_name_map.items():
        print("style\t%s\tbuiltin=%d\txf=%d" % (q(name), built_in, xf))

    for entry in sorted(ole.listdir(streams=True, storages=False)):
        if entry[-1].startswith("\x05"):
            dump_propset("/".join(entry), ole.openstream(entry).read())


if __name__ == "__main__":
    main(sys.argv[1])
