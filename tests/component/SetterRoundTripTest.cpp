// Every setter and editing operation of the component that should reach the
// file, as a program uses them: set on a workbook, saved to a file, loaded
// again and read back. One row per setter, or per family of setters that
// share one road into the file; each row runs on a new workbook and on
// workbooks other programs wrote: xlrd's example namesdemo.xls, which Excel
// wrote, and a ChemStation report. A plain load and save of those two says
// nothing.
//
// A row expects one of three things:
// - saved: the getter sees the change, the save says nothing, and the
//   workbook loaded again reads what was set;
// - warned: a warning holding the text is given (at the call or at the
//   save), and the file holds what the workbook held before the call;
// - refused: the call or the save is refused with the text (raised, or an
//   error report); a refused save leaves no file.
// A row may prepare the workbook first (a frozen pane to unfreeze, a name to
// rename): the preparation is saved and loaded again before the row starts,
// so that the row acts on what a file gave.
//
// Every file the table saves is held to Excel's rules of the sheet it opens
// on (OpeningSheet.h): a visible sheet, the active tab on it, selected and
// shown, and only selected sheets counted.
//
// Adding a row: one call of Saved, Warned or Refused in Rows() below, with a
// case name that says what is set.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "OpeningSheet.h"
#include "component/XLSNames.h"
#include "tests/FixtureDir.h"
#include "tests/Samples.h"
#include "workbook/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace tallyra::setters {
namespace {

using TDoc = TXLSDocument;
using TAction = std::function<void(TDoc&)>;
using TGetter = std::function<std::string(TDoc&)>;

// The three expectations a row can carry. The test body switches on this value and chooses what
// must hold at the call, at the save and when the file is loaded again.
enum class TOutcome { Saved, Warned, Refused };

// One case of the table. It is combined with each workbook in Books(), so the same row runs once
// per workbook, each time on a fresh document.
struct TRow {
  // Joined to the workbook's name by CaseName to make the gtest case name. That name is also used
  // to name the saved file, so it should hold only letters, digits and underscores.
  std::string Name;
  // The call under test. It runs once, after any preparation, inside test::Raised, so a thrown
  // refusal is caught and compared with Text rather than ending the test.
  TAction Set;
  // What the row reads back (for warned and refused rows: what must not
  // change; none when nothing can be read).
  TGetter Get;
  // Saved rows must also carry a Get, because the Saved branch of the test body calls it without
  // checking.
  TOutcome Outcome = TOutcome::Saved;
  // A part of the warning's or the refusal's message.
  std::string Text;
  // Run, saved and loaded again before the row starts; none when empty.
  TAction Prepare;
};

// Builds a row expecting the change to reach the file. Text stays empty because a saved row
// expects no message at all.
TRow Saved(std::string AName, TAction ASet, TGetter AGet, TAction APrepare = {}) {
  return {std::move(AName), std::move(ASet), std::move(AGet), TOutcome::Saved, {}, std::move(APrepare)};
}
// A warned row takes no preparation. Its getter is optional; without one, only the warning text is
// checked.
TRow Warned(std::string AName, TAction ASet, std::string AText, TGetter AGet = {}) {
  return {std::move(AName), std::move(ASet), std::move(AGet), TOutcome::Warned, std::move(AText), {}};
}
// A refused row may have both a getter and a preparation. With a getter, whatever was read before
// the call must come back from the file unchanged.
TRow Refused(std::string AName, TAction ASet, std::string AText, TGetter AGet = {}, TAction APrepare = {}) {
  return {std::move(AName),  std::move(ASet),  std::move(AGet),
          TOutcome::Refused, std::move(AText), std::move(APrepare)};
}

// ---- Values as text, so that a getter can put several into one line -----------

void Put(std::ostringstream& AOut, const std::u16string& AValue) { AOut << Utf16ToUtf8(AValue); }
// A string literal picks this exact overload over the template below, so labels such as "merge" or
// "row" print as text.
void Put(std::ostringstream& AOut, const char* AValue) { AOut << AValue; }
void Put(std::ostringstream& AOut, const std::string& AValue) { AOut << AValue; }
// Booleans print as words rather than the stream's default 1 and 0, so a flipped flag shows
// plainly in a failure message.
void Put(std::ostringstream& AOut, bool AValue) { AOut << (AValue ? "true" : "false"); }
// Seventeen significant digits are enough to tell any two doubles apart, so a value that loses its
// last bit in the file no longer compares equal. For example, 0.1 + 0.2 prints as
// 0.30000000000000004.
void Put(std::ostringstream& AOut, double AValue) {
  // Thirty-two bytes hold the longest %.17g output, which is sign, seventeen digits, point and
  // exponent, with room to spare. snprintf would cut anything longer rather than overrun.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", AValue);
  AOut << text;
}
// An option set prints its raw bits in braces, so any option flipped by OptionRows changes the
// text.
template <class E> void Put(std::ostringstream& AOut, EnumSet<E> AValue) {
  AOut << "{" << AValue.bits() << "}";
}
// Catch-all overload. Scoped enums have no stream operator, so they print as their integer value;
// other types use their own operator<<.
template <class T> void Put(std::ostringstream& AOut, T AValue) {
  if constexpr (std::is_enum_v<T>)
    AOut << static_cast<int64_t>(AValue);
  else
    AOut << AValue;
}

// Joins the values into one line, each followed by a space, so fields do not run together. For
// example, Show(1, true, "x") gives "1 true x ".
template <class... T> std::string Show(const T&... AValues) {
  std::ostringstream out;
  ((Put(out, AValues), out << ' '), ...);
  return out.str();
}

// ---- Places ------------------------------------------------------------------

// A place the workbooks tried leave empty: column AO, row 401.
constexpr int32_t KC = 40;
// Both places are zero-based indices, which is why the rows spell the same cell "AO401" and the
// rectangle KC..KC+2 x KR..KR+2 "AO401:AQ403".
constexpr int32_t KR = 400;

// The first sheet is dereferenced without a check, so every workbook tried must have at least one
// sheet.
TXLSWorksheet& S(TDoc& ADoc) { return *ADoc.Items(0); }
// The second sheet, added when the workbook has one sheet only.
TXLSWorksheet& S2(TDoc& ADoc) { return ADoc.Count() > 1 ? *ADoc.Items(1) : *ADoc.Add(); }

// AGet of the second sheet; a workbook of one sheet has nothing there.
TGetter OnSecond(std::function<std::string(TXLSWorksheet&)> AGet) {
  // While the workbook has one sheet, the getter reads "one sheet". In a new workbook, the value
  // read before a call that adds the second sheet through S2 therefore differs from the value read
  // after it, which satisfies the Saved rows' "the getter sees the change".
  return [AGet](TDoc& ADoc) { return ADoc.Count() > 1 ? AGet(*ADoc.Items(1)) : std::string("one sheet"); };
}

// The sheet's name as a reference spells it.
std::u16string RefName(TXLSWorksheet& ASheet) {
  // The name is always quoted, and each apostrophe is doubled. For example, Run 1 (o'clock)
  // becomes 'Run 1 (o''clock)'. The result can be glued to "!B7" or "!$D$5" to make a reference
  // text.
  std::u16string quoted = u"'";
  for (char16_t c : ASheet.Name())
    quoted += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
  return quoted + u"'";
}

// Each cell of the rectangle: its type and value.
std::string Cells(TXLSWorksheet& ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // Only cells with a type other than xctNone are listed, so an empty rectangle gives an empty
  // string. Each listed cell gives "col row type value ;" in row-major order.
  std::string out;
  for (int32_t r = ARow1; r <= ARow2; ++r)
    for (int32_t c = ACol1; c <= ACol2; ++c) {
      const TXLSCellType type = ASheet.GetCellType(c, r);
      if (type != TXLSCellType::xctNone) out += Show(c, r, type, test::DumpCellValue(ASheet, c, r)) + ";";
    }
  return out;
}

// The merged areas and hyperlinks that meet the rectangle.
std::string Areas(TXLSWorksheet& ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  // Closed-rectangle overlap. Two areas meet unless one lies wholly left of, right of, above or
  // below the other, so an area that only touches the rectangle's edge cell counts.
  auto meets = [&](const TCellArea& A) {
    return A.Col1() <= ACol2 && A.Col2() >= ACol1 && A.Row1() <= ARow2 && A.Row2() >= ARow1;
  };
  std::vector<std::string> lines;
  // Merged areas are read from the underlying sheet model rather than from the worksheet wrapper.
  for (const auto& m : ASheet.XwSheet().MergedCells())
    if (meets(*m)) lines.push_back(Show("merge", m->Col1(), m->Row1(), m->Col2(), m->Row2()));
  TXLSHyperlinks& links = ASheet.Hyperlinks();
  for (int32_t i = 0; i < links.Count(); ++i) {
    const TXLSHyperlink& l = *links.Items(i);
    if (meets(l))
      lines.push_back(Show("link", l.Col1(), l.Row1(), l.Col2(), l.Row2(), l.HyperlinkEnc, l.Address(),
                           l.Description(), l.ToolTip()));
  }
  // Sorting makes the text independent of the order in which merges and links are stored, so a
  // file that lists them differently after a load still compares equal.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines)
    out += l + ";";
  return out;
}

// Values first, then merges and links, so a cell move that carries its value but drops its merge
// or link shows as a difference.
std::string Region(TXLSWorksheet& ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return Cells(ASheet, ACol1, ARow1, ACol2, ARow2) + Areas(ASheet, ACol1, ARow1, ACol2, ARow2);
}

// A colour as the file can hold it: an automatic colour reads as no colour
// before a save and as the automatic palette entry after a load, a colour
// set as RGB as its palette entry after a load.
std::string Colour(TXwIndexColor AIndex, uint32_t ARGB) {
  // An index at or past xcAutomatic reads as "auto". So does index xc0 with RGB 0, which is what
  // an unset colour holds before a save. This lets the value read before the save and the value
  // read after a load agree.
  if (AIndex >= TXwIndexColor::xcAutomatic || (AIndex == TXwIndexColor::xc0 && ARGB == 0)) return "auto";
  char text[16];
  // Six upper-case hex digits, zero-padded. For example, 0x00FF00 prints as "#00FF00" and 0xFF0000
  // as "#FF0000".
  std::snprintf(text, sizeof text, "#%06X", ARGB);
  return text;
}

// The formats of one cell, by part; "none" without a cell.
std::string FontOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  // GetCell gives null where no cell exists. The rows that need a cell create one with a SetAs
  // call before formatting it.
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c) return "none";
  return Show(c->FontName(), c->FontSize(), c->FontStyle(), c->FontUnderline(), c->FontSubSuperScript(),
              c->FontColor(), c->FontCharset(), c->FontFamily());
}
// Horizontal and vertical alignment, indent, rotation, wrap and shrink-to-fit, in that order.
std::string AlignmentOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c) return "none";
  return Show(c->HorizAlignment(), c->VertAlignment(), c->Indent(), c->Rotation(), c->WrapText(),
              c->ShrinkToFit());
}
// The four sides (the diagonal line has tests of its own).
std::string BordersOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  // Each side contributes its style followed by its colour, passed through Colour, in the order
  // left, top, right, bottom.
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c) return "none";
  std::string out;
  for (TXwBorderLine l :
       {TXwBorderLine::xblLeft, TXwBorderLine::xblTop, TXwBorderLine::xblRight, TXwBorderLine::xblBottom})
    out += Show(c->BorderStyle(l), Colour(c->BorderColor(l), c->BorderColorRGB(l)));
  return out;
}
std::string FillOf(TXLSFormattedObj* AObj) {
  // Rows and columns without a format of their own have no XF, and read as "none" just as a
  // missing cell does.
  if (!AObj || !AObj->XF()) return "none";
  return Show(AObj->FillPatternPattern(),
              Colour(AObj->FillPatternForeColor(), AObj->FillPatternForeColorRGB()),
              Colour(AObj->FillPatternBackColor(), AObj->FillPatternBackColorRGB()));
}
// The cell overload passes the cell pointer through, so a missing cell ends in the null check
// above.
std::string FillOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  return FillOf(ASheet.GetCell(ACol, ARow));
}
// The number format text of the cell, or "none" without a cell.
std::string NumberFormatOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  return c ? Show(c->NumberFormat()) : "none";
}
// The protection set of one cell, printed as its bits. Differently typed from the sheet overload
// further down.
std::string ProtectionOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  return c ? Show(c->Protection()) : "none";
}
// Every part of the format of each cell of the rectangle.
std::string FormatsOf(TXLSWorksheet& ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  std::string out;
  for (int32_t r = ARow1; r <= ARow2; ++r)
    for (int32_t c = ACol1; c <= ACol2; ++c)
      out += FontOf(ASheet, c, r) + AlignmentOf(ASheet, c, r) + BordersOf(ASheet, c, r) +
             FillOf(ASheet, c, r) + NumberFormatOf(ASheet, c, r) + ProtectionOf(ASheet, c, r) + ";";
  return out;
}

// Height, whether the height is custom, hidden, outline level, collapsed, and the row's own fill,
// in that order.
std::string RowOf(TXLSWorksheet& ASheet, int32_t ARow) {
  // The row object is dereferenced without a check. The rows tried rely on Items giving a row for
  // KR and its neighbours.
  TXLSRow& r = *ASheet.Rows().Items(ARow);
  return Show(r.Height(), r.CustomHeight(), r.Hidden(), r.OutlineLevel(), r.CollapsedOutline(), FillOf(&r));
}
// Width, hidden, outline level, collapsed and the column's own fill.
std::string ColumnOf(TXLSWorksheet& ASheet, int32_t ACol) {
  TXLSColumn& c = *ASheet.Columns().Items(ACol);
  return Show(c.Width(), c.Hidden(), c.OutlineLevel(), c.CollapsedOutline(), FillOf(&c));
}
std::string PaneOf(TXLSWorksheet& ASheet) {
  // The pane type, the split position, the first column and row shown past the split, and the
  // active pane.
  TXLSPane& p = ASheet.Pane();
  return Show(p.PaneType(), p.SplitColX(), p.SplitRowY(), p.LeftCol(), p.TopRow(), p.ActivePane());
}
// The areas selected and the active cell.
std::string SelectionOf(TXLSWorksheet& ASheet) {
  const TXLSSelectedAreas& a = ASheet.SelectedAreas();
  // The active cell comes first, then each selected area as four numbers, in stored order.
  std::string out = Show(a.ActiveCol(), a.ActiveRow());
  for (int32_t i = 0; i < a.Count(); ++i)
    out += Show(a.Items(i)->Col1(), a.Items(i)->Row1(), a.Items(i)->Col2(), a.Items(i)->Row2());
  return out;
}
// Adapters so that a pane or selection getter can be passed as a TGetter directly.
std::string PaneOfFirst(TDoc& ADoc) { return PaneOf(S(ADoc)); }
std::string SelectionOfFirst(TDoc& ADoc) { return SelectionOf(S(ADoc)); }
// Horizontal breaks are prefixed "row" and vertical ones "col", each in stored order. A missing
// break and a moved break therefore both change the text.
std::string BreaksOf(TXLSWorksheet& ASheet) {
  std::string out;
  TXLSHorizPagebreaks& h = ASheet.PrintSettings().HorizPagebreaks();
  for (int32_t i = 0; i < h.Count(); ++i)
    out += Show("row", h.Items(i)->Row(), h.Items(i)->Col1(), h.Items(i)->Col2());
  TXLSVertPagebreaks& v = ASheet.PrintSettings().VertPagebreaks();
  for (int32_t i = 0; i < v.Count(); ++i)
    out += Show("col", v.Items(i)->Col(), v.Items(i)->Row1(), v.Items(i)->Row2());
  return out;
}
std::string ProtectionOf(TXLSWorksheet& ASheet) {
  // Reads the sheet model's protection record, including its Password field, rather than the
  // TXLSSheetProtection accessors the setter rows use.
  const TXwSheetProtection& p = ASheet.XwSheet().SheetProtection();
  return Show(p.Sheet, p.Objects, p.Scenarios, p.Password);
}
// Names are joined with "/" in index order, so inserting, deleting or renaming a sheet each change
// the text.
std::string SheetNames(TDoc& ADoc) {
  std::string out;
  for (int32_t i = 0; i < ADoc.Count(); ++i)
    out += Utf16ToUtf8(ADoc.Items(i)->Name()) + "/";
  return out;
}
// The names of the workbook whose text begins with "Setter", as DumpNames
// gives them.
std::string SetterNames(TDoc& ADoc) {
  // The rows name their additions "Setter…". Keeping only lines that begin with a quote and
  // "Setter" hides the names the sample workbooks already hold. rfind with position 0 is a prefix
  // test.
  std::vector<std::u16string> lines;
  ADoc.Names().DumpNames(lines);
  std::string out;
  for (const std::u16string& l : lines)
    if (l.rfind(u"\"Setter", 0) == 0) out += Utf16ToUtf8(l) + ";";
  return out;
}
std::string PrintAreaOf(TXLSWorksheet& ASheet) {
  // The four numbers stay 0 when there is no print area. A sheet without one reads "false 0 0 0
  // 0".
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  const bool has = ASheet.PrintSettings().GetPrintArea(c1, r1, c2, r2);
  return Show(has, c1, r1, c2, r2);
}
std::string PrintTitlesOf(TXLSWorksheet& ASheet) {
  // Column and row titles are asked for separately, so a sheet with row titles only reads "false 0
  // 0 true r1 r2".
  int32_t c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  const bool cols = ASheet.PrintSettings().GetPrintTitlesCols(c1, c2);
  const bool rows = ASheet.PrintSettings().GetPrintTitlesRows(r1, r2);
  return Show(cols, c1, c2, rows, r1, r2);
}

// The active tab, the sheets selected (WINDOW2's fSelected) and each sheet's
// state; the workbooks tried have no chart sheets, so tabs count as sheets.
std::string SheetsShown(TDoc& ADoc) {
  // Gives "active N selected i j … states v …", with the selected sheet indices from
  // test::SelectedSheets and each sheet's visibility in index order.
  std::string out = Show("active", ADoc.SelectedTab(), "selected");
  for (const int32_t i : test::SelectedSheets(ADoc))
    out += Show(i);
  out += "states ";
  for (int32_t i = 0; i < ADoc.Count(); ++i)
    out += Show(ADoc.Items(i)->Visibility());
  return out;
}
// The same, where the sheet on the active tab is a visible one and the only
// one selected in each workbook tried, and must stay so: Excel opens the
// other selected sheets grouped with it, and what the user types then goes
// into all of them.
std::string ActiveAndSelectedSheets(TDoc& ADoc) {
  // These checks run every time the getter is called: before the call, after it, and on the
  // workbook loaded again. So the opening-sheet rules are held at all three points, not only in
  // the file.
  EXPECT_EQ(test::SelectedSheets(ADoc), std::vector<int32_t>{ADoc.SelectedTab()})
      << "only the sheet on the active tab is selected";
  EXPECT_EQ(ADoc.Items(ADoc.SelectedTab())->Visibility(), TXwVisibility::x12vVisible)
      << "the active sheet is visible";
  return SheetsShown(ADoc);
}
// The sheet on the active tab.
TXLSWorksheet& Active(TDoc& ADoc) { return *ADoc.Items(ADoc.SelectedTab()); }
// The sheet after the active one (the first after the last), added when
// the workbook has one sheet only.
TXLSWorksheet& NotActive(TDoc& ADoc) {
  // S2 is called only for its side effect, so a one-sheet workbook gets a second sheet. The index
  // wraps: with four sheets and tab 3 active, the sheet returned is index 0.
  S2(ADoc);
  return *ADoc.Items((ADoc.SelectedTab() + 1) % ADoc.Count());
}
// The zoom, and the zoom of the view the sheet opens in (SCL), which Excel
// takes: the two agree on the sheets tried, which open in the normal view.
std::string ZoomOf(TXLSWorksheet& ASheet) {
  // -1 stands for a sheet without views. That would fail the expectation below, since no zoom set
  // by the rows is -1.
  const TXwSheetViews& views = ASheet.XwSheet().SheetViews();
  const int32_t opened = views.Count() > 0 ? views.Items(0)->ZoomScale : -1;
  EXPECT_EQ(opened, ASheet.Zoom()) << "the sheet opens with its zoom";
  return Show(ASheet.Zoom(), opened);
}
// The number the first page is printed with: the starting page only when
// the page setup says to use it.
int32_t FirstPagePrinted(TXLSWorksheet& ASheet) {
  // With UseFirstPageNumber clear, the stored starting page is not used, so the number read is 1
  // whatever StartingPage holds.
  return ASheet.XwSheet().PageSetup().UseFirstPageNumber ? ASheet.PrintSettings().StartingPage() : 1;
}
// The header and footer settings of the first sheet, used by the even and first page rows.
TXLSHeaderFooter& HeaderFooterOf(TDoc& ADoc) { return S(ADoc).PrintSettings().HeaderFooter(); }
// Every text and option of the first sheet's headers and footers.
std::string HeadersAndFooters(TDoc& ADoc) {
  // The six texts and the four options, so a warned setter that did reach the file would change
  // this line.
  TXLSHeaderFooter& h = HeaderFooterOf(ADoc);
  return Show(h.OddHeader(), h.OddFooter(), h.EvenHeader(), h.EvenFooter(), h.FirstHeader(), h.FirstFooter(),
              h.DifferentOddEven(), h.DifferentFirst(), h.ScaleWithDoc(), h.AlignWithMargins());
}
// The diagonal line of a cell: its style, its colour and the directions it
// is drawn in; a line without a direction does not show. A colour without a
// line carries nothing, and reads as automatic from a file.
std::string DiagonalOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  // No cell, no XF or an XF without a border all read as "none". This is what a cell outside the
  // rows' rectangle gives.
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c || !c->XF() || !c->XF()->Border()) return "none";
  // Style, colour and directions are read separately, since the directions live in the border's
  // options rather than in the style.
  const TXwCellBorderStyle style = c->BorderDiagStyle();
  const TXwCellBorderOptions directions = c->XF()->Border()->Options();
  // A drawn style without a direction would be invisible, so a line that does not show fails here
  // rather than passing as saved.
  if (style != TXwCellBorderStyle::cbsNone) {
    EXPECT_TRUE(directions.contains(TXwCellBorderOption::ecboDiagonalDown) ||
                directions.contains(TXwCellBorderOption::ecboDiagonalUp))
        << "the diagonal line shows";
  }
  // With no line, the colour is left out, so a colour that reads differently before and after a
  // load does not count as a change.
  return Show(style,
              style == TXwCellBorderStyle::cbsNone ? ""
                                                   : Colour(c->BorderDiagColor(), c->BorderDiagColorRGB()),
              directions);
}
// The colour of a cell's diagonal, whether a line is drawn or not.
std::string DiagonalColourOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  // Unlike DiagonalOf, this prints the colour even when the style is cbsNone. It is used by the
  // rows that set a colour before any line exists.
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c) return "none";
  return Show(c->BorderDiagStyle(), Colour(c->BorderDiagColor(), c->BorderDiagColorRGB()));
}
std::string DiagonalsOf(TXLSWorksheet& ASheet, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  std::string out;
  for (int32_t r = ARow1; r <= ARow2; ++r)
    for (int32_t c = ACol1; c <= ACol2; ++c)
      out += DiagonalOf(ASheet, c, r) + ";";
  return out;
}
// The reading order, the horizontal alignment and the justified last line
// of a cell's format.
std::string TextFlowOf(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  // Reads the cell's XF alignment record directly, because the reading order and the
  // justified-last-line flag have no cell accessor here.
  TXLSCell* c = ASheet.GetCell(ACol, ARow);
  if (!c || !c->XF()) return "none";
  const TXwCellAlignment& a = c->XF()->Alignment();
  return Show(a.ReadingOrder(), a.HorizAlignment(),
              a.Options().contains(TXwAlignmentOption::foJustifyLastLine));
}

// A few cells of every kind, a merged area and a hyperlink in the rectangle
// KC..KC+2 x KR..KR+2, to be moved by an edit.
void Fill(TXLSWorksheet& ASheet) {
  // After this, the rectangle holds 1.5, "moved text" and true across row KR, and -2 at KC on
  // KR+1. KC..KC+1 on KR+1 are merged, and KC+1 and KC+2 on KR+2 hold "last" and a link. The edit
  // rows then check that values, merge and link move together.
  ASheet.SetAsFloat(KC, KR, 1.5);
  ASheet.SetAsString(KC + 1, KR, u"moved text");
  ASheet.SetAsBoolean(KC + 2, KR, true);
  ASheet.SetAsFloat(KC, KR + 1, -2);
  ASheet.SetAsString(KC + 1, KR + 2, u"last");
  ASheet.MergeCells(KC, KR + 1, KC + 1, KR + 1);
  ASheet.SetAsHyperlink(KC + 2, KR + 2, u"http://example.com/moved");
}
// An 11 by 11 window from two before the place to eight past it. Content shifted by the inserts,
// or copied and moved to KC+6, KR+6 at most, still falls inside it.
std::string Around(TDoc& ADoc) { return Region(S(ADoc), KC - 2, KR - 2, KC + 8, KR + 8); }
// The cell at the place, and the hyperlinks on it.
std::string TheCell(TDoc& ADoc) { return Cells(S(ADoc), KC, KR, KC, KR); }
// Only the links and merges that meet the one cell at the place.
std::string TheLink(TDoc& ADoc) { return Areas(S(ADoc), KC, KR, KC, KR); }

// A formula cell (=1) whose result the row sets.
void FormulaCell(TXLSWorksheet& ASheet) {
  // The token bytes are handed as they stand to AddFormula97, which puts a formula into the cell
  // store directly. Formulas given as text are refused, as the last two rows show, so this is how
  // the formula-result rows get a formula cell.
  const uint8_t ptgs[] = {0x1E, 0x01, 0x00};
  ASheet.MMUCells().AddFormula97(KC, KR, ptgs, 0);
}

// The option set with the one option flipped.
template <class E> EnumSet<E> Flip(EnumSet<E> ASet, E AOption) {
  // Flipping always changes the set, so each option row's getter sees a change whatever the
  // workbook started with.
  return ASet.contains(AOption) ? ASet.exclude(AOption) : ASet.include(AOption);
}

// One row per option of an option set: the option flipped, the set read back.
template <class E, class G, class P>
void OptionRows(std::vector<TRow>& ARows, const std::string& AFamily,
                std::initializer_list<std::pair<const char*, E>> AOptions, G AGet, P ASet) {
  // One Saved row per option, named Family_Option. The setter reads the set, flips the one option
  // and writes it back. The option is copied into the lambda because the initializer list ends
  // with this call.
  for (const auto& [name, option] : AOptions)
    ARows.push_back(Saved(
        AFamily + "_" + name, [=, o = option](TDoc& d) { ASet(d, Flip(AGet(d), o)); },
        [=](TDoc& d) { return Show(AGet(d)); }));
}

// One row per flag of the sheet protection, flipped on a protected sheet.
struct TProtectionFlag {
  // Pointers to the matching getter and setter of TXLSSheetProtection, called through .* on the
  // first sheet's Protection().
  const char* Name;
  bool (TXLSSheetProtection::*Get)() const;
  void (TXLSSheetProtection::*Set)(bool);
};
void ProtectionFlagRows(std::vector<TRow>& ARows, std::initializer_list<TProtectionFlag> AFlags) {
  // The preparation sets a password, so the sheet is protected before the row and is saved and
  // loaded first. The flag is then flipped on protection as read from a file. The file keeps these
  // flags only for a protected sheet, as the warned row SheetProtectionOptionOnAnUnprotectedSheet
  // shows.
  for (const TProtectionFlag& f : AFlags)
    ARows.push_back(Saved(
        std::string("SheetProtection_") + f.Name,
        [f](TDoc& d) { (S(d).Protection().*f.Set)(!(S(d).Protection().*f.Get)()); },
        [f](TDoc& d) { return Show((S(d).Protection().*f.Get)()); },
        [](TDoc& d) { S(d).Protection().SetPassword(u"pw"); }));
}

// A number the file holds in a field of fixed width, or in a range the
// format gives it: a value one past either end is refused, and the file
// keeps what it had; so is each value of More. With Ends, each end is also
// set (after a value between them), saved and read back. A value of its own
// meaning outside the range (Other: 0 for the default zoom, -1 for a pane's
// "not set") is taken, and named by the refusal.
template <class O> struct TRangeSetting {
  // Used both in row names and at the start of the expected refusal text, so it must match the
  // name the setter's message uses.
  const char* Name;
  int32_t (O::*Get)() const;
  void (O::*Set)(int32_t);
  // Min and Max are the inclusive ends the refusal message quotes, so they must agree with the
  // setter's own limits word for word.
  int32_t Min;
  int32_t Max;
  // A value accepted outside Min..Max. When it sits just below Min, the "below" test value moves
  // one further down.
  std::optional<int32_t> Other = std::nullopt;
  // More refused values, each making a row named "Of" plus the value. For example, 70000 is also
  // 4464 when cut to sixteen bits, a value that lies inside most of the ranges given.
  std::vector<int32_t> More = {};
  // Ends adds two Saved rows that set Min and Max.
  bool Ends = false;
  // Run before the row, so that the setting has something to act on.
  TAction Prepare = {};
};
// Builds the refused rows for each setting, and with Ends the two saved ones. AObject picks the
// object the setter belongs to from the document.
template <class O>
void RangeRows(std::vector<TRow>& ARows, const std::string& AFamily, O& (*AObject)(TDoc&),
               std::initializer_list<TRangeSetting<O>> ASettings) {
  for (const TRangeSetting<O>& s : ASettings) {
    // For example, Min 1 and Max 32767 give "from 1 to 32767".
    const std::string range = "from " + std::to_string(s.Min) + " to " + std::to_string(s.Max);
    // For example, Zoom gives "Zoom must be 0, or from 10 to 400", and CalcCount gives "CalcCount
    // must be from 1 to 32767".
    const std::string text =
        std::string(s.Name) + " must be " + (s.Other ? std::to_string(*s.Other) + ", or " + range : range);
    // The optional compares equal only when Other is set. For the pane's LeftCol, Other is -1 and
    // Min is 0, so the value tried below is -2, because -1 is accepted. For Zoom, Other 0 is not
    // Min - 1, so 9 is tried.
    const int32_t below = s.Other == s.Min - 1 ? s.Min - 2 : s.Min - 1;
    // One past each end. For Width (0 to 65535), these are -1 and 65536.
    std::vector<std::pair<std::string, int32_t>> refused = {{"BelowItsField", below},
                                                            {"PastItsField", s.Max + 1}};
    for (const int32_t v : s.More)
      refused.emplace_back("Of" + std::to_string(v), v);
    // Each refused row reads the value back, so the test can check that the file still holds what
    // the workbook held before the bad call.
    for (const auto& [name, value] : refused)
      ARows.push_back(Refused(
          AFamily + "_" + s.Name + name, [=, v = value](TDoc& d) { (AObject(d).*s.Set)(v); }, text,
          [=](TDoc& d) { return Show((AObject(d).*s.Get)()); }, s.Prepare));
    // Ranges without Ends get refused rows only; their in-range values are covered by separate
    // Saved rows such as PageSetupAtTheEndsOfItsFields.
    if (!s.Ends) continue;
    // The preparation first runs the setting's own preparation, then sets the midpoint, so setting
    // an end is always a change. For TabRatio (0 to 1000), the midpoint is 500. For -32768 to
    // 32767, it is -32768 + 32767 / 2 = -16385.
    for (const bool least : {true, false}) {
      const int32_t value = least ? s.Min : s.Max;
      ARows.push_back(Saved(
          AFamily + "_" + s.Name + (least ? "AtItsLeast" : "AtItsMost"),
          [=](TDoc& d) { (AObject(d).*s.Set)(value); }, [=](TDoc& d) { return Show((AObject(d).*s.Get)()); },
          [=](TDoc& d) {
            if (s.Prepare) s.Prepare(d);
            (AObject(d).*s.Set)(s.Min + (s.Max - s.Min) / 2);
          }));
    }
  }
}
// Plain functions rather than lambdas, so they convert to the O& (*)(TDoc&) that RangeRows takes.
TXLSWorkbookData& Window(TDoc& ADoc) { return ADoc.WorkbookData(); }
TXLSOptionsDialog& Options(TDoc& ADoc) { return ADoc.OptionsDialog(); }
TXLSPane& PaneObject(TDoc& ADoc) { return S(ADoc).Pane(); }
// The workbook's format command, opened on the first sheet.
TXLSCmdFormat& FormatCommand(TDoc& ADoc) {
  // Each call begins a new edit on the first sheet, so a row calls this once and then configures
  // the command before Apply.
  TXLSCmdFormat& f = ADoc.CmdFormat();
  f.BeginEdit(&S(ADoc));
  return f;
}
// The first sheet's print settings, for RangeRows.
TXLSPrintSettings& Print(TDoc& ADoc) { return S(ADoc).PrintSettings(); }

// ---- The rows ------------------------------------------------------------------------

std::vector<TRow> Rows() {
  // Built once at test registration. Each row is later run against every workbook in Books().
  std::vector<TRow> rows = {
      // --- The sheet list ---
      Saved("SheetAdded", [](TDoc& d) { d.Add()->SetAsString(0, 0, u"on the new sheet"); },
            [](TDoc& d) { return SheetNames(d) + Cells(*d.Items(d.Count() - 1), 0, 0, 0, 0); }),
      Saved("SheetInsertedFirst", [](TDoc& d) { d.Insert(0, 1); }, SheetNames),
      Saved("SheetDeleted", [](TDoc& d) { S2(d), d.Delete(0, 1); }, SheetNames),
      Saved("SheetRenamed", [](TDoc& d) { S(d).SetName(u"Renamed \u00e9t\u00e9"); }, SheetNames),
      Warned("SheetNameWithASlash", [](TDoc& d) { S(d).SetName(u"a/b"); }, "Invalid sheet name", SheetNames),
      Warned("SheetNameTaken", [](TDoc& d) { S(d).SetName(S2(d).Name()); }, "allready a sheet",
             [](TDoc& d) { return Show(S(d).Name()); }),

      // --- Workbook options ---
      Saved("Backup", [](TDoc& d) { d.SetBackup(!d.Backup()); }, [](TDoc& d) { return Show(d.Backup()); }),
      Saved("RefreshAll", [](TDoc& d) { d.SetRefreshAll(!d.RefreshAll()); },
            [](TDoc& d) { return Show(d.RefreshAll()); }),
      Saved("UserName", [](TDoc& d) { d.SetUserName(u"Setter \u00c5ngstr\u00f6m"); },
            [](TDoc& d) { return Show(d.UserName()); }),
      Saved("PaletteEntry", [](TDoc& d) { d.SetPalette(20, d.Palette(20) ^ 0x00123456); },
            [](TDoc& d) { return Show(d.Palette(20)); }),
      // The eight fixed colours and the system colours after the PALETTE
      // record's entries 8 to 63.
      Refused("PaletteEntryFixed", [](TDoc& d) { d.SetPalette(7, 0x00123456); }, "Palette index out of range",
              [](TDoc& d) { return Show(d.Palette(7)); }),
      Refused("PaletteEntryPastTheRecord", [](TDoc& d) { d.SetPalette(64, 0x00123456); },
              "Palette index out of range", [](TDoc& d) { return Show(d.Palette(64)); }),
      // An entry holds red, green and blue alone.
      Refused("PaletteEntryPastRedGreenAndBlue", [](TDoc& d) { d.SetPalette(20, 0x01123456); },
              "Palette colour must be from 0 to 0xFFFFFF", [](TDoc& d) { return Show(d.Palette(20)); }),
      Saved(
          "PaletteEntriesAtTheEndsOfRedGreenAndBlue",
          [](TDoc& d) {
            // The top and bottom of the 24-bit range: white in entry 20 and black in entry 21.
            d.SetPalette(20, 0xFFFFFF);
            d.SetPalette(21, 0);
          },
          [](TDoc& d) { return Show(d.Palette(20), d.Palette(21)); }),
      // The default font, edited in place, is the file's first font: the
      // font of the Normal style and of every cell that has no font of its own.
      Saved("DefaultFont",
            [](TDoc& d) {
              // The default font is changed in place. The new cell below has no font of its own,
              // so FontOf shows whether it follows the default through the file.
              d.Font()->SetName(u"Tahoma");
              d.Font()->SetSize(11);
              d.Font()->SetStyle({TXwFontStyle::xfsItalic});
              S(d).SetAsFloat(KC, KR, 1);
            },
            [](TDoc& d) {
              // The default font's name, size and style, then the font the cell shows.
              return Show(d.Font()->Name(), d.Font()->Size(), d.Font()->Style()) + FontOf(S(d), KC, KR);
            }),
      Saved("CalcCount", [](TDoc& d) { d.OptionsDialog().SetCalcCount(d.OptionsDialog().CalcCount() + 7); },
            [](TDoc& d) { return Show(d.OptionsDialog().CalcCount()); }),
      Saved("CalcModeManual", [](TDoc& d) { d.OptionsDialog().SetCalcMode(TXwCalcMode::cmManual); },
            [](TDoc& d) { return Show(d.OptionsDialog().CalcMode()); }),
      Saved("CalcModeAutomaticExceptTables",
            [](TDoc& d) { d.OptionsDialog().SetCalcMode(TXwCalcMode::cmAutoExTables); },
            [](TDoc& d) { return Show(d.OptionsDialog().CalcMode()); }),
      Saved("Delta", [](TDoc& d) { d.OptionsDialog().SetDelta(0.0123); },
            [](TDoc& d) { return Show(d.OptionsDialog().Delta()); }),
      Refused("DeltaNotANumber", [](TDoc& d) { d.OptionsDialog().SetDelta(std::nan("")); },
              "Delta must be a finite number", [](TDoc& d) { return Show(d.OptionsDialog().Delta()); }),
      Refused("DeltaInfinite", [](TDoc& d) { d.OptionsDialog().SetDelta(-HUGE_VAL); },
              "Delta must be a finite number", [](TDoc& d) { return Show(d.OptionsDialog().Delta()); }),
      Saved("Iteration", [](TDoc& d) { d.OptionsDialog().SetIteration(!d.OptionsDialog().Iteration()); },
            [](TDoc& d) { return Show(d.OptionsDialog().Iteration()); }),
      Saved("PrecisionAsDisplayed",
            [](TDoc& d) { d.OptionsDialog().SetPrecisionAsDisplayed(!d.OptionsDialog().PrecisionAsDisplayed()); },
            [](TDoc& d) { return Show(d.OptionsDialog().PrecisionAsDisplayed()); }),
      Saved("R1C1Mode", [](TDoc& d) { d.OptionsDialog().SetR1C1Mode(!d.OptionsDialog().R1C1Mode()); },
            [](TDoc& d) { return Show(d.OptionsDialog().R1C1Mode()); }),
      Saved("RecalcBeforeSave",
            [](TDoc& d) { d.OptionsDialog().SetRecalcBeforeSave(!d.OptionsDialog().RecalcBeforeSave()); },
            [](TDoc& d) { return Show(d.OptionsDialog().RecalcBeforeSave()); }),
      Saved("Date1904", [](TDoc& d) { d.OptionsDialog().SetDate1904(!d.OptionsDialog().Date1904()); },
            [](TDoc& d) { return Show(d.OptionsDialog().Date1904()); }),
      Saved("SaveExtLinkVal",
            [](TDoc& d) { d.OptionsDialog().SetSaveExtLinkVal(!d.OptionsDialog().SaveExtLinkVal()); },
            [](TDoc& d) { return Show(d.OptionsDialog().SaveExtLinkVal()); }),
      Saved(
          "WindowPlacement",
          [](TDoc& d) {
            // Each value toggles between two choices: the given one, or another if the workbook
            // already holds it. So the getter sees a change whatever the file had.
            TXLSWorkbookData& w = d.WorkbookData();
            w.SetLeft(w.Left() == 120 ? 130 : 120);
            w.SetTop(w.Top() == 240 ? 250 : 240);
            w.SetWidth(w.Width() == 9000 ? 9100 : 9000);
            w.SetHeight(w.Height() == 6000 ? 6100 : 6000);
            w.SetTabRatio(w.TabRatio() == 321 ? 654 : 321);
          },
          [](TDoc& d) {
            TXLSWorkbookData& w = d.WorkbookData();
            return Show(w.Left(), w.Top(), w.Width(), w.Height(), w.TabRatio());
          }),
      // A window left of and above the screen's corner.
      Saved(
          "WindowPlacementNegative",
          [](TDoc& d) {
            // Negative positions go through the signed fields of the window record.
            d.WorkbookData().SetLeft(-15);
            d.WorkbookData().SetTop(-30);
          },
          [](TDoc& d) { return Show(d.WorkbookData().Left(), d.WorkbookData().Top()); }),
      Saved(
          "WindowPlacementAtTheEndsOfItsFields",
          [](TDoc& d) {
            TXLSWorkbookData& w = d.WorkbookData();
            // The ends of the fields: signed 16 bits for the position, unsigned 16 bits for the
            // size.
            w.SetLeft(-32768);
            w.SetTop(32767);
            w.SetWidth(65535);
            w.SetHeight(0);
          },
          [](TDoc& d) {
            TXLSWorkbookData& w = d.WorkbookData();
            return Show(w.Left(), w.Top(), w.Width(), w.Height());
          }),

      // --- Workbook settings: objects shown, the uncalculated mark, direction, properties, password ---
      Saved("ShowObjects",
            [](TDoc& d) {
              // Toggles between placeholders and none, whichever differs from the current setting.
              d.OptionsDialog().SetShowObjects(d.OptionsDialog().ShowObjects() == TXwObjects::x12oPlaceholders
                                                   ? TXwObjects::x12oNone
                                                   : TXwObjects::x12oPlaceholders);
            },
            [](TDoc& d) { return Show(d.OptionsDialog().ShowObjects()); }),
      Saved("Uncalced", [](TDoc& d) { d.OptionsDialog().SetUncalced(!d.OptionsDialog().Uncalced()); },
            [](TDoc& d) { return Show(d.OptionsDialog().Uncalced()); }),
      Saved("RightToLeft", [](TDoc& d) { d.OptionsDialog().SetRightToLeft(!d.OptionsDialog().RightToLeft()); },
            [](TDoc& d) { return Show(d.OptionsDialog().RightToLeft()); }),
      // The summary information is not written: every property is reported.
      Warned(
          "DocumentProperties",
          [](TDoc& d) {
            // The fields are assigned directly. The expected warning names Creator only; the
            // getter shows that none of the four fields comes back from the file.
            TXwDocProps& p = d.DocProps();
            p.Creator = u"Setter Creator";
            p.LastModifiedBy = u"Setter Editor";
            p.DateCreated = 45000.5;
            p.DateModified = 45001.25;
          },
          "The document property \"Creator\" is not saved",
          [](TDoc& d) {
            // Read after the load, this must equal what the workbook held before the call, since
            // the properties are not written.
            const TXwDocProps& p = d.DocProps();
            return Show(p.Creator, p.LastModifiedBy, p.DateCreated, p.DateModified);
          }),
      // Enciphering is not built: never written in clear.
      Refused("WorkbookPassword", [](TDoc& d) { d.SetPassword(u"pw"); }, "Enciphered workbooks can not be written"),

      // --- Cell values ---
      Saved("CellBlank", [](TDoc& d) { S(d).SetAsBlank(KC, KR, true); },
            TheCell),
      Saved("CellInteger", [](TDoc& d) { S(d).SetAsInteger(KC, KR, -123456789); },
            TheCell),
      Saved("CellFloat", [](TDoc& d) { S(d).SetAsFloat(KC, KR, 0.1 + 0.2); },
            TheCell),
      Saved("CellDateTime", [](TDoc& d) { S(d).SetAsDateTime(KC, KR, 45000.25); },
            [](TDoc& d) {
              // A date is a number with a date format. The getter checks the value, that the cell
              // still counts as a date, and the format that makes it one.
              return Cells(S(d), KC, KR, KC, KR) + Show(S(d).GetIsDateTime(KC, KR), NumberFormatOf(S(d), KC, KR));
            }),
      Saved("CellString", [](TDoc& d) { S(d).SetAsString(KC, KR, u"text \u00fc\u6f22\u00a0end"); },
            TheCell),
      Saved("CellLongString",
            [](TDoc& d) {
              // Parts are appended until the text reaches 20000 UTF-16 units. Every seventh part,
              // starting with part 0, carries a CJK character, so the text mixes characters
              // outside Latin-1 through its whole length. That is longer than the 8224 data bytes
              // of one BIFF8 record.
              std::u16string text;
              for (int32_t i = 0; text.size() < 20000; ++i)
                text += u"part " + Utf8ToUtf16(std::to_string(i)) + (i % 7 ? u" " : u" \u6f22 ");
              S(d).SetAsString(KC, KR, text);
            },
            TheCell),
      Saved("CellBoolean", [](TDoc& d) { S(d).SetAsBoolean(KC, KR, true); },
            TheCell),
      Saved("CellError", [](TDoc& d) { S(d).SetAsError(KC, KR, TXwCellError::errDiv0); },
            TheCell),
      Saved("CellVariant", [](TDoc& d) { S(d).SetAsVariant(KC, KR, TVariant(int32_t{42})); },
            TheCell),
      Saved("CellByReference", [](TDoc& d) { S(d).SetAsStringRef(u"AO401", u"by reference"); },
            TheCell),
      Saved("CellValuesInARowAndAColumn",
            [](TDoc& d) {
              // Three values of different kinds go across row KR from KC.
              const TVariant values[] = {TVariant(2.5), TVariant(std::u16string(u"two")), TVariant(true)};
              S(d).InsertRowValues(KC, KR, values);
              const double numbers[] = {7, 8};
              // Two numbers go down column KC from KR + 1, so the 3 by 3 getter sees both fills.
              S(d).InsertFloatColValues(KC, KR + 1, numbers);
            },
            [](TDoc& d) { return Cells(S(d), KC, KR, KC + 2, KR + 2); }),
      Saved("CellThroughADefinedName",
            [](TDoc& d) {
              // The name refers to the place. The value is then written through the name rather
              // than through the cell.
              d.Names().Add(u"SetterTarget", S(d).Name(), KC, KR);
              d.SetNameAsString(u"SetterTarget", u"named");
            },
            [](TDoc& d) { return Cells(S(d), KC, KR, KC, KR) + SetterNames(d); }),
      Warned("CellPastTheLastColumn", [](TDoc& d) { S(d).SetAsFloat(256, KR, 1); }, "Invalid cell reference",
             [](TDoc& d) { return Cells(S(d), 255, KR, 255, KR); }),
      Warned("CellPastTheLastRow", [](TDoc& d) { S(d).SetAsString(KC, 65536, u"x"); }, "Invalid cell reference"),
      Refused("CellNotAFiniteNumber", [](TDoc& d) { S(d).SetAsFloat(KC, KR, std::nan("")); },
              "Invalid floating point value", TheCell),
      Saved("FormulaResultNumber",
            [](TDoc& d) {
              // Makes the formula cell first, so the setter below writes the cached result of an
              // existing formula rather than a plain number.
              FormulaCell(S(d));
              S(d).SetAsNumFormulaValue(KC, KR, 2.75);
            },
            TheCell),
      Saved("FormulaResultText",
            [](TDoc& d) {
              // The same formula cell, given a text result instead.
              FormulaCell(S(d));
              S(d).SetAsStrFormulaValue(KC, KR, u"result text");
            },
            TheCell),
      Saved("FormulaResultBoolean",
            [](TDoc& d) {
              // The same formula cell, given a boolean result.
              FormulaCell(S(d));
              S(d).SetAsBoolFormulaValue(KC, KR, true);
            },
            TheCell),

      // --- Hyperlinks ---
      Saved("HyperlinkWeb", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, u"www.example.com/a b?x=1#top"); },
            TheLink),
      Saved("HyperlinkFile", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, u"C:\\data\\run 1\\report.xls"); },
            TheLink),
      Saved("HyperlinkRelativeFile", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, u"..\\other\\book.xls"); },
            TheLink),
      Saved("HyperlinkUNC", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, u"\\\\server\\share\\file.txt"); },
            TheLink),
      Saved("HyperlinkMailto", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, u"mailto:lab@example.com"); },
            TheLink),
      Saved("HyperlinkInTheWorkbook", [](TDoc& d) { S(d).SetAsHyperlink(KC, KR, RefName(S2(d)) + u"!B7"); },
            TheLink),
      Saved("HyperlinkMadeWithTextAndTooltip",
            [](TDoc& d) {
              // A link with its own shown text and tip. The getter also reads the cell's font, so
              // any formatting the link gives the cell must survive too.
              S(d).MakeHyperlink(KC, KR, u"http://example.com/", u"shown text", u"the tip");
            },
            [](TDoc& d) {
              // Region shows the cell value and the link; FontOf adds the cell's font.
              return Region(S(d), KC, KR, KC, KR) + FontOf(S(d), KC, KR);
            }),
      Saved("HyperlinkObjectOverAnArea",
            [](TDoc& d) {
              // A link object laid over a 3 by 4 area, with no cell value behind it. Only its
              // areas, address, description and tip are read back.
              TXLSHyperlink* l = S(d).Hyperlinks().Add();
              l->SetSize(KC, KR, KC + 2, KR + 3);
              l->SetAddress(u"https://example.org/page");
              l->SetDescription(u"described");
              l->SetToolTip(u"tip of the area");
            },
            [](TDoc& d) { return Areas(S(d), KC, KR, KC + 2, KR + 3); }),
      Saved("HyperlinkLocation",
            [](TDoc& d) {
              S(d).SetAsHyperlink(KC, KR, u"http://example.com/doc.html");
              // Location is a plain field set after the link exists. Areas does not print it, so
              // the getter shows it on its own.
              S(d).Hyperlinks().Find(KC, KR)->Location = u"chapter2";
            },
            [](TDoc& d) {
              const TXLSHyperlink* l = S(d).Hyperlinks().Find(KC, KR);
              // An empty text stands for no link at the place, so a link lost on save shows as a
              // difference.
              return Areas(S(d), KC, KR, KC, KR) + (l ? Show(l->Location) : "");
            }),
      Saved(
          "HyperlinkReaddressed",
          [](TDoc& d) { S(d).Hyperlinks().Find(KC, KR)->SetAddress(u"http://example.org/other"); },
          [](TDoc& d) {
            const TXLSHyperlink* l = S(d).Hyperlinks().Find(KC, KR);
            return Areas(S(d), KC, KR, KC, KR) + (l ? Show(l->Location) : "");
          },
          [](TDoc& d) {
            // The prepared link already has a location when it comes from the file. Readdressing
            // it must give the same address and location after the save as before.
            S(d).SetAsHyperlink(KC, KR, u"http://example.com/");
            S(d).Hyperlinks().Find(KC, KR)->Location = u"anchor";
          }),
      Saved(
          "HyperlinkDeletedWithItsCell",
          [](TDoc& d) { S(d).DeleteCell(KC, KR, {TXLSDeleteOption::xdoCellValues}); },
          [](TDoc& d) { return Region(S(d), KC, KR, KC, KR); },
          [](TDoc& d) { S(d).MakeHyperlink(KC, KR, u"http://example.com/", u"to delete"); }),

      // --- Cell formats through the cell accessor ---
      Saved("CellFont",
            [](TDoc& d) {
              // The value is set first so that GetCell finds a cell to format.
              S(d).SetAsFloat(KC, KR, 1);
              TXLSCell& c = *S(d).GetCell(KC, KR);
              c.SetFontName(u"Courier New");
              c.SetFontSize(13.5);
              c.SetFontStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic, TXwFontStyle::xfsStrikeOut});
              c.SetFontUnderline(TXwUnderline::xulDoubleAccount);
              c.SetFontSubSuperScript(TXwSubSuperscript::xssSuperscript);
              // The font colour is given as RGB; FontOf prints it as the getter returns it.
              c.SetFontColor(0xFF0000);
              // The charset and family numbers are written as they stand.
              c.SetFontCharset(238);
              c.SetFontFamily(3);
            },
            [](TDoc& d) { return FontOf(S(d), KC, KR); }),
      Saved("CellAlignment",
            [](TDoc& d) {
              // The text value creates the cell; the alignment setters then act on it.
              S(d).SetAsString(KC, KR, u"aligned");
              TXLSCell& c = *S(d).GetCell(KC, KR);
              c.SetHorizAlignment(TXwHorizAlignment::chaRight);
              c.SetVertAlignment(TXwVertAlignment::cvaTop);
              c.SetIndent(3);
              // The rotation 45 is set here and read back through AlignmentOf.
              c.SetRotation(45);
              c.SetWrapText(true);
            },
            [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      Saved("CellAlignmentDistributedRotatedDown",
            [](TDoc& d) {
              S(d).SetAsString(KC, KR, u"aligned");
              TXLSCell& c = *S(d).GetCell(KC, KR);
              c.SetHorizAlignment(TXwHorizAlignment::chaDistributed);
              c.SetVertAlignment(TXwVertAlignment::cvaDistributed);
              // With the refused rows below, the setters accept rotations from -90 to 180, plus
              // 255. So 120 lies inside the accepted range, and 255 is read back as stored.
              c.SetRotation(120);
              c.SetShrinkToFit(true);
            },
            [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      Saved("CellFontOutlineShadowCondenseExtend",
            [](TDoc& d) {
              S(d).SetAsString(KC, KR, u"styled");
              S(d).GetCell(KC, KR)->SetFontStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsOutline,
                                                  TXwFontStyle::xfsShadow, TXwFontStyle::xfsCondense,
                                                  TXwFontStyle::xfsExtend});
            },
            [](TDoc& d) { return FontOf(S(d), KC, KR); }),
      // A clockwise angle given as negative is kept as the file has it.
      Saved("CellRotationClockwise",
            [](TDoc& d) {
              // Three cells, so that -30, -90 at the clockwise end, and 255 are each saved and
              // read back.
              S(d).SetAsString(KC, KR, u"turned");
              S(d).GetCell(KC, KR)->SetRotation(-30);
              S(d).SetAsString(KC + 1, KR, u"down");
              S(d).GetCell(KC + 1, KR)->SetRotation(-90);
              S(d).SetAsString(KC + 2, KR, u"stacked");
              // 255 is BIFF8's value for text stacked letter above letter.
              S(d).GetCell(KC + 2, KR)->SetRotation(255);
            },
            [](TDoc& d) {
              return AlignmentOf(S(d), KC, KR) + AlignmentOf(S(d), KC + 1, KR) + AlignmentOf(S(d), KC + 2, KR);
            }),
      Refused(
          "CellRotationPastAQuarterTurnClockwise", [](TDoc& d) { S(d).GetCell(KC, KR)->SetRotation(-91); },
          "Rotation -91 can not be saved", [](TDoc& d) { return AlignmentOf(S(d), KC, KR); },
          [](TDoc& d) { S(d).SetAsString(KC, KR, u"turned"); }),
      Refused(
          "CellRotationPastAHalfTurn", [](TDoc& d) { S(d).GetCell(KC, KR)->SetRotation(181); },
          "Rotation 181 can not be saved", [](TDoc& d) { return AlignmentOf(S(d), KC, KR); },
          [](TDoc& d) { S(d).SetAsString(KC, KR, u"turned"); }),
      Saved("CellIndentFifteen",
            [](TDoc& d) {
              // Indent 15 is the most the format field holds; the next value, 20 in the row below,
              // is refused.
              S(d).SetAsString(KC, KR, u"indented");
              S(d).GetCell(KC, KR)->SetHorizAlignment(TXwHorizAlignment::chaLeft);
              S(d).GetCell(KC, KR)->SetIndent(15);
            },
            [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      Refused(
          "CellIndentPastFifteen", [](TDoc& d) { S(d).GetCell(KC, KR)->SetIndent(20); },
          "Indent 20 can not be saved", [](TDoc& d) { return AlignmentOf(S(d), KC, KR); },
          [](TDoc& d) { S(d).SetAsString(KC, KR, u"indented"); }),
      Refused(
          "CellIndentNegative", [](TDoc& d) { S(d).GetCell(KC, KR)->SetIndent(-1); }, "Indent -1 can not be saved",
          [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }, [](TDoc& d) { S(d).SetAsString(KC, KR, u"indented"); }),
      Saved("RowAndColumnRotationClockwise",
            [](TDoc& d) {
              // Rows and columns carry their own alignment, so a negative rotation goes through
              // their formats as well as the cells'.
              S(d).Rows().Items(KR)->SetRotation(-45);
              S(d).Columns().Items(KC)->SetRotation(-90);
            },
            [](TDoc& d) { return Show(S(d).Rows().Items(KR)->Rotation(), S(d).Columns().Items(KC)->Rotation()); }),
      Saved("CellBorders",
            [](TDoc& d) {
              // Three sides take palette colours and the bottom takes an RGB colour, so both ways
              // of giving a border colour reach the file.
              S(d).SetAsFloat(KC, KR, 1);
              TXLSCell& c = *S(d).GetCell(KC, KR);
              c.SetBorderLeftStyle(TXwCellBorderStyle::cbsThin);
              c.SetBorderLeftColor(TXwIndexColor::xcRed);
              c.SetBorderTopStyle(TXwCellBorderStyle::cbsDouble);
              c.SetBorderTopColor(TXwIndexColor::xcBlue);
              c.SetBorderRightStyle(TXwCellBorderStyle::cbsMediumDashDot);
              c.SetBorderRightColor(TXwIndexColor::xcGold);
              c.SetBorderBottomStyle(TXwCellBorderStyle::cbsHair);
              c.SetBorderBottomColorRGB(0x00FF00);
            },
            [](TDoc& d) { return BordersOf(S(d), KC, KR); }),
      Saved("CellFill",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              TXLSCell& c = *S(d).GetCell(KC, KR);
              // Pattern, foreground and background colour, each read back through FillOf.
              c.SetFillPatternPattern(TXwFillPattern::efpDarkTrellis);
              c.SetFillPatternForeColor(TXwIndexColor::xcLightOrange);
              c.SetFillPatternBackColor(TXwIndexColor::xcPaleSky);
            },
            [](TDoc& d) { return FillOf(S(d), KC, KR); }),
      Saved("CellColorRGB",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              S(d).GetCell(KC, KR)->SetFillPatternPattern(TXwFillPattern::efpSolid);
              // The pattern is made solid first, so the RGB cell colour has a pattern to show in.
              S(d).GetCell(KC, KR)->SetCellColorRGB(0xFFFF00);
            },
            [](TDoc& d) { return FillOf(S(d), KC, KR); }),
      Saved("CellNumberFormat",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, -1.25);
              // A format with a quoted micro sign and a red negative section. The getter also
              // reads the formatted text of -1.25, so a format that loses its quotes or section
              // would change it.
              S(d).GetCell(KC, KR)->SetNumberFormat(u"0.000 \"\u00b5g\";[Red]-0.000");
            },
            [](TDoc& d) { return NumberFormatOf(S(d), KC, KR) + Show(S(d).GetAsFmtString(KC, KR)); }),
      Saved("CellProtection",
            [](TDoc& d) {
              // A value first, so the cell exists.
              S(d).SetAsFloat(KC, KR, 1);
              // Hidden without locked, so the cell comes back unlocked but hidden.
              S(d).GetCell(KC, KR)->SetProtection({TXwCellProtection::cpHidden});
            },
            [](TDoc& d) { return ProtectionOf(S(d), KC, KR); }),
      Saved(
          "CellBackToTheDefaultFormat", [](TDoc& d) { S(d).GetCell(KC, KR)->SetDefaultFormat(); },
          [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC, KR); },
          [](TDoc& d) {
            // The preparation gives the cell a bold font of its own and is saved first, so the row
            // resets a format that came from a file.
            S(d).SetAsFloat(KC, KR, 1);
            S(d).GetCell(KC, KR)->SetFontStyle({TXwFontStyle::xfsBold});
          }),

      // --- Ranges ---
      Saved("RangeFontAlignmentFillNumberFormat",
            [](TDoc& d) {
              // The rectangle is empty in every workbook tried, so each cell reads "none" before.
              // The range setters create cells to hold the format.
              TXLSRange& r = S(d).Range().Items(KC, KR, KC + 1, KR + 1);
              r.SetFontName(u"Times New Roman");
              r.SetFontSize(14);
              r.SetFontStyle({TXwFontStyle::xfsItalic});
              r.SetFontUnderline(TXwUnderline::xulSingle);
              r.SetFontColor(0x0000FF);
              r.SetHorizAlignment(TXwHorizAlignment::chaCenter);
              r.SetVertAlignment(TXwVertAlignment::cvaCenter);
              r.SetWrapText(true);
              r.SetFillPatternPattern(TXwFillPattern::efpSolid);
              r.SetFillPatternForeColor(0xFFFF00);
              r.SetNumberFormat(u"0.0%");
              // An empty protection set unlocks the cells.
              r.SetProtection({});
            },
            [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 1, KR + 1); }),
      Saved("RangeBordersOutlineAndInside",
            [](TDoc& d) {
              // The same rectangle as KC..KC+2, KR..KR+2, given as A1 text, so the reference
              // parser is used as well.
              TXLSRange& r = S(d).Range().GetItemsRef(u"AO401:AQ403");
              r.SetBorderOutlineStyle(TXwCellBorderStyle::cbsThick);
              r.SetBorderOutlineColor(0xFF0000);
              r.SetBorderInsideHorizStyle(TXwCellBorderStyle::cbsDotted);
              r.SetBorderInsideVertStyle(TXwCellBorderStyle::cbsDashed);
              r.SetBorderInsideVertColor(0x0000FF);
            },
            [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 2, KR + 2); }),
      Saved("RangeFontStyleIndentRotation",
            [](TDoc& d) {
              // One row of two cells with outline and shadow, the most indent, and a clockwise
              // rotation, all set through the range.
              TXLSRange& r = S(d).Range().Items(KC, KR, KC + 1, KR);
              r.SetFontStyle({TXwFontStyle::xfsOutline, TXwFontStyle::xfsShadow});
              r.SetHorizAlignment(TXwHorizAlignment::chaRight);
              r.SetIndent(15);
              r.SetRotation(-60);
            },
            [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 1, KR); }),
      // Refused before a blank is made in the rectangle.
      Refused("RangeRotationPastAQuarterTurnClockwise",
              [](TDoc& d) { S(d).Range().Items(KC, KR, KC + 1, KR + 1).SetRotation(-100); },
              "Rotation -100 can not be saved", [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 1, KR + 1); }),
      Refused("RangeIndentPastFifteen", [](TDoc& d) { S(d).Range().Items(KC, KR, KC + 1, KR + 1).SetIndent(16); },
              "Indent 16 can not be saved", [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 1, KR + 1); }),

      // --- Format commands ---
      Saved("FormatCommandOnARectangle",
            [](TDoc& d) {
              // A value at the first cell, so the number format has something to show. The other
              // three cells of the rectangle are empty before the apply.
              S(d).SetAsFloat(KC, KR, 1234.5);
              TXLSCmdFormat& f = FormatCommand(d);
              f.Font().SetName(u"Verdana");
              f.Font().SetSize(12);
              f.Font().SetBold(true);
              f.Font().Color().SetIndexColor(TXwIndexColor::xcDarkBlue);
              f.Fill().SetPatternStyle(TXwFillPattern::efpSolid);
              f.Fill().BackgroundColor().SetIndexColor(TXwIndexColor::xcLightYellow);
              f.Border().SetStyle(TXwCellBorderStyle::cbsMedium);
              f.Border().Color().SetIndexColor(TXwIndexColor::xcRed);
              // Outline and inside, so every side of each of the four cells takes the style and
              // colour.
              f.Border().SetPreset(TCmdBorderSidePreset::cbspOutlineAndInside);
              f.Number().SetFormat(u"#,##0.00");
              f.Alignment().SetHorizontal(TXwHorizAlignment::chaLeft);
              f.Alignment().SetIndent(2);
              f.Protection().SetLocked(false);
              // Apply to the rectangle KC..KC+1 x KR..KR+1 after all parts of the command are set.
              f.Apply(KC, KR, KC + 1, KR + 1);
            },
            [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC + 1, KR + 1); }),
      Saved("FormatCommandNumberBuilt",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, -1234.5);
              TXLSCmdFormat& f = FormatCommand(d);
              // Decimals, thousands separator and negative colour make a format that the command
              // builds itself; the getter shows both the text and how -1234.5 looks.
              f.Number().SetDecimals(3);
              f.Number().SetThousands(true);
              f.Number().SetNegativeColor(0x000000FF);
              f.Apply(KC, KR);
            },
            [](TDoc& d) { return NumberFormatOf(S(d), KC, KR) + Show(S(d).GetAsFmtString(KC, KR)); }),
      Saved("FormatCommandOnColumns",
            [](TDoc& d) {
              // Two cells exist before the apply: KC on row KR, and KC+1 five rows lower. The
              // getter checks that the column format reaches cells already in the columns.
              S(d).SetAsFloat(KC, KR, 1);
              S(d).SetAsString(KC + 1, KR + 5, u"x");
              TXLSCmdFormat& f = FormatCommand(d);
              f.Fill().SetPatternStyle(TXwFillPattern::efpSolid);
              f.Fill().BackgroundColor().SetIndexColor(TXwIndexColor::xcPaleGreen);
              f.ApplyCols(KC, KC + 1);
            },
            [](TDoc& d) { return FillOf(S(d), KC, KR) + FillOf(S(d), KC + 1, KR + 5); }),
      Saved("FormatCommandOnRows",
            [](TDoc& d) {
              TXLSCmdFormat& f = FormatCommand(d);
              f.Fill().SetPatternStyle(TXwFillPattern::efpSolid);
              f.Fill().BackgroundColor().SetIndexColor(TXwIndexColor::xcRose);
              // Row formats are read from the row records through RowOf.
              f.ApplyRows(KR, KR + 1);
            },
            [](TDoc& d) { return RowOf(S(d), KR) + RowOf(S(d), KR + 1); }),
      Saved("FormatCommandOnTheSelectionSettingRowHeights",
            [](TDoc& d) {
              // With no rectangle given, Apply acts on the selection, which is set here to
              // KC..KC+1 on row KR.
              S(d).SetAsString(KC, KR, u"big");
              S(d).SelectedAreas().Clear();
              S(d).SelectedAreas().Add(KC, KR, KC + 1, KR);
              TXLSCmdFormat& f = FormatCommand(d);
              // With row heights set, the 28-point font should also change the height of row KR,
              // which RowOf shows.
              f.SetSetRowHeight(true);
              f.Font().SetSize(28);
              f.Apply();
            },
            [](TDoc& d) { return FontOf(S(d), KC, KR) + FontOf(S(d), KC + 1, KR) + RowOf(S(d), KR); }),
      Saved(
          "FormatCommandReplacing",
          [](TDoc& d) {
            TXLSCmdFormat& f = FormatCommand(d);
            // In replace mode, the cell's prepared bold and solid fill meet a command that only
            // sets italic; the getter reads all parts of the format.
            f.SetMode(TXLSCmdFormatMode::xcfmReplace);
            f.Font().SetItalic(true);
            f.Apply(KC, KR);
          },
          [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC, KR); },
          [](TDoc& d) {
            // The preparation gives the cell a bold font and a solid fill, saved and loaded before
            // the row.
            S(d).SetAsFloat(KC, KR, 1);
            S(d).GetCell(KC, KR)->SetFontStyle({TXwFontStyle::xfsBold});
            S(d).GetCell(KC, KR)->SetFillPatternPattern(TXwFillPattern::efpSolid);
          }),
      Saved("FormatCommandRotationClockwiseAndIndent",
            [](TDoc& d) {
              // Clockwise rotation and the most indent, set through the command rather than the
              // cell.
              S(d).SetAsString(KC, KR, u"turned");
              TXLSCmdFormat& f = FormatCommand(d);
              f.Alignment().SetRotation(-45);
              f.Alignment().SetIndent(15);
              f.Apply(KC, KR);
            },
            [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      Refused("FormatCommandRotationPastAQuarterTurnClockwise",
              [](TDoc& d) {
                // The cell does not exist, so the getter reads "none" before. The file must read
                // the same after the refused apply.
                TXLSCmdFormat& f = FormatCommand(d);
                f.Alignment().SetRotation(-135);
                f.Apply(KC, KR);
              },
              "Rotation -135 can not be saved", [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      Refused("FormatCommandIndentPastFifteen",
              [](TDoc& d) {
                TXLSCmdFormat& f = FormatCommand(d);
                // One past the indent the command accepts.
                f.Alignment().SetIndent(16);
                f.Apply(KC, KR);
              },
              "Indent 16 can not be saved", [](TDoc& d) { return AlignmentOf(S(d), KC, KR); }),
      // cbsDiagLeft is the line down from the top left corner, cbsDiagRight
      // the line up from the bottom left; every cell of the rectangle gets
      // them.
      Saved(
          "FormatCommandDiagonalDown",
          [](TDoc& d) {
            // Medium red, drawn down from the top left, on the four cells of the rectangle.
            TXLSCmdFormat& f = FormatCommand(d);
            f.Border().SetStyle(TXwCellBorderStyle::cbsMedium);
            f.Border().Color().SetIndexColor(TXwIndexColor::xcRed);
            f.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
            f.Apply(KC, KR, KC + 1, KR + 1);
          },
          [](TDoc& d) { return DiagonalsOf(S(d), KC, KR, KC + 1, KR + 1); },
          [](TDoc& d) { S(d).Range().Items(KC, KR, KC + 1, KR + 1).SetNumberFormat(u"0.0"); }),
      Saved(
          "FormatCommandDiagonalsBoth",
          [](TDoc& d) {
            // Both directions in one dashed style, on one cell.
            TXLSCmdFormat& f = FormatCommand(d);
            f.Border().SetStyle(TXwCellBorderStyle::cbsDashed);
            f.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
            f.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
            f.Apply(KC, KR);
          },
          [](TDoc& d) { return DiagonalsOf(S(d), KC, KR, KC, KR); },
          [](TDoc& d) { S(d).SetAsFloat(KC, KR, 1); }),
      // The cell's diagonal down goes; the line up is added in its colour.
      Saved(
          "FormatCommandDiagonalTurned",
          [](TDoc& d) {
            // The line down is switched off before style and colour change. The line up is then
            // switched on in the thick blue that was set last.
            TXLSCmdFormat& f = FormatCommand(d);
            f.Border().SetSide(TCmdBorderSide::cbsDiagLeft, false);
            f.Border().SetStyle(TXwCellBorderStyle::cbsThick);
            f.Border().Color().SetIndexColor(TXwIndexColor::xcBlue);
            f.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
            f.Apply(KC, KR);
          },
          [](TDoc& d) { return DiagonalsOf(S(d), KC, KR, KC, KR); },
          [](TDoc& d) {
            S(d).SetAsFloat(KC, KR, 1);
            S(d).GetCell(KC, KR)->SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
          }),
      Saved(
          "FormatCommandDiagonalTakenAway",
          [](TDoc& d) {
            // The None preset clears the sides of the command, and with them the prepared
            // diagonal.
            TXLSCmdFormat& f = FormatCommand(d);
            f.Border().SetPreset(TCmdBorderSidePreset::cbspNone);
            f.Apply(KC, KR);
          },
          [](TDoc& d) { return DiagonalsOf(S(d), KC, KR, KC, KR); },
          [](TDoc& d) {
            S(d).SetAsFloat(KC, KR, 1);
            S(d).GetCell(KC, KR)->SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
          }),
      Refused("FormatCommandDiagonalsOfTwoLines",
              [](TDoc& d) {
                // The style changes between the two sides. One cell can hold only one diagonal
                // style, so asking for thin down and thick up has no form in the file.
                TXLSCmdFormat& f = FormatCommand(d);
                f.Border().SetStyle(TXwCellBorderStyle::cbsThin);
                f.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
                f.Border().SetStyle(TXwCellBorderStyle::cbsThick);
                f.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
                f.Apply(KC, KR);
              },
              "diagonal lines down and up of a cell can not be saved with different",
              [](TDoc& d) { return DiagonalsOf(S(d), KC, KR, KC, KR); }),
      Saved("NewCellsTakeTheDefaultFormat",
            [](TDoc& d) {
              // AddAsDefault makes a format from the command's italic font and four-decimal number
              // format. The workbook then uses it as the format of new cells.
              TXLSCmdFormat& f = FormatCommand(d);
              f.Font().SetItalic(true);
              f.Number().SetFormat(u"0.0000");
              d.SetDefaultFormat(f.AddAsDefault(u"setter default"));
              S(d).SetAsFloat(KC, KR, 3.25);
              // The default is reset before the getter runs, so what is read is the format the
              // cell took when it was made, not the workbook's current default.
              d.SetDefaultFormat(nullptr);
            },
            [](TDoc& d) { return FormatsOf(S(d), KC, KR, KC, KR); }),

      // --- Diagonal lines, reading order, justified last line, font colour record ---
      Saved("CellDiagonalBorder",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              TXLSCell& c = *S(d).GetCell(KC, KR);
              // The colour is given before the style, so it must be kept until a line exists to
              // draw in it.
              c.SetBorderDiagColor(TXwIndexColor::xcRed);
              c.SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
            },
            [](TDoc& d) { return DiagonalOf(S(d), KC, KR); }),
      Saved("RangeDiagonalColour",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              S(d).GetCell(KC, KR)->SetBorderDiagStyle(TXwCellBorderStyle::cbsDashed);
              // The colour reaches two cells, only one of which has a line.
              S(d).Range().Items(KC, KR, KC + 1, KR).SetBorderDiagColor(0x0000FF);
            },
            [](TDoc& d) { return DiagonalOf(S(d), KC, KR) + DiagonalOf(S(d), KC + 1, KR); }),
      // A colour is the cell's before it has a line to draw.
      Saved("CellDiagonalColourWithoutALine",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              // An RGB colour with no line; DiagonalColourOf reads it anyway.
              S(d).GetCell(KC, KR)->SetBorderDiagColorRGB(0x00FF00);
            },
            [](TDoc& d) { return DiagonalColourOf(S(d), KC, KR); }),
      Saved("RangeDiagonalColourWithoutALine",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              // Both cells receive only a colour; neither has a line.
              S(d).Range().Items(KC, KR, KC + 1, KR).SetBorderDiagColor(0x0000FF);
            },
            [](TDoc& d) { return DiagonalColourOf(S(d), KC, KR) + DiagonalColourOf(S(d), KC + 1, KR); }),
      Saved("FormatCommandTextDirection",
            [](TDoc& d) {
              // Right-to-left text, with the reading order set through the command. TextFlowOf
              // reads the order from the XF.
              S(d).SetAsString(KC, KR, u"\u05e9\u05dc\u05d5\u05dd");
              TXLSCmdFormat& f = FormatCommand(d);
              f.Alignment().SetTextDirection(TXwReadOrder::xroRightToLeft);
              f.Apply(KC, KR);
            },
            [](TDoc& d) { return TextFlowOf(S(d), KC, KR); }),
      Saved("FormatCommandJustifyDistributed",
            [](TDoc& d) {
              S(d).SetAsString(KC, KR, u"spread over the cell");
              TXLSCmdFormat& f = FormatCommand(d);
              f.Alignment().SetHorizontal(TXwHorizAlignment::chaDistributed);
              // Distributed alignment with the last line justified. TextFlowOf reads both the
              // alignment and the flag.
              f.Alignment().SetJustifyDistributed(true);
              f.Apply(KC, KR);
            },
            [](TDoc& d) { return TextFlowOf(S(d), KC, KR); }),
      Saved("CellFontColorRecord",
            [](TDoc& d) {
              S(d).SetAsFloat(KC, KR, 1);
              // Sets the colour through the font's colour record rather than the plain RGB setter.
              S(d).GetCell(KC, KR)->SetFontColorXw(MakeRGBColor(0xFF0000));
            },
            [](TDoc& d) { return FontOf(S(d), KC, KR); }),

      // --- Rows and columns ---
      Saved("RowHeight", [](TDoc& d) { S(d).Rows().Items(KR)->SetHeightPt(31.5); },
            [](TDoc& d) { return RowOf(S(d), KR); }),
      Saved("RowHidden", [](TDoc& d) { S(d).Rows().Items(KR)->SetHidden(true); },
            [](TDoc& d) { return RowOf(S(d), KR); }),
      Saved("RowOutline",
            [](TDoc& d) {
              // A level on one row and the collapsed mark on the next, each written to its own row
              // record.
              S(d).Rows().Items(KR)->SetOutlineLevel(3);
              S(d).Rows().Items(KR + 1)->SetCollapsedOutline(true);
            },
            [](TDoc& d) { return RowOf(S(d), KR) + RowOf(S(d), KR + 1); }),
      Saved("RowFormat", [](TDoc& d) { S(d).Rows().Items(KR)->SetFillPatternPattern(TXwFillPattern::efpGray125); },
            [](TDoc& d) { return RowOf(S(d), KR); }),
      Saved("ColumnWidth", [](TDoc& d) { S(d).Columns().Items(KC)->SetWidth(5000); },
            [](TDoc& d) { return ColumnOf(S(d), KC); }),
      Saved("ColumnWidthOfSeveral", [](TDoc& d) { S(d).Columns().SetColWidth(KC, KC + 3, 1234); },
            [](TDoc& d) { return ColumnOf(S(d), KC) + ColumnOf(S(d), KC + 3) + ColumnOf(S(d), KC + 4); }),
      Saved("ColumnHidden", [](TDoc& d) { S(d).Columns().Items(KC)->SetHidden(true); },
            [](TDoc& d) { return ColumnOf(S(d), KC); }),
      Saved("ColumnOutline",
            [](TDoc& d) {
              // A level on one column and the collapsed mark on the next.
              S(d).Columns().Items(KC)->SetOutlineLevel(2);
              S(d).Columns().Items(KC + 1)->SetCollapsedOutline(true);
            },
            [](TDoc& d) { return ColumnOf(S(d), KC) + ColumnOf(S(d), KC + 1); }),
      Saved("RowAndColumnOutlineAtLevelSeven",
            [](TDoc& d) {
              // Seven is the highest level the records hold; the next one up is refused by the
              // rows below.
              S(d).Rows().Items(KR)->SetOutlineLevel(7);
              S(d).Columns().Items(KC)->SetOutlineLevel(7);
            },
            [](TDoc& d) { return RowOf(S(d), KR) + ColumnOf(S(d), KC); }),
      // ROW and COLINFO hold levels 0 to 7; the setters refuse others as
      // grouping does.
      Refused("RowOutlinePastLevelSeven", [](TDoc& d) { S(d).Rows().Items(KR)->SetOutlineLevel(8); },
              "Row grouping level more than 7", [](TDoc& d) { return RowOf(S(d), KR); }),
      Refused("RowOutlineBelowZero", [](TDoc& d) { S(d).Rows().Items(KR)->SetOutlineLevel(-1); },
              "Row grouping level less than 0", [](TDoc& d) { return RowOf(S(d), KR); }),
      Refused("ColumnOutlinePastLevelSeven", [](TDoc& d) { S(d).Columns().Items(KC)->SetOutlineLevel(8); },
              "Column grouping level more than 7", [](TDoc& d) { return ColumnOf(S(d), KC); }),
      Refused(
          "ColumnOutlineBelowZero", [](TDoc& d) { S(d).Columns().Items(KC)->SetOutlineLevel(-1); },
          "Column grouping level less than 0", [](TDoc& d) { return ColumnOf(S(d), KC); },
          [](TDoc& d) { S(d).Columns().Items(KC)->SetOutlineLevel(2); }),
      Saved("ColumnFormat",
            [](TDoc& d) { S(d).Columns().Items(KC)->SetFillPatternPattern(TXwFillPattern::efpLightGray); },
            [](TDoc& d) { return ColumnOf(S(d), KC); }),
      Saved("ColumnAutoWidth",
            [](TDoc& d) {
              // The column width follows the long text, and is read back as a width like any
              // other.
              S(d).SetAsString(KC, KR, u"a rather long text that needs a wide column");
              S(d).AutoWidthCol(KC);
            },
            [](TDoc& d) { return ColumnOf(S(d), KC); }),
      Saved("RowsGroupedAndCollapsed", [](TDoc& d) { S(d).GroupRows(KR, KR + 2, true); },
            [](TDoc& d) { return RowOf(S(d), KR) + RowOf(S(d), KR + 2) + RowOf(S(d), KR + 3); }),
      Saved("ColumnsGroupedAndCollapsed", [](TDoc& d) { S(d).GroupColumns(KC, KC + 2, true); },
            [](TDoc& d) { return ColumnOf(S(d), KC) + ColumnOf(S(d), KC + 2) + ColumnOf(S(d), KC + 3); }),
      Saved("RowGroupToggled",
            [](TDoc& d) {
              // The group KC..KC+2 is not collapsed. The toggle is given the row after it, and
              // RowOf shows both that row and the first grouped one.
              S(d).GroupRows(KR, KR + 2, false);
              S(d).Rows().ToggleGrouped(KR + 3);
            },
            [](TDoc& d) { return RowOf(S(d), KR) + RowOf(S(d), KR + 3); }),
      Refused(
          "RowGroupedPastLevelSeven", [](TDoc& d) { S(d).GroupRows(KR, KR + 1, false); }, "grouping level more than 7",
          [](TDoc& d) { return RowOf(S(d), KR); },
          [](TDoc& d) {
            // The same two rows are grouped seven times, so the row's call groups them an eighth
            // time and is refused.
            for (int32_t i = 0; i < 7; ++i)
              S(d).GroupRows(KR, KR + 1, false);
          }),
      Saved("RowAutoHeight",
            [](TDoc& d) {
              // A 30-point font makes the auto height differ from the default height.
              S(d).SetAsString(KC, KR, u"big");
              S(d).GetCell(KC, KR)->SetFontSize(30);
              S(d).AutoHeightRow(KR);
            },
            [](TDoc& d) { return RowOf(S(d), KR); }),

      // --- Structure edits of one sheet ---
      Saved("RowsInserted",
            [](TDoc& d) {
              // Two rows inserted inside the rectangle: what was on KR+1 and below moves down two,
              // merge and link included.
              Fill(S(d));
              S(d).InsertRows(KR + 1, 2);
            },
            Around),
      Saved("RowsDeleted",
            [](TDoc& d) {
              Fill(S(d));
              // Deleting row KR moves the rest of the rectangle up one.
              S(d).DeleteRows(KR, KR);
            },
            Around),
      Saved("ColumnsInserted",
            [](TDoc& d) {
              Fill(S(d));
              // Three columns inserted after KC move the cells, merge and link that lie right of
              // it.
              S(d).InsertColumns(KC + 1, 3);
            },
            Around),
      Saved("ColumnsDeleted",
            [](TDoc& d) {
              Fill(S(d));
              // Deleting column KC moves the rest of the rectangle left one.
              S(d).DeleteColumns(KC, KC);
            },
            Around),
      Saved("CellsCopiedWithTheirMergedAreas",
            [](TDoc& d) {
              Fill(S(d));
              // The copy lands at KC+4, KR+3 and carries values and merged areas; the 11 by 11
              // window sees both source and copy.
              S(d).CopyCells(KC, KR, KC + 2, KR + 2, KC + 4, KR + 3,
                             {TCopyCellsOption::ccoCopyValues, TCopyCellsOption::ccoCopyMerged});
            },
            Around),
      Saved("CellsMoved",
            [](TDoc& d) {
              Fill(S(d));
              // The destination overlaps the source, so the move must not overwrite cells before
              // they are read.
              S(d).MoveCells(KC, KR, KC + 2, KR + 2, KC + 3, KR + 1, XLS_COPY_WHOLE);
            },
            Around),
      Saved("CellCopied",
            [](TDoc& d) {
              Fill(S(d));
              // One cell, copied to the far corner of the window.
              S(d).CopyCell(KC + 1, KR, KC + 6, KR + 6);
            },
            Around),
      Saved("RowsCopiedWithTheirHeights",
            [](TDoc& d) {
              Fill(S(d));
              // The source row gets a height so the copy must carry it; RowOf reads the copied row
              // KR+4.
              S(d).Rows().Items(KR)->SetHeight(500);
              S(d).CopyRows(KR, KR + 1, KR + 4);
            },
            [](TDoc& d) { return Around(d) + RowOf(S(d), KR + 4); }),
      Saved("ColumnsMovedWithTheirWidths",
            [](TDoc& d) {
              Fill(S(d));
              // The width set on KC+2 must move with the column to KC+5; the getter reads both
              // columns.
              S(d).Columns().Items(KC + 2)->SetWidth(4000);
              S(d).MoveColumns(KC + 2, KC + 2, KC + 5);
            },
            [](TDoc& d) { return Around(d) + ColumnOf(S(d), KC + 2) + ColumnOf(S(d), KC + 5); }),
      Saved("CellsDeletedKeepingTheirFormats",
            [](TDoc& d) {
              Fill(S(d));
              // The bold font is set before the values are deleted, so FontOf shows that the
              // format stays.
              S(d).GetCell(KC, KR)->SetFontStyle({TXwFontStyle::xfsBold});
              S(d).DeleteCells(KC, KR, KC + 2, KR, {TXLSDeleteOption::xdoCellValues});
            },
            [](TDoc& d) { return Around(d) + FontOf(S(d), KC, KR); }),
      Saved("CellsCleared",
            [](TDoc& d) {
              Fill(S(d));
              // The name is used as it stands; it clears the 2 by 2 rectangle.
              S(d).CelarCells(KC, KR, KC + 1, KR + 1);
            },
            Around),
      Saved(
          "ColumnsCleared", [](TDoc& d) { S(d).ClearColumns(KC, KC + 1); },
          [](TDoc& d) { return Around(d) + ColumnOf(S(d), KC); },
          [](TDoc& d) {
            // The preparation fills the rectangle and widens column KC. The getter reads the width
            // after the clear.
            Fill(S(d));
            S(d).Columns().Items(KC)->SetWidth(4000);
          }),
      Refused(
          "RowsInsertedPushingCellsOut", [](TDoc& d) { S(d).InsertRows(KR, 1); }, "Range is outside sheet limits",
          [](TDoc& d) { return Cells(S(d), 0, 65535, 0, 65535) + Cells(S(d), KC, KR, KC, KR + 1); },
          [](TDoc& d) {
            // A cell on the last row, 65535, leaves no room to push down, so inserting a row at KR
            // must be refused. Both cells are read back to show nothing moved.
            S(d).SetAsFloat(0, 65535, 1);
            S(d).SetAsFloat(KC, KR, 2);
          }),
      Saved(
          "CellsUnmerged", [](TDoc& d) { S(d).UnMergeCells(KC, KR, KC, KR); }, Around,
          [](TDoc& d) {
            // Two merges: the unmerge touches the first only, so the second one must still come
            // back.
            S(d).MergeCells(KC, KR, KC + 1, KR + 1);
            S(d).MergeCells(KC + 3, KR, KC + 4, KR);
          }),
      Saved("CellsMerged",
            [](TDoc& d) {
              // A text value first, then a 3 by 2 merge over it.
              S(d).SetAsString(KC, KR, u"merged");
              S(d).MergeCells(KC, KR, KC + 2, KR + 1);
            },
            Around),
      Saved("CellsSorted",
            [](TDoc& d) {
              // Keys 3, 1, 2 with the texts "c", "a", "b" beside them. Sorting must keep each text
              // with its key.
              const double keys[] = {3, 1, 2};
              S(d).InsertFloatColValues(KC, KR, keys);
              const std::u16string texts[] = {u"c", u"a", u"b"};
              S(d).InsertStringColValues(KC + 1, KR, texts);
              S(d).Sort(KC, KR, KC + 1, KR + 2, true, false);
            },
            Around),
      Saved(
          "SheetCleared",
          [](TDoc& d) {
            // One cell is written after the clear, so the getter sees a change even on a sheet
            // that was empty.
            S(d).Clear();
            S(d).SetAsString(0, 0, u"after the clear");
          },
          [](TDoc& d) {
            TXLSWorksheet& s = S(d);
            // Dimensions are recalculated before they are read, so the first and last column and
            // row reflect what Clear left.
            s.CalcDimensions();
            return Show(s.FirstCol(), s.FirstRow(), s.LastCol(), s.LastRow()) + Region(s, 0, 0, 255, 200) +
                   BreaksOf(s) + PaneOf(s) + ProtectionOf(s) + Show(s.XwSheet().Columns().Count());
          },
          [](TDoc& d) {
            // Each prepared part is something Clear may take away: cells, a column width, a page
            // break, frozen panes and a password.
            Fill(S(d));
            S(d).Columns().Items(3)->SetWidth(4000);
            S(d).PrintSettings().HorizPagebreaks().Add(20);
            S(d).FreezePanes(1, 1);
            S(d).Protection().SetPassword(u"pw");
          }),

      Saved(
          "SheetDataCleared", [](TDoc& d) { S(d).ClearData(); },
          [](TDoc& d) { return Around(d) + ColumnOf(S(d), KC) + RowOf(S(d), KR) + BreaksOf(S(d)); },
          [](TDoc& d) {
            // The same kind of preparation as SheetCleared. The getter reads what ClearData keeps
            // beside the cells: column width, row height and page breaks.
            Fill(S(d));
            S(d).Columns().Items(KC)->SetWidth(4000);
            S(d).Rows().Items(KR)->SetHeight(500);
            S(d).PrintSettings().HorizPagebreaks().Add(KR);
          }),

      // --- Edits across sheets and workbooks ---
      Saved("CellsCopiedToAnotherSheet",
            [](TDoc& d) {
              Fill(S(d));
              // Sheet 0 to the second sheet. In a one-sheet workbook, S2 adds it and the getter
              // reads "one sheet" before.
              d.CopyCells(0, KC, KR, KC + 2, KR + 2, S2(d).Index(), KC, KR, {TCopyCellsOption::ccoCopyValues});
            },
            OnSecond([](TXLSWorksheet& s) { return Region(s, KC, KR, KC + 2, KR + 2); })),
      Saved("CellsMovedToAnotherSheet",
            [](TDoc& d) {
              Fill(S(d));
              // Only the top two cells of row KR move, to KC+1, KR+1 on the second sheet.
              d.MoveCells(0, KC, KR, KC + 1, KR, S2(d).Index(), KC + 1, KR + 1, {TCopyCellsOption::ccoCopyValues});
            },
            [](TDoc& d) {
              // The getter reads both sheets, so the cells must leave the first sheet as well as
              // arrive on the second.
              return Around(d) + OnSecond([](TXLSWorksheet& s) { return Region(s, KC, KR, KC + 2, KR + 2); })(d);
            }),
      Saved("RowsCopiedToAnotherSheet",
            [](TDoc& d) {
              Fill(S(d));
              S(d).Rows().Items(KR)->SetHeight(480);
              // Three rows, with the first row's height, copied ten rows lower on the second
              // sheet.
              d.CopyRows(0, KR, KR + 2, S2(d).Index(), KR + 10);
            },
            OnSecond([](TXLSWorksheet& s) { return Region(s, KC, KR + 10, KC + 2, KR + 12) + RowOf(s, KR + 10); })),
      Saved("ColumnsCopiedToAnotherSheet",
            [](TDoc& d) {
              Fill(S(d));
              S(d).Columns().Items(KC)->SetWidth(3333);
              // Two columns, with the first column's width, copied ten columns right on the second
              // sheet.
              d.CopyColumns(0, KC, KC + 1, S2(d).Index(), KC + 10);
            },
            OnSecond([](TXLSWorksheet& s) { return Region(s, KC + 10, KR, KC + 11, KR + 2) + ColumnOf(s, KC + 10); })),
      Saved("SheetCopiedOntoAnother",
            [](TDoc& d) {
              // The destination is fetched first, so it is the second sheet even when the workbook
              // had one. The new source sheet is then added after it.
              TXLSWorksheet& dest = S2(d);
              TXLSWorksheet& src = *d.Add();
              Fill(src);
              src.Columns().Items(KC)->SetWidth(3000);
              d.CopySheet(src.Index(), dest.Index());
            },
            OnSecond([](TXLSWorksheet& s) { return Region(s, KC, KR, KC + 2, KR + 2) + ColumnOf(s, KC); })),
      Saved("CellsCopiedFromAnotherWorkbook",
            [](TDoc& d) {
              // A second document in memory, written by the same component. Its font and number
              // format must be carried into this workbook's own format tables.
              test::TCapturingDocument other;
              other->SetVersion(TExcelVersion::xvExcel97);
              Fill(*other->Items(0));
              other->Items(0)->GetCell(KC, KR)->SetFontName(u"Consolas");
              other->Items(0)->GetCell(KC, KR)->SetNumberFormat(u"0.00E+00");
              // Cells from sheet 0 of the other workbook are copied to KC+1, KR+1 here; the getter
              // reads the copied cell's format.
              d.CopyCells(*other, 0, KC, KR, KC + 2, KR + 2, 0, KC + 1, KR + 1);
            },
            [](TDoc& d) { return Around(d) + FormatsOf(S(d), KC + 1, KR + 1, KC + 1, KR + 1); }),
      Saved("SheetCopiedFromAnotherWorkbook",
            [](TDoc& d) {
              // A second document in memory, whose sheet, column width and bold font are copied
              // onto the second sheet here.
              test::TCapturingDocument other;
              other->SetVersion(TExcelVersion::xvExcel97);
              Fill(*other->Items(0));
              other->Items(0)->Columns().Items(KC)->SetWidth(4321);
              other->Items(0)->GetCell(KC, KR)->SetFontStyle({TXwFontStyle::xfsBold});
              d.CopySheet(*other, 0, S2(d).Index());
            },
            OnSecond([](TXLSWorksheet& s) { return Region(s, KC, KR, KC + 2, KR + 2) + ColumnOf(s, KC) + FontOf(s, KC, KR); })),

      // --- Sheet view ---
      Saved("TopLeftCell",
            [](TDoc& d) {
              // Moving the first cell shown five columns right and twenty rows down.
              S(d).SetLeftCol(S(d).LeftCol() + 5);
              S(d).SetTopRow(S(d).TopRow() + 20);
            },
            [](TDoc& d) { return Show(S(d).LeftCol(), S(d).TopRow()); }),
      Saved("DefaultColWidth", [](TDoc& d) { S(d).SetDefaultColWidth(S(d).DefaultColWidth() == 13 ? 14 : 13); },
            [](TDoc& d) { return Show(S(d).DefaultColWidth()); }),
      Saved("DefaultRowHeight", [](TDoc& d) { S(d).SetDefaultRowHeight(S(d).DefaultRowHeight() == 420 ? 440 : 420); },
            [](TDoc& d) { return Show(S(d).DefaultRowHeight()); }),
      Saved("PanesFrozen", [](TDoc& d) { S(d).FreezePanes(2, 3); }, PaneOfFirst),
      Saved("PanesSplit", [](TDoc& d) { S(d).SplitPanes(120, 45); }, PaneOfFirst),
      Saved(
          "PanesUnfrozen", [](TDoc& d) { S(d).UnfreezePanes(); }, PaneOfFirst,
          [](TDoc& d) { S(d).FreezePanes(1, 4); }),
      Saved("PaneObjectFrozen",
            [](TDoc& d) {
              // Frozen after three columns and no rows, with the first unfrozen column at 7.
              TXLSPane& p = S(d).Pane();
              p.SetPaneType(TPaneType::ptFrozen);
              p.SetSplitColX(3);
              p.SetSplitRowY(0);
              p.SetLeftCol(7);
              p.SetTopRow(0);
              p.SetActivePane(TActivePane::apTopRight);
            },
            PaneOfFirst),
      Saved("PaneObjectSplit",
            [](TDoc& d) {
              // For a split pane, the split is in twips; the first column and row shown come after
              // it.
              TXLSPane& p = S(d).Pane();
              p.SetPaneType(TPaneType::ptSplit);
              p.SetSplitColX(2400);
              p.SetSplitRowY(1200);
              p.SetLeftCol(4);
              p.SetTopRow(9);
              p.SetActivePane(TActivePane::apBottomLeft);
            },
            PaneOfFirst),
      Saved("SelectedAreas",
            [](TDoc& d) {
              // Two areas, with the active cell inside the first one, which is made the active
              // area.
              TXLSSelectedAreas& a = S(d).SelectedAreas();
              a.Clear();
              a.Add(2, 3, 4, 8);
              a.Add(10, 1, 10, 1);
              a.SetActiveCol(3);
              a.SetActiveRow(5);
              a.SetActiveArea(0);
            },
            [](TDoc& d) {
              const TXLSSelectedAreas& a = S(d).SelectedAreas();
              std::string out = Show(a.ActiveCol(), a.ActiveRow(), a.ActiveArea());
              for (int32_t i = 0; i < a.Count(); ++i)
                out += Show(a.Items(i)->Col1(), a.Items(i)->Row1(), a.Items(i)->Col2(), a.Items(i)->Row2());
              return out;
            }),
      // PANE holds each split as a whole number of 0 to 65535: twips for a
      // split pane, columns and rows for a frozen one.
      Refused(
          "PaneSplitNegative", [](TDoc& d) { S(d).Pane().SetSplitColX(-5); }, "SplitColX must be from 0 to 65535",
          PaneOfFirst, [](TDoc& d) { S(d).SplitPanes(120, 45); }),
      Refused(
          "PaneSplitPastItsField", [](TDoc& d) { S(d).Pane().SetSplitRowY(65536); },
          "SplitRowY must be from 0 to 65535", PaneOfFirst, [](TDoc& d) { S(d).SplitPanes(120, 45); }),
      Refused(
          "PaneSplitNotAWholeTwip", [](TDoc& d) { S(d).Pane().SetSplitColX(2400.5); },
          "SplitColX 2400.5 can not be saved", PaneOfFirst, [](TDoc& d) { S(d).SplitPanes(120, 45); }),
      Saved(
          "PaneSplitAtTheEndsOfItsField",
          [](TDoc& d) {
            // Both ends of the PANE field, 0 and 65535.
            S(d).Pane().SetSplitColX(0);
            S(d).Pane().SetSplitRowY(65535);
          },
          PaneOfFirst, [](TDoc& d) { S(d).SplitPanes(120, 45); }),
      Refused("PanesFrozenPastTheLastColumn", [](TDoc& d) { S(d).FreezePanes(256, 1); },
              "Frozen columns must be from 0 to 255", PaneOfFirst),
      Refused("PanesFrozenPastTheLastRow", [](TDoc& d) { S(d).FreezePanes(1, 65536); },
              "Frozen rows must be from 0 to 65535", PaneOfFirst),
      Saved("PanesFrozenAtTheSheetsEnds", [](TDoc& d) { S(d).FreezePanes(255, 65535); }, PaneOfFirst),
      Refused("PanesSplitLeftOfTheWindow", [](TDoc& d) { S(d).SplitPanes(-5, 45); },
              "Split width must be from 0 to 3276.75", PaneOfFirst),
      Refused("PanesSplitPastItsField", [](TDoc& d) { S(d).SplitPanes(120, 3276.8); },
              "Split height must be from 0 to 3276.75", PaneOfFirst),
      Refused("PanesSplitNotAWholeTwip", [](TDoc& d) { S(d).SplitPanes(10.03, 45); },
              "Split width 10.03 can not be saved", PaneOfFirst),
      Saved("PanesSplitAtTheEndsOfItsField", [](TDoc& d) { S(d).SplitPanes(0, 3276.75); }, PaneOfFirst),
      // SELECTION holds cells of the sheet.
      Refused("SelectedAreaPastTheSheet", [](TDoc& d) { S(d).SelectedAreas().Add(300, 70000, 301, 70001); },
              "Selected area Col1 must be from 0 to 255", SelectionOfFirst),
      Refused("SelectedAreaBeforeTheSheet", [](TDoc& d) { S(d).SelectedAreas().Add(-1, 2, 3, 4); },
              "Selected area Col1 must be from 0 to 255", SelectionOfFirst),
      Refused("SelectedAreaWidenedPastTheSheet", [](TDoc& d) { S(d).SelectedAreas().First()->Intersect(0, 0, 256, 0); },
              "Selected area Col2 must be from 0 to 255", SelectionOfFirst),
      Refused("SelectionInitialisedPastTheSheet", [](TDoc& d) { S(d).SelectedAreas().Init(5, 65536); },
              "Selected area Row1 must be from 0 to 65535", SelectionOfFirst),
      Refused("SelectedActiveColumnPastTheSheet", [](TDoc& d) { S(d).SelectedAreas().SetActiveCol(256); },
              "ActiveCol must be from 0 to 255", SelectionOfFirst),
      Refused("SelectedActiveRowBeforeTheSheet", [](TDoc& d) { S(d).SelectedAreas().SetActiveRow(-1); },
              "ActiveRow must be from 0 to 65535", SelectionOfFirst),
      Saved("SelectedAreasAtTheSheetsEnds",
            [](TDoc& d) {
              // The whole sheet, then its last cell alone, with the active cell on that last cell.
              TXLSSelectedAreas& a = S(d).SelectedAreas();
              a.Clear();
              a.Add(0, 0, 255, 65535);
              a.Add(255, 65535, 255, 65535);
              a.SetActiveCol(255);
              a.SetActiveRow(65535);
            },
            SelectionOfFirst),

      // --- Which sheets show, and how ---
      Saved("SheetHidden", [](TDoc& d) { S2(d).SetVisibility(TXwVisibility::x12vHidden); },
            OnSecond([](TXLSWorksheet& s) { return Show(s.Visibility()); })),
      Saved("SheetVeryHidden", [](TDoc& d) { S2(d).SetVisibility(TXwVisibility::x12vVeryHidden); },
            OnSecond([](TXLSWorksheet& s) { return Show(s.Visibility()); })),
      Saved(
          "SheetShownAgain", [](TDoc& d) { S2(d).SetVisibility(TXwVisibility::x12vVisible); },
          OnSecond([](TXLSWorksheet& s) { return Show(s.Visibility()); }),
          [](TDoc& d) { S2(d).SetVisibility(TXwVisibility::x12vHidden); }),
      Saved("ActiveTab",
            [](TDoc& d) {
              // Makes sure there are two sheets, then moves the tab to the next sheet. The getter
              // checks that the selection went with it.
              S2(d);
              d.SetSelectedTab((d.SelectedTab() + 1) % d.Count());
            },
            ActiveAndSelectedSheets),
      Saved("ActiveTabThroughTheWindowData",
            [](TDoc& d) {
              // The same move through the window data rather than the document.
              S2(d);
              d.WorkbookData().SetSelectedTab((d.SelectedTab() + 1) % d.Count());
            },
            ActiveAndSelectedSheets),
      // Excel's rules: a visible sheet, the active tab on one, no hidden
      // sheet selected. Hiding the active sheet makes the next visible one
      // active, as Excel does.
      Saved("ActiveSheetHidden",
            [](TDoc& d) {
              // Hiding the active sheet must move the tab to a visible sheet and leave that sheet
              // as the only one selected.
              S2(d);
              Active(d).SetVisibility(TXwVisibility::x12vHidden);
            },
            ActiveAndSelectedSheets),
      Saved("ActiveSheetVeryHidden",
            [](TDoc& d) {
              // The same, through the very hidden state.
              S2(d);
              Active(d).SetVisibility(TXwVisibility::x12vVeryHidden);
            },
            ActiveAndSelectedSheets),
      Refused(
          "LastVisibleSheetHidden", [](TDoc& d) { Active(d).SetVisibility(TXwVisibility::x12vHidden); },
          "A workbook must keep at least one visible sheet", SheetsShown,
          [](TDoc& d) {
            // Every sheet but the active one is hidden first, so the row's call would hide the
            // last visible sheet.
            S2(d);
            for (int32_t i = 0; i < d.Count(); ++i)
              if (i != d.SelectedTab()) d.Items(i)->SetVisibility(TXwVisibility::x12vHidden);
          }),
      // A sheet grouped with the active one loses its selection when hidden.
      Saved(
          "SelectedSheetHidden", [](TDoc& d) { NotActive(d).SetVisibility(TXwVisibility::x12vHidden); },
          SheetsShown,
          [](TDoc& d) { NotActive(d).XwSheet().SheetViews().Items(0)->TabSelected = true; }),
      Refused(
          "ActiveTabOnAHiddenSheet", [](TDoc& d) { d.SetSelectedTab(NotActive(d).Index()); },
          "can not be the active tab", SheetsShown,
          [](TDoc& d) { NotActive(d).SetVisibility(TXwVisibility::x12vHidden); }),
      Refused(
          "ActiveTabOnAVeryHiddenSheetThroughTheWindowData",
          [](TDoc& d) { d.WorkbookData().SetSelectedTab(NotActive(d).Index()); }, "can not be the active tab",
          SheetsShown, [](TDoc& d) { NotActive(d).SetVisibility(TXwVisibility::x12vVeryHidden); }),
      Refused("ActiveTabPastTheLast", [](TDoc& d) { d.SetSelectedTab(d.Count()); },
              "SelectedTab must be from 0 to", SheetsShown),
      Refused("ActiveTabBeforeTheFirst", [](TDoc& d) { d.SetSelectedTab(-1); }, "SelectedTab must be from 0 to",
              SheetsShown),
      Refused("ActiveTabPastTheLastThroughTheWindowData",
              [](TDoc& d) { d.WorkbookData().SetSelectedTab(d.Count()); }, "SelectedTab must be from 0 to",
              SheetsShown),
      // Clear empties the sheet; it stays the selected one, and a sheet that
      // was not selected is not selected after it either.
      Saved(
          "ActiveSheetCleared", [](TDoc& d) { Active(d).Clear(); },
          [](TDoc& d) { return ActiveAndSelectedSheets(d) + Cells(Active(d), KC, KR, KC, KR); },
          [](TDoc& d) { Active(d).SetAsFloat(KC, KR, 1); }),
      Saved(
          "SheetNotActiveCleared", [](TDoc& d) { NotActive(d).Clear(); },
          [](TDoc& d) { return ActiveAndSelectedSheets(d) + Cells(NotActive(d), KC, KR, KC, KR); },
          [](TDoc& d) { NotActive(d).SetAsFloat(KC, KR, 1); }),
      Saved("Zoom", [](TDoc& d) { S(d).SetZoom(S(d).Zoom() == 150 ? 135 : 150); },
            [](TDoc& d) { return ZoomOf(S(d)); }),
      // WINDOW2 and SCL hold 10 to 400 %; 0 in WINDOW2 is the default.
      Saved("ZoomLowest", [](TDoc& d) { S(d).SetZoom(10); }, [](TDoc& d) { return ZoomOf(S(d)); }),
      Saved("ZoomHighest", [](TDoc& d) { S(d).SetZoom(400); }, [](TDoc& d) { return ZoomOf(S(d)); }),
      Saved(
          "ZoomDefault", [](TDoc& d) { S(d).SetZoom(0); }, [](TDoc& d) { return ZoomOf(S(d)); },
          [](TDoc& d) { S(d).SetZoom(150); }),
      Saved("ZoomPreview", [](TDoc& d) { S(d).SetZoomPreview(S(d).ZoomPreview() == 80 ? 90 : 80); },
            [](TDoc& d) { return Show(S(d).ZoomPreview()); }),
      Saved("ZoomPreviewLowest", [](TDoc& d) { S(d).SetZoomPreview(10); },
            [](TDoc& d) { return Show(S(d).ZoomPreview()); }),
      Saved("ZoomPreviewHighest", [](TDoc& d) { S(d).SetZoomPreview(400); },
            [](TDoc& d) { return Show(S(d).ZoomPreview()); }),
      Saved("TabColor", [](TDoc& d) { S(d).SetTabColor(S(d).TabColor() == 0xFF0000 ? 0x0000FF : 0xFF0000); },
            [](TDoc& d) { return Show(S(d).TabColor()); }),
      // Recalculating at the open has no record an Excel 97 file reads back.
      Warned("RecalcFormulas", [](TDoc& d) { S(d).SetRecalcFormulas(true); },
             "\"RecalcFormulas\" of sheet \"", [](TDoc& d) { return Show(S(d).RecalcFormulas()); }),

      // --- Print settings ---
      Saved("PageSetup",
            [](TDoc& d) {
              // Each value moves from what the workbook holds, or toggles between two choices, so
              // the getter sees a change whatever the file had.
              TXLSPrintSettings& p = S(d).PrintSettings();
              p.SetCopies(p.Copies() + 2);
              p.SetFitWidth(p.FitWidth() + 2);
              p.SetFitHeight(p.FitHeight() + 3);
              p.SetResolution(p.Resolution() == 600 ? 300 : 600);
              p.SetScalingFactor(p.ScalingFactor() == 77 ? 88 : 77);
              p.SetPaperSize(p.PaperSize() == TXwPaperSize::psLegal ? TXwPaperSize::psA3 : TXwPaperSize::psLegal);
            },
            [](TDoc& d) {
              TXLSPrintSettings& p = S(d).PrintSettings();
              return Show(p.Copies(), p.FitWidth(), p.FitHeight(), p.Resolution(), p.ScalingFactor(), p.PaperSize());
            }),
      Saved(
          "PageSetupAtTheEndsOfItsFields",
          [](TDoc& d) {
            // The ends of the fields: unsigned 16 bits for counts, signed 16 bits for the starting
            // page.
            TXLSPrintSettings& p = S(d).PrintSettings();
            p.SetCopies(65535);
            p.SetFitWidth(0);
            p.SetFitHeight(65535);
            p.SetResolution(65535);
            p.SetScalingFactor(0);
            p.SetStartingPage(-32768);
          },
          [](TDoc& d) {
            TXLSPrintSettings& p = S(d).PrintSettings();
            return Show(p.Copies(), p.FitWidth(), p.FitHeight(), p.Resolution(), p.ScalingFactor(),
                        p.StartingPage());
          }),
      Saved("StartingPageNegative", [](TDoc& d) { S(d).PrintSettings().SetStartingPage(-5); },
            [](TDoc& d) { return Show(S(d).PrintSettings().StartingPage()); }),
      Saved("Margins",
            [](TDoc& d) {
              // Margins are moved relative to what the workbook holds. Header and footer margins
              // are set in centimetres but read in inches, so both units' roads are used.
              TXLSPrintSettings& p = S(d).PrintSettings();
              p.SetMarginLeft(0.1 + p.MarginLeft());
              p.SetMarginRight(0.2 + p.MarginRight());
              p.SetMarginTop(0.3 + p.MarginTop());
              p.SetMarginBottom(0.4 + p.MarginBottom());
              p.SetHeaderMarginCm(1.3 + p.HeaderMarginCm());
              p.SetFooterMarginCm(1.7 + p.FooterMarginCm());
            },
            [](TDoc& d) {
              TXLSPrintSettings& p = S(d).PrintSettings();
              return Show(p.MarginLeft(), p.MarginRight(), p.MarginTop(), p.MarginBottom(), p.HeaderMargin(),
                          p.FooterMargin());
            }),
      // A margin is a finite number, at least 0: other writers write them
      // past what Excel offers, LibreOffice 127 cm as 50 inches.
      Refused("MarginNegative", [](TDoc& d) { S(d).PrintSettings().SetMarginLeft(-0.1); },
              "MarginLeft must be a finite number of inches, at least 0",
              [](TDoc& d) { return Show(S(d).PrintSettings().MarginLeft()); }),
      Refused("MarginNotANumber", [](TDoc& d) { S(d).PrintSettings().SetHeaderMargin(std::nan("")); },
              "HeaderMargin must be a finite number of inches, at least 0",
              [](TDoc& d) { return Show(S(d).PrintSettings().HeaderMargin()); }),
      Refused("MarginInfinite",
              [](TDoc& d) { S(d).PrintSettings().SetMarginRight(std::numeric_limits<double>::infinity()); },
              "MarginRight must be a finite number of inches, at least 0",
              [](TDoc& d) { return Show(S(d).PrintSettings().MarginRight()); }),
      Refused("MarginNegativeInCentimetres", [](TDoc& d) { S(d).PrintSettings().SetMarginTopCm(-0.01); },
              "MarginTopCm must be a finite number of centimetres, at least 0",
              [](TDoc& d) { return Show(S(d).PrintSettings().MarginTop()); }),
      Refused("MarginInfiniteInCentimetres",
              [](TDoc& d) { S(d).PrintSettings().SetMarginTopCm(std::numeric_limits<double>::infinity()); },
              "MarginTopCm must be a finite number of centimetres, at least 0",
              [](TDoc& d) { return Show(S(d).PrintSettings().MarginTop()); }),
      Saved("MarginsPastFortyNineInches",
            [](TDoc& d) {
              // 127 cm is 127 / 2.54 = 50 inches. The footer margin of a million inches shows that
              // no upper limit is enforced beyond being finite.
              S(d).PrintSettings().SetMarginLeft(0);
              S(d).PrintSettings().SetMarginRight(49);
              S(d).PrintSettings().SetMarginTopCm(127);
              S(d).PrintSettings().SetFooterMargin(1e6);
            },
            [](TDoc& d) {
              TXLSPrintSettings& p = S(d).PrintSettings();
              return Show(p.MarginLeft(), p.MarginRight(), p.MarginTop(), p.FooterMargin());
            }),
      Saved("OddHeaderAndFooter",
            [](TDoc& d) {
              // Header codes for left, centre and right sections, the date and the page number,
              // with a letter outside ASCII in the centre.
              S(d).PrintSettings().HeaderFooter().SetOddHeader(u"&LLeft &D&C\u00c4 centre&R&P");
              S(d).PrintSettings().HeaderFooter().SetOddFooter(u"Page &P of &N");
            },
            [](TDoc& d) {
              TXLSHeaderFooter& h = S(d).PrintSettings().HeaderFooter();
              return Show(h.OddHeader(), h.OddFooter());
            }),
      Saved("HorizontalPageBreak",
            [](TDoc& d) {
              // A break above row KR that crosses columns 2 to 30.
              TXLSHorizPagebreak* b = S(d).PrintSettings().HorizPagebreaks().Add(KR);
              b->SetCol1(2);
              b->SetCol2(30);
            },
            [](TDoc& d) { return BreaksOf(S(d)); }),
      Saved("VerticalPageBreak", [](TDoc& d) { S(d).PrintSettings().VertPagebreaks().Add(KC); },
            [](TDoc& d) { return BreaksOf(S(d)); }),
      // The file holds a break and the span it crosses as words: other
      // programs write spans to column 256 and breaks at column 65535, and
      // each is taken; a number past the word is not.
      Saved(
          "PageBreaksAtTheEndsOfTheirWords",
          [](TDoc& d) {
            // The prepared breaks are changed to the largest values their fields hold.
            S(d).PrintSettings().HorizPagebreaks().Find(KR)->SetCol2(256);
            TXLSVertPagebreak* v = S(d).PrintSettings().VertPagebreaks().Find(KC);
            v->SetCol(65535);
            v->SetRow1(65535);
          },
          [](TDoc& d) { return BreaksOf(S(d)); },
          [](TDoc& d) {
            // The breaks exist before the row, from a file, so Find gives them.
            S(d).PrintSettings().HorizPagebreaks().Add(KR);
            S(d).PrintSettings().VertPagebreaks().Add(KC);
          }),
      Refused(
          "HorizontalPageBreakAcrossColumnsPastTheWord",
          [](TDoc& d) { S(d).PrintSettings().HorizPagebreaks().Find(KR)->SetCol2(65536); },
          "Page break Col2 must be from 0 to 65535", [](TDoc& d) { return BreaksOf(S(d)); },
          [](TDoc& d) { S(d).PrintSettings().HorizPagebreaks().Add(KR); }),
      Refused(
          "VerticalPageBreakAcrossRowsPastTheWord",
          [](TDoc& d) { S(d).PrintSettings().VertPagebreaks().Find(KC)->SetRow2(70000); },
          "Page break Row2 must be from 0 to 65535", [](TDoc& d) { return BreaksOf(S(d)); },
          [](TDoc& d) { S(d).PrintSettings().VertPagebreaks().Add(KC); }),
      Refused(
          "PageBreakMovedPastTheSheet", [](TDoc& d) { S(d).PrintSettings().HorizPagebreaks().Find(KR)->SetRow(65536); },
          "Page break Row must be from 0 to 65535", [](TDoc& d) { return BreaksOf(S(d)); },
          [](TDoc& d) { S(d).PrintSettings().HorizPagebreaks().Add(KR); }),
      Refused(
          "VerticalPageBreakMovedBeforeTheSheet",
          [](TDoc& d) { S(d).PrintSettings().VertPagebreaks().Find(KC)->SetCol(-1); },
          "Page break Col must be from 0 to 65535", [](TDoc& d) { return BreaksOf(S(d)); },
          [](TDoc& d) { S(d).PrintSettings().VertPagebreaks().Add(KC); }),
      Saved("PageBreaksAtTheSheetsEnds",
            [](TDoc& d) {
              // A break on the last row from column 255, and one on the last column spanning only
              // the last row.
              S(d).PrintSettings().HorizPagebreaks().Add(65535)->SetCol1(255);
              TXLSVertPagebreak* v = S(d).PrintSettings().VertPagebreaks().Add(255);
              v->SetRow1(65535);
              v->SetRow2(65535);
            },
            [](TDoc& d) { return BreaksOf(S(d)); }),
      Saved("PrintArea", [](TDoc& d) { S(d).PrintSettings().PrintArea(1, 2, 5, 20); },
            [](TDoc& d) { return PrintAreaOf(S(d)); }),
      Saved(
          "PrintAreaCleared", [](TDoc& d) { S(d).PrintSettings().ClearPrintArea(); },
          [](TDoc& d) { return PrintAreaOf(S(d)); },
          [](TDoc& d) { S(d).PrintSettings().PrintArea(0, 0, 3, 9); }),
      Refused("PrintAreaPastTheLastColumn", [](TDoc& d) { S(d).PrintSettings().PrintArea(0, 0, 300, 5); },
              "Range is outside sheet limits", [](TDoc& d) { return PrintAreaOf(S(d)); }),
      Saved("PrintTitles", [](TDoc& d) { S(d).PrintSettings().PrintTitles(0, 1, 0, 2); },
            [](TDoc& d) { return PrintTitlesOf(S(d)); }),
      Saved("PrintTitlesRowsOnly", [](TDoc& d) { S(d).PrintSettings().PrintTitles(-1, -1, 3, 4); },
            [](TDoc& d) { return PrintTitlesOf(S(d)); }),
      Saved("PrintAreaOfASheetNamedWithAQuote",
            [](TDoc& d) {
              S(d).SetName(u"Run 1 (o'clock)");
              S(d).PrintSettings().PrintArea(1, 1, 4, 4);
            },
            [](TDoc& d) { return PrintAreaOf(S(d)) + Show(S(d).Name()); }),
      Refused(
          "PageBreakPastTheLimit", [](TDoc& d) { S(d).PrintSettings().HorizPagebreaks().Add(2000); },
          "Too many page breaks", [](TDoc& d) { return Show(S(d).PrintSettings().HorizPagebreaks().Count()); },
          [](TDoc& d) {
            // Breaks are added on rows 1, 2, … until the count reaches XLS_MAX_PAGEBREAKS, so the
            // row's one more break goes past the limit.
            TXLSHorizPagebreaks& b = S(d).PrintSettings().HorizPagebreaks();
            for (int32_t r = b.Count(); r < XLS_MAX_PAGEBREAKS; ++r)
              b.Add(r + 1);
          }),
      Saved(
          "PrintSettingsCleared", [](TDoc& d) { S(d).PrintSettings().Clear(); },
          [](TDoc& d) {
            // Parts of the print settings that the preparation sets, read together, so Clear must
            // reset each of them.
            TXLSPrintSettings& p = S(d).PrintSettings();
            return Show(p.MarginLeft(), p.HeaderFooter().OddHeader(), p.Copies(), p.ScalingFactor(), p.Options()) +
                   BreaksOf(S(d)) + PrintAreaOf(S(d)) + PrintTitlesOf(S(d));
          },
          [](TDoc& d) {
            TXLSPrintSettings& p = S(d).PrintSettings();
            // Landscape, pages across first: Clear goes back to portrait
            // (the sheet has no orientation of its own), down then over.
            p.SetOptions({TPrintSetupOption::psoLeftToRight, TPrintSetupOption::psoGridlines});
            // A margin, header, copy count, scale, break, print area and print title, each for
            // Clear to take away.
            p.SetMarginLeft(2);
            p.HeaderFooter().SetOddHeader(u"header");
            p.SetCopies(3);
            p.SetScalingFactor(55);
            p.HorizPagebreaks().Add(5);
            p.PrintArea(0, 0, 2, 2);
            p.PrintTitles(-1, -1, 0, 0);
          }),

      // --- Page numbers ---
      Saved("StartingPage",
            [](TDoc& d) { S(d).PrintSettings().SetStartingPage(FirstPagePrinted(S(d)) == 5 ? 7 : 5); },
            [](TDoc& d) { return Show(FirstPagePrinted(S(d))); }),

      // --- Headers and footers of even and first pages: no place in an Excel 97 file ---
      Warned("EvenHeader", [](TDoc& d) { HeaderFooterOf(d).SetEvenHeader(u"&CEven page"); },
             "\"EvenHeader\" of sheet \"", HeadersAndFooters),
      Warned("EvenFooter", [](TDoc& d) { HeaderFooterOf(d).SetEvenFooter(u"&P"); }, "\"EvenFooter\" of sheet \"",
             HeadersAndFooters),
      Warned("FirstHeader", [](TDoc& d) { HeaderFooterOf(d).SetFirstHeader(u"&LTitle page"); },
             "\"FirstHeader\" of sheet \"", HeadersAndFooters),
      Warned("FirstFooter", [](TDoc& d) { HeaderFooterOf(d).SetFirstFooter(u"&RThe end"); },
             "\"FirstFooter\" of sheet \"", HeadersAndFooters),
      Warned("DifferentOddEven",
             [](TDoc& d) { HeaderFooterOf(d).SetDifferentOddEven(!HeaderFooterOf(d).DifferentOddEven()); },
             "\"DifferentOddEven\" of sheet \"", HeadersAndFooters),
      Warned("DifferentFirst",
             [](TDoc& d) { HeaderFooterOf(d).SetDifferentFirst(!HeaderFooterOf(d).DifferentFirst()); },
             "\"DifferentFirst\" of sheet \"", HeadersAndFooters),
      Warned("ScaleWithDoc", [](TDoc& d) { HeaderFooterOf(d).SetScaleWithDoc(!HeaderFooterOf(d).ScaleWithDoc()); },
             "\"ScaleWithDoc\" of sheet \"", HeadersAndFooters),
      Warned("AlignWithMargins",
             [](TDoc& d) { HeaderFooterOf(d).SetAlignWithMargins(!HeaderFooterOf(d).AlignWithMargins()); },
             "\"AlignWithMargins\" of sheet \"", HeadersAndFooters),

      // --- Sheet protection ---
      Saved("SheetProtectedWithAPassword", [](TDoc& d) { S(d).Protection().SetPassword(u"secret"); },
            [](TDoc& d) { return ProtectionOf(S(d)); }),
      Saved("SheetProtectedWithoutAPassword", [](TDoc& d) { S(d).Protection().SetSheet(true); },
            [](TDoc& d) { return ProtectionOf(S(d)); }),
      Saved(
          "SheetUnprotected", [](TDoc& d) { S(d).Protection().Clear(); }, [](TDoc& d) { return ProtectionOf(S(d)); },
          [](TDoc& d) { S(d).Protection().SetPassword(u"secret"); }),
      // Unprotected, a sheet given a password is saved so, without it.
      Saved(
          "SheetGivenAPasswordThenUnprotected", [](TDoc& d) { S(d).Protection().SetSheet(false); },
          [](TDoc& d) { return Show(S(d).Protection().Sheet(), S(d).XwSheet().SheetProtection().Password); },
          [](TDoc& d) { S(d).Protection().SetPassword(u"abc"); }),
      Saved(
          "LockedCellOfAProtectedSheet", [](TDoc& d) { S(d).GetCell(KC, KR)->SetProtection({}); },
          [](TDoc& d) { return Show(S(d).IsCellLocked(KC, KR)); },
          [](TDoc& d) {
            // A value first, so the cell exists; then the sheet is protected, so the locked state
            // has meaning.
            S(d).SetAsFloat(KC, KR, 1);
            S(d).Protection().SetPassword(u"secret");
          }),
      // The file holds the options of a protected sheet only.
      Warned("SheetProtectionOptionOnAnUnprotectedSheet",
             [](TDoc& d) { S(d).Protection().SetFormatCells(!S(d).Protection().FormatCells()); },
             "The sheet protection option \"FormatCells\" of sheet \"",
             [](TDoc& d) { return Show(S(d).Protection().Sheet(), S(d).Protection().FormatCells()); }),

      // --- Defined names ---
      Saved("NameOfACell", [](TDoc& d) { d.Names().Add(u"SetterCell", S(d).Name(), KC, KR); }, SetterNames),
      Saved("NameOfAnArea", [](TDoc& d) { d.Names().Add(u"SetterArea", S(d).Name(), 1, 2, 3, 40); }, SetterNames),
      Saved("NameFromAReferenceText",
            [](TDoc& d) { d.Names().Add(u"SetterText", RefName(S2(d)) + u"!$B$2:$C$4", -1); }, SetterNames),
      Saved("NameLocalToASheet",
            [](TDoc& d) { d.Names().Add(u"SetterLocal", RefName(S(d)) + u"!$D$5", S2(d).Name()); }, SetterNames),
      Saved("NameHidden",
            [](TDoc& d) { d.Names().Add(u"SetterHidden", S(d).Name(), KC, KR)->Hidden = true; },
            [](TDoc& d) {
              // "none" when the name cannot be found, so a lost name shows as a difference.
              const TXLSName* n = d.Names().Find(u"SetterHidden");
              return n ? Show(n->Hidden) : "none";
            }),
      Saved(
          "NameRenamed", [](TDoc& d) { d.Names().Find(u"SetterOld")->SetName(u"SetterNew"); }, SetterNames,
          [](TDoc& d) { d.Names().Add(u"SetterOld", S(d).Name(), KC, KR); }),
      Saved(
          "NameRedefined", [](TDoc& d) { d.Names().Find(u"SetterName")->SetDefinition(RefName(S(d)) + u"!$A$1:$B$9"); },
          SetterNames, [](TDoc& d) { d.Names().Add(u"SetterName", S(d).Name(), KC, KR); }),
      Saved(
          "NameDeleted", [](TDoc& d) { d.Names().Delete(u"SetterGone"); }, SetterNames,
          [](TDoc& d) { d.Names().Add(u"SetterGone", S(d).Name(), KC, KR); }),
      Saved("NameOfADeletedSheet",
            [](TDoc& d) {
              // The name refers to the second sheet, which is then deleted. The name must still
              // save and load in whatever form the deletion left it.
              d.Names().Add(u"SetterOnGone", S2(d).Name(), 1, 1);
              d.Delete(1, 1);
            },
            SetterNames),
      Refused(
          "NameDefinedTwice", [](TDoc& d) { d.Names().Add(u"settertwice", S(d).Name(), 1, 1); }, "allready defined",
          SetterNames, [](TDoc& d) { d.Names().Add(u"SetterTwice", S(d).Name(), KC, KR); }),
      Refused("NameOnAnUnknownSheet", [](TDoc& d) { d.Names().Add(u"SetterNowhere", u"No such sheet", 1, 1); },
              "Uknown sheet name", SetterNames),

      // --- Formulas given as text: only references are compiled ---
      Refused("NameDefinedByAFormula", [](TDoc& d) { d.Names().Add(u"SetterFormula", u"=1+2", -1); },
              "The definition \"=1+2\" can not be compiled: it is no cell or area reference, and formulas given "
              "as text are not compiled",
              SetterNames),
      Refused("FormulaGivenAsText",
              [](TDoc& d) {
                // The formula is taken at the call. Its refusal comes at the save, which must
                // leave no file.
                TXLSWorksheet& s = *d.Add();
                s.SetName(u"SetterFormulas");
                s.SetAsFormula(KC, KR, u"=1+2");
              },
              "The formula \"=1+2\" in cell AO401 of sheet \"SetterFormulas\" can not be written: formulas "
              "given as text are not compiled"),
  };

  // The window options: hidden, iconized, the two scroll bars and the tabs.
  OptionRows<TWorkbookOption>(
      rows, "WorkbookWindow",
      {{"Hidden", TWorkbookOption::woHidden},
       {"Iconized", TWorkbookOption::woIconized},
       {"HScroll", TWorkbookOption::woHScroll},
       {"VScroll", TWorkbookOption::woVScroll},
       {"Tabs", TWorkbookOption::woTabs}},
      [](TDoc& d) { return d.WorkbookData().Options(); },
      [](TDoc& d, TWorkbookOptions o) { d.WorkbookData().SetOptions(o); });
  // Left and Top use a signed 16-bit field, and Width and Height an unsigned one.
  RangeRows<TXLSWorkbookData>(
      rows, "WorkbookWindow", Window,
      {{"Left", &TXLSWorkbookData::Left, &TXLSWorkbookData::SetLeft, -32768, 32767},
       {"Top", &TXLSWorkbookData::Top, &TXLSWorkbookData::SetTop, -32768, 32767},
       {"Width", &TXLSWorkbookData::Width, &TXLSWorkbookData::SetWidth, 0, 65535},
       {"Height", &TXLSWorkbookData::Height, &TXLSWorkbookData::SetHeight, 0, 65535},
       // In thousandths of the window.
       {"TabRatio", &TXLSWorkbookData::TabRatio, &TXLSWorkbookData::SetTabRatio, 0, 1000, {}, {}, true}});
  // Excel's most iterations, 1 to 32767.
  RangeRows<TXLSOptionsDialog>(
      rows, "Options", Options,
      {{"CalcCount",
        &TXLSOptionsDialog::CalcCount,
        &TXLSOptionsDialog::SetCalcCount,
        1,
        32767,
        {},
        {70000},
        true},
       {"MaxIterations", &TXLSOptionsDialog::MaxIterations, &TXLSOptionsDialog::SetMaxIterations, 1, 32767}});
  // Sheet window options, flipped one at a time on the first sheet.
  OptionRows<TXLSSheetOption>(
      rows, "SheetWindow",
      {{"Gridlines", TXLSSheetOption::soGridlines},
       {"RowColHeadings", TXLSSheetOption::soRowColHeadings},
       {"ShowFormulas", TXLSSheetOption::soShowFormulas},
       {"ShowZeros", TXLSSheetOption::soShowZeros}},
      [](TDoc& d) { return S(d).Options(); }, [](TDoc& d, TXLSSheetOptions o) { S(d).SetOptions(o); });
  // Workspace options of the first sheet.
  OptionRows<TWorkspaceOption>(
      rows, "Workspace",
      {{"ShowAutoBreaks", TWorkspaceOption::woShowAutoBreaks},
       {"ApplyStyles", TWorkspaceOption::woApplyStyles},
       {"RowSumsBelow", TWorkspaceOption::woRowSumsBelow},
       {"ColSumsRight", TWorkspaceOption::woColSumsRight},
       {"FitToPage", TWorkspaceOption::woFitToPage},
       {"OutlineSymbols", TWorkspaceOption::woOutlineSymbols}},
      [](TDoc& d) { return S(d).WorkspaceOptions(); },
      [](TDoc& d, TWorkspaceOptions o) { S(d).SetWorkspaceOptions(o); });
  // Print options of the first sheet.
  OptionRows<TPrintSetupOption>(
      rows, "Print",
      {{"LeftToRight", TPrintSetupOption::psoLeftToRight},
       {"Portrait", TPrintSetupOption::psoPortrait},
       {"NoColor", TPrintSetupOption::psoNoColor},
       {"DraftQuality", TPrintSetupOption::psoDraftQuality},
       {"Notes", TPrintSetupOption::psoNotes},
       {"RowColHeading", TPrintSetupOption::psoRowColHeading},
       {"Gridlines", TPrintSetupOption::psoGridlines},
       {"HorizCenter", TPrintSetupOption::psoHorizCenter},
       {"VertCenter", TPrintSetupOption::psoVertCenter}},
      [](TDoc& d) { return S(d).PrintSettings().Options(); },
      [](TDoc& d, TPrintSetupOptions o) { S(d).PrintSettings().SetOptions(o); });
  // No Ends here: the in-range ends are covered by PageSetupAtTheEndsOfItsFields, so only the
  // refused values are added. For example, Copies tries -1 and 65536.
  RangeRows<TXLSPrintSettings>(
      rows, "PageSetup", Print,
      {{"Copies", &TXLSPrintSettings::Copies, &TXLSPrintSettings::SetCopies, 0, 65535},
       {"FitWidth", &TXLSPrintSettings::FitWidth, &TXLSPrintSettings::SetFitWidth, 0, 65535},
       {"FitHeight", &TXLSPrintSettings::FitHeight, &TXLSPrintSettings::SetFitHeight, 0, 65535},
       {"Resolution", &TXLSPrintSettings::Resolution, &TXLSPrintSettings::SetResolution, 0, 65535},
       {"ScalingFactor", &TXLSPrintSettings::ScalingFactor, &TXLSPrintSettings::SetScalingFactor, 0, 65535},
       {"StartingPage", &TXLSPrintSettings::StartingPage, &TXLSPrintSettings::SetStartingPage, -32768,
        32767}});
  // The first cell shown, a cell of the sheet; the default column width in
  // characters (Excel's widest column is 255) and row height in twips (the
  // record's 16 bits); 0 is the default zoom.
  RangeRows<TXLSWorksheet>(
      rows, "Sheet", S,
      {{"LeftCol", &TXLSWorksheet::LeftCol, &TXLSWorksheet::SetLeftCol, 0, 255, {}, {}, true},
       {"TopRow", &TXLSWorksheet::TopRow, &TXLSWorksheet::SetTopRow, 0, 65535, {}, {}, true},
       {"DefaultColWidth",
        &TXLSWorksheet::DefaultColWidth,
        &TXLSWorksheet::SetDefaultColWidth,
        0,
        255,
        {},
        {},
        true},
       {"DefaultRowHeight",
        &TXLSWorksheet::DefaultRowHeight,
        &TXLSWorksheet::SetDefaultRowHeight,
        1,
        65535,
        {},
        {70000},
        true},
       {"Zoom", &TXLSWorksheet::Zoom, &TXLSWorksheet::SetZoom, 10, 400, 0},
       {"ZoomPreview", &TXLSWorksheet::ZoomPreview, &TXLSWorksheet::SetZoomPreview, 10, 400, 0}});
  // A frozen pane's first column and row below and right of the frozen ones:
  // a cell of the sheet, or -1 while not set.
  const TAction frozen = [](TDoc& d) { S(d).FreezePanes(2, 3); };
  // Other is -1, so the value below tried is -2. Each setting also tries one far value past its
  // field. The preparation freezes panes, and for the Ends rows it runs before the midpoint is
  // set.
  RangeRows<TXLSPane>(
      rows, "Pane", PaneObject,
      {{"LeftCol", &TXLSPane::LeftCol, &TXLSPane::SetLeftCol, 0, 255, -1, {300}, true, frozen},
       {"TopRow", &TXLSPane::TopRow, &TXLSPane::SetTopRow, 0, 65535, -1, {70000}, true, frozen}});
  // One row per flag, each flipped on a protected sheet.
  ProtectionFlagRows(
      rows, {{"Objects", &TXLSSheetProtection::Objects, &TXLSSheetProtection::SetObjects},
             {"Scenarios", &TXLSSheetProtection::Scenarios, &TXLSSheetProtection::SetScenarios},
             {"FormatCells", &TXLSSheetProtection::FormatCells, &TXLSSheetProtection::SetFormatCells},
             {"FormatColumns", &TXLSSheetProtection::FormatColumns, &TXLSSheetProtection::SetFormatColumns},
             {"FormatRows", &TXLSSheetProtection::FormatRows, &TXLSSheetProtection::SetFormatRows},
             {"InsertColumns", &TXLSSheetProtection::InsertColumns, &TXLSSheetProtection::SetInsertColumns},
             {"InsertRows", &TXLSSheetProtection::InsertRows, &TXLSSheetProtection::SetInsertRows},
             {"InsertHyperlinks", &TXLSSheetProtection::InsertHyperlinks,
              &TXLSSheetProtection::SetInsertHyperlinks},
             {"DeleteColumns", &TXLSSheetProtection::DeleteColumns, &TXLSSheetProtection::SetDeleteColumns},
             {"DeleteRows", &TXLSSheetProtection::DeleteRows, &TXLSSheetProtection::SetDeleteRows},
             {"SelectLockedCells", &TXLSSheetProtection::SelectLockedCells,
              &TXLSSheetProtection::SetSelectLockedCells},
             {"Sort", &TXLSSheetProtection::Sort, &TXLSSheetProtection::SetSort},
             {"AutoFilter", &TXLSSheetProtection::AutoFilter, &TXLSSheetProtection::SetAutoFilter},
             {"PivotTables", &TXLSSheetProtection::PivotTables, &TXLSSheetProtection::SetPivotTables},
             {"SelectUnlockedCells", &TXLSSheetProtection::SelectUnlockedCells,
              &TXLSSheetProtection::SetSelectUnlockedCells}});
  // The fixed rows come first, then the generated ones, in the order the calls above add them.
  return rows;
}

// ---- The workbooks -------------------------------------------------------------------

struct TBook {
  // Used as the first half of each case name.
  std::string Name;
  // The file; empty for a new Excel 97 workbook.
  std::filesystem::path File;
  // Only a sample may be absent. When it is, SetUp skips the case rather than failing it.
  bool Sample = false; // one of the real samples, which may be absent
};

// Built once, on first use, and shared by both test suites.
const std::vector<TBook>& Books() {
  // A missing sample gives an empty path through value_or, which SetUp reads as absent. The names
  // demo is not marked as a sample, so its absence fails the case.
  static const std::vector<TBook> books = {
      {"NewWorkbook", {}, false},
      // Written by Excel: four sheets and 34 defined names.
      {"NamesDemo", test::kXlrdNamesDemo, false},
      {"ChemStation", TallyraSmallestReport(TALLYRA_SAMPLES_DIR).value_or(""), true},
  };
  return books;
}

const std::vector<TBook>& FileBooks() {
  // Every book but the new workbook, which has no file to load and save plainly.
  static const std::vector<TBook> books(Books().begin() + 1, Books().end());
  return books;
}

// gtest names a parameter by its case name.
void PrintTo(const TBook& ABook, std::ostream* AOut) { *AOut << ABook.Name; }
// Without these, gtest would print the parameter as raw bytes, including the std::function
// members.
void PrintTo(const TRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

// ---- The run -------------------------------------------------------------------------

bool IsWarningOrWorse(TXLSErrorLevel ALevel) {
  // Anything from a warning up counts as a message for the checks. Lower levels are ignored.
  return ALevel == TXLSErrorLevel::xelWarning || ALevel == TXLSErrorLevel::xelError ||
         ALevel == TXLSErrorLevel::xelFatal;
}

// The reports of a warning or worse, forgetting every report.
std::vector<std::string> TakeWarnings(test::TCapturingDocument& ADoc) {
  // Clears every report, including the lower levels not returned, so the next take starts empty.
  std::vector<std::string> out;
  for (const test::TReport& r : ADoc.Reports)
    if (IsWarningOrWorse(r.Level)) out.push_back(Utf16ToUtf8(r.Text));
  ADoc.Reports.clear();
  return out;
}
// Unlike TakeWarnings, this keeps the reports. A following TakeWarnings therefore sees the same
// errors again.
std::vector<std::string> TakeErrors(test::TCapturingDocument& ADoc) {
  std::vector<std::string> out;
  for (const test::TReport& r : ADoc.Reports)
    if (r.Level == TXLSErrorLevel::xelError || r.Level == TXLSErrorLevel::xelFatal)
      out.push_back(Utf16ToUtf8(r.Text));
  return out;
}

// A substring test, so a row's Text can quote any part of the message.
bool Holds(const std::vector<std::string>& AMessages, const std::string& AText) {
  return std::any_of(AMessages.begin(), AMessages.end(),
                     [&](const std::string& m) { return m.find(AText) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& AMessages) {
  std::string out;
  for (const std::string& m : AMessages)
    out += "\n  " + m;
  // " none" reads clearly after "given:" when no message came.
  return out.empty() ? " none" : out;
}

struct TTempDir {
  // The process id keeps concurrent runs of the test binary from sharing a directory.
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("tallyra_setter_roundtrip_" + std::to_string(::getpid()));
  TTempDir() { std::filesystem::create_directories(Path); }
  // Removes the directory and every file saved in it when the fixture ends.
  ~TTempDir() { std::filesystem::remove_all(Path); }
};

class SetterRoundTrip : public testing::TestWithParam<std::tuple<TBook, TRow>> {
protected:
  // Runs before each case: skips or fails on a missing file, and picks this case's file name.
  void SetUp() override {
    const TBook& book = std::get<0>(GetParam());
    if (book.Sample && book.File.empty())
      TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation REPORT01.xls under " << TALLYRA_SAMPLES_DIR);
    // An absent non-sample file is a setup failure, not a skip.
    if (!book.File.empty()) {
      ASSERT_TRUE(std::filesystem::exists(book.File))
          << book.File << ": scripts/setup.sh installs python3-xlrd";
    }
    // A parameterized test's name is, for example,
    // "SetSavedLoadedAndReadBack/NewWorkbook_CellFloat". The slash is replaced so the name is a
    // single file name.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    File = Dir.Path / (name + ".xls");
  }

  // The workbook the row starts from.
  void Open(test::TCapturingDocument& ADoc) {
    // An empty path means a new workbook, given the Excel 97 version so it saves in the format the
    // rows test.
    const TBook& book = std::get<0>(GetParam());
    if (book.File.empty())
      ADoc->SetVersion(TExcelVersion::xvExcel97);
    else
      ADoc->LoadFromFile(Utf8ToUtf16(book.File.string()));
  }

  // ADoc saved to the row's file; the message when the save was refused. A
  // file saved opens as Excel's rules have it.
  std::optional<std::string> Save(test::TCapturingDocument& ADoc) {
    // Removing any earlier file first means that a file found after a refused save can only have
    // come from that save.
    std::filesystem::remove(File);
    // Gives the exception's message when the save throws, or nothing when it returns.
    std::optional<std::string> refused = test::Raised([&] { ADoc->SaveToFile(Utf8ToUtf16(File.string())); });
    // The opening-sheet rules are checked only when a file was written.
    if (!refused) {
      EXPECT_EQ(test::OpeningSheetFaults(test::WorkbookStreamOf(File)), std::vector<std::string>())
          << "the sheet the file opens on";
    }
    return refused;
  }

  // Any warning on load fails the case, so a save that writes something its own reader questions
  // is caught.
  void Load(test::TCapturingDocument& ADoc) {
    ADoc->LoadFromFile(Utf8ToUtf16(File.string()));
    EXPECT_EQ(TakeWarnings(ADoc), std::vector<std::string>()) << "the saved file reads without a warning";
  }

  TTempDir Dir;
  std::filesystem::path File;
};

// The whole life of one row on one workbook: prepare, call, save, load, compare.
TEST_P(SetterRoundTrip, SetSavedLoadedAndReadBack) {
  const TRow& row = std::get<1>(GetParam());
  test::TCapturingDocument first;
  Open(first);
  // A separate document receives the prepared file, so the row acts on what was loaded, not on the
  // document that made it.
  test::TCapturingDocument prepared;
  test::TCapturingDocument& doc = row.Prepare ? prepared : first;
  if (row.Prepare) {
    // The preparation is saved and loaded. If that save is refused, the row cannot run, so the
    // case stops there.
    row.Prepare(*first);
    ASSERT_EQ(Save(first), std::nullopt) << "the preparation saves";
    Load(prepared);
  }
  // Reports from opening, preparing and loading are cleared so that they are not taken as the
  // call's.
  doc.Reports.clear();

  // Empty without a getter; read before the call, for comparison after it.
  const std::string before = row.Get ? row.Get(*doc) : std::string();
  // Catches the call's exception, if any, as its message.
  const std::optional<std::string> raised = test::Raised([&] { row.Set(*doc); });
  // Error reports and a thrown message count as refusals.
  std::vector<std::string> refusals = TakeErrors(doc);
  if (raised) refusals.push_back(*raised);
  // Errors are also taken again here, because TakeErrors left them. So atSet holds warnings,
  // errors and the thrown message.
  std::vector<std::string> atSet = TakeWarnings(doc);
  if (raised) atSet.push_back(*raised);

  switch (row.Outcome) {
  case TOutcome::Saved: {
    // Any message at the call, error or warning, fails a saved row.
    ASSERT_EQ(atSet, std::vector<std::string>()) << "the call is taken without a word";
    const std::string set = row.Get(*doc);
    // A row that sets what the workbook already holds would fail here, which is why many rows
    // toggle between two values.
    ASSERT_NE(set, before) << "the getter sees the change";
    const std::optional<std::string> refused = Save(doc);
    ASSERT_EQ(refused, std::nullopt) << "the save";
    EXPECT_EQ(TakeWarnings(doc), std::vector<std::string>()) << "the save says nothing";
    test::TCapturingDocument back;
    Load(back);
    // Compared with the value after the call, so the file must hold exactly what was set.
    EXPECT_EQ(row.Get(*back), set) << "read back from the file";
    break;
  }
  case TOutcome::Warned: {
    // A warned row may report a warning, but no error and no exception.
    ASSERT_EQ(refusals, std::vector<std::string>()) << "a warning, not a refusal";
    const std::optional<std::string> refused = Save(doc);
    ASSERT_EQ(refused, std::nullopt) << "a warning does not stop the save";
    // The warning may come at the call or at the save, so both are searched together for the text.
    std::vector<std::string> all = atSet;
    for (const std::string& w : TakeWarnings(doc))
      all.push_back(w);
    EXPECT_TRUE(Holds(all, row.Text)) << "a warning holding \"" << row.Text << "\"; given:" << Joined(all);
    test::TCapturingDocument back;
    Load(back);
    // Without a getter, only the warning is checked.
    if (row.Get) {
      EXPECT_EQ(row.Get(*back), before) << "the file holds what the workbook held before the call";
    }
    break;
  }
  case TOutcome::Refused: {
    // The call itself was refused. The workbook must still save without a word and the file must
    // match the value read before.
    if (!refusals.empty()) {
      EXPECT_TRUE(Holds(refusals, row.Text))
          << "refused with \"" << row.Text << "\"; given:" << Joined(refusals);
      ASSERT_EQ(Save(doc), std::nullopt) << "after a refused call the workbook saves";
      EXPECT_EQ(TakeWarnings(doc), std::vector<std::string>()) << "the save says nothing";
      test::TCapturingDocument back;
      Load(back);
      if (row.Get) {
        EXPECT_EQ(row.Get(*back), before) << "the refused call changed nothing in the file";
      }
    } else {
      // Nothing at the call, so the refusal must come at the save, either thrown or reported as an
      // error.
      const std::optional<std::string> refused = Save(doc);
      std::vector<std::string> atSave = TakeErrors(doc);
      if (refused) atSave.push_back(*refused);
      EXPECT_TRUE(Holds(atSave, row.Text))
          << "the call or the save is refused with \"" << row.Text << "\"; given:" << Joined(atSave);
      // The file was removed before the save, so any file now present was written by the refused
      // save.
      EXPECT_FALSE(std::filesystem::exists(File)) << "a refused save leaves no file";
    }
    break;
  }
  }
}

// For example, "NamesDemo_CellFloat".
std::string CaseName(const testing::TestParamInfo<std::tuple<TBook, TRow>>& AInfo) {
  return std::get<0>(AInfo.param).Name + "_" + std::get<1>(AInfo.param).Name;
}

// Every book paired with every row. The table is built once here, when the suite is registered.
INSTANTIATE_TEST_SUITE_P(Rows, SetterRoundTrip,
                         testing::Combine(testing::ValuesIn(Books()), testing::ValuesIn(Rows())), CaseName);

// A workbook another program wrote, loaded and saved with nothing changed:
// no warning, at the load, the save or when the copy is read.
class PlainSave : public testing::TestWithParam<TBook> {};

// Load, save and load again with no change. The copy must read the same as the original, to show
// the file roads the rows rely on are sound.
TEST_P(PlainSave, SaysNothing) {
  const TBook& book = GetParam();
  // Among these books, only an absent sample has an empty path.
  if (book.File.empty())
    TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation REPORT01.xls under " << TALLYRA_SAMPLES_DIR);
  ASSERT_TRUE(std::filesystem::exists(book.File)) << book.File << ": scripts/setup.sh installs python3-xlrd";
  TTempDir dir;
  const std::u16string file = Utf8ToUtf16((dir.Path / "plain.xls").string());
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(book.File.string()));
  EXPECT_EQ(TakeWarnings(doc), std::vector<std::string>()) << "the load";
  doc->SaveToFile(file);
  EXPECT_EQ(TakeWarnings(doc), std::vector<std::string>()) << "the save";
  // The plain copy must also open on a sheet that keeps the rules the rows' files are held to.
  EXPECT_EQ(test::OpeningSheetFaults(test::WorkbookStreamOf(dir.Path / "plain.xls")),
            std::vector<std::string>());
  test::TCapturingDocument back;
  back->LoadFromFile(file);
  EXPECT_EQ(TakeWarnings(back), std::vector<std::string>()) << "the copy's load";
  // The two full dumps must match, so nothing the component reads is lost or changed by a plain
  // save.
  EXPECT_EQ(test::ComponentDump(*back), test::ComponentDump(*doc));
}

// Each case is named by its book's name.
INSTANTIATE_TEST_SUITE_P(ExcelWritten, PlainSave, testing::ValuesIn(FileBooks()),
                         [](const testing::TestParamInfo<TBook>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace tallyra::setters
