/*
 * Implements the workbook container and its helpers. Locale defaults come from a TXwSystemLocale
 * once, in the constructor. The shared event cell is stepped by FireWriteCellEvent and checked by
 * CheckDirectWrite. Progress, clear, after-read and before-write passes forward to the owned
 * members in a fixed order.
 */
#include "workbook/Manager.h"

#include "workbook/References.h"
#include "workbook/TextCase.h"

#include <chrono>

#if defined(__GLIBC__)
#include <langinfo.h>
#include <locale.h>
#endif

namespace tallyra {

// --- Locale -------------------------------------------------------------------------

namespace {

#if defined(__GLIBC__)
// A locale object built from the environment; the process locale is left
// as it is.
class TEnvLocale {
public:
  // An empty name builds the locale from the environment variables for the categories in AMask. On
  // failure FLocale is null, and every caller then falls back to its default.
  explicit TEnvLocale(int AMask) : FLocale(newlocale(AMask, "", static_cast<locale_t>(nullptr))) {}
  ~TEnvLocale() {
    if (FLocale) freelocale(FLocale);
  }
  // Copying is deleted so that freelocale runs once per created locale.
  TEnvLocale(const TEnvLocale&) = delete;
  TEnvLocale& operator=(const TEnvLocale&) = delete;
  locale_t Get() const { return FLocale; }

private:
  locale_t FLocale;
};
#endif

} // namespace

bool TXwEnvironmentLocale::PaperSizeCode(std::u16string& ACode) const {
#if defined(__GLIBC__)
  TEnvLocale loc(LC_PAPER_MASK);
  if (!loc.Get()) return false;
  // glibc hands the paper's size in millimetres in place of a string
  // pointer (as `locale -k LC_PAPER` shows it).
  const auto mm = [&](nl_item AItem) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nl_langinfo_l(AItem, loc.Get())));
  };
  // Sizes are in millimetres: 216x279 gives "1", 216x356 "5", 297x420 "8", and any other size, A4
  // included, gives "9".
  const uint32_t height = mm(_NL_PAPER_HEIGHT), width = mm(_NL_PAPER_WIDTH);
  if (width == 216 && height == 279)
    ACode = u"1";
  else if (width == 216 && height == 356)
    ACode = u"5";
  else if (width == 297 && height == 420)
    ACode = u"8";
  else
    ACode = u"9";
  // True whenever the locale object could be built, even when the size matched none of the three.
  return true;
#else
  (void)ACode;
  // Off glibc the constructor's default paper size stays psNone.
  return false;
#endif
}

char16_t TXwEnvironmentLocale::DecimalSeparator() const {
#if defined(__GLIBC__)
  TEnvLocale loc(LC_NUMERIC_MASK);
  if (loc.Get()) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc.Get());
    // Only a one-character ',' or '.' radix is taken; any other radix text yields '.'.
    if (radix && (radix[0] == ',' || radix[0] == '.') && radix[1] == 0)
      return static_cast<char16_t>(radix[0]);
  }
#endif
  return u'.';
}

// Derived from the decimal separator rather than read from the locale, so each call builds a new
// locale object.
char16_t TXwEnvironmentLocale::ListSeparator() const { return DecimalSeparator() == u',' ? u';' : u','; }

TXwPaperSize PaperSizeFromCode(std::u16string_view ACode) {
  // Only the first character is looked at: "5x" gives legal, and an empty code reaches the default
  // through '\0'.
  switch (ACode.empty() ? u'\0' : ACode.front()) {
  case u'1':
    return TXwPaperSize::psLetter;
  case u'5':
    return TXwPaperSize::psLegal;
  case u'8':
    return TXwPaperSize::psA3;
  default:
    return TXwPaperSize::psA4;
  }
}

// --- TXLSEventCell -------------------------------------------------------------------

TXLSEventCell::TXLSEventCell() {
  // The default area is the whole BIFF8 grid: 256 columns and 65536 rows.
  SetCellArea(FTargetArea, 0, 0, 255, 65535);
  Clear();
}

void TXLSEventCell::Clear() {
  // Col starts one column before the area because FireWriteCellEvent increments before firing, so
  // the first event sees Col1.
  FCol = FTargetArea.Col1 - 1;
  FRow = FTargetArea.Row1;
  FPrevCol = -1;
  FPrevRow = -1;
  // Sheet index, sheet name, target area and the aborted flag are kept.
  ClearValues();
}

void TXLSEventCell::ClearValues() {
  FCellType = TXLSCellType::xctNone;
  FFormula.clear();
  FIsFormula = false;
  FXF = nullptr;
}

void TXLSEventCell::SetTargetArea(int32_t ASheetIndex, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                                  int32_t ARow2) {
  FSheetIndex = ASheetIndex;
  // Col and Row are not moved here; a later Clear places them at the new area's start.
  SetCellArea(FTargetArea, ACol1, ARow1, ACol2, ARow2);
}

void TXLSEventCell::SetRef(std::u16string_view AValue) {
  int32_t col = 0, row = 0;
  if (!TryParseCellRefText(AValue, col, row))
    throw Exception(u"Invalid cell reference \"" + std::u16string(AValue) + u"\"");
  FCol = col;
  FRow = row;
}

void TXLSEventCell::SetAsBoolean(bool AValue) {
  FValBoolean = AValue;
  // The formula kind is chosen only if SetAsFormula came first. SetAsFormula does not change
  // CellType, so calling it after a value setter leaves the plain kind.
  SetValueType(TXLSCellType::xctBoolean, TXLSCellType::xctBooleanFormula);
}

void TXLSEventCell::SetAsError(TXwCellError AValue) {
  FValError = AValue;
  SetValueType(TXLSCellType::xctError, TXLSCellType::xctErrorFormula);
}

void TXLSEventCell::SetAsFloat(double AValue) {
  FValFloat = AValue;
  SetValueType(TXLSCellType::xctFloat, TXLSCellType::xctFloatFormula);
}

void TXLSEventCell::SetAsString(const std::u16string& AValue) {
  FValString = AValue;
  SetValueType(TXLSCellType::xctString, TXLSCellType::xctStringFormula);
}

void TXLSEventCell::SetAsFormula(const std::u16string& AValue) {
  FFormula = AValue;
  FIsFormula = true;
}

// --- TXwManager ------------------------------------------------------------------------

TXwManager::TXwManager(TXLSClassFactory& AClassFactory, TXLSErrorManager& AErrors,
                       const TXwSystemLocale* ALocale)
    : FErrors(AErrors), FClassFactory(AClassFactory), FFileData(std::make_unique<TXwFileData>()),
      FGrManager(std::make_unique<TXwGraphicManager>(AErrors)),
      FStyleSheet(std::make_unique<TXwDataStyleSheet>()), FSST(std::make_unique<TXwDataSST>(*FStyleSheet)),
      FEventCell(std::make_unique<TXLSEventCell>()),
      FWorkbook(std::make_unique<TXwDataWorkbook>(AClassFactory)),
      FWorksheets(std::make_unique<TXwDataWorksheets>(AClassFactory, *FSST, *FStyleSheet)),
      FXLinks(std::make_unique<TXwDataXLinks>()), FDocProps(std::make_unique<TXwDocProps>()) {
  // Built even when ALocale is given. It holds no state, since each of its methods builds its own
  // locale object.
  const TXwEnvironmentLocale environment;
  const TXwSystemLocale& locale = ALocale ? *ALocale : environment;
  std::u16string paper;
  // Without a code, FDefaultPaperSz stays psNone.
  if (locale.PaperSizeCode(paper)) FDefaultPaperSz = PaperSizeFromCode(paper);
  // A ',' decimal locale gives '\\' between columns and, through ListSeparator, ';' between rows;
  // otherwise ',' and ','.
  FColSeparator = locale.DecimalSeparator() == u',' ? u'\\' : u',';
  FRowSeparator = locale.ListSeparator();
}

TXwManager::~TXwManager() = default;

void TXwManager::Clear() {
  FXLinks->Clear();
  // The sheets' Clear empties the shared strings and the style sheet after
  // them; they are not cleared again here, as rebuilding the default styles
  // is most of what the start of every load costs.
  FWorksheets->Clear();
  FWorkbook->Clear();
  FFileData->Clear();
  FGrManager->Clear();
  // Only the pointer is dropped, since the external names are not owned.
  FExtNames97 = nullptr;
}

void TXwManager::AfterRead() {
  FIsUpdating = false;
  FStyleSheet->AfterRead();
  FSST->AfterRead();
  // Runs after both after-read steps, so the handler sees finished styles and strings.
  if (FXSSAfterRead) FXSSAfterRead(*this);
}

void TXwManager::BeforeWrite() {
  FStyleSheet->BeforeWrite();
  FGrManager->BeforeWrite();
  if (!FDocProps->AutoUpdate()) return;
  using namespace std::chrono;
  // Days since 1899-12-30; the Unix epoch is day 25569.
  const double now = 25569.0 + duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
  constexpr double KYear2001 = 36892.0; // 2001-01-01
  // Any creation date below 36892 is replaced, and that covers 0 and negative values.
  if (FDocProps->DateCreated == 0 || FDocProps->DateCreated < KYear2001) FDocProps->DateCreated = now;
  FDocProps->DateModified = now;
}

void TXwManager::SetVersion(TExcelVersion AValue) {
  FVersion = AValue;
  FSST->SetIsExcel97(AValue < TExcelVersion::xvExcel2007);
}

std::u16string TXwManager::FilenameAsXLS() const {
  if (FFilename.empty()) return {};
  // The name starts after the last '\\', '/' or ':'. "C:Book.xls" gives "C:[Book.xls]", and a bare
  // "Book.xls" gives "[Book.xls]".
  const size_t cut = FFilename.find_last_of(u"\\/:");
  const size_t nameStart = cut == std::u16string::npos ? 0 : cut + 1;
  return FFilename.substr(0, nameStart) + u"[" + FFilename.substr(nameStart) + u"]";
}

void TXwManager::BeginProgress(TXLSProgressType AType, int32_t ACount) {
  FProgressType = AType;
  FProgressCount = ACount;
  if (FProgress) FProgress(AType, TXLSProgressState::xpsBegin, 0);
}

void TXwManager::WorkProgress(int32_t AValue) {
  // A count below 1 suppresses work reports and so avoids dividing by zero. Otherwise the ratio is
  // sent, for example 50 of 200 gives 0.25.
  if (FProgress && FProgressCount >= 1)
    FProgress(FProgressType, TXLSProgressState::xpsWork, static_cast<double>(AValue) / FProgressCount);
}

void TXwManager::EndProgress() {
  if (FProgress) FProgress(FProgressType, TXLSProgressState::xpsEnd, 1.0);
}

void TXwManager::FireReadCellEvent() {
  if (FCellReadEvent) FCellReadEvent(*FEventCell);
}

void TXwManager::FireWriteCellEvent(bool ARowChanged) {
  if (!FCellWriteEvent) return;
  TXLSEventCell& c = *FEventCell;
  // Once Row passes the area's last row, every call returns without firing.
  c.FActive = c.FRow <= c.FTargetArea.Row2;
  if (!c.Active()) return;
  // For columns 0..2, Col goes -1 to 0, 1 and 2 with one event each. The fourth call sees Col2 and
  // wraps without firing, so a row takes Col2-Col1+2 calls.
  if (c.FCol < c.FTargetArea.Col2) {
    if (c.FRow < 0) c.FRow = c.FTargetArea.Row1;
    // With ARowChanged set, the column is neither stepped nor reported.
    if (!ARowChanged) {
      ++c.FCol;
      FCellWriteEvent(c);
    }
  } else {
    // The row's last column was reached: on to the next row.
    c.FCol = c.FTargetArea.Col1 - 1;
    ++c.FRow;
    // The wrapping call reports the cell as inactive.
    c.FActive = false;
  }
}

bool TXwManager::CheckDirectWrite() {
  TXLSEventCell& c = *FEventCell;
  // The position counts as new when its column or its row passes the last accepted one. A lower
  // column on a later row qualifies, and so does a later column on an earlier row.
  c.FActive = c.FCol > c.FPrevCol || c.FRow > c.FPrevRow;
  if (c.FActive) {
    c.FPrevCol = c.FCol;
    c.FPrevRow = c.FRow;
  }
  return c.FActive;
}

int32_t TXwManager::FindTable(std::u16string_view AName, TXwTables*& ATables, int32_t& ASheetIndex) const {
  for (const auto& sheet : *FWorksheets) {
    if (!sheet) continue;
    TXwTables& tables = sheet->Tables();
    for (int32_t i = 0; i < tables.Count(); ++i)
      if (SameText(tables.Name(i), AName)) {
        ATables = &tables;
        ASheetIndex = sheet->Index();
        return i;
      }
  }
  // ATables and ASheetIndex are left untouched when nothing matches.
  return -1;
}

} // namespace tallyra
