// Makes the built-in empty Excel 97 workbook that every Excel 97 workbook of
// the program starts from, and writes it as a C++ array.
//
// The workbook stream is built here record by record ([MS-XLS] names and
// ids): the globals (window, calculation settings, four Arial 10 fonts, the
// krona currency and accounting number formats, the 21 style and cell
// formats, the six built-in styles) and one empty worksheet "Sheet1" with its
// page and view settings. Next to it go the two property-set streams
// ([MS-OLEPS]) that Excel expects in a workbook file; their texts are empty
// and their creation time and document GUID fixed, so the output never
// changes. Our compound-document writer wraps the three streams, and our zip
// writer deflates the document into the one entry "Empty.xls".
//
//   make_empty_workbook97 OUT.cpp           writes the array source
//   make_empty_workbook97 --check OUT.cpp   fails unless OUT.cpp holds exactly
//                                           what would be written

#include "workbook/Stream.h"
#include "xls/CompoundFile.h"
#include "xls/XLSZipArchive.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace tallyra;

namespace {

using TBytes = std::vector<uint8_t>;

// Little-endian byte building.
class TBuf {
public:
  TBuf& Byte(uint32_t v) {
    FBytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  TBuf& Word(uint32_t v) { return Byte(v).Byte(v >> 8); }
  TBuf& LongWord(uint32_t v) { return Word(v).Word(v >> 16); }
  TBuf& Int64(uint64_t v) {
    return LongWord(static_cast<uint32_t>(v)).LongWord(static_cast<uint32_t>(v >> 32));
  }
  TBuf& Double(double v) { return Int64(std::bit_cast<uint64_t>(v)); }
  TBuf& Bytes(const TBytes& v) {
    FBytes.insert(FBytes.end(), v.begin(), v.end());
    return *this;
  }
  // 8-bit characters (all texts here are ASCII).
  TBuf& Chars8(std::string_view v) {
    for (char c : v)
      Byte(static_cast<uint8_t>(c));
    return *this;
  }
  TBuf& Chars16(std::string_view v) {
    for (char c : v)
      Word(static_cast<uint8_t>(c));
    return *this;
  }
  TBuf& Fill(size_t ACount, uint8_t AValue) {
    FBytes.insert(FBytes.end(), ACount, AValue);
    return *this;
  }
  TBuf& PadTo(size_t AMultiple) {
    while (FBytes.size() % AMultiple)
      Byte(0);
    return *this;
  }
  void PutLongWord(size_t At, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      FBytes.at(At + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t Size() const { return FBytes.size(); }
  const TBytes& Bytes() const { return FBytes; }

private:
  TBytes FBytes;
};

// ---------------------------------------------------------------------------
// The workbook stream

class TRecords {
public:
  void Add(uint16_t AId, const TBuf& ABody = {}) {
    FStream.Word(AId).Word(static_cast<uint32_t>(ABody.Size())).Bytes(ABody.Bytes());
  }
  void AddWord(uint16_t AId, uint16_t AValue) { Add(AId, TBuf().Word(AValue)); }
  size_t Pos() const { return FStream.Size(); }
  TBuf& Stream() { return FStream; }

private:
  TBuf FStream;
};

// [MS-XLS] 2.4.21 BOF: BIFF8, build 4307 of 1996, file history 0xC1, lowest
// version BIFF8.
TBuf BOF(uint16_t AType) {
  return TBuf().Word(0x0600).Word(AType).Word(4307).Word(1996).LongWord(0xC1).LongWord(6);
}

// The krona currency and accounting formats, in file order.
struct TFormat {
  uint16_t Id;
  const char* Text;
};
constexpr TFormat KFormats[] = {
    {5, R"(#,##0\ "kr";\-#,##0\ "kr")"},
    {6, R"(#,##0\ "kr";[Red]\-#,##0\ "kr")"},
    {7, R"(#,##0.00\ "kr";\-#,##0.00\ "kr")"},
    {8, R"(#,##0.00\ "kr";[Red]\-#,##0.00\ "kr")"},
    {42, R"(_-* #,##0\ "kr"_-;\-* #,##0\ "kr"_-;_-* "-"\ "kr"_-;_-@_-)"},
    {41, R"(_-* #,##0\ _k_r_-;\-* #,##0\ _k_r_-;_-* "-"\ _k_r_-;_-@_-)"},
    {44, R"(_-* #,##0.00\ "kr"_-;\-* #,##0.00\ "kr"_-;_-* "-"??\ "kr"_-;_-@_-)"},
    {43, R"(_-* #,##0.00\ _k_r_-;\-* #,##0.00\ _k_r_-;_-* "-"??\ _k_r_-;_-@_-)"},
};

// One XF: font, number format, type-and-protection word, used-attribute
// flags (byte 9).
struct TXFRow {
  uint16_t Font, Format, TypeProt;
  uint8_t Used;
};

std::vector<TXFRow> XFRows() {
  constexpr uint16_t Style = 0xFFF5; // style XF, locked, parent 0xFFF
  std::vector<TXFRow> rows;
  rows.push_back({0, 0, Style, 0x00});
  for (uint16_t font : {1, 1, 2, 2})
    rows.push_back({font, 0, Style, 0xF4});
  for (int i = 5; i <= 14; ++i)
    rows.push_back({0, 0, Style, 0xF4});
  rows.push_back({0, 0, 0x0001, 0x00}); // the default cell XF, parent XF 0
  for (uint16_t format : {43, 41, 44, 42, 9})
    rows.push_back({1, format, Style, 0xF8});
  return rows;
}

// [MS-XLS] 2.4.353 XF: general horizontal and bottom vertical alignment, no
// rotation, no borders, no fill (pattern colours 64 and 65).
TBuf XF(const TXFRow& AXF) {
  TBuf b;
  b.Word(AXF.Font).Word(AXF.Format).Word(AXF.TypeProt);
  b.Byte(0x20).Byte(0).Byte(0).Byte(AXF.Used);
  b.Word(0).Word(0).LongWord(0).Word(64 | 65 << 7);
  return b;
}

TBytes WorkbookStream() {
  TRecords r;
  // Globals.
  r.Add(0x0809, BOF(0x0005));
  r.AddWord(0x00E1, 1200);                               // INTERFACEHDR
  r.AddWord(0x00C1, 0);                                  // MMS
  r.Add(0x00E2);                                         // INTERFACEEND
  r.Add(0x005C, TBuf().Word(0).Byte(0).Fill(109, 0x20)); // WRITEACCESS: no user name
  r.AddWord(0x0042, 1200);                               // CODEPAGE: UTF-16
  r.AddWord(0x0161, 0);                                  // DSF
  r.AddWord(0x013D, 1);                                  // TABID
  r.AddWord(0x009C, 14);                                 // FNGROUPCOUNT
  r.AddWord(0x0019, 0);                                  // WINDOWPROTECT
  r.AddWord(0x0012, 0);                                  // PROTECT
  r.AddWord(0x0013, 0);                                  // PASSWORD
  r.AddWord(0x01AF, 0);                                  // PROT4REV
  r.AddWord(0x01BC, 0);                                  // PROT4REVPASS
  // WINDOW1: scroll bars and sheet tabs shown.
  r.Add(0x003D,
        TBuf().Word(360).Word(135).Word(27795).Word(12840).Word(0x0038).Word(0).Word(0).Word(1).Word(600));
  r.AddWord(0x0040, 0);       // BACKUP
  r.AddWord(0x008D, 0);       // HIDEOBJ
  r.AddWord(0x0022, 0);       // DATEMODE: 1900
  r.AddWord(0x000E, 1);       // PRECISION: full
  r.AddWord(0x01B7, 0);       // REFRESHALL
  r.AddWord(0x00DA, 0);       // BOOKBOOL
  for (int i = 0; i < 4; ++i) // FONT: Arial 10, automatic colour
    r.Add(0x0031, TBuf()
                      .Word(200)
                      .Word(0)
                      .Word(0x7FFF)
                      .Word(400)
                      .Word(0)
                      .Byte(0)
                      .Byte(0)
                      .Byte(0)
                      .Byte(0)
                      .Byte(5)
                      .Byte(1)
                      .Chars16("Arial"));
  for (const TFormat& f : KFormats) { // FORMAT, 8-bit texts
    const std::string_view text = f.Text;
    r.Add(0x041E, TBuf().Word(f.Id).Word(static_cast<uint32_t>(text.size())).Byte(0).Chars8(text));
  }
  for (const TXFRow& xf : XFRows())
    r.Add(0x00E0, XF(xf));
  // STYLE: the built-in styles on XFs 16 to 20 and 0.
  constexpr uint8_t KStyles[][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
  for (const auto& s : KStyles)
    r.Add(0x0293, TBuf().Word(0x8000u | s[0]).Byte(s[1]).Byte(0xFF));
  r.AddWord(0x0160, 1); // USESELFS
  const size_t boundsheet = r.Pos() + 4;
  r.Add(0x0085, TBuf().LongWord(0).Byte(0).Byte(0).Byte(6).Byte(0).Chars8("Sheet1")); // BOUNDSHEET
  r.Add(0x008C, TBuf().Word(1).Word(46));                                             // COUNTRY
  r.Add(0x00FC, TBuf().LongWord(0).LongWord(0));                                      // SST: no strings
  r.AddWord(0x00FF, 8);                                                               // EXTSST
  r.Add(0x000A);                                                                      // EOF

  // "Sheet1".
  r.Stream().PutLongWord(boundsheet, static_cast<uint32_t>(r.Pos()));
  r.Add(0x0809, BOF(0x0010));
  const size_t index = r.Pos() + 4;
  r.Add(0x020B, TBuf().LongWord(0).LongWord(0).LongWord(0).LongWord(0)); // INDEX, no rows
  r.AddWord(0x000D, 1);                                                  // CALCMODE: automatic
  r.AddWord(0x000C, 100);                                                // CALCCOUNT
  r.AddWord(0x000F, 1);                                                  // REFMODE: A1
  r.AddWord(0x0011, 0);                                                  // ITERATION
  r.Add(0x0010, TBuf().Double(0.001));                                   // DELTA
  r.AddWord(0x005F, 1);                                                  // SAVERECALC
  r.AddWord(0x002A, 0);                                                  // PRINTHEADERS
  r.AddWord(0x002B, 0);                                                  // PRINTGRIDLINES
  r.AddWord(0x0082, 1);                                                  // GRIDSET
  r.Add(0x0080, TBuf().Word(0).Word(0).Word(0).Word(0));                 // GUTS
  r.Add(0x0225, TBuf().Word(0).Word(255));                               // DEFAULTROWHEIGHT
  r.AddWord(0x0081, 0x04C1);                                             // WSBOOL
  r.Add(0x0014);                                                         // HEADER
  r.Add(0x0015);                                                         // FOOTER
  r.AddWord(0x0083, 0);                                                  // HCENTER
  r.AddWord(0x0084, 0);                                                  // VCENTER
  // SETUP with fNoPls: the printer fields carry no meaning.
  r.Add(0x00A1, TBuf()
                    .Word(0)
                    .Word(255)
                    .Word(1)
                    .Word(1)
                    .Word(1)
                    .Word(0x0004)
                    .Word(600)
                    .Word(600)
                    .Double(0.5)
                    .Double(0.5)
                    .Word(1));
  r.Stream().PutLongWord(index + 12, static_cast<uint32_t>(r.Pos()));    // INDEX: where DEFCOLWIDTH is
  r.AddWord(0x0055, 8);                                                  // DEFCOLWIDTH
  r.Add(0x0200, TBuf().LongWord(0).LongWord(0).Word(0).Word(0).Word(0)); // DIMENSIONS: no cells
  r.Add(0x023E, TBuf().Word(0x06B6).Word(0).Word(0).LongWord(64).Word(0).Word(0).LongWord(0)); // WINDOW2
  r.Add(0x001D,
        TBuf().Byte(3).Word(0).Word(0).Word(0).Word(1).Word(0).Word(0).Byte(0).Byte(0)); // SELECTION A1
  r.Add(0x000A);                                                                         // EOF
  return r.Stream().Bytes();
}

// ---------------------------------------------------------------------------
// The property sets ([MS-OLEPS] 2.21 PropertySetStream)

constexpr uint16_t VT_I2 = 0x0002, VT_I4 = 0x0003, VT_BOOL = 0x000B, VT_VARIANT = 0x000C, VT_LPSTR = 0x001E,
                   VT_FILETIME = 0x0040, VT_BLOB = 0x0041, VT_VECTOR = 0x1000;
constexpr uint16_t KCodePage = 1252;

// The GUIDs in their stored byte order.
const TBytes KFmtidSummary = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const TBytes KFmtidDocSummary = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
const TBytes KFmtidUserDefined = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                  0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// The fixed creation time, 2024-01-01 00:00:00 UTC as a FILETIME, and the
// fixed document GUID.
constexpr uint64_t KCreationTime = 133485408000000000ull;
constexpr std::string_view KDocumentGuid = "{6A3E2F10-7B4C-4D21-9E58-0C1D2B3A4F50}";

TBuf CodePageString(std::string_view AText) {
  TBuf b;
  b.LongWord(static_cast<uint32_t>(AText.size() + 1)).Chars8(AText).Byte(0);
  return b;
}

// One typed property value, padded to 4 bytes.
TBuf Typed(uint16_t AType, const TBuf& AValue) {
  TBuf b;
  b.Word(AType).Word(0).Bytes(AValue.Bytes()).PadTo(4);
  return b;
}
TBuf I2(uint16_t v) { return Typed(VT_I2, TBuf().Word(v)); }
TBuf I4(uint32_t v) { return Typed(VT_I4, TBuf().LongWord(v)); }
TBuf Bool(bool v) { return Typed(VT_BOOL, TBuf().Word(v ? 0xFFFF : 0)); }
TBuf LPStr(std::string_view v) { return Typed(VT_LPSTR, CodePageString(v)); }

struct TProperty {
  uint32_t Id;
  TBuf Value;
};

// [MS-OLEPS] 2.20 PropertySet: size, count, identifier and offset pairs, values.
TBuf PropertySet(const std::vector<TProperty>& AProperties) {
  const size_t head = 8 + 8 * AProperties.size();
  TBuf b;
  size_t size = head;
  for (const TProperty& p : AProperties)
    size += p.Value.Size();
  b.LongWord(static_cast<uint32_t>(size)).LongWord(static_cast<uint32_t>(AProperties.size()));
  size_t offset = head;
  for (const TProperty& p : AProperties) {
    b.LongWord(p.Id).LongWord(static_cast<uint32_t>(offset));
    offset += p.Value.Size();
  }
  for (const TProperty& p : AProperties)
    b.Bytes(p.Value.Bytes());
  return b;
}

struct TSection {
  TBytes FmtId;
  TBuf Set;
};

// A stream padded to 4096 bytes, so it lies in ordinary sectors as Excel's do.
TBytes PropertySetStream(const std::vector<TSection>& ASections) {
  TBuf b;
  b.Word(0xFFFE).Word(0).LongWord(0x00020106).Fill(16, 0).LongWord(static_cast<uint32_t>(ASections.size()));
  size_t offset = 28 + 20 * ASections.size();
  for (const TSection& s : ASections) {
    b.Bytes(s.FmtId).LongWord(static_cast<uint32_t>(offset));
    offset += s.Set.Size();
  }
  for (const TSection& s : ASections)
    b.Bytes(s.Set.Bytes());
  b.Fill(4096 - b.Size(), 0);
  return b.Bytes();
}

TBytes SummaryInformation() {
  return PropertySetStream(
      {{KFmtidSummary, PropertySet({{1, I2(KCodePage)},
                                    {4, LPStr("")}, // author
                                    {8, LPStr("")}, // last saved by
                                    {18, LPStr("Microsoft Excel")},
                                    {12, Typed(VT_FILETIME, TBuf().Int64(KCreationTime))},
                                    {19, I4(0)}})}}); // document security
}

TBytes DocumentSummaryInformation() {
  TBuf headingPairs;
  headingPairs.LongWord(2).Bytes(LPStr("Worksheets").Bytes()).Bytes(I4(1).Bytes());
  TBuf titles;
  titles.LongWord(1).Bytes(CodePageString("Sheet1").Bytes());
  const TBuf docSummary = PropertySet({{1, I2(KCodePage)},
                                       {15, LPStr("")},      // company
                                       {23, I4(0x0008106A)}, // application version
                                       {11, Bool(false)},    // scale
                                       {16, Bool(false)},    // links dirty
                                       {19, Bool(false)},    // shared document
                                       {22, Bool(false)},    // hyperlinks changed
                                       {12, Typed(VT_VECTOR | VT_VARIANT, headingPairs)},
                                       {13, Typed(VT_VECTOR | VT_LPSTR, titles)}});
  // The user-defined section: a dictionary naming property 2 "_PID_GUID",
  // which holds the document GUID as UTF-16 text with its terminating zero.
  constexpr std::string_view pidGuid = "_PID_GUID";
  TBuf dictionary;
  dictionary.LongWord(1)
      .LongWord(2)
      .LongWord(static_cast<uint32_t>(pidGuid.size() + 1))
      .Chars8(pidGuid)
      .Byte(0)
      .PadTo(4);
  TBuf guid;
  guid.Chars16(KDocumentGuid).Word(0);
  TBuf blob;
  blob.LongWord(static_cast<uint32_t>(guid.Size())).Bytes(guid.Bytes());
  const TBuf userDefined = PropertySet({{0, dictionary}, {1, I2(KCodePage)}, {2, Typed(VT_BLOB, blob)}});
  return PropertySetStream({{KFmtidDocSummary, docSummary}, {KFmtidUserDefined, userDefined}});
}

// ---------------------------------------------------------------------------
// The document and the archive

TBytes CompoundDocument() {
  TCompoundFile doc;
  // The Excel 97 workbook class.
  doc.Root().SetCLSID(
      {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46});
  TBuf workbook;
  workbook.Bytes(WorkbookStream());
  workbook.Fill(4096 - workbook.Size(), 0);
  doc.Root().CreateStream(u"Workbook").SetData(workbook.Bytes());
  doc.Root().CreateStream(u"\x05SummaryInformation").SetData(SummaryInformation());
  doc.Root()
      .CreateStream(u"\x05"
                    u"DocumentSummaryInformation")
      .SetData(DocumentSummaryInformation());
  return doc.SaveToBytes();
}

TBytes Archive() {
  const TBytes document = CompoundDocument();
  TMemoryStream out;
  {
    TXLSZipArchive zip;
    zip.OpenWrite(out);
    // 2024-01-01 00:00, as DOS date and time.
    zip.SetEntryDateTime(((2024u - 1980u) << 9 | 1u << 5 | 1u) << 16);
    TPointerMemoryStream in(document.data(), static_cast<int64_t>(document.size()));
    zip.AddStream(u"Empty.xls", in);
    zip.Close();
  }
  TBytes bytes(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

std::string Source(const TBytes& AZip) {
  std::ostringstream s;
  s << "// Made by tools/make_empty_workbook97.cpp: do not edit. Run\n"
       "//   make_empty_workbook97 component/EmptyWorkbook97Data.cpp\n"
       "// after changing the generator; a test checks the two agree.\n\n"
       "// clang-format off\n"
       "#include \"component/EmptyWorkbook97.h\"\n\n"
       "namespace tallyra {\n\n"
       "namespace {\n\n"
       "// A zip archive holding one entry, \"Empty.xls\".\n"
       "constexpr uint8_t KEmptyWorkbook97Zip["
    << AZip.size() << "] = {";
  char hex[8];
  for (size_t i = 0; i < AZip.size(); ++i) {
    s << (i % 16 == 0 ? "\n    " : " ");
    std::snprintf(hex, sizeof hex, "0x%02X,", AZip[i]);
    s << hex;
  }
  s << "\n};\n\n"
       "} // namespace\n\n"
       "std::span<const uint8_t> EmptyWorkbook97Zip() { return KEmptyWorkbook97Zip; }\n\n"
       "} // namespace tallyra\n"
       "// clang-format on\n";
  return s.str();
}

} // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: make_empty_workbook97 [--check] OUT.cpp\n";
    return 2;
  }
  const std::string path = argv[argc - 1];
  try {
    const std::string source = Source(Archive());
    if (check) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream old;
      old << in.rdbuf();
      if (!in || old.str() != source) {
        std::cerr << path << " is not what make_empty_workbook97 makes now; run it to write the file again\n";
        return 1;
      }
      return 0;
    }
    WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(source.data()), source.size()));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
