// Random edit sequences over a small simulated sheet: cells hold a format and
// a shared string, as the cell store will. After every step each cell's
// format must still show the content it was given (indexes stay valid), and
// the audit, which recounts every holder, must find the counts true.

#include "workbook/SST.h"
#include "workbook/StyleAudit.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace tallyra;

namespace {

// Runs random edit sequences over 40 simulated cells and checks that shared formats and strings
// stay intact. Each cell records the format and string indexes it holds, plus a snapshot of what
// they showed when it took them. SetXF and SetString hand the old and new index to ReplaceStyle or
// ReplaceString before storing the new one, so the sheet and string table can adjust their counts.
// CheckCells compares the snapshots after every fourth step. Audit gives AuditStyleUses a census
// of every holder, meaning the cells and the fonts taken directly, and reports each problem it
// returns.
struct TCell {
  int32_t XF = -1;
  int32_t Str = -1;
  std::string Look; // what the format showed when the cell took it
  std::u16string Text;
};

// Builds a comparable summary of what a format shows. The font name goes through FoldStyleChar, so
// names differing only in what it folds compare equal. The number-format index is written only
// when the format text is empty, otherwise -1, so two equal texts with different ids still match.
std::string Look(const TXwXF& AXF) {
  std::ostringstream s;
  const TXwNumberFormat* n = AXF.NumFmt();
  s << Utf16ToUtf8(n->Value()) << '#' << (n->Value().empty() ? n->Index() : -1) << '|';
  const TXwFont* f = AXF.Font();
  std::u16string name = f->Name();
  for (char16_t& c : name)
    c = FoldStyleChar(c);
  s << Utf16ToUtf8(name) << ',' << f->Size() << ',' << f->Style().bits() << ',' << f->Color().OrigRGB << '|';
  s << int(AXF.Fill()->PatternType()) << ',' << AXF.Fill()->FgColor().OrigRGB << '|';
  s << int(AXF.Border()->Left().Style()) << ',' << int(AXF.Border()->Bottom().Style()) << '|';
  s << int(AXF.Alignment().HorizAlignment()) << ',' << AXF.Alignment().Rotation() << ','
    << AXF.Protection().bits();
  return s.str();
}

class TSimulation {
public:
  // FSST is built from FSheet, which works only because FSheet is declared first and so is
  // constructed first.
  explicit TSimulation(uint32_t ASeed) : FRng(ASeed), FSST(FSheet), FCells(40) {}

  // CheckCells uses ASSERT, which leaves only that helper. The HasFailure test therefore stops the
  // run at the first failed step rather than piling up later errors.
  void Run(int32_t ASteps) {
    for (int32_t step = 0; step < ASteps; ++step) {
      Step();
      if (step % 4 == 3) CheckCells(step);
      if (step % 35 == 34 || step == ASteps - 1) Audit(step);
      if (::testing::Test::HasFailure()) return;
    }
  }

private:
  // Returns a value in [0, AMax). AMax must be positive.
  int Pick(int AMax) { return static_cast<int>(FRng() % static_cast<uint32_t>(AMax)); }
  TXwXFEditor& Editor() { return FSheet.XFEditor(); }

  // Value ranges are kept tiny so edits often reproduce a combination that already exists. For
  // example, "Arial" and "arial" differ only in case.
  void RandomSetter() {
    static const char16_t* const names[] = {u"Arial", u"arial", u"Times New Roman", u"Courier New"};
    static const char16_t* const formats[] = {u"0.00", u"0.000", u"0.0%", u"#,##0", u" ", u"yyyy-mm-dd"};
    switch (Pick(9)) {
    case 0:
      Editor().SetFontName(names[Pick(4)]);
      break;
    case 1:
      Editor().SetFontSize(8 + Pick(4));
      break;
    case 2:
      Editor().SetFontStyle(TXwFontStyles::fromBits(static_cast<uint64_t>(Pick(3))));
      break;
    case 3:
      Editor().SetFillColorRGB(Pick(2) ? 0xFF0000 : 0x00FF00);
      break;
    case 4:
      Editor().SetFillPattern(static_cast<TXwFillPattern>(Pick(3)));
      break;
    case 5:
      Editor().SetNumberFormat(formats[Pick(6)]);
      break;
    case 6:
      Editor().SetBorderLeftStyle(static_cast<TXwCellBorderStyle>(Pick(3)));
      Editor().SetBorderBottomStyle(static_cast<TXwCellBorderStyle>(Pick(2)));
      break;
    case 7:
      Editor().SetAlignHoriz(static_cast<TXwHorizAlignment>(Pick(4)));
      Editor().SetAlignRotation(Pick(2) * 90);
      break;
    default:
      Editor().SetProtectionHidden(Pick(2) == 1);
      break;
    }
  }

  // The snapshot is taken from the new entry, so CheckCells notices if the entry at that index
  // later changes under the cell.
  void SetXF(TCell& ACell, int32_t AXF) {
    Editor().ReplaceStyle(ACell.XF, AXF);
    ACell.XF = AXF;
    ACell.Look = Look(*FSheet.XFs().Items(AXF));
  }

  void SetString(TCell& ACell, int32_t AIndex) {
    FSST.ReplaceString(ACell.Str, AIndex);
    ACell.Str = AIndex;
    ACell.Text = FSST.GetItemText(AIndex);
  }

  // Two names times three sizes gives at most six distinct fonts through FindOrAdd.
  TXwFont* RandomFont() {
    TXwFont key;
    key.SetName(Pick(2) ? u"Run A" : u"Run B");
    key.SetSize(9 + Pick(3));
    return FSheet.Fonts().FindOrAdd(key);
  }

  void Step() {
    TCell& cell = FCells[static_cast<size_t>(Pick(static_cast<int>(FCells.size())))];
    // Of the 20 picks, 6 format the cell, 2 clear it, 3 set plain text, and each other action gets
    // one.
    switch (Pick(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: { // format the cell
      Editor().BeginEdit(cell.XF >= 0 ? FSheet.XFs().Items(cell.XF) : nullptr);
      // Counts down from 0–2 to 0 inclusive, so one to three setters run.
      for (int n = Pick(3); n >= 0; --n)
        RandomSetter();
      SetXF(cell, Editor().EndEdit()->Index());
      break;
    }
    case 6: // copy another cell's format
      // May pick the same cell, which tests replacing an index with itself.
      if (const TCell& other = FCells[static_cast<size_t>(Pick(static_cast<int>(FCells.size())))];
          other.XF >= 0)
        SetXF(cell, other.XF);
      break;
    case 7:
    case 8: // clear the cell
      if (cell.XF >= 0) Editor().FreeStyle(cell.XF);
      if (cell.Str >= 0) FSST.ReleaseString(cell.Str);
      // Resets to -1 indexes after both uses have been given back.
      cell = TCell();
      break;
    case 9:
    case 10:
    case 11: { // a plain text
      static const char16_t* const texts[] = {u"a", u"b", u"c", u"d", u"", u"\u20AC"};
      SetString(cell, FSST.AddString(texts[Pick(6)]));
      // A text cell with no format takes format 0.
      if (cell.XF < 0) SetXF(cell, 0);
      break;
    }
    case 12: { // a formatted text
      TXwDynFontRunArray runs;
      for (int n = Pick(3); n >= 0; --n)
        runs.push_back({n, RandomFont()});
      SetString(cell, FSST.AddFormattedString(u"rich", runs));
      break;
    }
    case 13: // a direct font use, taken or given back
      // Gives back the most recent direct use half the time. Otherwise it takes a new one, kept in
      // FHeldFonts so Audit counts it.
      if (!FHeldFonts.empty() && Pick(2)) {
        Editor().FreeFont(FHeldFonts.back());
        FHeldFonts.pop_back();
      } else {
        TXwFont* font = RandomFont();
        Editor().UseFont(font);
        FHeldFonts.push_back(font);
      }
      break;
    case 14: // an edit left open, then another one
      // No EndEdit follows, so the next format step begins an edit over this open one.
      Editor().BeginEdit(cell.XF >= 0 ? FSheet.XFs().Items(cell.XF) : nullptr);
      RandomSetter();
      break;
    case 15:
      FSheet.BeforeWrite();
      break;
    case 16: // strings as a reader appends them: duplicates, no merging
      FSST.FileAddString(u"a");
      if (Pick(4) == 0) FSST.AfterRead();
      break;
    case 17: // a file's number format (a reader only adds ids not yet taken)
      if (FSheet.NumFmts().Count() < 200)
        FSheet.NumFmts().Add(u"0.0000", std::max(FSheet.NumFmts().Count(), 164) + Pick(3));
      break;
    case 18: // formats whose edit result no one took
      // The EndEdit result is discarded, so no cell holds this format.
      Editor().BeginEdit(nullptr);
      RandomSetter();
      Editor().EndEdit();
      break;
    default:
      // Only pick 19 reaches here, so LockAll runs on about 1 step in 200.
      if (Pick(10) == 0) Editor().LockAll();
      break;
    }
  }

  void CheckCells(int32_t AStep) {
    for (size_t i = 0; i < FCells.size(); ++i) {
      const TCell& c = FCells[i];
      if (c.XF >= 0) {
        const TXwXF* xf = FSheet.XFs().Items(c.XF);
        ASSERT_NE(xf, nullptr) << "step " << AStep << " cell " << i;
        ASSERT_EQ(Look(*xf), c.Look) << "step " << AStep << " cell " << i;
      }
      if (c.Str >= 0) {
        ASSERT_EQ(FSST.GetItemText(c.Str), c.Text) << "step " << AStep << " cell " << i;
      }
    }
  }

  void Audit(int32_t AStep) {
    TXwUseCensus census;
    for (const TCell& c : FCells) {
      if (c.XF >= 0) census.AddXF(c.XF);
      if (c.Str >= 0) census.AddString(c.Str);
    }
    for (TXwFont* f : FHeldFonts)
      census.AddFont(f);
    for (const auto& p : AuditStyleUses(FSheet, &FSST, census))
      ADD_FAILURE() << "step " << AStep << ": " << p;
  }

  std::mt19937 FRng;
  TXwDataStyleSheet FSheet;
  TXwDataSST FSST;
  std::vector<TCell> FCells;
  std::vector<TXwFont*> FHeldFonts;
};

TEST(StyleUseSequence, RandomEditsKeepCountsAndIndexesTrue) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // Each seed runs 600 steps. SCOPED_TRACE tags failures with the seed, and the loop stops at
    // the first failing seed.
    TSimulation(seed).Run(600);
    if (::testing::Test::HasFailure()) return;
  }
}

} // namespace
