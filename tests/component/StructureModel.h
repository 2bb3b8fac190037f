#pragma once
// A plain model of what the structure edits do to a sheet: a map from place to
// value and format, the merged areas as rectangles and the hyperlinks by
// cell. The random structure test and the xlrd round trip compare a worksheet
// with it; it knows nothing of the cell store.

#include "component/XLSWorksheet.h"
#include "workbook/References.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tallyra::test {

enum class TRefKind { Blank, Number, Text, Boolean, Error };

struct TRefCell {
  TRefKind Kind = TRefKind::Blank;
  double Number = 0;
  std::u16string Text;
  bool Boolean = false;
  int32_t Style = 0;
  bool operator==(const TRefCell&) const = default;
};

using TRefPos = std::pair<int32_t, int32_t>; // row, column: the map runs row by row

struct TRefSheet {
  std::map<TRefPos, TRefCell> Cells;
  std::vector<TXLSCellArea> Merged;
  std::map<TRefPos, std::u16string> Links;
};

inline bool RefMeets(const TXLSCellArea& A, const TXLSCellArea& B) {
  return A.Col1 <= B.Col2 && B.Col1 <= A.Col2 && A.Row1 <= B.Row2 && B.Row1 <= A.Row2;
}
inline bool RefWithin(const TXLSCellArea& A, const TXLSCellArea& B) {
  return A.Col1 >= B.Col1 && A.Col2 <= B.Col2 && A.Row1 >= B.Row1 && A.Row2 <= B.Row2;
}
inline bool RefHolds(const TXLSCellArea& A, const TRefPos& P) {
  return P.second >= A.Col1 && P.second <= A.Col2 && P.first >= A.Row1 && P.first <= A.Row2;
}

// Where a line goes when lines are inserted (ACount > 0 at AAt) or deleted
// (ACount < 0 from AAt); none for a deleted line.
inline std::optional<int32_t> RefMapLine(int32_t ALine, int32_t AAt, int32_t ACount) {
  if (ALine < AAt) return ALine;
  if (ACount > 0) return ALine + ACount;
  if (ALine < AAt - ACount) return std::nullopt;
  return ALine + ACount;
}

template <class T> void RefMapPlaces(std::map<TRefPos, T>& AMap, bool AColumns, int32_t AAt, int32_t ACount) {
  std::map<TRefPos, T> next;
  for (auto& [p, v] : AMap) {
    const auto line = RefMapLine(AColumns ? p.second : p.first, AAt, ACount);
    if (!line) continue;
    next[AColumns ? TRefPos{p.first, *line} : TRefPos{*line, p.second}] = std::move(v);
  }
  AMap = std::move(next);
}

// Lines inserted or deleted: cells and links move with their lines, merged
// areas stretch over inserted lines and shrink by deleted ones.
inline void RefShift(TRefSheet& ASheet, bool AColumns, int32_t AAt, int32_t ACount) {
  RefMapPlaces(ASheet.Cells, AColumns, AAt, ACount);
  RefMapPlaces(ASheet.Links, AColumns, AAt, ACount);
  std::vector<TXLSCellArea> merged;
  for (TXLSCellArea a : ASheet.Merged) {
    int32_t& lo = AColumns ? a.Col1 : a.Row1;
    int32_t& hi = AColumns ? a.Col2 : a.Row2;
    if (ACount > 0) {
      lo += lo >= AAt ? ACount : 0;
      hi += hi >= AAt ? ACount : 0;
    } else {
      const int32_t last = AAt - ACount - 1;
      lo = lo < AAt ? lo : lo > last ? lo + ACount : AAt;
      hi = hi < AAt ? hi : hi > last ? hi + ACount : AAt - 1;
      if (hi < lo) continue;
    }
    merged.push_back(a);
  }
  ASheet.Merged = merged;
}

// The cells, links and merged areas of a rectangle deleted with every option.
// The smallest rectangle around the sheet's cells; none without cells.
inline std::optional<TXLSCellArea> RefUsedArea(const TRefSheet& ASheet) {
  if (ASheet.Cells.empty()) return std::nullopt;
  TXLSCellArea a = MakeCellArea(XLS_MAXCOL, XLS_MAXROW, 0, 0);
  for (const auto& [p, c] : ASheet.Cells) {
    a.Col1 = std::min(a.Col1, p.second);
    a.Col2 = std::max(a.Col2, p.second);
    a.Row1 = std::min(a.Row1, p.first);
    a.Row2 = std::max(a.Row2, p.first);
  }
  return a;
}

inline void RefDeleteAll(TRefSheet& ASheet, const TXLSCellArea& AArea) {
  std::erase_if(ASheet.Cells, [&](const auto& e) { return RefHolds(AArea, e.first); });
  std::erase_if(ASheet.Links, [&](const auto& e) { return RefHolds(AArea, e.first); });
  std::erase_if(ASheet.Merged, [&](const TXLSCellArea& a) { return RefMeets(a, AArea); });
}

// The cells of ASrc's rectangle made those of the rectangle at the offset in
// ADest; with AMove the source cells go (the destination's stay written).
inline void RefCopyCells(TRefSheet& ASrc, const TXLSCellArea& AArea, TRefSheet& ADest, int32_t ADeltaCol,
                         int32_t ADeltaRow, bool AMove) {
  std::vector<std::pair<TRefPos, TRefCell>> taken;
  for (const auto& [p, c] : ASrc.Cells)
    if (RefHolds(AArea, p)) taken.emplace_back(p, c);
  if (AMove) std::erase_if(ASrc.Cells, [&](const auto& e) { return RefHolds(AArea, e.first); });
  const TXLSCellArea dest = MakeCellArea(AArea.Col1 + ADeltaCol, AArea.Row1 + ADeltaRow,
                                         AArea.Col2 + ADeltaCol, AArea.Row2 + ADeltaRow);
  std::erase_if(ADest.Cells, [&](const auto& e) { return RefHolds(dest, e.first); });
  for (const auto& [p, c] : taken)
    ADest.Cells[{p.first + ADeltaRow, p.second + ADeltaCol}] = c;
}

inline void RefCopyLinks(TRefSheet& ASheet, const TXLSCellArea& AArea, int32_t ADeltaCol, int32_t ADeltaRow,
                         bool AMove) {
  std::vector<std::pair<TRefPos, std::u16string>> taken;
  for (const auto& [p, l] : ASheet.Links)
    if (RefHolds(AArea, p)) taken.emplace_back(p, l);
  if (AMove) std::erase_if(ASheet.Links, [&](const auto& e) { return RefHolds(AArea, e.first); });
  const TXLSCellArea dest = MakeCellArea(AArea.Col1 + ADeltaCol, AArea.Row1 + ADeltaRow,
                                         AArea.Col2 + ADeltaCol, AArea.Row2 + ADeltaRow);
  std::erase_if(ASheet.Links, [&](const auto& e) { return RefHolds(dest, e.first); });
  for (const auto& [p, l] : taken)
    ASheet.Links[{p.first + ADeltaRow, p.second + ADeltaCol}] = l;
}

// Merged areas copied or moved with a rectangle within a sheet; false when a
// merged area lies partly in the way (the edit is refused).
inline bool RefCopyMerged(TRefSheet& ASheet, const TXLSCellArea& AArea, int32_t ADeltaCol, int32_t ADeltaRow,
                          bool AMove, bool ACheckOnly) {
  const TXLSCellArea dest = MakeCellArea(AArea.Col1 + ADeltaCol, AArea.Row1 + ADeltaRow,
                                         AArea.Col2 + ADeltaCol, AArea.Row2 + ADeltaRow);
  std::vector<TXLSCellArea> carried;
  for (const TXLSCellArea& a : ASheet.Merged) {
    const bool inside = RefWithin(a, AArea);
    if (AMove && RefMeets(a, AArea) && !inside) return false;
    if (!(inside && AMove) && RefMeets(a, dest) && !RefWithin(a, dest)) return false;
    if (inside) carried.push_back(a);
  }
  if (ACheckOnly) return true;
  std::erase_if(ASheet.Merged,
                [&](const TXLSCellArea& a) { return (AMove && RefWithin(a, AArea)) || RefWithin(a, dest); });
  for (const TXLSCellArea& a : carried)
    ASheet.Merged.push_back(
        MakeCellArea(a.Col1 + ADeltaCol, a.Row1 + ADeltaRow, a.Col2 + ADeltaCol, a.Row2 + ADeltaRow));
  return true;
}

// The worksheet's cells as model cells.
inline std::map<TRefPos, TRefCell> SheetCells(TXLSWorksheet& ASheet) {
  std::map<TRefPos, TRefCell> cells;
  TXLSCellMMU& store = ASheet.MMUCells();
  for (const TXLSCellPos& p : store.CellsInArea(0, 0, XLS_MAXCOL, XLS_MAXROW)) {
    const TXLSCellItem item = store.FindCell(p.Col, p.Row);
    TRefCell c;
    c.Style = TXLSCellMMU::GetStyle(item);
    switch (TXLSCellMMU::CellType(item)) {
    case TXLSCellType::xctFloat:
      c.Kind = TRefKind::Number;
      c.Number = TXLSCellMMU::GetFloat(item);
      break;
    case TXLSCellType::xctString:
      c.Kind = TRefKind::Text;
      c.Text = store.GetString(item);
      break;
    case TXLSCellType::xctBoolean:
      c.Kind = TRefKind::Boolean;
      c.Boolean = TXLSCellMMU::GetBoolean(item);
      break;
    case TXLSCellType::xctError:
      c.Kind = TRefKind::Error;
      c.Text = CellErrorToErrorText(TXLSCellMMU::GetError(item));
      break;
    default:
      break;
    }
    cells[{p.Row, p.Col}] = c;
  }
  return cells;
}

inline std::string RefText(const TRefPos& P) { return Utf16ToUtf8(CellRefText(P.second, P.first)); }

inline std::string RefCellText(const TRefCell& C) {
  std::ostringstream out;
  switch (C.Kind) {
  case TRefKind::Blank:
    out << "_";
    break;
  case TRefKind::Number:
    out << C.Number;
    break;
  case TRefKind::Text:
    out << "'" << Utf16ToUtf8(C.Text) << "'";
    break;
  case TRefKind::Boolean:
    out << (C.Boolean ? "TRUE" : "FALSE");
    break;
  case TRefKind::Error:
    out << Utf16ToUtf8(C.Text);
    break;
  }
  if (C.Style) out << "#" << C.Style;
  return out.str();
}

// The sheet's cells as text, row by row: "A1=1 B1='x'#3 A2=_".
inline std::string DumpCells(TXLSWorksheet& ASheet) {
  std::string text;
  for (const auto& [p, c] : SheetCells(ASheet))
    text += (text.empty() ? "" : " ") + RefText(p) + "=" + RefCellText(c);
  return text;
}

// Every difference between the sheet and the model, one line each.
inline std::vector<std::string> CompareWithModel(TXLSWorksheet& ASheet, const TRefSheet& AModel) {
  std::vector<std::string> diffs;
  const auto cells = SheetCells(ASheet);
  for (const auto& [p, c] : AModel.Cells) {
    const auto it = cells.find(p);
    if (it == cells.end())
      diffs.push_back(RefText(p) + ": missing, want " + RefCellText(c));
    else if (!(it->second == c))
      diffs.push_back(RefText(p) + ": " + RefCellText(it->second) + ", want " + RefCellText(c));
  }
  for (const auto& [p, c] : cells)
    if (!AModel.Cells.count(p)) diffs.push_back(RefText(p) + ": " + RefCellText(c) + ", want none");
  std::vector<std::string> have, want;
  for (const auto& area : ASheet.XwSheet().MergedCells())
    have.push_back(Utf16ToUtf8(area->AsString()));
  for (const TXLSCellArea& a : AModel.Merged)
    want.push_back(Utf16ToUtf8(a.Col1 == a.Col2 && a.Row1 == a.Row2
                                   ? CellRefText(a.Col1, a.Row1)
                                   : AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2)));
  std::sort(have.begin(), have.end());
  std::sort(want.begin(), want.end());
  if (have != want) {
    std::string h, w;
    for (const auto& s : have)
      h += s + " ";
    for (const auto& s : want)
      w += s + " ";
    diffs.push_back("merged: " + h + "want " + w);
  }
  std::map<TRefPos, std::u16string> links;
  for (const auto& link : ASheet.Hyperlinks())
    for (int32_t r = link->Row1(); r <= link->Row2(); ++r)
      for (int32_t c = link->Col1(); c <= link->Col2(); ++c)
        if (!links.count({r, c})) links[{r, c}] = static_cast<TXLSHyperlink*>(link.get())->Address();
  if (links != AModel.Links) {
    std::string h, w;
    for (const auto& [p, l] : links)
      h += RefText(p) + "=" + Utf16ToUtf8(l) + " ";
    for (const auto& [p, l] : AModel.Links)
      w += RefText(p) + "=" + Utf16ToUtf8(l) + " ";
    diffs.push_back("links: " + h + "want " + w);
  }
  return diffs;
}

} // namespace tallyra::test
