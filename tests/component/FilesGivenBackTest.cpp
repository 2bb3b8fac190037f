// Every value a getter reads from a file, given straight back to its setter,
// as a program does that copies settings from one sheet or one workbook to
// another. Two rules hold for each such pair:
// - the setter takes the value without a word, whatever program wrote the
//   file and whatever odd value it wrote there;
// - giving it back changes nothing: the file saved after it is byte for byte
//   the file a plain load and save writes.
// The second rule is not asked of setters that convert pixels, nor of
// column widths, whose custom-width flag follows every set, nor of cell font
// sizes, whose formats may be shared anew while every cell reads the same:
// those are only taken. A margin in centimetres, converted, is asked it.
// And a plain save reloads with every sheet protected as it read.
//
// The files: what LibreOffice, gnumeric and SheetJS wrote (the fixtures,
// margins past 49 inches among them), a file Excel wrote, a ChemStation
// report, and files holding the odd values other writers leave, made here by
// patching a saved workbook: a ROW whose height word carries bit 15, or is
// that flag alone, a row of 10,205 twips, columns of 65,462 and 65,535, a
// 600 pt font, zooms outside 10..400, an SCL that differs from WINDOW2 in
// either view, palette entries with their fourth byte filled, page breaks
// past the sheet and a password on an unprotected sheet.

#include "../xls/BIFFTestUtil.h"
#include "../xls/FileSheetsUtil.h"
#include "../xls/ReaderTestUtil.h"
#include "../xls/WriterTestUtil.h"
#include "ComponentTestUtil.h"
#include "component/XLSFormatCommands.h"
#include "tests/FixtureDir.h"
#include "tests/Samples.h"
#include "xls/ByteCursor.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::files_given_back {
namespace {

using test::SplitRecords;
using test::TWrittenRecord;

// ---- The odd files ----------------------------------------------------------------------

// The record's body as a place to patch in the stream.
void PutWordAt(TBytes& AStream, const TWrittenRecord& ARec, size_t AOffset, uint16_t AValue) {
  PutWord(AStream, static_cast<size_t>(ARec.Pos) + 4 + AOffset, AValue);
}

// Each record of the stream with the sheet it stands in (-1 for the
// globals, 0 for the first sheet), embedded substreams left out.
void EachRecord(const TBytes& AStream, const std::function<void(int32_t, const TWrittenRecord&)>& AVisit) {
  int32_t depth = 0, sheet = -2;
  for (const TWrittenRecord& r : SplitRecords(AStream)) {
    if (r.Id == BIFFID_BOF && depth++ == 0) ++sheet;
    if (depth == 1) AVisit(sheet, r);
    if (r.Id == BIFFID_EOF && depth > 0) --depth;
  }
}

// Two sheets. The first shows the normal view at the default zoom (no SCL):
// rows 3 and 4 of their own heights, columns B and C of their own widths, a
// cell in a 14 pt font, a page break of each kind and a palette entry of its
// own. The second shows the normal view at 150 % (an SCL of 3/2) and has a
// frozen pane and a selection of two areas.
TBytes BaseStream() {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  doc->Add();
  TXLSWorksheet& one = *doc->Items(0);
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t c = 0; c < 4; ++c)
      one.SetAsFloat(c, r, r * 10 + c);
  one.Rows().Items(2)->SetHeight(400);
  one.Rows().Items(3)->SetHeight(500);
  one.Columns().Items(1)->SetWidth(3000);
  one.Columns().Items(2)->SetWidth(4000);
  one.GetCell(1, 1)->SetFontSize(14);
  one.PrintSettings().HorizPagebreaks().Add(4);
  one.PrintSettings().VertPagebreaks().Add(2);
  doc->SetPalette(20, 0x00123456);
  TXLSWorksheet& two = *doc->Items(1);
  two.SetAsFloat(0, 0, 1);
  two.SetZoom(150);
  two.FreezePanes(1, 2);
  two.SelectedAreas().Clear();
  two.SelectedAreas().Add(1, 2, 3, 4);
  two.SelectedAreas().Add(5, 6, 5, 9);
  return test::SavedWorkbookStream(*doc);
}

struct TOddFile {
  std::string Name;
  // Patches the base stream.
  std::function<void(TBytes&)> Patch;
};

// ROW of row AIndex (0-based) of the first sheet: its height word := AValue.
void RowHeightWord(TBytes& AStream, uint16_t ARow, const std::function<uint16_t(uint16_t)>& AValue) {
  EachRecord(AStream, [&](int32_t ASheet, const TWrittenRecord& r) {
    if (ASheet == 0 && r.Id == BIFFID_ROW && test::Le16At(r.Body, 0) == ARow)
      PutWordAt(AStream, r, 6, AValue(test::Le16At(r.Body, 6)));
  });
}

// WINDOW2 of the sheet: the word at AOffset := AValue.
void Window2Word(TBytes& AStream, int32_t ASheet, size_t AOffset, uint16_t AValue) {
  EachRecord(AStream, [&](int32_t ASheetOf, const TWrittenRecord& r) {
    if (ASheetOf == ASheet && r.Id == BIFFID_WINDOW2) PutWordAt(AStream, r, AOffset, AValue);
  });
}

// SCL of the second sheet := ANum / ADen.
void SecondSheetSCL(TBytes& AStream, uint16_t ANum, uint16_t ADen) {
  bool found = false;
  EachRecord(AStream, [&](int32_t ASheet, const TWrittenRecord& r) {
    if (ASheet != 1 || r.Id != BIFFID_SCL) return;
    PutWordAt(AStream, r, 0, ANum);
    PutWordAt(AStream, r, 2, ADen);
    found = true;
  });
  if (!found) throw std::runtime_error("the base's second sheet has no SCL");
}

const std::vector<TOddFile>& OddFiles() {
  static const std::vector<TOddFile> files = {
      // Bit 15 of the height word: "the row has the default height".
      {"RowWithTheDefaultHeightFlag",
       [](TBytes& s) { RowHeightWord(s, 2, [](uint16_t h) { return static_cast<uint16_t>(h | 0x8000); }); }},
      // The flag alone, as Excel writes it: the sheet's default height.
      {"RowWordOfTheFlagAlone",
       [](TBytes& s) { RowHeightWord(s, 4, [](uint16_t) { return uint16_t{0x8000}; }); }},
      // LibreOffice's tallest row.
      {"RowOf10205Twips", [](TBytes& s) { RowHeightWord(s, 3, [](uint16_t) { return uint16_t{10205}; }); }},
      {"ColumnsOf65462And65535",
       [](TBytes& s) {
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet != 0 || r.Id != BIFFID_COLINFO) return;
           const uint16_t first = test::Le16At(r.Body, 0);
           if (first == 1) PutWordAt(s, r, 4, 65462);
           if (first == 2) PutWordAt(s, r, 4, 65535);
         });
       }},
      {"FontOf600Points",
       [](TBytes& s) {
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet == -1 && r.Id == BIFFID_FONT && test::Le16At(r.Body, 0) == 14 * 20)
             PutWordAt(s, r, 0, 600 * 20);
         });
       }},
      // The first sheet has no SCL: WINDOW2's zooms are all it has.
      {"NormalZoomOf6", [](TBytes& s) { Window2Word(s, 0, 12, 6); }},
      // gnumeric writes a page-break preview zoom of 1.
      {"PreviewZoomOf1", [](TBytes& s) { Window2Word(s, 0, 10, 1); }},
      // The normal view opens at the SCL's 280 %, whatever WINDOW2 says.
      {"SCLOf280AndWindow2Of24",
       [](TBytes& s) {
         SecondSheetSCL(s, 14, 5);
         Window2Word(s, 1, 12, 24);
       }},
      // A sheet shown in page-break preview opens at the SCL's 60 %.
      {"PageBreakPreviewAtSCLOf60",
       [](TBytes& s) {
         SecondSheetSCL(s, 3, 5);
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet == 1 && r.Id == BIFFID_WINDOW2)
             PutWordAt(s, r, 0, static_cast<uint16_t>(test::Le16At(r.Body, 0) | 0x0800));
         });
         Window2Word(s, 1, 10, 100);
       }},
      {"PaletteWithItsFourthBytesFilled",
       [](TBytes& s) {
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet != -1 || r.Id != BIFFID_PALETTE) return;
           for (size_t i = 0; i < test::Le16At(r.Body, 0); ++i)
             s.at(static_cast<size_t>(r.Pos) + 4 + 2 + 4 * i + 3) = 0xFF;
         });
       }},
      // A PASSWORD beside PROTECT 0: the sheet is not protected.
      {"PasswordOnAnUnprotectedSheet",
       [](TBytes& s) {
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet == 0 && r.Id == BIFFID_PASSWORD) PutWordAt(s, r, 0, 0xCE4B);
         });
       }},
      // A span to column 256, and a break at column 65535.
      {"PageBreaksPastTheSheet",
       [](TBytes& s) {
         EachRecord(s, [&](int32_t ASheet, const TWrittenRecord& r) {
           if (ASheet != 0) return;
           if (r.Id == BIFFID_HORIZONTALPAGEBREAKS) PutWordAt(s, r, 2 + 4, 256);
           if (r.Id == BIFFID_VERTICALPAGEBREAKS) PutWordAt(s, r, 2, 65535);
         });
       }},
  };
  return files;
}

// ---- The files tried ----------------------------------------------------------------------

struct TFile {
  std::string Name;
  // The compound file; none when it is absent (a sample).
  std::function<std::optional<TBytes>()> Bytes;
};

TBytes FileBytes(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw std::runtime_error("can not read " + APath.string());
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<TFile> Files() {
  std::vector<TFile> files;
  for (const char* name : {"libreoffice", "libreoffice-fonts", "gnumeric", "gnumeric-fonts", "sheetjs"})
    files.push_back(
        {name, [name] { return std::optional(FileBytes(test::kBiffDir / (std::string(name) + ".xls"))); }});
  for (const char* name : {"libreoffice-margins", "gnumeric-margins"})
    files.push_back({name, [name] {
                       return std::optional(
                           FileBytes(test::kFixtureDir / "settings" / (std::string(name) + ".xls")));
                     }});
  files.push_back({"ExcelNamesDemo", [] { return std::optional(FileBytes(test::kXlrdNamesDemo)); }});
  files.push_back({"ChemStation", []() -> std::optional<TBytes> {
                     const auto report = TallyraSmallestReport(TALLYRA_SAMPLES_DIR);
                     return report ? std::optional(FileBytes(*report)) : std::nullopt;
                   }});
  for (const TOddFile& odd : OddFiles())
    files.push_back({odd.Name, [odd] {
                       TBytes stream = BaseStream();
                       odd.Patch(stream);
                       return std::optional(test::CompoundOf(stream));
                     }});
  return files;
}

void PrintTo(const TFile& AFile, std::ostream* AOut) { *AOut << AFile.Name; }

// ---- Giving back --------------------------------------------------------------------------

// Calls each setter with what its getter reads, noting every refusal.
class TGiver {
public:
  std::vector<std::string> Refusals;

  void Give(const std::string& AWhat, const std::function<void()>& ACall) {
    if (const std::optional<std::string> raised = test::Raised(ACall))
      Refusals.push_back(AWhat + ": " + *raised);
  }
};

TBytes Saved(TXLSDocument& ADoc) {
  TMemoryStream out;
  ADoc.SaveToStream(out);
  return out.Data();
}

// The rows of the sheet that have a header of their own.
std::vector<int32_t> RowsWithHeaders(TXLSWorksheet& ASheet) {
  std::vector<int32_t> rows;
  TXLSCellMMU& cells = ASheet.MMUCells();
  cells.BeginIterateRow();
  while (cells.IterateNextRow())
    rows.push_back(cells.IterCellRow());
  return rows;
}

// A margin's name, getter and setter.
struct TMarginAccess {
  const char* Name;
  double (TXLSPrintSettings::*Get)() const;
  void (TXLSPrintSettings::*Set)(double);
};
using P = TXLSPrintSettings;
// The six margins in inches, and the same in centimetres.
const TMarginAccess KMarginsInches[] = {{"MarginLeft", &P::MarginLeft, &P::SetMarginLeft},
                                        {"MarginRight", &P::MarginRight, &P::SetMarginRight},
                                        {"MarginTop", &P::MarginTop, &P::SetMarginTop},
                                        {"MarginBottom", &P::MarginBottom, &P::SetMarginBottom},
                                        {"HeaderMargin", &P::HeaderMargin, &P::SetHeaderMargin},
                                        {"FooterMargin", &P::FooterMargin, &P::SetFooterMargin}};
const TMarginAccess KMarginsCm[] = {{"MarginLeftCm", &P::MarginLeftCm, &P::SetMarginLeftCm},
                                    {"MarginRightCm", &P::MarginRightCm, &P::SetMarginRightCm},
                                    {"MarginTopCm", &P::MarginTopCm, &P::SetMarginTopCm},
                                    {"MarginBottomCm", &P::MarginBottomCm, &P::SetMarginBottomCm},
                                    {"HeaderMarginCm", &P::HeaderMarginCm, &P::SetHeaderMarginCm},
                                    {"FooterMarginCm", &P::FooterMarginCm, &P::SetFooterMarginCm}};

// Each margin of AMargins given back.
void GiveMarginsBack(TXLSPrintSettings& APrint, std::span<const TMarginAccess> AMargins) {
  for (const TMarginAccess& m : AMargins)
    (APrint.*m.Set)((APrint.*m.Get)());
}

// The setters whose value given back leaves the file as it was.
void GiveBackExactly(TXLSDocument& ADoc, TGiver& AGive) {
  for (int32_t i = 8; i <= 63; ++i)
    AGive.Give("Palette " + std::to_string(i), [&] { ADoc.SetPalette(i, ADoc.Palette(i)); });
  AGive.Give("SelectedTab", [&] { ADoc.SetSelectedTab(ADoc.SelectedTab()); });
  AGive.Give("TabRatio", [&] { ADoc.WorkbookData().SetTabRatio(ADoc.WorkbookData().TabRatio()); });
  AGive.Give("CalcCount", [&] { ADoc.OptionsDialog().SetCalcCount(ADoc.OptionsDialog().CalcCount()); });
  AGive.Give("Delta", [&] { ADoc.OptionsDialog().SetDelta(ADoc.OptionsDialog().Delta()); });
  for (int32_t s = 0; s < ADoc.Count(); ++s) {
    TXLSWorksheet& sheet = *ADoc.Items(s);
    const std::string at = "sheet " + std::to_string(s) + " ";
    auto give = [&](const std::string& AWhat, const std::function<void()>& ACall) {
      AGive.Give(at + AWhat, ACall);
    };
    give("Zoom", [&] { sheet.SetZoom(sheet.Zoom()); });
    give("ZoomPreview", [&] { sheet.SetZoomPreview(sheet.ZoomPreview()); });
    give("LeftCol", [&] { sheet.SetLeftCol(sheet.LeftCol()); });
    give("TopRow", [&] { sheet.SetTopRow(sheet.TopRow()); });
    give("DefaultRowHeight", [&] { sheet.SetDefaultRowHeight(sheet.DefaultRowHeight()); });
    give("DefaultColWidth", [&] { sheet.SetDefaultColWidth(sheet.DefaultColWidth()); });
    TXLSPane& pane = sheet.Pane();
    give("PaneType", [&] { pane.SetPaneType(pane.PaneType()); });
    give("ActivePane", [&] { pane.SetActivePane(pane.ActivePane()); });
    give("SplitColX", [&] { pane.SetSplitColX(pane.SplitColX()); });
    give("SplitRowY", [&] { pane.SetSplitRowY(pane.SplitRowY()); });
    give("Pane LeftCol", [&] { pane.SetLeftCol(pane.LeftCol()); });
    give("Pane TopRow", [&] { pane.SetTopRow(pane.TopRow()); });
    TXLSSelectedAreas& selection = sheet.SelectedAreas();
    give("ActiveCol", [&] { selection.SetActiveCol(selection.ActiveCol()); });
    give("ActiveRow", [&] { selection.SetActiveRow(selection.ActiveRow()); });
    give("ActiveArea", [&] { selection.SetActiveArea(selection.ActiveArea()); });
    for (int32_t r : RowsWithHeaders(sheet)) {
      TXLSRow& row = *sheet.Rows().Items(r);
      give("row " + std::to_string(r) + " Height", [&] { row.SetHeight(row.Height()); });
      give("row " + std::to_string(r) + " HeightPt", [&] { row.SetHeightPt(row.HeightPt()); });
    }
    TXLSPrintSettings& print = sheet.PrintSettings();
    for (int32_t b = 0; b < print.HorizPagebreaks().Count(); ++b) {
      TXLSHorizPagebreak& h = *print.HorizPagebreaks().Items(b);
      give("horizontal break", [&] {
        h.SetRow(h.Row());
        h.SetCol1(h.Col1());
        h.SetCol2(h.Col2());
      });
    }
    for (int32_t b = 0; b < print.VertPagebreaks().Count(); ++b) {
      TXLSVertPagebreak& v = *print.VertPagebreaks().Items(b);
      give("vertical break", [&] {
        v.SetCol(v.Col());
        v.SetRow1(v.Row1());
        v.SetRow2(v.Row2());
      });
    }
    give("margins", [&] { GiveMarginsBack(print, KMarginsInches); });
    give("margins in centimetres", [&] { GiveMarginsBack(print, KMarginsCm); });
    give("Protection Sheet", [&] { sheet.Protection().SetSheet(sheet.Protection().Sheet()); });
  }
}

// The setters whose value given back is only to be taken.
void GiveBackTaken(TXLSDocument& ADoc, TGiver& AGive) {
  for (int32_t s = 0; s < ADoc.Count(); ++s) {
    TXLSWorksheet& sheet = *ADoc.Items(s);
    const std::string at = "sheet " + std::to_string(s) + " ";
    auto give = [&](const std::string& AWhat, const std::function<void()>& ACall) {
      AGive.Give(at + AWhat, ACall);
    };
    for (int32_t r : RowsWithHeaders(sheet)) {
      TXLSRow& row = *sheet.Rows().Items(r);
      give("row " + std::to_string(r) + " PixelHeight", [&] { row.SetPixelHeight(row.PixelHeight()); });
    }
    for (int32_t c = 0; c <= 255; ++c) {
      const std::string col = "column " + std::to_string(c) + " ";
      give(col + "Width", [&] { sheet.Columns().Items(c)->SetWidth(sheet.Columns().Items(c)->Width()); });
      give(col + "CharWidth",
           [&] { sheet.Columns().Items(c)->SetCharWidth(sheet.Columns().Items(c)->CharWidth()); });
      give(col + "PixelWidth",
           [&] { sheet.Columns().Items(c)->SetPixelWidth(sheet.Columns().Items(c)->PixelWidth()); });
      give(col + "ColWidth", [&] { sheet.Columns().SetColWidth(c, c, sheet.Columns().GetColWidth(c)); });
    }
    for (const TXLSCellPos& p : sheet.MMUCells().CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW)) {
      TXLSCell* cell = sheet.GetCell(p.Col, p.Row);
      if (!cell) continue;
      const double size = cell->FontSize();
      give("cell font size", [&] { cell->SetFontSize(size); });
      give("format command font size", [&] { ADoc.CmdFormat().Font().SetSize(size); });
    }
  }
}

// The workbook stream of a compound file.
TBytes StreamOf(const TBytes& AFile) { return TCompoundFile::Open(AFile)->Root().Find(u"Workbook")->Data(); }

std::string Joined(const std::vector<std::string>& ALines) {
  std::string out;
  for (const std::string& l : ALines)
    out += "\n  " + l;
  return out;
}

// Where two workbook streams part: the first record that differs, but for
// those that only hold stream positions (which follow any other change).
std::string FirstDifference(const TBytes& AWant, const TBytes& AGot) {
  const std::vector<TWrittenRecord> want = SplitRecords(AWant), got = SplitRecords(AGot);
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    if (want[i].Id == got[i].Id && (want[i].Body == got[i].Body || want[i].Id == BIFFID_BOUNDSHEET ||
                                    want[i].Id == BIFFID_INDEX || want[i].Id == BIFFID_DBCELL))
      continue;
    char text[96];
    std::snprintf(text, sizeof text, "record %zu: 0x%04X wanted, 0x%04X written", i, want[i].Id, got[i].Id);
    return text;
  }
  return want.size() == got.size() ? "the stream positions" : "the number of records";
}

class GivenBack : public testing::TestWithParam<TFile> {
protected:
  void SetUp() override {
    const std::optional<TBytes> file = GetParam().Bytes();
    if (!file) TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation REPORT01.xls under " << TALLYRA_SAMPLES_DIR);
    File = *file;
  }
  TBytes File;
};

TEST_P(GivenBack, IsTakenAndChangesNothing) {
  test::TCapturingDocument plain;
  test::LoadFromBytes(*plain, File);
  const TBytes want = Saved(*plain);

  test::TCapturingDocument doc;
  test::LoadFromBytes(*doc, File);
  doc.Reports.clear();
  TGiver give;
  GiveBackExactly(*doc, give);
  EXPECT_EQ(give.Refusals, std::vector<std::string>()) << Joined(give.Refusals);
  EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>());
  const TBytes got = Saved(*doc);
  EXPECT_TRUE(got == want) << "the save differs from the plain save at "
                           << FirstDifference(StreamOf(want), StreamOf(got));
  test::TCapturingDocument back;
  test::LoadFromBytes(*back, want);
  for (int32_t s = 0; s < plain->Count(); ++s)
    EXPECT_EQ(back->Items(s)->Protection().Sheet(), plain->Items(s)->Protection().Sheet()) << "sheet " << s;
}

TEST_P(GivenBack, IsTakenByTheSettersThatConvert) {
  test::TCapturingDocument doc;
  test::LoadFromBytes(*doc, File);
  doc.Reports.clear();
  TGiver give;
  GiveBackTaken(*doc, give);
  EXPECT_EQ(give.Refusals, std::vector<std::string>()) << Joined(give.Refusals);
  EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>());
}

// Given to another workbook, as a program copies them: each is taken and
// read back there as it was read.
TEST_P(GivenBack, IsTakenByAnotherWorkbook) {
  test::TCapturingDocument from;
  test::LoadFromBytes(*from, File);
  test::TCapturingDocument to;
  to->SetVersion(TExcelVersion::xvExcel97);
  while (to->Count() < from->Count())
    to->Add();
  TGiver give;
  std::vector<std::string> differ;
  auto same = [&](const std::string& AWhat, auto AWant, auto AGot) {
    if (AWant != AGot)
      differ.push_back(AWhat + ": " + std::to_string(AWant) + " read back as " + std::to_string(AGot));
  };
  for (int32_t i = 8; i <= 63; ++i) {
    give.Give("Palette " + std::to_string(i), [&] { to->SetPalette(i, from->Palette(i)); });
    same("Palette " + std::to_string(i), from->Palette(i), to->Palette(i));
  }
  for (int32_t s = 0; s < from->Count(); ++s) {
    TXLSWorksheet& a = *from->Items(s);
    TXLSWorksheet& b = *to->Items(s);
    const std::string at = "sheet " + std::to_string(s) + " ";
    give.Give(at + "Zoom", [&] { b.SetZoom(a.Zoom()); });
    give.Give(at + "ZoomPreview", [&] { b.SetZoomPreview(a.ZoomPreview()); });
    give.Give(at + "DefaultRowHeight", [&] { b.SetDefaultRowHeight(a.DefaultRowHeight()); });
    give.Give(at + "DefaultColWidth", [&] { b.SetDefaultColWidth(a.DefaultColWidth()); });
    same(at + "Zoom", a.Zoom(), b.Zoom());
    same(at + "ZoomPreview", a.ZoomPreview(), b.ZoomPreview());
    // The rows of a height of their own, and one past them without.
    std::vector<int32_t> rows = RowsWithHeaders(a);
    rows.push_back(rows.empty() ? 0 : rows.back() + 1);
    for (int32_t r : rows) {
      give.Give(at + "row height", [&] { b.Rows().Items(r)->SetHeight(a.Rows().Items(r)->Height()); });
      same(at + "row " + std::to_string(r) + " height", a.Rows().Items(r)->Height(),
           b.Rows().Items(r)->Height());
    }
    for (int32_t c = 0; c <= 255; ++c) {
      give.Give(at + "column width", [&] { b.Columns().Items(c)->SetWidth(a.Columns().Items(c)->Width()); });
      same(at + "column " + std::to_string(c) + " width", a.Columns().Items(c)->Width(),
           b.Columns().Items(c)->Width());
    }
    for (const TXLSCellPos& p : a.MMUCells().CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW)) {
      TXLSCell* cell = a.GetCell(p.Col, p.Row);
      if (!cell) continue;
      const double size = cell->FontSize();
      b.SetAsFloat(p.Col, p.Row, 1);
      give.Give(at + "cell font size", [&] { b.GetCell(p.Col, p.Row)->SetFontSize(size); });
      give.Give(at + "format command font size", [&] { to->CmdFormat().Font().SetSize(size); });
    }
    TXLSPrintSettings& pa = a.PrintSettings();
    TXLSPrintSettings& pb = b.PrintSettings();
    // Each margin in inches or in centimetres, by turns.
    for (size_t i = 0; i < std::size(KMarginsInches); ++i) {
      const TMarginAccess& m = i % 2 ? KMarginsCm[i] : KMarginsInches[i];
      give.Give(at + m.Name, [&] { (pb.*m.Set)((pa.*m.Get)()); });
      same(at + m.Name, (pa.*m.Get)(), (pb.*m.Get)());
    }
    for (int32_t i = 0; i < pa.HorizPagebreaks().Count(); ++i) {
      const TXLSHorizPagebreak& h = *pa.HorizPagebreaks().Items(i);
      give.Give(at + "horizontal break", [&] {
        TXLSHorizPagebreak& n = *pb.HorizPagebreaks().Add(0);
        n.SetRow(h.Row());
        n.SetCol1(h.Col1());
        n.SetCol2(h.Col2());
      });
    }
    for (int32_t i = 0; i < pa.VertPagebreaks().Count(); ++i) {
      const TXLSVertPagebreak& v = *pa.VertPagebreaks().Items(i);
      give.Give(at + "vertical break", [&] {
        TXLSVertPagebreak& n = *pb.VertPagebreaks().Add(0);
        n.SetCol(v.Col());
        n.SetRow1(v.Row1());
        n.SetRow2(v.Row2());
      });
    }
  }
  EXPECT_EQ(give.Refusals, std::vector<std::string>()) << Joined(give.Refusals);
  EXPECT_EQ(differ, std::vector<std::string>()) << Joined(differ);
}

INSTANTIATE_TEST_SUITE_P(Files, GivenBack, testing::ValuesIn(Files()),
                         [](const testing::TestParamInfo<TFile>& AInfo) {
                           std::string name = AInfo.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

} // namespace
} // namespace tallyra::files_given_back
