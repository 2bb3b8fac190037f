/*
 * Recounts the uses of every cell format, style format, number format, font, fill, border and
 * shared string, compares them with the counts the objects keep, and collects one line per
 * disagreement. AuditStyleUses builds a TAudit over the style sheet, the optional string table and
 * the caller's census, and Run calls the checks in a fixed order. CheckFormats and CheckStrings
 * fill FPartUses with the uses that formats and formatted string runs pass on to their parts.
 * CheckPartCounts then adds the census's direct font uses and compares each part's count with that
 * total. TXwUseCensus::AddCells feeds a cell store's uses into the census.
 */
#include "workbook/StyleAudit.h"

#include "workbook/CellStore.h"

#include <set>
#include <unordered_map>

namespace tallyra {

namespace {

// Run moves the problem list out and FPartUses is never cleared, so each instance gives one
// complete audit.
class TAudit {
public:
  TAudit(const TXwDataStyleSheet& AStyles, const TXwDataSST* ASST, const TXwUseCensus& ACensus)
      : FStyles(AStyles), FSST(ASST), FCensus(ACensus) {}

  // The format and string checks must come before CheckPartCounts, because the expected counts of
  // number formats, fonts, fills and borders are only complete once both have added to FPartUses.
  std::vector<std::string> Run() {
    CheckLists();
    CheckDefaults();
    CheckFormats(FStyles.XFs(), "XF", FCensus.XFs);
    CheckFormats(FStyles.StyleXFs(), "style XF", FCensus.StyleXFs);
    CheckStylesOfCells();
    // Without a string table no run fonts are credited, so the census must then hold no string
    // uses.
    if (FSST) CheckStrings();
    CheckPartCounts();
    return std::move(FProblems);
  }

private:
  void Problem(const std::string& AText) { FProblems.push_back(AText); }

  // Every item's Index is its position; only format lists hold empty slots;
  // a lookup through the hash gives what a scan gives.
  void CheckList(const TXLSStyleObjectList& AList, const char* AName, bool AEmptySlots, bool AFindable) {
    // Only the two format lists may hold null slots; DXFs and table styles are checked for Index
    // only, with no hash lookup.
    for (int32_t i = 0; i < AList.Count(); ++i) {
      const TXLSStyleObject* item = AList.Items(i);
      if (!item) {
        if (!AEmptySlots) Problem(std::string(AName) + " " + std::to_string(i) + " is an empty slot");
        continue;
      }
      if (item->Index() != i)
        Problem(std::string(AName) + " at " + std::to_string(i) + " has Index " +
                std::to_string(item->Index()));
      if (AFindable && AList.Find(*item) != AList.FindByScan(*item))
        Problem(std::string(AName) + " " + std::to_string(i) + ": hashed lookup disagrees with the scan");
    }
  }

  void CheckLists() {
    CheckList(FStyles.NumFmts(), "number format", false, true);
    CheckList(FStyles.Fonts(), "font", false, true);
    CheckList(FStyles.Fills(), "fill", false, true);
    CheckList(FStyles.Borders(), "border", false, true);
    CheckList(FStyles.XFs(), "XF", true, true);
    CheckList(FStyles.StyleXFs(), "style XF", true, true);
    CheckList(FStyles.Styles(), "cell style", false, true);
    CheckList(FStyles.MruColors(), "colour", false, true);
    CheckList(FStyles.InxColors(), "palette entry", false, true);
    CheckList(FStyles.DXFs(), "DXF", false, false);
    CheckList(FStyles.TableStyles(), "table style", false, false);
  }

  // The built-in number formats, the first font, fill and border, and XF 0 must all exist and be
  // locked.
  void CheckDefaults() {
    const TXwNumberFormats& formats = FStyles.NumFmts();
    if (formats.Count() < TXwNumberFormats::KBuiltInCount) Problem("built-in number formats are missing");
    // The min keeps the loop inside the list when built-ins are missing, which has already been
    // reported once above.
    for (int32_t i = 0; i < std::min(formats.Count(), TXwNumberFormats::KBuiltInCount); ++i)
      if (!formats.Items(i)->Locked())
        Problem("built-in number format " + std::to_string(i) + " is not locked");
    for (const TXLSStyleObjectList* list : {static_cast<const TXLSStyleObjectList*>(&FStyles.Fonts()),
                                            static_cast<const TXLSStyleObjectList*>(&FStyles.Fills()),
                                            static_cast<const TXLSStyleObjectList*>(&FStyles.Borders())})
      if (list->Count() == 0 || !list->Items(0)->Locked()) Problem("a default part is missing or not locked");
    if (FStyles.XFs().Count() == 0 || !FStyles.XFs().Items(0) || !FStyles.XFs().Items(0)->Locked())
      Problem("XF 0 is missing or not locked");
  }

  // An object counts as live only when the slot its Index names holds that very object. For
  // example, a font with Index 3 fails when slot 3 now holds a different font, and so does any
  // Index outside the list.
  template <class TList, class T> bool Live(const TList& AList, const T* AItem) const {
    return AItem && AItem->Index() >= 0 && AItem->Index() < AList.Count() &&
           AList.Items(AItem->Index()) == AItem;
  }
  // A parent format may sit in either format list.
  bool LiveXF(const TXwXF* AXF) const { return Live(FStyles.XFs(), AXF) || Live(FStyles.StyleXFs(), AXF); }

  // AHolders maps a format index to the number of holders the census knows of. Holders of an index
  // with no format are reported first, then each format's parts, parent and count are checked.
  void CheckFormats(const TXwXFs& AList, const char* AName, const std::map<int32_t, int32_t>& AHolders) {
    for (const auto& [index, count] : AHolders)
      if (index < 0 || index >= AList.Count() || !AList.Items(index))
        Problem(std::to_string(count) + " holders of " + AName + " " + std::to_string(index) +
                ", which does not exist");
    for (int32_t i = 0; i < AList.Count(); ++i) {
      const TXwXF* xf = AList.Items(i);
      if (!xf) continue;
      const std::string name = std::string(AName) + " " + std::to_string(i);
      if (!Live(FStyles.NumFmts(), xf->NumFmt()))
        Problem(name + " points to a number format not in the list");
      if (!Live(FStyles.Fonts(), xf->Font())) Problem(name + " points to a font not in the list");
      if (!Live(FStyles.Fills(), xf->Fill())) Problem(name + " points to a fill not in the list");
      if (!Live(FStyles.Borders(), xf->Border())) Problem(name + " points to a border not in the list");
      if (xf->XF() && !LiveXF(xf->XF())) Problem(name + " has a parent that is not in a format list");
      auto held = AHolders.find(i);
      // For example, XF 5 held by three cells and also pinned by the editor must count 4 uses.
      int32_t expected = held == AHolders.end() ? 0 : held->second;
      if (xf == FStyles.XFEditor().OrigXF()) ++expected; // the open edit's pin
      // The parts are credited with the format's own RefCount, not the recount, so a wrong format
      // count is reported here once and does not show again on each of its parts.
      if (xf->RefCount() != expected)
        Problem(name + " counts " + std::to_string(xf->RefCount()) + " uses, holders " +
                std::to_string(expected));
      // A use of a format is a use of each of its parts.
      for (const TXLSStyleObject* part :
           {static_cast<const TXLSStyleObject*>(xf->NumFmt()),
            static_cast<const TXLSStyleObject*>(xf->Font()), static_cast<const TXLSStyleObject*>(xf->Fill()),
            static_cast<const TXLSStyleObject*>(xf->Border())})
        if (part) FPartUses[part] += xf->RefCount();
    }
  }

  // A cell style with no format is accepted; only a format that is present must be live.
  void CheckStylesOfCells() {
    const TXwCellStyles& styles = FStyles.Styles();
    for (int32_t i = 0; i < styles.Count(); ++i)
      if (const TXwXF* xf = styles.Items(i)->XF(); xf && !LiveXF(xf))
        Problem("cell style " + std::to_string(i) + " points to a format not in a format list");
  }

  void CheckStrings() {
    const TXwDataSST& sst = *FSST;
    // Null slots are counted here and must match the table's own FreeCount afterwards.
    int32_t free = 0;
    for (const auto& [index, count] : FCensus.Strings)
      if (index < 0 || index >= sst.TotalCount() || !sst.GetItems(index))
        Problem(std::to_string(count) + " holders of string " + std::to_string(index) +
                ", which does not exist");
    for (int32_t i = 0; i < sst.TotalCount(); ++i) {
      PXLSString item = sst.GetItems(i);
      if (!item) {
        ++free;
        continue;
      }
      auto held = FCensus.Strings.find(i);
      const int32_t expected = held == FCensus.Strings.end() ? 0 : held->second;
      // Items no one uses yet (just added, or a file's unused strings) keep 0.
      if (item->RefCount() != expected)
        Problem("string " + std::to_string(i) + " counts " + std::to_string(item->RefCount()) +
                " uses, holders " + std::to_string(expected));
      // Each run with a font is one use of that font, but a font that is not live is reported
      // instead of credited.
      for (const TXwFontRun& run : item->Runs()) {
        if (!run.Font) continue;
        if (!Live(FStyles.Fonts(), run.Font))
          Problem("string " + std::to_string(i) + " has a run whose font is not in the list");
        else
          FPartUses[run.Font] += 1;
      }
    }
    if (free != sst.FreeCount())
      Problem("string table has " + std::to_string(free) + " free slots, counts " +
              std::to_string(sst.FreeCount()));
    // Each hash entry must lead to a used, unformatted string whose TextHash equals the key, and
    // no slot may appear under two entries.
    std::set<int32_t> seen;
    for (const auto& [hash, index] : sst.HashEntries()) {
      PXLSString item = index >= 0 && index < sst.TotalCount() ? sst.GetItems(index) : nullptr;
      if (!item)
        Problem("string hash leads to free or missing slot " + std::to_string(index));
      else if (item->IsFormatted())
        Problem("string hash leads to formatted string " + std::to_string(index));
      else if (TXwDataSST::TextHash(*item) != hash)
        Problem("string hash entry of slot " + std::to_string(index) + " is for another text");
      if (!seen.insert(index).second) Problem("string hash holds slot " + std::to_string(index) + " twice");
    }
  }

  // Direct font uses are added even for a font that is not live; no list item will match that
  // entry, so it only shows up as the report above.
  void CheckPartCounts() {
    for (const auto& [font, count] : FCensus.Fonts) {
      if (!Live(FStyles.Fonts(), font)) Problem("direct uses of a font not in the list");
      FPartUses[font] += count;
    }
    // Each item's count must equal every use credited to it. For example, a font under one XF with
    // RefCount 3, in two string runs and with one direct use must count 6. A part nothing uses
    // must count 0.
    auto check = [&](const TXLSStyleObjectList& AList, const char* AName) {
      for (int32_t i = 0; i < AList.Count(); ++i) {
        const TXLSStyleObject* item = AList.Items(i);
        auto it = FPartUses.find(item);
        const int32_t expected = it == FPartUses.end() ? 0 : it->second;
        if (item->RefCount() != expected)
          Problem(std::string(AName) + " " + std::to_string(i) + " counts " +
                  std::to_string(item->RefCount()) + " uses, holders " + std::to_string(expected));
      }
    };
    check(FStyles.NumFmts(), "number format");
    check(FStyles.Fonts(), "font");
    check(FStyles.Fills(), "fill");
    check(FStyles.Borders(), "border");
  }

  const TXwDataStyleSheet& FStyles;
  // Null when the audit has no string table to check.
  const TXwDataSST* FSST;
  const TXwUseCensus& FCensus;
  // Expected uses per part, keyed by object address, built up by the format, string and
  // direct-font steps.
  std::unordered_map<const TXLSStyleObject*, int32_t> FPartUses;
  std::vector<std::string> FProblems;
};

} // namespace

// Each format index and each string index the store reports becomes one holder in XFs or Strings.
void TXwUseCensus::AddCells(const TXLSCellMMU& ACells) {
  ACells.ForEachUse([this](int32_t AXF) { AddXF(AXF); }, [this](int32_t AString) { AddString(AString); });
}

// A fresh TAudit for each call, so no state carries from one audit to the next.
std::vector<std::string> AuditStyleUses(const TXwDataStyleSheet& AStyles, const TXwDataSST* ASST,
                                        const TXwUseCensus& ACensus) {
  return TAudit(AStyles, ASST, ACensus).Run();
}

} // namespace tallyra
