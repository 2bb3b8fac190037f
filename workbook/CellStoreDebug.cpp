#include "workbook/CellStoreDebug.h"

#include "workbook/CellStore.h"
#include "workbook/Exception.h"
#include "workbook/TextCase.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace tallyra {

namespace {

std::u16string Ascii(std::string_view AText) { return std::u16string(AText.begin(), AText.end()); }

std::u16string Dec(int64_t AValue) { return Ascii(std::to_string(AValue)); }

// The shortest text that reads back as the identical double, with a point.
std::u16string Number(double AValue) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  return Ascii(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

std::u16string Cell(std::u16string_view AKind, int32_t ACol, int32_t ARow, int32_t AStyle) {
  std::u16string line(AKind);
  line += u':' + Dec(ACol) + u':' + Dec(ARow) + u':' + Dec(AStyle);
  return line;
}

// A text on one line: line breaks become blanks, which take the same room.
std::u16string OneLine(std::u16string AText) {
  for (char16_t& c : AText)
    if (c == u'\r' || c == u'\n') c = u' ';
  return AText;
}

[[noreturn]] void InvalidData(std::u16string_view AWhat) {
  throw Exception(u"Invalid debug data: " + std::u16string(AWhat));
}

// The fields of a line after its keyword.
std::vector<std::u16string_view> Fields(std::u16string_view ARest, size_t AMax) {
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
  std::string ascii;
  for (const char16_t c : AText) {
    if (c > 0x7F) return false;
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii.empty() || ascii.front() == '+') return false;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), AValue);
  return res.ec == std::errc() && res.ptr == ascii.data() + ascii.size();
}

// One replayable line, checked.
struct TDebugOp {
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
    Row
  };
  TKind Kind = TKind::Blank;
  int32_t Col = 0;
  int32_t Col2 = 0;
  int32_t Row = 0;
  int32_t Style = 0;
  int32_t Int = 0; // error ordinal, token size
  bool Bool = false;
  double Float = 0;
  std::u16string Text;
};

TDebugOp ParseLine(std::u16string_view ALine) {
  const size_t colon = ALine.find(u':');
  const std::u16string keyword = UpperCaseText(ALine.substr(0, colon));
  const std::u16string_view rest =
      colon == std::u16string_view::npos ? std::u16string_view() : ALine.substr(colon + 1);
  struct TForm {
    std::u16string_view Keyword;
    TDebugOp::TKind Kind;
    size_t Fields;
  };
  static constexpr TForm KForms[] = {{u"DELETE", TDebugOp::TKind::Delete, 2},
                                     {u"BLANK", TDebugOp::TKind::Blank, 3},
                                     {u"MULBLANK", TDebugOp::TKind::MulBlank, 4},
                                     {u"BOOLEAN", TDebugOp::TKind::Boolean, 4},
                                     {u"ERROR", TDebugOp::TKind::Error, 4},
                                     {u"FLOAT", TDebugOp::TKind::Float, 4},
                                     {u"STRING", TDebugOp::TKind::String, 4},
                                     {u"FORMULA", TDebugOp::TKind::Formula, 4},
                                     {u"FORMULAFLOAT", TDebugOp::TKind::FormulaFloat, 5},
                                     {u"ROW", TDebugOp::TKind::Row, 2}};
  const TForm* form = nullptr;
  for (const TForm& f : KForms)
    if (keyword == f.Keyword) form = &f;
  if (!form || colon == std::u16string_view::npos) InvalidData(ALine.substr(0, colon));

  const std::vector<std::u16string_view> f = Fields(rest, form->Fields);
  if (f.size() != form->Fields) InvalidData(ALine);
  TDebugOp op;
  op.Kind = form->Kind;
  auto number = [&](size_t AIndex, int32_t& AValue) {
    if (!ParseNumber(f[AIndex], AValue)) InvalidData(ALine);
  };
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
    if (op.Col < 0 || op.Col2 < op.Col || op.Col2 > XLS_MAXCOL) InvalidData(ALine);
    break;
  case TDebugOp::TKind::Boolean:
    cell();
    op.Bool = UpperCaseText(f[3]) == u"TRUE";
    break;
  case TDebugOp::TKind::Error:
    cell();
    number(3, op.Int);
    if (op.Int < 0 || op.Int > static_cast<int32_t>(TXwCellError::errGettingData)) InvalidData(ALine);
    break;
  case TDebugOp::TKind::String:
    cell();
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
  }
  return op;
}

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
    const std::vector<uint8_t> filler(static_cast<size_t>(AOp.Int), 0xDC);
    AStore.AddFormula(AOp.Col, AOp.Row, AOp.Style, filler, AOp.Float);
    break;
  }
  case TDebugOp::TKind::Row:
    AStore.AddRow(AOp.Row, AOp.Style);
    break;
  }
}

// Lines the store writes around a recording; they hold no change.
bool IsBracketLine(std::u16string_view ALine) {
  return ALine.starts_with(u"[Headers = ") || ALine.starts_with(u"Memory used: ");
}

// Appended piece by piece rather than literal + string: gcc 12 at -O3 warns
// falsely (-Wrestrict) on operator+ of a literal and a temporary string.
std::string FileText(const std::filesystem::path& AFilename) {
  std::string s = "\"";
  s += AFilename.string();
  s += '"';
  return s;
}

} // namespace

// --- lines ------------------------------------------------------------------------------

void TXLSCellMMUDebugData::AddBlank(int32_t ACol, int32_t ARow, int32_t AStyle) {
  Add(Cell(u"Blank", ACol, ARow, AStyle));
}

void TXLSCellMMUDebugData::AddBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue) {
  Add(Cell(u"Boolean", ACol, ARow, AStyle) + (AValue ? u":True" : u":False"));
}

void TXLSCellMMUDebugData::AddError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue) {
  Add(Cell(u"Error", ACol, ARow, AStyle) + u':' + Dec(static_cast<int32_t>(AValue)));
}

void TXLSCellMMUDebugData::AddFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue) {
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
  Add(Cell(u"FormulaFloat", ACol, ARow, AStyle) + u':' + Number(AValue) + u':' + Dec(APtgsSize));
}

void TXLSCellMMUDebugData::AddRow(int32_t ARow, int32_t AStyle) {
  Add(u"Row:" + Dec(ARow) + u':' + Dec(AStyle));
}

void TXLSCellMMUDebugData::Delete(int32_t ACol, int32_t ARow) {
  Add(u"Delete:" + Dec(ACol) + u':' + Dec(ARow));
}

// --- the file ---------------------------------------------------------------------------------

void TXLSCellMMUDebugData::Save(const std::filesystem::path& AFilename) const {
  std::string bytes;
  for (const std::u16string& line : FList)
    bytes += Utf16ToUtf8(line) + "\r\n";
  // A temporary file beside the target, renamed over it once written whole.
  const std::filesystem::path dir = AFilename.has_parent_path() ? AFilename.parent_path() : ".";
  std::random_device seed;
  std::string tempName = "."; // appended: see FileText
  tempName += AFilename.filename().string();
  tempName += '.';
  tempName += std::to_string(seed() % 1000000000);
  tempName += ".tmp";
  const std::filesystem::path temp = dir / tempName;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw Exception("Cannot write file " + FileText(AFilename));
    }
  }
  std::error_code ec;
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
  if (text.starts_with(u"\uFEFF")) text.erase(0, 1);
  std::vector<TDebugOp> ops;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u'\n', start);
    std::u16string_view line(text.data() + start, (end == std::u16string::npos ? text.size() : end) - start);
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    // Every line the record writes ends in a line break; one without is
    // the end of a file that was cut short.
    if (end == std::u16string::npos) InvalidData(u"cut short after " + std::u16string(line));
    start = end + 1;
    if (line.empty() || line.starts_with(u';') || IsBracketLine(line)) continue;
    ops.push_back(ParseLine(line));
  }
  Clear();
  for (const TDebugOp& op : ops)
    Replay(FOwner, op);
}

// --- recording ------------------------------------------------------------------------------

void TXLSCellMMUDebugScope::Record() noexcept {
  try {
    TXLSCellMMU& store = FData.FOwner;
    if (FKind == TKind::dskDelete) return FData.Delete(FCol, FRow);
    if (FKind == TKind::dskRow) {
      const TXLSMMURowHeaderRef header = store.FindRow(FRow);
      if (header) FData.AddRow(FRow, header.Style());
      return;
    }
    TXLSCellItem cell;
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
      break;
    default:
      return;
    }
    const TXLSCellType type = TXLSCellMMU::CellType(cell);
    const bool compiled = TXLSCellMMU::IsFormulaCompiled(cell);
    const double number = type == TXLSCellType::xctFloatFormula ? TXLSCellMMU::GetFormulaValFloat(cell) : 0;
    if (compiled) {
      const uint8_t* ptgs = nullptr;
      FData.AddFormulaFloat(FCol, FRow, style, number, TXLSCellMMU::GetFormulaPtgs(cell, ptgs));
    } else {
      FData.AddFormula(FCol, FRow, style, TXLSCellMMU::GetFormula(cell));
      if (type == TXLSCellType::xctFloatFormula) FData.AddFloat(FCol, FRow, style, number);
    }
    if (type == TXLSCellType::xctBooleanFormula)
      FData.AddBoolean(FCol, FRow, style, TXLSCellMMU::GetFormulaValBoolean(cell));
    else if (type == TXLSCellType::xctErrorFormula)
      FData.AddError(FCol, FRow, style, TXLSCellMMU::GetFormulaValError(cell));
  } catch (...) {
  }
}

// --- the store's side ---------------------------------------------------------------------------

void TXLSCellMMU::BeginDebug() {
  FDebugData.Add(u"[Headers = " + Dec(XLSCellStoreLayout.RunsOffs()) + u" bytes]");
  FDebugData.SetRecording(true);
}

void TXLSCellMMU::EndDebug() {
  int64_t used = 0;
  for (const TXLSMMUBlock& block : FBlocks)
    used += block.MemSize();
  FDebugData.Add(u"Memory used: " + Dec(used));
  FDebugData.SetRecording(false);
}

} // namespace tallyra
