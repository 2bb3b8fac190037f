/*
 * Gives row and column accessors over a worksheet's cell store and its list of column runs.
 * TXLSRows and TXLSColumns each keep one accessor object, which Items re-aims and returns, so a
 * pointer from Items describes a new index after every later Items call. A row's height, options,
 * outline level and format live in its row header in the cell store, and a header is created only
 * when a non-default value is written. Columns are kept as runs of Min..Max that share properties:
 * a write splits the column out of its run, changes it, and SortAndMerge joins equal neighbours
 * again. UseRun and ReleaseRun keep the use counts of run formats in step with the runs that hold
 * them.
 */
#include "component/XLSRowsColumns.h"

#include "component/SettingRange.h"
#include "workbook/Exception.h"
#include "workbook/XFEditor.h"
#include "workbook/XLSTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tallyra {

// Accepts 0..KMaxOutlineLevel. AWhat only prefixes the message.
void CheckOutlineLevel(const char* AWhat, int32_t AValue) {
  if (AValue > KMaxOutlineLevel) throw Exception(std::string(AWhat) + " grouping level more than 7.");
  if (AValue < 0) throw Exception(std::string(AWhat) + " grouping level less than 0.");
}

namespace {

constexpr int32_t KLastCol = XLS_MAXCOL;
constexpr int32_t KLastRow = XLS_MAXROW;

int32_t TruncInt(double AValue) {
  if (std::isnan(AValue)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(AValue), double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

// APixels of the screen at APerInch pixels an inch, in twips.
int32_t PixelsToTwips(int32_t APixels, int32_t APerInch) {
  // Uses 72 points an inch and 20 twips a point. For example, 20 pixels at 96 per inch is 20 * 72
  // / 96 * 20 = 300 twips.
  return RoundToInt32(APixels * 72.0 / APerInch * 20.0);
}

// APixels as whole characters of AFontWidth pixels, less the 5 pixels of
// the column's margins, in 1/256 character; 0 for the few pixels that give
// less. Held below the int32 range for any count.
int32_t PixelsToWidth(int32_t APixels, int32_t AFontWidth) {
  // The character count is cut to two decimals. For example, 75 pixels at a width of 7 is (70 / 7)
  // * 100 + 0.5 = 1000.5, which truncates to 1000 and gives 10.00 characters, or 2560. Fewer than
  // 5 pixels go negative and are clamped to 0.
  const double chars = TruncInt((double(APixels) - 5.0) / AFontWidth * 100.0 + 0.5) / 100.0;
  return RoundToInt32(std::clamp(chars, 0.0, 1e6)) * 256;
}

// The outline walks, shared by rows and columns: index i - 1 lies on the
// detail side of i (above a row, left of a column).
class TOutlineAccess {
public:
  virtual ~TOutlineAccess() = default;
  // 0 for an index without a header or run.
  virtual int32_t Level(int32_t AIndex) = 0;
  virtual bool HasItem(int32_t AIndex) = 0;
  virtual bool Hidden(int32_t AIndex) = 0;
  virtual void SetHidden(int32_t AIndex, bool AValue) = 0;
  virtual bool Collapsed(int32_t AIndex) = 0;
  virtual void SetCollapsed(int32_t AIndex, bool AValue) = 0;
};

// Collapses or expands the group whose summary is ASummary. A collapsed
// member keeps its own details as they are: the members before it whose
// level is at least that of the one directly before it (nested the same
// way); the walk goes on after them. Iterative, so a long run of collapsed
// members cannot exhaust the stack.
void ToggleOutline(TOutlineAccess& AAccess, int32_t ASummary) {
  // Index 0 has no detail side. The group's level is that of the index just before the summary:
  // for summary row 10 with row 9 at level 2, the walk covers rows 9, 8 and so on while their
  // level is at least 2.
  if (ASummary <= 0) return;
  const int32_t level = AAccess.Level(ASummary - 1);
  if (level <= 0) return;
  // Collapsing hides the members (!wasCollapsed is true) and expanding shows them, so members
  // follow the new collapsed flag.
  const bool wasCollapsed = AAccess.Collapsed(ASummary);
  AAccess.SetCollapsed(ASummary, !wasCollapsed);
  // Levels of the details being skipped; empty while walking the group.
  std::vector<int32_t> skip;
  int32_t i = ASummary - 1;
  while (i >= 0) {
    const int32_t l = AAccess.Level(i);
    if (skip.empty()) {
      // The group ends at an index that has no header or run, or whose level is below the group's.
      if (!AAccess.HasItem(i) || l < level) break;
      AAccess.SetHidden(i, !wasCollapsed);
    } else if (l < skip.back()) {
      skip.pop_back();
      continue; // the same index against the enclosing level
    }
    // The check runs for skipped indices too, so a collapsed member nested inside a skipped block
    // pushes its own deeper level.
    if (AAccess.Collapsed(i) && i > 0) {
      // A level-0 neighbour has no details to skip (and would match every index).
      const int32_t detail = AAccess.Level(i - 1);
      if (detail > 0) skip.push_back(detail);
    }
    --i;
  }
}

// Members of level ALevel and deeper hidden, the others shown; the next
// index, when it is the summary, collapsed as its detail is hidden.
void ToggleOutlineAll(TOutlineAccess& AAccess, int32_t AIndex, int32_t ALast, int32_t ALevel) {
  // Level-0 indices are left as they are. With ALevel 2, level-1 members are shown and level-2 or
  // deeper members are hidden.
  const int32_t l = AAccess.Level(AIndex);
  if (l <= 0) return;
  AAccess.SetHidden(AIndex, l >= ALevel);
  if (AIndex >= ALast) return;
  const int32_t next = AIndex + 1;
  // The next index is taken as this group's summary when it has no item or a lower level. Its
  // collapsed flag is copied from the hidden state just written to AIndex.
  if (!AAccess.HasItem(next) || AAccess.Level(next) < l) AAccess.SetCollapsed(next, AAccess.Hidden(AIndex));
}

class TRowOutline : public TOutlineAccess {
public:
  explicit TRowOutline(TXLSRows& ARows) : FRows(ARows) {}
  // Items re-aims the one shared row accessor, so each call's result is used at once and not kept.
  int32_t Level(int32_t AIndex) override { return FRows.Items(AIndex)->OutlineLevel(); }
  // Looks for a stored header directly, without making one, unlike the Items accessor calls.
  bool HasItem(int32_t AIndex) override { return static_cast<bool>(FRows.Cells().FindRow(AIndex)); }
  bool Hidden(int32_t AIndex) override { return FRows.Items(AIndex)->Hidden(); }
  void SetHidden(int32_t AIndex, bool AValue) override { FRows.Items(AIndex)->SetHidden(AValue); }
  bool Collapsed(int32_t AIndex) override { return FRows.Items(AIndex)->CollapsedOutline(); }
  void SetCollapsed(int32_t AIndex, bool AValue) override {
    FRows.Items(AIndex)->SetCollapsedOutline(AValue);
  }

private:
  TXLSRows& FRows;
};

class TColumnOutline : public TOutlineAccess {
public:
  explicit TColumnOutline(TXLSColumns& AColumns) : FColumns(AColumns) {}
  int32_t Level(int32_t AIndex) override { return FColumns.Items(AIndex)->OutlineLevel(); }
  // An index counts as present when a column run covers it.
  bool HasItem(int32_t AIndex) override { return FColumns.Items(AIndex)->Col() != nullptr; }
  bool Hidden(int32_t AIndex) override { return FColumns.Items(AIndex)->Hidden(); }
  void SetHidden(int32_t AIndex, bool AValue) override { FColumns.Items(AIndex)->SetHidden(AValue); }
  bool Collapsed(int32_t AIndex) override { return FColumns.Items(AIndex)->CollapsedOutline(); }
  void SetCollapsed(int32_t AIndex, bool AValue) override {
    FColumns.Items(AIndex)->SetCollapsedOutline(AValue);
  }

private:
  TXLSColumns& FColumns;
};

// Appends ARun with the format it has.
TXwColumn* AddRun(TXwColumns& AList, std::unique_ptr<TXwColumn> ARun) {
  // Style is read before the move. In the call below, the order in which the arguments are
  // evaluated is unspecified, and ARun may already be empty when Style is read there.
  TXwXF* style = ARun->Style;
  return AList.Add(std::move(ARun), style);
}

} // namespace

// Halves round to even, so 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and values outside the int32
// range are clamped.
int32_t RoundToInt32(double AValue) {
  if (std::isnan(AValue)) return 0;
  // The default floating-point mode rounds halves to even.
  return static_cast<int32_t>(std::clamp(std::nearbyint(AValue), double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

// --- TXLSRow -------------------------------------------------------------------------------

TXLSRow::TXLSRow(TXLSRows& AOwner, TXwDataStyleSheet& AStyles, TXLSCellMMU& ACells)
    : TXLSFormattedObj(AStyles), FOwner(AOwner), FCells(ACells) {
  FXF = FStyles.XFs().DefaultXF();
}

// An out-of-range style index in the header, or a row without a header, falls back to the default
// format.
void TXLSRow::Aim(int32_t ARow) {
  FIndex = ARow;
  FXF = nullptr;
  if (const TXLSMMURowHeaderRef row = RowItem()) {
    const TXwXFs& xfs = FStyles.XFs();
    if (row.Style() < xfs.Count()) FXF = xfs.Items(row.Style());
  }
  if (!FXF) FXF = FStyles.XFs().DefaultXF();
}

TXLSMMURowHeaderRef TXLSRow::MakeRowItem() {
  // A new header starts with style index 0.
  if (const TXLSMMURowHeaderRef row = RowItem()) return row;
  return FCells.AddRow(FIndex, 0);
}

int32_t TXLSRow::Height() const {
  const TXLSMMURowHeaderRef row = RowItem();
  // Rows without a header read the sheet's default height.
  return row ? RowHeaderHeight(row, FOwner.DefaultHeight()) : FOwner.DefaultHeight();
}

void TXLSRow::SetHeight(int32_t AValue) { SetOwnHeight(AValue, true); }

void TXLSRow::SetFittedHeight(int32_t AValue) { SetOwnHeight(AValue, false); }

// Only SetHeight (ACustom true) marks the height as custom, and neither path clears that flag.
void TXLSRow::SetOwnHeight(int32_t AValue, bool ACustom) {
  // Given back, the word stays as read: a flag another writer set in it
  // too, and a row without a header stays without one. Before the range:
  // the sheet's default a row reads may lie past what a ROW holds.
  if (AValue == Height()) return;
  // SettingInRange checks the value against 0..XLS_ROW_HEIGHT_FIELD_MAX, so the cast to uint16_t
  // keeps the value.
  const auto height =
      static_cast<uint16_t>(SettingInRange("Row Height", AValue, 0, XLS_ROW_HEIGHT_FIELD_MAX));
  TXLSMMURowHeaderRef row = MakeRowItem();
  row.SetHeight(height);
  if (ACustom) {
    TXLSRowOptions options = row.Options();
    options.include(TXLSRowOption::xroCustomHeight);
    row.SetOptions(options);
  }
}

double TXLSRow::HeightPt() const { return Height() / 20.0; }

void TXLSRow::SetHeightPt(double AValue) {
  // For example, 12.75 pt gives 255 twips.
  const int32_t twips = RoundToInt32(AValue * 20.0);
  // The height the row reads, as SetHeight takes it.
  if (std::isfinite(AValue) && twips == Height()) return;
  if (!std::isfinite(AValue) || twips < 0 || twips > XLS_ROW_HEIGHT_FIELD_MAX)
    throw Exception("Row HeightPt must be from 0 to " + SettingText(XLS_ROW_HEIGHT_FIELD_MAX / 20.0));
  SetHeight(twips);
}

int32_t TXLSRow::PixelHeight() const {
  int32_t x = 0, y = 0;
  FStyles.PixelsPerInchXY(x, y);
  if (y <= 0) return 0;
  // This gives twips / 20 points at 72 / y points a pixel. For example, 300 twips at 96 per inch
  // is 15 / 0.75 = 20 pixels.
  const int32_t pixels = RoundToInt32(Height() / 20.0 / (72.0 / y));
  // Rounded up from a row within half a pixel of the tallest, the count
  // would be past what the setter takes.
  return PixelsToTwips(pixels, y) > XLS_ROW_HEIGHT_FIELD_MAX ? MaxPixelHeight() : pixels;
}

void TXLSRow::SetPixelHeight(int32_t AValue) {
  int32_t x = 0, y = 0;
  FStyles.PixelsPerInchXY(x, y);
  // Without a vertical resolution the getter reads 0 and this setter does nothing.
  if (y <= 0) return;
  // Only the check is used here; the returned value is discarded.
  SettingInRange("Row PixelHeight", AValue, 0, MaxPixelHeight());
  // The count read: the height stays, though the pixels would give another.
  if (AValue == PixelHeight()) return;
  SetHeight(PixelsToTwips(AValue, y));
}

int32_t TXLSRow::MaxPixelHeight() const {
  int32_t x = 0, y = 0;
  FStyles.PixelsPerInchXY(x, y);
  if (y <= 0) return 0;
  // Just past the tallest row, then back to the last count within it.
  int32_t pixels = static_cast<int32_t>(int64_t{XLS_ROW_HEIGHT_FIELD_MAX} * y / 1440) + 1;
  while (pixels > 0 && PixelsToTwips(pixels, y) > XLS_ROW_HEIGHT_FIELD_MAX)
    --pixels;
  return pixels;
}

bool TXLSRow::HasOption(TXLSRowOption AOption) const {
  const TXLSMMURowHeaderRef row = RowItem();
  return row && row.Options().contains(AOption);
}

// Clearing an option on a row without a header returns at once, so no header is created for it.
void TXLSRow::SetOption(TXLSRowOption AOption, bool AValue) {
  TXLSMMURowHeaderRef row = RowItem();
  if (!row) {
    if (!AValue) return;
    row = MakeRowItem();
  }
  TXLSRowOptions options = row.Options();
  if (AValue)
    options.include(AOption);
  else
    options.exclude(AOption);
  row.SetOptions(options);
}

bool TXLSRow::Hidden() const { return HasOption(TXLSRowOption::xroHidden); }
void TXLSRow::SetHidden(bool AValue) { SetOption(TXLSRowOption::xroHidden, AValue); }
bool TXLSRow::CollapsedOutline() const { return HasOption(TXLSRowOption::xroCollapsed); }
void TXLSRow::SetCollapsedOutline(bool AValue) { SetOption(TXLSRowOption::xroCollapsed, AValue); }
bool TXLSRow::CustomHeight() const { return HasOption(TXLSRowOption::xroCustomHeight); }

int32_t TXLSRow::OutlineLevel() const {
  const TXLSMMURowHeaderRef row = RowItem();
  return row ? row.OutlineLevel() : 0;
}

// Level 0 on a row without a header likewise creates none.
void TXLSRow::SetOutlineLevel(int32_t AValue) {
  CheckOutlineLevel("Row", AValue);
  const auto level = static_cast<uint8_t>(AValue);
  TXLSMMURowHeaderRef row = RowItem();
  if (!row) {
    if (level == 0) return;
    row = MakeRowItem();
  }
  row.SetOutlineLevel(level);
}

void TXLSRow::ApplyXF() {
  if (!FXF) return;
  const TXLSMMURowHeaderRef row = RowItem();
  if (!row) {
    FCells.AddRow(FIndex, FXF->Index());
    return;
  }
  // The store's AddRow moves the use and starts the header afresh; the
  // row keeps everything but its format.
  const TXLSMMURowHeader kept = row.Value();
  // A row already carrying this format is left untouched.
  if (kept.Style == FXF->Index()) return;
  FCells.AddRow(FIndex, FXF->Index()).SetAllButStyle(kept);
}

// --- TXLSRows ---------------------------------------------------------------------------------

TXLSRows::TXLSRows(TXwDataWorksheet& ASheet, TXwDataStyleSheet& AStyles)
    : FStyles(AStyles), FSheet(ASheet), FCells(ASheet.Cells()) {}

TXLSRow* TXLSRows::Items(int32_t AIndex) {
  // Made for the first look at a row: most sheets read are never asked.
  if (!FTheRow) FTheRow = std::make_unique<TXLSRow>(*this, FStyles, FCells);
  FTheRow->Aim(AIndex);
  return FTheRow.get();
}

void TXLSRows::ToggleGrouped(int32_t ARow) {
  // Indices outside the sheet are ignored without an error.
  if (ARow < 0 || ARow > KLastRow) return;
  TRowOutline access(*this);
  ToggleOutline(access, ARow);
}

void TXLSRows::ToggleGroupedAll(int32_t ALevel) {
  // The stored rows first: the toggles below add row headers.
  std::vector<int32_t> rows;
  FCells.BeginIterateRow();
  while (FCells.IterateNextRow())
    rows.push_back(FCells.IterCellRow());
  TRowOutline access(*this);
  // Rows are walked from the last stored row down. Each step touches only r and r + 1, and headers
  // created for r + 1 are not added to the list.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    ToggleOutlineAll(access, *it, KLastRow, ALevel);
}

// --- TXLSColumn ---------------------------------------------------------------------------

TXLSColumn::TXLSColumn(TXLSColumns& AOwner, TXwDataStyleSheet& AStyles)
    : TXLSFormattedObj(AStyles), FOwner(AOwner) {
  FXF = FStyles.XFs().DefaultXF();
}

// FCol is null when no run covers the column, and then the format reads as the default.
void TXLSColumn::Aim(int32_t ACol) {
  FColIndex = ACol;
  const int32_t i = FOwner.FindRun(ACol);
  FCol = i >= 0 ? FOwner.FCols.Items(i) : nullptr;
  FXF = FCol && FCol->Style ? FCol->Style : FStyles.XFs().DefaultXF();
}

// Without a run, writing the default needs no storage and gives null, as does a column outside the
// sheet; otherwise a one-column run with the new-run width is added. With a run, ASame (the run
// already holds the value) writes the whole run in place. Otherwise a run wider than one column is
// split so that only this column changes.
TXwColumn* TXLSColumn::RunToWrite(bool AIsDefault, bool ASame) {
  if (!FCol) {
    if (AIsDefault) return nullptr;
    if (FColIndex < 0 || FColIndex > KLastCol) return nullptr;
    FCol = AddRun(FOwner.FCols, FOwner.NewRun(FColIndex, FColIndex, nullptr, XLS_NEW_RUN_CHARWIDTH));
    return FCol;
  }
  if (!ASame && FCol->Min < FCol->Max) FCol = FOwner.SplitOut(FOwner.FindRun(FColIndex), FColIndex);
  return FCol;
}

void TXLSColumn::Written(bool ASkipMerge, bool AEvent) {
  // The bounds are read before merging, because SortAndMerge may join the run and delete FCol. Aim
  // then points FCol at the merged run.
  const int32_t min = FCol->Min, max = FCol->Max;
  if (!ASkipMerge) {
    FOwner.SortAndMerge();
    Aim(FColIndex);
  }
  if (AEvent) FOwner.Changed(min, max);
}

// For example, 8.43 characters is 2158.08, which rounds to 2158.
int32_t TXLSColumn::Width() const { return FCol ? RoundToInt32(FCol->Width * 256.0) : XLS_DEFAULT_COL_WIDTH; }

void TXLSColumn::SetWidth(int32_t AValue) {
  SettingInRange("Column Width", AValue, 0, XLS_COL_WIDTH_FIELD_MAX);
  const double width = AValue / 256.0;
  // Taken before RunToWrite. A column that already had its own one-column run skips the merge in
  // Written.
  const bool single = FCol && FCol->Min == FCol->Max;
  TXwColumn* run = RunToWrite(AValue == XLS_DEFAULT_COL_WIDTH, FCol && FCol->Width == width);
  if (!run) return;
  run->Width = width;
  if (AValue != XLS_DEFAULT_COL_WIDTH)
    run->Options.include(TXwColumnOption::xcoCustomWidth);
  else
    run->Options.exclude(TXwColumnOption::xcoCustomWidth);
  Written(single, true);
}

double TXLSColumn::CharWidth() const { return FCol ? FCol->Width : XLS_NEW_RUN_CHARWIDTH; }

void TXLSColumn::SetCharWidth(double AValue) {
  MeasureSetting("Column CharWidth", AValue, 256, 0, XLS_COL_WIDTH_FIELD_MAX / 256.0,
                 "256ths of a character");
  TXwColumn* run = RunToWrite(AValue == XLS_DEFAULT_COL_CHARWIDTH, FCol && FCol->Width == AValue);
  if (!run) return;
  run->Width = AValue;
  if (AValue != XLS_DEFAULT_COL_CHARWIDTH)
    run->Options.include(TXwColumnOption::xcoCustomWidth);
  else
    run->Options.exclude(TXwColumnOption::xcoCustomWidth);
  // Unlike SetWidth, this passes no change event.
  Written(false, false);
}

int32_t TXLSColumn::PixelWidth() const {
  const int32_t w = std::max(FStyles.StdFontWidth(), 1);
  // For example, Width 2560 at w 7: 128 / 7 is 18 in integers, and (2578 / 256) * 7 = 70.49, which
  // truncates to 70.
  const int32_t pixels = TruncInt((Width() + 128 / w) / 256.0 * w);
  // Past 255 characters, at a standard font wider than 10 pixels, the
  // pixels read could be more than the setter takes.
  return PixelsToWidth(pixels, w) > XLS_COL_WIDTH_FIELD_MAX ? MaxPixelWidth() : pixels;
}

void TXLSColumn::SetPixelWidth(int32_t AValue) {
  SettingInRange("Column PixelWidth", AValue, 0, MaxPixelWidth());
  SetWidth(PixelsToWidth(AValue, std::max(FStyles.StdFontWidth(), 1)));
}

// w is at least 1, as in PixelWidth and SetPixelWidth.
int32_t TXLSColumn::MaxPixelWidth() const {
  const int32_t w = std::max(FStyles.StdFontWidth(), 1);
  // A character past the widest column, then back to the last count within it.
  int32_t pixels = static_cast<int32_t>(std::min<int64_t>(
      5 + int64_t{w} * (XLS_COL_WIDTH_FIELD_MAX / 256 + 1), std::numeric_limits<int32_t>::max()));
  while (pixels > 0 && PixelsToWidth(pixels, w) > XLS_COL_WIDTH_FIELD_MAX)
    --pixels;
  return pixels;
}

void TXLSColumn::SetOption(TXwColumnOption AOption, bool AValue) {
  // A column without a run reads every option as off, so turning one off there returns here.
  if ((FCol && FCol->Options.contains(AOption)) == AValue) return;
  // AIsDefault is !AValue, so clearing an option never creates a run.
  TXwColumn* run = RunToWrite(!AValue, false);
  if (!run) return;
  if (AValue)
    run->Options.include(AOption);
  else
    run->Options.exclude(AOption);
  Written(false, true);
}

bool TXLSColumn::Hidden() const { return FCol && FCol->Options.contains(TXwColumnOption::xcoHidden); }
void TXLSColumn::SetHidden(bool AValue) { SetOption(TXwColumnOption::xcoHidden, AValue); }
bool TXLSColumn::CollapsedOutline() const {
  return FCol && FCol->Options.contains(TXwColumnOption::xcoCollapsed);
}
void TXLSColumn::SetCollapsedOutline(bool AValue) { SetOption(TXwColumnOption::xcoCollapsed, AValue); }
int32_t TXLSColumn::OutlineLevel() const { return FCol ? FCol->OutlineLevel : 0; }

void TXLSColumn::SetOutlineLevel(int32_t AValue) {
  CheckOutlineLevel("Column", AValue);
  // Writing the level it already has, including 0 on a column without a run, returns before any
  // split.
  if (OutlineLevel() == AValue) return;
  TXwColumn* run = RunToWrite(AValue == 0, false);
  if (!run) return;
  run->OutlineLevel = AValue;
  Written(false, true);
}

void TXLSColumn::ApplyXF() {
  if (!FXF) return;
  const TXwXF* current = FCol && FCol->Style ? FCol->Style : nullptr;
  // A column without a run already reads the default format, so format index 0 needs no run.
  if (!FCol && FXF->Index() == 0) return;
  if (FCol && current == FXF) return;
  TXwColumn* run = RunToWrite(false, false);
  if (!run) return;
  TXwXFEditor& editor = FStyles.XFEditor();
  // The new format's use is counted and the run's old one is released, keeping use counts in step
  // with the runs that hold them.
  editor.UseStyle(FXF);
  if (run->Style) editor.FreeStyle(run->Style);
  run->Style = FXF;
  Written(false, true);
}

// --- TXLSColumns -----------------------------------------------------------------------------

TXLSColumns::TXLSColumns(TXwColumns& AColumns, TXwDataStyleSheet& AStyles)
    : FCols(AColumns), FStyles(AStyles) {}

TXLSColumns::~TXLSColumns() = default;

void TXLSColumns::CheckCols(int32_t ACol1, int32_t ACol2) {
  // Requires 0 <= ACol1 <= ACol2 <= the last column.
  if (ACol1 < 0 || ACol1 > ACol2 || ACol2 > KLastCol) throw Exception("Invalid columns");
}

// A binary search that relies on runs being sorted by Min and not overlapping.
int32_t TXLSColumns::FindRun(int32_t ACol) const {
  int32_t lo = 0, hi = FCols.Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const TXwColumn* run = FCols.Items(mid);
    // A null slot stops the search with lo <= hi, which starts the linear scan below. A plain miss
    // ends with lo > hi and returns -1.
    if (!run) break; // an empty slot: look everywhere
    if (ACol < run->Min)
      hi = mid - 1;
    else if (ACol > run->Max)
      lo = mid + 1;
    else
      return mid;
  }
  if (lo <= hi)
    for (int32_t i = 0; i < FCols.Count(); ++i)
      if (const TXwColumn* run = FCols.Items(i); run && run->Min <= ACol && ACol <= run->Max) return i;
  return -1;
}

TXLSColumn* TXLSColumns::Items(int32_t AIndex) {
  if (!FTheColumn) FTheColumn = std::make_unique<TXLSColumn>(*this, FStyles); // made for the first look
  FTheColumn->Aim(AIndex);
  return FTheColumn.get();
}

void TXLSColumns::UseRun(const TXwColumn& ARun) {
  if (ARun.Style) FStyles.XFEditor().UseStyle(ARun.Style);
}

void TXLSColumns::ReleaseRun(const TXwColumn& ARun) {
  if (ARun.Style) FStyles.XFEditor().FreeStyle(ARun.Style);
}

std::unique_ptr<TXwColumn> TXLSColumns::NewRun(int32_t ACol1, int32_t ACol2, TXwXF* AStyle, double AWidth) {
  // A null style becomes the default format, and the new run counts its own use.
  auto run = std::make_unique<TXwColumn>(AStyle ? AStyle : FStyles.XFs().DefaultXF());
  run->Min = ACol1;
  run->Max = ACol2;
  run->Width = AWidth;
  UseRun(*run);
  return run;
}

std::unique_ptr<TXwColumn> TXLSColumns::CopyRun(const TXwColumn& ARun) {
  // The copy takes every property of ARun and adds its own use of the format.
  auto run = std::make_unique<TXwColumn>();
  run->Assign(ARun);
  UseRun(*run);
  return run;
}

void TXLSColumns::FreeList(TXwColumns& AList) {
  for (const auto& run : AList)
    if (run) ReleaseRun(*run);
  AList.Clear();
}

void TXLSColumns::Changed(int32_t ACol1, int32_t ACol2) const {
  if (FChangeEvent) FChangeEvent(ACol1, ACol2);
}

// For a run of 3..8 and ACol 5, the run becomes 3..4, the copy 5..8 becomes run, then 6..8 is
// split off, leaving 5..5, which is returned. The final sort changes positions, so indices taken
// earlier no longer hold.
TXwColumn* TXLSColumns::SplitOut(int32_t AIndex, int32_t ACol) {
  TXwColumn* run = FCols.Items(AIndex);
  if (ACol > run->Min) {
    // The run keeps the columns before ACol; ACol and after go to a copy.
    std::unique_ptr<TXwColumn> rest = CopyRun(*run);
    rest->Min = ACol;
    run->Max = ACol - 1;
    run = AddRun(FCols, std::move(rest));
  }
  if (ACol < run->Max) {
    std::unique_ptr<TXwColumn> after = CopyRun(*run);
    after->Min = ACol + 1;
    run->Max = ACol;
    AddRun(FCols, std::move(after));
  }
  FCols.SortByMin();
  return run;
}

void TXLSColumns::SortAndMerge() {
  FCols.SortByMin();
  for (int32_t i = 0; i + 1 < FCols.Count();) {
    TXwColumn* run = FCols.Items(i);
    const TXwColumn* next = FCols.Items(i + 1);
    // i is not advanced after a merge, so a chain such as 2..4, 5..6, 7..9 with equal properties
    // becomes 2..9 in one pass.
    if (run->Max + 1 == next->Min && run->EqualProps(*next)) {
      run->Max = next->Max;
      ReleaseRun(*next);
      FCols.Delete(i + 1);
    } else {
      ++i;
    }
  }
}

// Copy mode returns copies of every overlapping part and leaves the store unchanged. Cut mode
// moves the parts inside ACol1..ACol2 into the result, leaving the columns outside them in place.
// For example, a run of 2..10 cut at 4..6 puts a copy of 4..6 in the result, keeps 2..3 in place
// and adds 7..10 as a new run.
std::unique_ptr<TXwColumns> TXLSColumns::HitList(int32_t ACol1, int32_t ACol2, bool ACopy) {
  auto result = std::make_unique<TXwColumns>();
  std::vector<std::unique_ptr<TXwColumn>> after; // parts behind a range that lay inside one run
  std::vector<int32_t> whole;                    // runs wholly inside the range
  for (int32_t i = 0; i < FCols.Count(); ++i) {
    TXwColumn* run = FCols.Items(i);
    if (!run || run->Max < ACol1 || run->Min > ACol2) continue;
    const int32_t min = std::max(run->Min, ACol1), max = std::min(run->Max, ACol2);
    if (!ACopy && min == run->Min && max == run->Max) {
      whole.push_back(i);
      continue;
    }
    std::unique_ptr<TXwColumn> inside = CopyRun(*run);
    inside->Min = min;
    inside->Max = max;
    AddRun(*result, std::move(inside));
    if (ACopy) continue;
    if (run->Min < min && run->Max > max) {
      std::unique_ptr<TXwColumn> back = CopyRun(*run);
      back->Min = max + 1;
      after.push_back(std::move(back));
      run->Max = min - 1;
    } else if (run->Min < min) {
      run->Max = min - 1;
    } else {
      run->Min = max + 1;
    }
  }
  // The runs wholly inside move with their uses, from the back so the
  // positions still hold.
  for (auto it = whole.rbegin(); it != whole.rend(); ++it)
    AddRun(*result, FCols.Extract(*it));
  // The back parts are added only after the loop, so the loop never meets them.
  for (auto& run : after)
    AddRun(FCols, std::move(run));
  FCols.SortByMin();
  result->SortByMin();
  return result;
}

void TXLSColumns::FillGaps(TXwColumns& AList, int32_t ACol1, int32_t ACol2, TXwXF* AStyle) {
  int32_t next = ACol1;
  const int32_t runs = AList.Count();
  for (int32_t i = 0; i <= runs; ++i) {
    const int32_t end = i < runs ? AList.Items(i)->Min - 1 : ACol2;
    if (end >= next) AddRun(AList, NewRun(next, end, AStyle, XLS_DEFAULT_COL_CHARWIDTH));
    if (i < runs) next = AList.Items(i)->Max + 1;
  }
}

std::unique_ptr<TXwColumns> TXLSColumns::CutHitList(int32_t ACol1, int32_t ACol2) {
  CheckCols(ACol1, ACol2);
  return HitList(ACol1, ACol2, false);
}

std::unique_ptr<TXwColumns> TXLSColumns::CopyHitList(int32_t ACol1, int32_t ACol2) {
  CheckCols(ACol1, ACol2);
  return HitList(ACol1, ACol2, true);
}

void TXLSColumns::SetColWidth(int32_t ACol1, int32_t ACol2, int32_t AValue) {
  CheckCols(ACol1, ACol2);
  SettingInRange("ColWidth", AValue, 0, XLS_COL_WIDTH_FIELD_MAX);
  const double width = AValue / 256.0;
  // Sorting first makes Last the run with the highest columns, so a range past it meets no run.
  FCols.SortByMin();
  const TXwColumn* last = FCols.Last();
  if (!last || last->Max < ACol1) {
    // Default width over columns without runs needs nothing stored.
    if (AValue == XLS_DEFAULT_COL_WIDTH) return;
    TXwColumn* run = AddRun(FCols, NewRun(ACol1, ACol2, nullptr, width));
    run->Options.include(TXwColumnOption::xcoCustomWidth);
    SortAndMerge();
    return;
  }
  std::unique_ptr<TXwColumns> cut = HitList(ACol1, ACol2, false);
  if (AValue != XLS_DEFAULT_COL_WIDTH) {
    // The columns between the runs get runs too, so the whole range takes the width.
    FillGaps(*cut, ACol1, ACol2, nullptr);
  }
  for (const auto& run : *cut)
    run->Width = width;
  InsertList(*cut);
}

// Between this call and EndSetStyle, the range's columns have no runs in the store. The caller
// changes the returned runs and must hand them to EndSetStyle to put them back.
std::unique_ptr<TXwColumns> TXLSColumns::BeginSetStyle(int32_t ACol1, int32_t ACol2, TXwXF* AStyle) {
  CheckCols(ACol1, ACol2);
  FCols.SortByMin();
  std::unique_ptr<TXwColumns> cut = HitList(ACol1, ACol2, false);
  // Every column of the range comes back with a run, so the format reaches all of them.
  FillGaps(*cut, ACol1, ACol2, AStyle);
  cut->SortByMin();
  return cut;
}

void TXLSColumns::EndSetStyle(std::unique_ptr<TXwColumns> AList) {
  if (AList) InsertList(*AList);
}

// The bounds are computed in int64 so that a large offset cannot overflow. Runs wholly off the
// sheet release their use and are dropped, and runs partly off are clipped. The null check skips
// emptied slots, and Pack closes them at the end.
void TXLSColumns::OffsetList(TXwColumns& AList, int32_t AOffset) {
  for (int32_t i = 0; i < AList.Count(); ++i) {
    TXwColumn* run = AList.Items(i);
    if (!run) continue;
    const int64_t min = int64_t{run->Min} + AOffset, max = int64_t{run->Max} + AOffset;
    if (max < 0 || min > KLastCol) {
      ReleaseRun(*run);
      AList.NilAndDelete(i);
      continue;
    }
    run->Min = static_cast<int32_t>(std::max<int64_t>(min, 0));
    run->Max = static_cast<int32_t>(std::min<int64_t>(max, KLastCol));
  }
  AList.Pack();
}

// Every run moves out of AList into the store, and SortAndMerge then joins equal neighbours.
void TXLSColumns::InsertList(TXwColumns& AList) {
  for (int32_t i = AList.Count() - 1; i >= 0; --i)
    if (std::unique_ptr<TXwColumn> run = AList.Extract(i)) AddRun(FCols, std::move(run));
  SortAndMerge();
}

void TXLSColumns::ClearColumns(int32_t ACol1, int32_t ACol2) {
  CheckCols(ACol1, ACol2);
  // Cutting and then freeing the range returns its columns to the default.
  std::unique_ptr<TXwColumns> cut = HitList(ACol1, ACol2, false);
  FreeList(*cut);
}

void TXLSColumns::DeleteColumns(int32_t ACol1, int32_t ACol2) {
  ClearColumns(ACol1, ACol2);
  // For example, deleting 3..4 shifts a run of 7..9 to 5..7.
  const int32_t shift = ACol2 - ACol1 + 1;
  for (const auto& run : FCols)
    if (run && run->Min > ACol2) {
      run->Min -= shift;
      run->Max -= shift;
    }
  SortAndMerge();
}

void TXLSColumns::CopyColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol) {
  CheckCols(ACol1, ACol2);
  CheckCols(ADestCol, ADestCol);
  // The copies are taken before the destination is cleared, so an overlapping source is still
  // copied as it was. Copies pushed past the sheet are clipped or dropped by OffsetList.
  std::unique_ptr<TXwColumns> copies = HitList(ACol1, ACol2, true);
  ClearColumns(ADestCol, std::min(ADestCol + (ACol2 - ACol1), KLastCol));
  OffsetList(*copies, ADestCol - ACol1);
  InsertList(*copies);
}

void TXLSColumns::MoveColumns(int32_t ACol1, int32_t ACol2, int32_t ADestCol) {
  CheckCols(ACol1, ACol2);
  CheckCols(ADestCol, ADestCol);
  // The source is cut before the destination is cleared, so the columns it leaves behind have no
  // run.
  std::unique_ptr<TXwColumns> cut = HitList(ACol1, ACol2, false);
  ClearColumns(ADestCol, std::min(ADestCol + (ACol2 - ACol1), KLastCol));
  OffsetList(*cut, ADestCol - ACol1);
  InsertList(*cut);
}

void TXLSColumns::InsertColumns(int32_t ACol, int32_t AColCount) {
  CheckCols(ACol, ACol);
  if (AColCount <= 0) return;
  FCols.SortByMin();
  // The run is sorted first, so FindRun finds the run that straddles ACol.
  if (const int32_t i = FindRun(ACol); i >= 0 && FCols.Items(i)->Min < ACol) {
    // The part from ACol on moves; the part before it stays.
    TXwColumn* run = FCols.Items(i);
    std::unique_ptr<TXwColumn> rest = CopyRun(*run);
    rest->Min = ACol;
    run->Max = ACol - 1;
    AddRun(FCols, std::move(rest));
  }
  for (int32_t i = 0; i < FCols.Count(); ++i) {
    TXwColumn* run = FCols.Items(i);
    if (!run || run->Min < ACol) continue;
    const int64_t min = int64_t{run->Min} + AColCount, max = int64_t{run->Max} + AColCount;
    // Runs pushed wholly past the last column release their use and are dropped; the others are
    // clipped. For example, inserting 2 columns at 5 with a run of 3..7 keeps 3..4 and moves 5..7
    // to 7..9.
    if (min > KLastCol) {
      ReleaseRun(*run);
      FCols.NilAndDelete(i);
      continue;
    }
    run->Min = static_cast<int32_t>(min);
    run->Max = static_cast<int32_t>(std::min<int64_t>(max, KLastCol));
  }
  SortAndMerge();
}

void TXLSColumns::InsertColumnsKeepFmt(int32_t ACol, int32_t AColCount) {
  InsertColumns(ACol, AColCount);
  // The inserted columns take the style and width of the column at ACol - 1, which still holds its
  // part of any split run. Nothing is added when that column has format index 0 and the default
  // width.
  if (ACol <= 0 || AColCount <= 0) return;
  const int32_t i = FindRun(ACol - 1);
  if (i < 0) return;
  const TXwColumn* left = FCols.Items(i);
  const bool formatted = left->Style && left->Style->Index() != 0;
  if (!formatted && left->Width == XLS_DEFAULT_COL_CHARWIDTH) return;
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(int64_t{ACol} + AColCount - 1, KLastCol));
  AddRun(FCols, NewRun(ACol, last, left->Style, left->Width));
  SortAndMerge();
}

void TXLSColumns::ToggleGrouped(int32_t ACol) {
  if (ACol < 0 || ACol > KLastCol) return;
  TColumnOutline access(*this);
  ToggleOutline(access, ACol);
}

void TXLSColumns::ToggleGroupedAll(int32_t ALevel) {
  TColumnOutline access(*this);
  // Every column is visited from the last down. ToggleOutlineAll skips level-0 columns.
  for (int32_t col = KLastCol; col >= 0; --col)
    ToggleOutlineAll(access, col, KLastCol, ALevel);
}

// Releases the format use of every run, then empties the list.
void TXLSColumns::Clear() { FreeList(FCols); }

} // namespace tallyra
