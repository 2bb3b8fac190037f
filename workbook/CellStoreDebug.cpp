/*
 * Records a cell store's changes as colon-separated text lines, writes them to a file, and
 * rebuilds a store by replaying such a file. The Add methods and the recording scope append one
 * line for each cell value, row or structure edit. Save writes the lines as UTF-8 with CRLF
 * through a temporary file. Load parses every line into a TDebugOp before it replays any of them
 * on the owning store. The store brackets a recording with a header line and, at its end, a
 * hexadecimal listing of its memory vectors, which Load recognizes and skips.
 */
#include "workbook/CellStoreDebug.h"

#include "workbook/CellStore.h"
#include "workbook/Exception.h"
#include "workbook/TextCase.h"
#include "workbook/Utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace tallyra {

namespace {

// Each char becomes one UTF-16 unit as it stands, which suits the ASCII text of to_string,
// to_chars and the keywords used here.
std::u16string Ascii(std::string_view AText) { return std::u16string(AText.begin(), AText.end()); }

std::u16string Dec(int64_t AValue) { return Ascii(std::to_string(AValue)); }

// The shortest text that reads back as the identical double, with a point.
std::u16string Number(double AValue) {
  // With no format given, to_chars writes the shortest text that reads back to the same double,
  // e.g. 0.1 as "0.1" and 1e300 as "1e+300". The shortest form of any double fits in 32 chars, so
  // the buffer never runs short.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  return Ascii(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

std::u16string Cell(std::u16string_view AKind, int32_t ACol, int32_t ARow, int32_t AStyle) {
  std::u16string line(AKind);
  // E.g. Cell(u"Blank", 2, 5, 0) gives "Blank:2:5:0": the keyword and three fields that ParseLine
  // reads back as column, row and style.
  line += u':' + Dec(ACol) + u':' + Dec(ARow) + u':' + Dec(AStyle);
  return line;
}

// A text on one line: line breaks become blanks, which take the same room.
std::u16string OneLine(std::u16string AText) {
  // Load splits the file at each LF and drops a CR before it, so a break left inside a string or
  // formula would cut its line in two. Swapping one unit for one keeps the text's length.
  for (char16_t& c : AText)
    if (c == u'\r' || c == u'\n') c = u' ';
  return AText;
}

[[noreturn]] void InvalidData(std::u16string_view AWhat) {
  // Every parse failure in Load ends here, so a bad file is rejected as a whole before anything is
  // replayed.
  throw Exception(u"Invalid debug data: " + std::u16string(AWhat));
}

// The fields of a line after its keyword.
std::vector<std::u16string_view> Fields(std::u16string_view ARest, size_t AMax) {
  // Splits at no more than AMax - 1 colons, so the last field keeps the rest of the line, colons
  // included: Fields(u"1:2:3:a:b", 4) gives "1", "2", "3" and "a:b". This is what lets String and
  // Formula text hold colons. An empty rest yields one empty field, and SomeFields as AMax splits
  // at every colon.
  std::vector<std::u16string_view> fields;
  while (fields.size() + 1 < AMax) {
    const size_t colon = ARest.find(u':');
    if (colon == std::u16string_view::npos) break;
    fields.push_back(ARest.substr(0, colon));
    ARest.remove_prefix(colon + 1);
  }
  fields.push_back(ARest);
  return fields;
}

template <class T> bool ParseNumber(std::u16string_view AText, T& AValue) {
  // Only ASCII is copied; any other unit fails at once rather than being narrowed into a different
  // char.
  std::string ascii;
  for (const char16_t c : AText) {
    if (c > 0x7F) return false;
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii.empty() || ascii.front() == '+') return false;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), AValue);
  // The whole text must be consumed and in range: "12x" fails, and "3000000000" fails for an
  // int32_t because from_chars reports result_out_of_range.
  return res.ec == std::errc() && res.ptr == ascii.data() + ascii.size();
}

// One replayable line, checked.
struct TDebugOp {
  // The order matters. IsEdit treats Clear and every kind after it as a structure edit, whose
  // numbers go into Values, so a new cell kind must go before Clear and a new edit after it.
  enum class TKind : uint8_t {
    Delete,
    Blank,
    MulBlank,
    Boolean,
    Error,
    Float,
    String,
    Formula,
    FormulaFloat,
    Row,
    Clear,
    InsertRows,
    DeleteRows,
    DeleteAndShiftRows,
    ClearRowHeaders,
    RowHeader,
    InsertColumns,
    DeleteColumns,
    DeleteAndShiftColumns,
    PermuteRows,
    MoveCell,
    ExchangeCells
  };
  TKind Kind = TKind::Blank;
  int32_t Col = 0;
  // The last column of a MulBlank line; Col is the first.
  int32_t Col2 = 0;
  int32_t Row = 0;
  int32_t Style = 0;
  int32_t Int = 0; // error ordinal, token size
  bool Bool = false;
  double Float = 0;
  // The text of a String or Formula line: the rest of the line as written.
  std::u16string Text;
  std::vector<int32_t> Values; // the numbers of a structure edit
};

// A structure edit's line takes this as its count of fields: two or more.
constexpr size_t SomeFields = SIZE_MAX;

// Clear takes no fields and leaves ParseLine before this test, so here the test picks out the
// kinds whose fields are all read as plain numbers.
bool IsEdit(TDebugOp::TKind AKind) { return AKind >= TDebugOp::TKind::Clear; }

TDebugOp ParseLine(std::u16string_view ALine) {
  const size_t colon = ALine.find(u':');
  // The keyword is matched in any letter case. With no colon, substr(0, npos) makes the whole line
  // the keyword.
  const std::u16string keyword = UpperCaseText(ALine.substr(0, colon));
  const std::u16string_view rest =
      colon == std::u16string_view::npos ? std::u16string_view() : ALine.substr(colon + 1);
  struct TForm {
    std::u16string_view Keyword;
    TDebugOp::TKind Kind;
    size_t Fields;
  };
  // Fields counts what follows the keyword. A cell line has column, row and style and, for most
  // kinds, a value; MulBlank has two columns, FormulaFloat a number and a token size, and
  // RowHeader a row and four header values.
  static constexpr TForm KForms[] = {{u"DELETE", TDebugOp::TKind::Delete, 2},
                                     {u"BLANK", TDebugOp::TKind::Blank, 3},
                                     {u"MULBLANK", TDebugOp::TKind::MulBlank, 4},
                                     {u"BOOLEAN", TDebugOp::TKind::Boolean, 4},
                                     {u"ERROR", TDebugOp::TKind::Error, 4},
                                     {u"FLOAT", TDebugOp::TKind::Float, 4},
                                     {u"STRING", TDebugOp::TKind::String, 4},
                                     {u"FORMULA", TDebugOp::TKind::Formula, 4},
                                     {u"FORMULAFLOAT", TDebugOp::TKind::FormulaFloat, 5},
                                     {u"ROW", TDebugOp::TKind::Row, 2},
                                     {u"CLEAR", TDebugOp::TKind::Clear, 0},
                                     {u"INSERTROWS", TDebugOp::TKind::InsertRows, 2},
                                     {u"DELETEROWS", TDebugOp::TKind::DeleteRows, 2},
                                     {u"DELETEANDSHIFTROWS", TDebugOp::TKind::DeleteAndShiftRows, 2},
                                     {u"CLEARROWHEADERS", TDebugOp::TKind::ClearRowHeaders, 2},
                                     {u"ROWHEADER", TDebugOp::TKind::RowHeader, 5},
                                     {u"INSERTCOLUMNS", TDebugOp::TKind::InsertColumns, 2},
                                     {u"DELETECOLUMNS", TDebugOp::TKind::DeleteColumns, 2},
                                     {u"DELETEANDSHIFTCOLUMNS", TDebugOp::TKind::DeleteAndShiftColumns, 2},
                                     {u"PERMUTEROWS", TDebugOp::TKind::PermuteRows, SomeFields},
                                     {u"MOVECELL", TDebugOp::TKind::MoveCell, 4},
                                     {u"EXCHANGECELLS", TDebugOp::TKind::ExchangeCells, 4}};
  const TForm* form = nullptr;
  for (const TForm& f : KForms)
    if (keyword == f.Keyword) form = &f;
  // An unknown keyword, or one that needs fields but has no colon, is reported by the keyword
  // alone.
  if (!form || (colon == std::u16string_view::npos && form->Fields != 0)) InvalidData(ALine.substr(0, colon));
  TDebugOp op;
  op.Kind = form->Kind;
  if (form->Fields == 0) {
    // "Clear:" is rejected too, even with nothing after the colon.
    if (colon != std::u16string_view::npos) InvalidData(ALine);
    return op;
  }

  const std::vector<std::u16string_view> f = Fields(rest, form->Fields);
  // Fixed forms need the exact count, and extra fields end up joined in the last one. So
  // "Delete:1:2:3" gives "1" and "2:3", passes this count and then fails in ParseNumber. A
  // SomeFields form needs two or more, so "PermuteRows:5" fails.
  if (form->Fields == SomeFields ? f.size() < 2 : f.size() != form->Fields) InvalidData(ALine);
  if (IsEdit(op.Kind)) {
    // Every field of an edit is an int32_t, read into Values in order.
    op.Values.resize(f.size());
    for (size_t i = 0; i < f.size(); ++i)
      if (!ParseNumber(f[i], op.Values[i])) InvalidData(ALine);
    // A row header's style, options, outline level and height as its bytes
    // hold them (the options with the bit of a row without a height of its
    // own).
    if (op.Kind == TDebugOp::TKind::RowHeader &&
        (op.Values[1] < 0 || op.Values[1] > 0xFFFF || op.Values[2] < 0 ||
         (op.Values[2] & ~(XLS_ROW_OPTION_BITS | XLS_ROW_NO_OWN_HEIGHT_BIT)) != 0 || op.Values[3] < 0 ||
         op.Values[3] > 0xFF || op.Values[4] < 0 || op.Values[4] > 0xFFFF))
      InvalidData(ALine);
    return op;
  }
  auto number = [&](size_t AIndex, int32_t& AValue) {
    if (!ParseNumber(f[AIndex], AValue)) InvalidData(ALine);
  };
  // Fields 0 to 2 of each cell line are column, row and style, the order in which Cell writes
  // them.
  auto cell = [&] {
    number(0, op.Col);
    number(1, op.Row);
    number(2, op.Style);
  };
  switch (op.Kind) {
  case TDebugOp::TKind::Delete:
    number(0, op.Col);
    number(1, op.Row);
    break;
  case TDebugOp::TKind::Row:
    number(0, op.Row);
    number(1, op.Style);
    break;
  case TDebugOp::TKind::Blank:
    cell();
    break;
  case TDebugOp::TKind::MulBlank:
    number(0, op.Col);
    number(1, op.Col2);
    number(2, op.Row);
    number(3, op.Style);
    // The range is checked here because Replay loops from Col to Col2. "MulBlank:3:5:0:1" becomes
    // blanks in columns 3, 4 and 5, a reversed pair is refused, and the top column is bounded by
    // XLS_MAXCOL.
    if (op.Col < 0 || op.Col2 < op.Col || op.Col2 > XLS_MAXCOL) InvalidData(ALine);
    break;
  case TDebugOp::TKind::Boolean:
    cell();
    // Only TRUE in any case reads as true; "1" or any other text reads as false rather than
    // failing.
    op.Bool = UpperCaseText(f[3]) == u"TRUE";
    break;
  case TDebugOp::TKind::Error:
    cell();
    number(3, op.Int);
    // The ordinal must lie between 0 and that of errGettingData before Replay casts it back to
    // TXwCellError.
    if (op.Int < 0 || op.Int > static_cast<int32_t>(TXwCellError::errGettingData)) InvalidData(ALine);
    break;
  case TDebugOp::TKind::String:
    cell();
    // The text is the rest of the line, since Fields left it unsplit.
    op.Text = std::u16string(f[3]);
    break;
  case TDebugOp::TKind::Float:
    cell();
    if (!ParseNumber(f[3], op.Float)) InvalidData(ALine);
    break;
  case TDebugOp::TKind::Formula:
    cell();
    op.Text = std::u16string(f[3]);
    break;
  case TDebugOp::TKind::FormulaFloat:
    cell();
    if (!ParseNumber(f[3], op.Float)) InvalidData(ALine);
    number(4, op.Int);
    // The body of an item holds at most what its u16 size can say.
    if (op.Int < 1 || op.Int > XLSMMUMaxExtendedSize - 64) InvalidData(ALine);
    break;
  default: // the structure edits, read above
    break;
  }
  return op;
}

// Applies one parsed line to the store through the store's own editing calls, one call per line
// except MulBlank. Load runs it only after every line has parsed.
void Replay(TXLSCellMMU& AStore, const TDebugOp& AOp) {
  switch (AOp.Kind) {
  case TDebugOp::TKind::Delete:
    AStore.DeleteCell(AOp.Col, AOp.Row);
    break;
  case TDebugOp::TKind::Blank:
    AStore.StoreBlank(AOp.Col, AOp.Row, AOp.Style);
    break;
  case TDebugOp::TKind::MulBlank:
    for (int32_t col = AOp.Col; col <= AOp.Col2; ++col)
      AStore.StoreBlank(col, AOp.Row, AOp.Style);
    break;
  case TDebugOp::TKind::Boolean:
    AStore.UpdateBoolean(AOp.Col, AOp.Row, AOp.Bool, AOp.Style);
    break;
  case TDebugOp::TKind::Error:
    AStore.UpdateError(AOp.Col, AOp.Row, static_cast<TXwCellError>(AOp.Int), AOp.Style);
    break;
  case TDebugOp::TKind::Float:
    AStore.UpdateFloat(AOp.Col, AOp.Row, AOp.Float, AOp.Style);
    break;
  case TDebugOp::TKind::String:
    AStore.UpdateString(AOp.Col, AOp.Row, AOp.Text, AOp.Style);
    break;
  case TDebugOp::TKind::Formula:
    AStore.AddFormula(AOp.Col, AOp.Row, AOp.Style, AOp.Text, 0);
    break;
  case TDebugOp::TKind::FormulaFloat: {
    // The recorded line kept only the token size and the number, so the body is rebuilt as that
    // many copies of one fixed byte. This gives an item of the recorded size holding the recorded
    // number.
    const std::vector<uint8_t> filler(static_cast<size_t>(AOp.Int), 0xDC);
    AStore.AddFormula(AOp.Col, AOp.Row, AOp.Style, filler, AOp.Float);
    break;
  }
  case TDebugOp::TKind::Row:
    AStore.AddRow(AOp.Row, AOp.Style);
    break;
  case TDebugOp::TKind::Clear:
    AStore.Clear();
    break;
  case TDebugOp::TKind::InsertRows:
    AStore.InsertRows(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::DeleteRows:
    AStore.DeleteRows(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::DeleteAndShiftRows:
    AStore.DeleteAndShiftRows(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::ClearRowHeaders:
    AStore.ClearRowHeaders(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::RowHeader: {
    TXLSMMURowHeader header;
    header.Style = static_cast<uint16_t>(AOp.Values[1]);
    // Bits outside XLS_ROW_OPTION_BITS are dropped from the options. The no-own-height bit decides
    // whether field 4 sets Height or Height keeps the value a default-built header has.
    header.Options = TXLSRowOptions::fromBits(static_cast<uint8_t>(AOp.Values[2] & XLS_ROW_OPTION_BITS));
    header.OutlineLevel = static_cast<uint8_t>(AOp.Values[3]);
    if (!(AOp.Values[2] & XLS_ROW_NO_OWN_HEIGHT_BIT)) header.Height = static_cast<uint16_t>(AOp.Values[4]);
    const std::optional<TXLSMMURowHeader> one = header;
    AStore.SetRowHeaders(AOp.Values[0], std::span(&one, 1));
    break;
  }
  case TDebugOp::TKind::InsertColumns:
    AStore.InsertColumns(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::DeleteColumns:
    AStore.DeleteColumns(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::DeleteAndShiftColumns:
    AStore.DeleteAndShiftColumns(AOp.Values[0], AOp.Values[1]);
    break;
  case TDebugOp::TKind::PermuteRows:
    // The first number is passed alone and the rest as a span: "PermuteRows:5:2:1:0" passes 5 and
    // {2, 1, 0}.
    AStore.PermuteRows(AOp.Values[0], std::span(AOp.Values).subspan(1));
    break;
  case TDebugOp::TKind::MoveCell:
    AStore.MoveCell(AOp.Values[0], AOp.Values[1], AOp.Values[2], AOp.Values[3]);
    break;
  case TDebugOp::TKind::ExchangeCells:
    AStore.ExchangeCells(AOp.Values[0], AOp.Values[1], AOp.Values[2], AOp.Values[3]);
    break;
  }
}

bool IsHexDigit(char16_t AChar) {
  // Only upper-case digits, as the "%X" and "%.4X" of the listing write them.
  return (AChar >= u'0' && AChar <= u'9') || (AChar >= u'A' && AChar <= u'F');
}

// Lines the store writes around a recording and the memory listing of its
// end (an offset of four or more hexadecimal digits and a blank, or a
// vector's heading); they hold no change.
bool IsListingLine(std::u16string_view ALine) {
  // No keyword begins with four hexadecimal digits and a blank, since each has a letter past F
  // within its first three. So a change line is never taken for a listing line, while each listing
  // line starts either with one of these prefixes or with a "%.4X " offset of at least four
  // digits.
  if (ALine.starts_with(u"[Headers = ") || ALine.starts_with(u"Memory used: ") ||
      ALine.starts_with(u"Vector #"))
    return true;
  size_t digits = 0;
  while (digits < ALine.size() && IsHexDigit(ALine[digits]))
    ++digits;
  return digits >= 4 && digits < ALine.size() && ALine[digits] == u' ';
}

// An offset or a byte for a "%X" of the listing.
unsigned Hex(int64_t AValue) { return static_cast<unsigned>(AValue); }

// "%.4X %s" of an offset and the bytes there as hexadecimal pairs, made
// without a buffer: a formula's bytes may be many.
std::u16string BytesLine(int64_t AOffs, const uint8_t* ABytes, int32_t ACount);

// Appended piece by piece rather than literal + string: gcc 12 at -O3 warns
// falsely (-Wrestrict) on operator+ of a literal and a temporary string.
std::string FileText(const std::filesystem::path& AFilename) {
  // The path is quoted in its narrow native form for the messages of Save and Load.
  std::string s = "\"";
  s += AFilename.string();
  s += '"';
  return s;
}

std::u16string BytesLine(int64_t AOffs, const uint8_t* ABytes, int32_t ACount) {
  // "%.4X" pads the offset to at least four digits, e.g. 0x2A gives "002A ", so IsListingLine
  // skips the line on Load.
  std::u16string line = DebugText("%.4X ", Hex(AOffs));
  return line + BytesToHexText(ABytes, ACount);
}

} // namespace

// --- lines ------------------------------------------------------------------------------

void TXLSCellMMUDebugData::AddBlank(int32_t ACol, int32_t ARow, int32_t AStyle) {
  Add(Cell(u"Blank", ACol, ARow, AStyle));
}

void TXLSCellMMUDebugData::AddBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) {
  // ParseLine reads True and False back in any letter case.
  Add(Cell(u"Boolean", ACol, ARow, AStyle) + (AValue ? u":True" : u":False"));
}

void TXLSCellMMUDebugData::AddError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) {
  Add(Cell(u"Error", ACol, ARow, AStyle) + u':' + Dec(static_cast<int32_t>(AValue)));
}

void TXLSCellMMUDebugData::AddFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) {
  // Number's shortest round-trip text lets Load restore the very same double.
  Add(Cell(u"Float", ACol, ARow, AStyle) + u':' + Number(AValue));
}

void TXLSCellMMUDebugData::AddString(int32_t ACol, int32_t ARow, int32_t AStyle,
                                     const std::u16string& AValue) {
  Add(Cell(u"String", ACol, ARow, AStyle) + u':' + OneLine(AValue));
}

void TXLSCellMMUDebugData::AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle,
                                      const std::u16string& AFormula) {
  Add(Cell(u"Formula", ACol, ARow, AStyle) + u':' + OneLine(AFormula));
}

void TXLSCellMMUDebugData::AddFormulaFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue,
                                           int32_t APtgsSize) {
  // Only the token count is written, not the tokens themselves; Replay fills that many bytes to
  // rebuild an item of the same size.
  Add(Cell(u"FormulaFloat", ACol, ARow, AStyle) + u':' + Number(AValue) + u':' + Dec(APtgsSize));
}

void TXLSCellMMUDebugData::AddRow(int32_t ARow, int32_t AStyle) {
  Add(u"Row:" + Dec(ARow) + u':' + Dec(AStyle));
}

void TXLSCellMMUDebugData::Delete(int32_t ACol, int32_t ARow) {
  Add(u"Delete:" + Dec(ACol) + u':' + Dec(ARow));
}

void TXLSCellMMUDebugData::AddEdit(std::u16string_view AKeyword, std::span<const int32_t> AValues) {
  // E.g. AddEdit(u"InsertRows", {3, 2}) gives "InsertRows:3:2", each number after a colon in the
  // order given.
  std::u16string line(AKeyword);
  for (const int32_t v : AValues)
    line += u':' + Dec(v);
  Add(std::move(line));
}

// --- the file ---------------------------------------------------------------------------------

void TXLSCellMMUDebugData::Save(const std::filesystem::path& AFilename) const {
  std::string bytes;
  for (const std::u16string& line : FList)
    bytes += Utf16ToUtf8(line) + "\r\n";
  // A temporary file beside the target, renamed over it once written whole.
  const std::filesystem::path dir = AFilename.has_parent_path() ? AFilename.parent_path() : ".";
  std::random_device seed;
  // The name starts with a dot and adds a random number below 10^9, so two saves of the same file
  // at once are unlikely to share a temporary file.
  std::string tempName = "."; // appended: see FileText
  tempName += AFilename.filename().string();
  tempName += '.';
  tempName += std::to_string(seed() % 1000000000);
  tempName += ".tmp";
  const std::filesystem::path temp = dir / tempName;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first makes a failed final flush show up in the stream state. On any failure the
    // temporary file is removed and the target is left as it was.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw Exception("Cannot write file " + FileText(AFilename));
    }
  }
  std::error_code ec;
  // On failure the temporary file is removed and the error's message goes into the exception text.
  std::filesystem::rename(temp, AFilename, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw Exception("Cannot write file " + FileText(AFilename) + ": " + ec.message());
  }
}

void TXLSCellMMUDebugData::Load(const std::filesystem::path& AFilename) {
  std::ifstream in(AFilename, std::ios::binary);
  if (!in) throw Exception("Cannot open file " + FileText(AFilename));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception("Cannot read file " + FileText(AFilename));

  std::u16string text = Utf8ToUtf16(bytes);
  // A leading byte-order mark is dropped so that it does not become part of the first keyword.
  if (text.starts_with(u"\uFEFF")) text.erase(0, 1);
  std::vector<TDebugOp> ops;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u'\n', start);
    // A view into text. When the file ends in a line break, start reaches text.size() and the loop
    // ends without an empty last line.
    std::u16string_view line(text.data() + start, (end == std::u16string::npos ? text.size() : end) - start);
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    // Every line the record writes ends in a line break; one without is
    // the end of a file that was cut short.
    if (end == std::u16string::npos) InvalidData(u"cut short after " + std::u16string(line));
    start = end + 1;
    // Blank lines, lines starting with a semicolon, and the store's header and memory listing hold
    // no change and are skipped.
    if (line.empty() || line.starts_with(u';') || IsListingLine(line)) continue;
    ops.push_back(ParseLine(line));
  }
  // Nothing is cleared or replayed until every line has parsed, so an invalid file throws with the
  // store untouched.
  Clear();
  for (const TDebugOp& op : ops)
    Replay(FOwner, op);
}

// --- recording ------------------------------------------------------------------------------

void TXLSCellMMUDebugScope::Record() noexcept {
  // Any exception from looking up the cell or from adding a line is caught at the end and
  // swallowed. Lines added before it stay, and the rest are lost.
  try {
    TXLSCellMMU& store = FData.FOwner;
    if (FKind == TKind::dskEdit) {
      // The line's numbers are FCount values from FValues followed by all of FMore.
      std::vector<int32_t> values(FValues, FValues + FCount);
      values.insert(values.end(), FMore.begin(), FMore.end());
      return FData.AddEdit(FKeyword, values);
    }
    if (FKind == TKind::dskDelete) return FData.Delete(FCol, FRow);
    if (FKind == TKind::dskRow) {
      // A row with no header writes nothing; otherwise the Row line carries the header's current
      // style.
      const TXLSMMURowHeaderRef header = store.FindRow(FRow);
      if (header) FData.AddRow(FRow, header.Style());
      return;
    }
    TXLSCellItem cell;
    // A cell the store does not hold writes nothing.
    if (!store.FindCell(FCol, FRow, cell)) return;
    const int32_t style = TXLSCellMMU::GetStyle(cell);
    // The style first: the value lines keep the style of the cell they find.
    FData.AddBlank(FCol, FRow, style);
    switch (TXLSCellMMU::CellType(cell)) {
    case TXLSCellType::xctBoolean:
      return FData.AddBoolean(FCol, FRow, style, TXLSCellMMU::GetBoolean(cell));
    case TXLSCellType::xctError:
      return FData.AddError(FCol, FRow, style, TXLSCellMMU::GetError(cell));
    case TXLSCellType::xctFloat:
      return FData.AddFloat(FCol, FRow, style, TXLSCellMMU::GetFloat(cell));
    case TXLSCellType::xctString:
      return FData.AddString(FCol, FRow, style, store.GetString(cell));
    case TXLSCellType::xctFloatFormula:
    case TXLSCellType::xctStringFormula:
    case TXLSCellType::xctBooleanFormula:
    case TXLSCellType::xctErrorFormula:
      // Formula cells go on below; any other type is fully recorded by its Blank line.
      break;
    default:
      return;
    }
    const TXLSCellType type = TXLSCellMMU::CellType(cell);
    const bool compiled = TXLSCellMMU::IsFormulaCompiled(cell);
    // Only a float formula has a number; the other formula types record 0 in its place.
    const double number = type == TXLSCellType::xctFloatFormula ? TXLSCellMMU::GetFormulaValFloat(cell) : 0;
    if (compiled) {
      const uint8_t* ptgs = nullptr;
      // The returned token count is what the line keeps, and Replay rebuilds a body of that size.
      FData.AddFormulaFloat(FCol, FRow, style, number, TXLSCellMMU::GetFormulaPtgs(cell, ptgs));
    } else {
      FData.AddFormula(FCol, FRow, style, TXLSCellMMU::GetFormula(cell));
      // A formula that is not compiled is written as its text, and a float formula's number
      // follows as a Float line.
      if (type == TXLSCellType::xctFloatFormula) FData.AddFloat(FCol, FRow, style, number);
    }
    // The value of a string, boolean or error formula follows as its own value line, after the
    // formula line.
    if (type == TXLSCellType::xctStringFormula)
      FData.AddString(FCol, FRow, style, TXLSCellMMU::GetFormulaValString(cell));
    else if (type == TXLSCellType::xctBooleanFormula)
      FData.AddBoolean(FCol, FRow, style, TXLSCellMMU::GetFormulaValBoolean(cell));
    else if (type == TXLSCellType::xctErrorFormula)
      FData.AddError(FCol, FRow, style, TXLSCellMMU::GetFormulaValError(cell));
  } catch (...) {
  }
}

// --- the store's side ---------------------------------------------------------------------------

void TXLSCellMMU::BeginDebug() {
  // Written before recording starts; IsListingLine keeps Load from taking it as a change.
  FDebugData.Add(u"[Headers = " + Dec(XLSCellStoreLayout.RunsOffs()) + u" bytes]");
  FDebugData.SetRecording(true);
}

void TXLSCellMMU::EndDebug() {
  // DebugListMemory runs while the argument is built, so its listing lines come before this
  // "Memory used" line.
  FDebugData.Add(u"Memory used: " + Dec(DebugListMemory()));
  FDebugData.SetRecording(false);
}

// The listing of the memory, vector by vector in row order: a heading, the
// vector's headers (count, offset of the last run, row header) and each run
// at its offset in the vector. The bytes listed are counted.
int64_t TXLSCellMMU::DebugListMemory() {
  const TXLSMMULayout& layout = XLSCellStoreLayout;
  // The count returned is the sum of the sizes of the vectors that decode, not of the runs listed
  // in them.
  int64_t used = 0;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    const TXLSMMUBlock& block = FBlocks[k];
    // An empty block holds no vector, and a negative offset marks a slot with none.
    if (block.Memory.empty()) continue; // no vector in it
    for (int32_t r = 0; r < XLSMMUVectorsPerBlock; ++r) {
      const int32_t offs = block.VectorsOffs[static_cast<size_t>(r)];
      if (offs < 0) continue;
      FDebugData.Add(DebugText("Vector #%d =========================", static_cast<int32_t>(k) * 256 + r));
      const uint8_t* v = block.Memory.data() + offs;
      int32_t size = 0;
      try {
        // The size is bounded by the bytes left in the block after the vector's offset. A vector
        // that does not decode throws.
        size = XLSMMUVectorSize(layout, v, block.MemSize() - offs);
      } catch (const Exception& e) {
        // A broken vector is the integrity walk's to report; the listing
        // stops at it.
        FDebugData.Add(DebugText("%.4X %s", 0u, e.what()));
        continue;
      }
      used += size;
      // The vector's headers are its first RunsOffs bytes, listed at offset 0.
      FDebugData.Add(BytesLine(0, v, layout.RunsOffs()));
      const int32_t count = XLSMMUVectorCount(v);
      int32_t pos = layout.RunsOffs();
      // Each run starts with a count byte b. With its top bit set, b stands alone for (b & 0x7F)
      // empty items. Otherwise a type byte x follows: the run holds b items of XLate[x] bytes
      // each, or, when x has its top bit set, a single formula whose body size is the u16 after
      // those two bytes. E.g. b = 3 and XLate[x] = 8 make a run of 2 + 3 * 8 = 26 bytes for items
      // item to item + 2.
      for (int32_t item = 0; item < count && pos < size;) {
        const uint8_t b = v[pos];
        if ((b & 0x80) != 0) {
          // An empty run counting zero items ends the walk, as does a zero count byte below.
          if ((b & 0x7F) == 0) break;
          DebugAddEmpty(pos, b, item);
          item += b & 0x7F;
          pos += 1;
          continue;
        }
        if (b == 0 || pos + 2 > size) break;
        const uint8_t x = v[pos + 1];
        const int32_t runSize =
            (x & 0x80) != 0 ? (pos + 4 <= size ? 4 + MMUGetU16(v + pos + 2) : size) : 2 + b * layout.XLate[x];
        // The walk stops at a run of two bytes or fewer, a run reaching past the vector's end, or
        // a formula run that counts more than one item.
        if (runSize <= 2 || pos + runSize > size || ((x & 0x80) != 0 && b != 1)) break;
        const std::span<const uint8_t> run(v + pos, static_cast<size_t>(runSize));
        if ((x & 0x80) != 0)
          DebugAddFormulaFloat(pos, run, item);
        else
          DebugAddFloat(pos, run, item);
        item += b;
        pos += runSize;
      }
    }
  }
  return used;
}

void TXLSCellMMU::DebugAddEmpty(int32_t AOffs, uint8_t ARunByte, int32_t AItem) {
  // E.g. a run byte of 0x83 at item 5 is listed as "Item# 5..7 Empty".
  const int32_t n = ARunByte & 0x7F;
  if (n <= 1)
    FDebugData.Add(
        DebugText("%.4X %.2X                       Item# %d Empty", Hex(AOffs), Hex(ARunByte), AItem));
  else
    FDebugData.Add(DebugText("%.4X %.2X                       Item# %d..%d Empty", Hex(AOffs), Hex(ARunByte),
                             AItem, AItem + n - 1));
}

void TXLSCellMMU::DebugAddFloat(int32_t AOffs, std::span<const uint8_t> ARun, int32_t AItem) {
  if (ARun.size() < 2) return;
  const int32_t n = ARun[0];
  const int32_t x = ARun[1];
  if (n <= 1)
    FDebugData.Add(
        DebugText("%.4X %.2X,%.2X                    Item# %d", Hex(AOffs), Hex(n), Hex(x), AItem));
  else
    FDebugData.Add(DebugText("%.4X %.2X,%.2X                    Item# %d..%d", Hex(AOffs), Hex(n), Hex(x),
                             AItem, AItem + n - 1));
  // Each item's bytes at its own offset.
  const size_t size = n > 0 ? (ARun.size() - 2) / static_cast<size_t>(n) : 0;
  for (size_t i = 0; size > 0 && i < static_cast<size_t>(n); ++i)
    FDebugData.Add(BytesLine(AOffs + 2 + static_cast<int64_t>(i * size), ARun.data() + 2 + i * size,
                             static_cast<int32_t>(size)));
}

void TXLSCellMMU::DebugAddFormulaFloat(int32_t AOffs, std::span<const uint8_t> ARun, int32_t AItem) {
  if (ARun.size() < 4) return;
  // The body size is the u16 after the two heading bytes; the body starts at AOffs + 4.
  const int32_t size = MMUGetU16(ARun.data() + 2);
  FDebugData.Add(DebugText("%.4X %.2X,%.2X %.4X               Item# %d [Formula]", Hex(AOffs), Hex(ARun[0]),
                           Hex(ARun[1]), Hex(size), AItem));
  // A body that reaches past the run is listed by its heading alone.
  if (static_cast<size_t>(size) + 4 > ARun.size()) return;
  // The tokens of a compiled formula, at the offset of their own prefix.
  try {
    // The item pairs the type byte with a pointer to the size field that precedes the body.
    const TXLSCellItem cell{ARun[1], const_cast<TMMUPtr>(ARun.data()) + 2}; // read only
    if (IsFormulaCompiled(cell)) {
      const uint8_t* ptgs = nullptr;
      const int32_t ptgsSize = GetFormulaPtgs(cell, ptgs);
      // The tokens' offset in the vector is the run's offset plus their distance from the run's
      // start.
      FDebugData.Add(DebugText("%.4X [Ptgs: %d]", Hex(AOffs + (ptgs - ARun.data())), ptgsSize));
    }
  } catch (const Exception&) {
    // A body that does not decode is listed by its bytes alone.
  }
  FDebugData.Add(BytesLine(AOffs + 4, ARun.data() + 4, size));
}

} // namespace tallyra
