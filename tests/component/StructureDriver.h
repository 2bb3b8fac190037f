/*
 * Applies one random structure edit at a time to one of a workbook's first two sheets and mirrors
 * it on the matching TRefSheet in Model, so a test can compare the sheet with the model after each
 * step. A seeded std::mt19937 chooses the sheet, the kind of edit and its places. The sheet is
 * always changed first through the component's API, and then the model is changed to match. Where
 * merged areas may block an edit, the model is checked before it is changed. Step reports refusals
 * so the caller can expect error 3009. RefCompareCells supplies the cell ordering that the model's
 * sort uses.
 */
#pragma once
// One random structure edit at a time (rows and columns inserted, deleted
// and cleared, rectangles copied and moved within and between sheets, cells
// exchanged, areas merged and sorted, values and hyperlinks set), applied to a
// workbook's first two sheets and to the plain model of StructureModel.h.

#include "StructureModel.h"
#include "component/XLSDocument.h"
#include "workbook/Exception.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tallyra::test {

// The rank and value a sort compares (texts fold a to z unless case sensitive).
inline int32_t RefCompareCells(const TRefCell* A, const TRefCell* B, bool ACaseSensitive) {
  // A missing cell ranks 5, after every kind, so rows without a value in a column sort after those
  // with one; kinds other than number, text and boolean share rank 4.
  auto rank = [](const TRefCell* C) {
    if (!C) return 5;
    switch (C->Kind) {
    case TRefKind::Number:
      return 0;
    case TRefKind::Text:
      return 1;
    case TRefKind::Boolean:
      return 2;
    default:
      return 4;
    }
  };
  const int32_t ra = rank(A), rb = rank(B);
  if (ra != rb) return ra < rb ? -1 : 1;
  // Numbers order by value; a number against a text gives -1 from the rank test above.
  if (ra == 0 && A->Number != B->Number) return A->Number < B->Number ? -1 : 1;
  // false orders before true: A true and B false gives 1.
  if (ra == 2 && A->Boolean != B->Boolean) return A->Boolean ? 1 : -1;
  if (ra == 1) {
    // Only a to z fold, by subtracting 32, so 'a' compares as 'A'; without case sensitivity "a"
    // and "A" tie, and with it 'A' (65) comes before 'a' (97).
    auto fold = [&](char16_t c) {
      return !ACaseSensitive && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    };
    // The first differing character decides; when one text is a prefix of the other, the shorter
    // comes first.
    for (size_t i = 0; i < std::min(A->Text.size(), B->Text.size()); ++i)
      if (fold(A->Text[i]) != fold(B->Text[i])) return fold(A->Text[i]) < fold(B->Text[i]) ? -1 : 1;
    if (A->Text.size() != B->Text.size()) return A->Text.size() < B->Text.size() ? -1 : 1;
  }
  // Ties, including two blanks, give 0, which leaves the rows to the stable sort's original order.
  return 0;
}

// Holds a reference to the document and a seeded generator, so one seed repeats the same sequence
// of edits on the same library.
class TStructureDriver {
public:
  // AXF: formats besides 0 to give cells (the caller keeps them alive).
  TStructureDriver(TXLSDocument& ADoc, std::vector<int32_t> AXF, uint32_t ASeed)
      : FDoc(ADoc), FXF(std::move(AXF)), FRng(ASeed) {}

  // One model per sheet, indexed like FDoc.Items(s); public so the test can check and print them.
  TRefSheet Model[2];

  // One edit; AWhat tells what it was. True when the edit must be refused
  // with error 3009 (a merged area in the way).
  bool Step(std::string& AWhat) {
    // Both bounds are inclusive.
    auto pick = [&](int32_t ALo, int32_t AHi) {
      return std::uniform_int_distribution<int32_t>(ALo, AHi)(FRng);
    };
    // Mostly a small corner; now and then rows around the first block's end.
    auto row = [&] { return pick(0, 9) == 0 ? pick(250, 262) : pick(0, 14); };
    auto col = [&] { return pick(0, 7); };
    // One time in three format 0, otherwise a random entry of FXF, which must then hold at least
    // one index.
    auto style = [&] {
      return pick(0, 2) == 0 ? 0 : FXF[static_cast<size_t>(pick(0, static_cast<int32_t>(FXF.size()) - 1))];
    };
    // Up to three columns by four rows from a random corner: with c1=2, r1=5 and picks 2 and 3,
    // the area is C6:E9.
    auto rect = [&] {
      int32_t c1 = col(), r1 = row();
      return MakeCellArea(c1, r1, c1 + pick(0, 2), r1 + pick(0, 3));
    };
    const int32_t s = pick(0, 1);
    TXLSWorksheet& sheet = *FDoc.Items(s);
    TRefSheet& model = Model[s];
    bool refused = false;
    // Eighteen outcomes weight the edits: values three, merges and in-sheet rectangle copies two
    // each, whole rows or columns the rest.
    switch (pick(0, 17)) {
    case 0:
    case 1:
    case 2: { // a value with a format
      const int32_t c = col(), r = row(), st = style();
      TRefCell cell;
      cell.Style = st;
      switch (pick(0, 3)) {
      case 0:
        cell.Kind = TRefKind::Number;
        cell.Number = pick(-5, 5);
        sheet.MMUCells().StoreFloat(c, r, st, cell.Number);
        break;
      case 1:
        cell.Kind = TRefKind::Text;
        // The texts b, a and A make case sensitivity change a sort's outcome.
        cell.Text = pick(0, 1) ? u"b" : (pick(0, 1) ? u"a" : u"A");
        sheet.MMUCells().StoreString(c, r, st, cell.Text);
        break;
      case 2:
        cell.Kind = TRefKind::Boolean;
        cell.Boolean = pick(0, 1);
        sheet.MMUCells().StoreBoolean(c, r, st, cell.Boolean);
        break;
      default:
        sheet.MMUCells().StoreBlank(c, r, st);
      }
      // The model replaces any earlier cell here, format included.
      model.Cells[{r, c}] = cell;
      AWhat = "store " + RefText({r, c});
      break;
    }
    case 3: { // a hyperlink
      const int32_t c = col(), r = row();
      const std::u16string address = u"http://host/" + Utf8ToUtf16(std::to_string(pick(0, 99)));
      sheet.SetAsHyperlink(c, r, address);
      model.Links[{r, c}] = address;
      AWhat = "link " + RefText({r, c});
      break;
    }
    case 4: { // rows inserted
      // One time in six, 300 rows are inserted.
      const int32_t at = row(), count = pick(0, 5) == 0 ? 300 : pick(1, 3);
      AWhat = "insert rows " + std::to_string(at) + "+" + std::to_string(count);
      sheet.InsertRows(at, count);
      RefShift(model, false, at, count);
      // New rows take the formats of the row above: with at=4, count=2 and C4 formatted 7, C5 and
      // C6 become blanks formatted 7. The loop reads a copy of the cells because it inserts into
      // them.
      if (at > 0)
        for (auto [p, c] : std::map(model.Cells))
          if (p.first == at - 1 && c.Style != 0)
            for (int32_t r = at; r < at + count; ++r)
              model.Cells[{r, p.second}] = TRefCell{TRefKind::Blank, 0, u"", false, c.Style};
      break;
    }
    case 5: { // columns inserted
      const int32_t at = col(), count = pick(1, 2);
      AWhat = "insert columns " + std::to_string(at) + "+" + std::to_string(count);
      sheet.InsertColumns(at, count);
      RefShift(model, true, at, count);
      // The same rule for columns, taking the formats of the column to the left.
      if (at > 0)
        for (auto [p, c] : std::map(model.Cells))
          if (p.second == at - 1 && c.Style != 0)
            for (int32_t k = at; k < at + count; ++k)
              model.Cells[{p.first, k}] = TRefCell{TRefKind::Blank, 0, u"", false, c.Style};
      break;
    }
    case 6: { // rows deleted
      const int32_t r1 = row(), r2 = r1 + (pick(0, 5) == 0 ? 260 : pick(0, 2));
      AWhat = "delete rows " + std::to_string(r1) + ".." + std::to_string(r2);
      sheet.DeleteRows(r1, r2);
      // A deletion is a negative shift: rows 3..5 give RefShift at 3 by -3.
      RefShift(model, false, r1, -(r2 - r1 + 1));
      break;
    }
    case 7: { // columns deleted
      const int32_t c1 = col(), c2 = c1 + pick(0, 1);
      AWhat = "delete columns " + std::to_string(c1) + ".." + std::to_string(c2);
      sheet.DeleteColumns(c1, c2);
      RefShift(model, true, c1, -(c2 - c1 + 1));
      break;
    }
    case 8: { // rows or columns cleared
      const bool columns = pick(0, 1);
      const int32_t a = columns ? col() : row(), b = a + pick(0, 1);
      AWhat = std::string("clear ") + (columns ? "columns " : "rows ") + std::to_string(a) + ".." +
              std::to_string(b);
      if (columns)
        sheet.ClearColumns(a, b);
      else
        sheet.ClearRows(a, b);
      // Clearing whole rows or columns drops every model cell in them, formatted or not.
      RefDeleteAll(model, columns ? MakeCellArea(a, 0, b, XLS_MAXROW) : MakeCellArea(0, a, XLS_MAXCOL, b));
      break;
    }
    case 9: { // values cleared
      const TXLSCellArea a = rect();
      AWhat = "clear cells " + Utf16ToUtf8(AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2));
      sheet.CelarCells(a.Col1, a.Row1, a.Col2, a.Row2);
      // Unformatted cells go; formatted ones stay as blanks keeping their format. Links inside the
      // area and any merged area touching it go too.
      std::erase_if(model.Cells, [&](const auto& e) { return RefHolds(a, e.first) && e.second.Style == 0; });
      for (auto& [p, c] : model.Cells)
        if (RefHolds(a, p)) c = TRefCell{TRefKind::Blank, 0, u"", false, c.Style};
      std::erase_if(model.Links, [&](const auto& e) { return RefHolds(a, e.first); });
      std::erase_if(model.Merged, [&](const TXLSCellArea& m) { return RefMeets(m, a); });
      break;
    }
    case 10:
    case 11: { // a rectangle copied or moved within the sheet
      const TXLSCellArea a = rect();
      const int32_t dc = col(), dr = row();
      const bool move = pick(0, 1), merged = pick(0, 1);
      TCopyCellsOptions options{TCopyCellsOption::ccoCopyValues};
      if (merged) options.include(TCopyCellsOption::ccoCopyMerged);
      AWhat = std::string(move ? "move " : "copy ") +
              Utf16ToUtf8(AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2)) + " to " + RefText({dr, dc}) +
              (merged ? " with merged" : "");
      if (move)
        sheet.MoveCells(a.Col1, a.Row1, a.Col2, a.Row2, dc, dr, options);
      else
        sheet.CopyCells(a.Col1, a.Row1, a.Col2, a.Row2, dc, dr, options);
      const int32_t ddc = dc - a.Col1, ddr = dr - a.Row1;
      // A copy onto itself leaves the model as it was and is never counted as refused.
      if (ddc == 0 && ddr == 0) break;
      // The first RefCopyMerged call, with true, only decides whether the merged areas allow the
      // edit, so a refusal leaves cells, links and merged areas untouched; the second call, after
      // cells and links, applies it.
      if (merged && !RefCopyMerged(model, a, ddc, ddr, move, true)) {
        refused = true;
        break;
      }
      RefCopyCells(model, a, model, ddc, ddr, move);
      RefCopyLinks(model, a, ddc, ddr, move);
      if (merged) RefCopyMerged(model, a, ddc, ddr, move, false);
      break;
    }
    case 12: { // a rectangle, rows or columns to the other sheet
      const int32_t d = 1 - s;
      const bool move = pick(0, 1);
      const int32_t kind = pick(0, 2);
      TXLSCellArea a = rect();
      int32_t dc = col(), dr = row();
      // Rows and columns carry their cells within the source's used area.
      const std::optional<TXLSCellArea> used = RefUsedArea(model);
      std::string asked =
          Utf16ToUtf8(AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2)) + " to " + RefText({dr, dc});
      if (kind == 1) {
        if (move)
          FDoc.MoveRows(s, a.Row1, a.Row2, d, dr);
        else
          FDoc.CopyRows(s, a.Row1, a.Row2, d, dr);
        asked = "rows " + std::to_string(a.Row1 + 1) + ":" + std::to_string(a.Row2 + 1) + " to row " +
                std::to_string(dr + 1);
        // With no used area, Col2 of -1 makes an empty area and nothing is copied; dc equals Col1,
        // so the column offset is 0.
        a = used ? MakeCellArea(used->Col1, a.Row1, used->Col2, a.Row2) : MakeCellArea(0, a.Row1, -1, a.Row2);
        dc = a.Col1;
      } else if (kind == 2) {
        if (move)
          FDoc.MoveColumns(s, a.Col1, a.Col2, d, dc);
        else
          FDoc.CopyColumns(s, a.Col1, a.Col2, d, dc);
        asked = "columns " + std::to_string(a.Col1 + 1) + ":" + std::to_string(a.Col2 + 1) + " to column " +
                std::to_string(dc + 1);
        a = used ? MakeCellArea(a.Col1, used->Row1, a.Col2, used->Row2) : MakeCellArea(a.Col1, 0, a.Col2, -1);
        dr = a.Row1;
      } else if (move) {
        FDoc.MoveCells(s, a.Col1, a.Row1, a.Col2, a.Row2, d, dc, dr, XLS_COPY_WHOLE);
      } else {
        FDoc.CopyCells(s, a.Col1, a.Row1, a.Col2, a.Row2, d, dc, dr, XLS_COPY_WHOLE);
      }
      AWhat = std::string(move ? "move " : "copy ") + asked + " on sheet " + std::to_string(d);
      // Between sheets the model copies cells only; a move then clears the source area.
      RefCopyCells(model, a, Model[d], dc - a.Col1, dr - a.Row1, false);
      if (move) RefDeleteAll(model, a);
      break;
    }
    case 13: { // two cells exchanged
      const int32_t c1 = col(), r1 = row(), c2 = col(), r2 = row();
      AWhat = "exchange " + RefText({r1, c1}) + " " + RefText({r2, c2});
      sheet.MMUCells().ExchangeCells(c1, r1, c2, r2);
      // Both cells are taken out before either is put back, so an exchange with an empty cell
      // moves one value, and a cell exchanged with itself is restored.
      auto a = model.Cells.extract({r1, c1});
      auto b = model.Cells.extract({r2, c2});
      if (a) model.Cells[{r2, c2}] = a.mapped();
      if (b) model.Cells[{r1, c1}] = b.mapped();
      break;
    }
    case 14:
    case 15: { // an area merged
      const TXLSCellArea a = rect();
      AWhat = "merge " + Utf16ToUtf8(AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2));
      const bool done = sheet.MergeCells(a.Col1, a.Row1, a.Col2, a.Row2);
      // Any existing model area touching the new one must make MergeCells fail; otherwise it must
      // succeed.
      if (std::any_of(model.Merged.begin(), model.Merged.end(),
                      [&](const TXLSCellArea& m) { return RefMeets(m, a); })) {
        refused = true;
        EXPECT_FALSE(done) << AWhat;
        break;
      }
      EXPECT_TRUE(done) << AWhat;
      model.Merged.push_back(a);
      // The first cell in the map's order inside the area (rows before columns) keeps its value at
      // the top-left; with values at C2 and B3 in B2:C3, C2's cell lands at B2 and every other
      // cell of the area becomes a default cell.
      std::optional<TRefPos> first;
      for (const auto& [p, c] : model.Cells)
        if (RefHolds(a, p)) {
          first = p;
          break;
        }
      const std::optional<TRefCell> kept = first ? std::optional(model.Cells[*first]) : std::nullopt;
      for (int32_t r = a.Row1; r <= a.Row2; ++r)
        for (int32_t c = a.Col1; c <= a.Col2; ++c)
          model.Cells[{r, c}] = TRefCell();
      if (kept) {
        model.Cells.erase(*first);
        model.Cells[{a.Row1, a.Col1}] = *kept;
      }
      break;
    }
    case 16: { // an area sorted
      TXLSCellArea a = rect();
      // Up to four more rows widen the sort.
      a.Row2 += pick(0, 4);
      const bool ascending = pick(0, 1), caseSensitive = pick(0, 1);
      AWhat = "sort " + Utf16ToUtf8(AreaRefText(a.Col1, a.Row1, a.Col2, a.Row2)) +
              (ascending ? " up" : " down") + (caseSensitive ? " case" : "");
      std::vector<int32_t> keyRows;
      // A key row is any row with a model cell in the first column, blanks included.
      for (int32_t r = a.Row1; r <= a.Row2; ++r)
        if (model.Cells.count({r, a.Col1})) keyRows.push_back(r);
      // The rows from the first to the last key take part; a merged area
      // over them must lie in one of them, within the sorted columns.
      const TXLSCellArea sorted =
          keyRows.size() < 2 ? TXLSCellArea{} : MakeCellArea(a.Col1, keyRows.front(), a.Col2, keyRows.back());
      const bool blocked = keyRows.size() >= 2 &&
                           std::any_of(model.Merged.begin(), model.Merged.end(), [&](const TXLSCellArea& m) {
                             // A merged area blocks when it touches the sorted rows and either
                             // reaches outside them and the sorted columns or covers more than one
                             // row.
                             return RefMeets(m, sorted) && (!RefWithin(m, sorted) || m.Row1 != m.Row2);
                           });
      bool raised = false;
      try {
        sheet.Sort(a.Col1, a.Row1, a.Col2, a.Row2, ascending, caseSensitive);
      } catch (const Exception&) {
        raised = true;
      }
      // Sort must raise exactly when the model says it is blocked.
      EXPECT_EQ(raised, blocked) << AWhat;
      if (keyRows.size() < 2 || blocked) break;
      std::vector<int32_t> order;
      for (int32_t r = keyRows.front(); r <= keyRows.back(); ++r)
        order.push_back(r);
      auto at = [&](int32_t r, int32_t c) -> const TRefCell* {
        const auto it = model.Cells.find({r, c});
        return it == model.Cells.end() ? nullptr : &it->second;
      };
      // Rows compare column by column from the left; with keys 3, 1, 2 in rows 0 to 2 ascending,
      // order becomes 1, 2, 0 and dest maps 1 to 0, 2 to 1 and 0 to 2.
      std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        for (int32_t c = a.Col1; c <= a.Col2; ++c) {
          const int32_t k = RefCompareCells(at(x, c), at(y, c), caseSensitive);
          if (k != 0) return ascending ? k < 0 : k > 0;
        }
        return false;
      });
      std::map<int32_t, int32_t> dest; // a row's new place
      for (size_t i = 0; i < order.size(); ++i)
        dest[order[i]] = keyRows.front() + static_cast<int32_t>(i);
      // Writes go to a copy while at() reads the old cells; a target is erased first, so an empty
      // source cell empties its target.
      std::map<TRefPos, TRefCell> next = model.Cells;
      for (size_t i = 0; i < order.size(); ++i)
        for (int32_t c = a.Col1; c <= a.Col2; ++c) {
          const int32_t to = keyRows.front() + static_cast<int32_t>(i);
          next.erase({to, c});
          if (const TRefCell* cell = at(order[i], c)) next[{to, c}] = *cell;
        }
      model.Cells = next;
      // Each cell's hyperlink and each one-row merged area go with the row.
      std::map<TRefPos, std::u16string> links;
      for (const auto& [p, l] : model.Links)
        links[RefHolds(sorted, p) ? TRefPos{dest[p.first], p.second} : p] = l;
      model.Links = links;
      for (TXLSCellArea& m : model.Merged)
        if (RefMeets(m, sorted)) m.Row1 = m.Row2 = dest[m.Row1];
      break;
    }
    default: { // whole rows or columns copied or moved within the sheet
      const bool columns = pick(0, 1), move = pick(0, 1);
      const int32_t a = columns ? col() : row(), b = a + pick(0, 1), dest = columns ? col() : row();
      AWhat = std::string(move ? "move " : "copy ") + (columns ? "columns " : "rows ") + std::to_string(a) +
              ".." + std::to_string(b) + " to " + std::to_string(dest);
      if (columns && move)
        sheet.MoveColumns(a, b, dest);
      else if (columns)
        sheet.CopyColumns(a, b, dest);
      else if (move)
        sheet.MoveRows(a, b, dest);
      else
        sheet.CopyRows(a, b, dest);
      if (a == dest) break;
      const TXLSCellArea area =
          columns ? MakeCellArea(a, 0, b, XLS_MAXROW) : MakeCellArea(0, a, XLS_MAXCOL, b);
      const int32_t dc = columns ? dest - a : 0, dr = columns ? 0 : dest - a;
      if (!RefCopyMerged(model, area, dc, dr, move, true)) {
        refused = true;
        break;
      }
      RefCopyCells(model, area, model, dc, dr, move);
      RefCopyLinks(model, area, dc, dr, move);
      RefCopyMerged(model, area, dc, dr, move, false);
    }
    }
    // Every break leaves the switch, so each edit's text names its sheet.
    AWhat += " on sheet " + std::to_string(s);
    return refused;
  }

private:
  // The caller owns the document, which must hold at least two sheets.
  TXLSDocument& FDoc;
  std::vector<int32_t> FXF;
  std::mt19937 FRng;
};

} // namespace tallyra::test
