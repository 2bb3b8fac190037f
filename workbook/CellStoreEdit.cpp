// The cell store's structure edits: rows moved, dropped and given headers,
// columns inserted and removed in every row, and single cells copied out,
// stored again, moved and swapped.
//
// Rows move as whole vectors: within a block a row only hands its offset to
// another row, across blocks its vector is copied. Columns are edited row by
// row through the vector layer. Every cell and row header that leaves the
// store gives its uses back, so the audit of format and string uses holds
// after every operation.

#include "workbook/CellStore.h"

#include "workbook/Exception.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <cstring>

namespace tallyra {

namespace {

// A row lives in block row / RowsPerBlock at slot row % RowsPerBlock; every loop below splits rows
// that way.
constexpr int32_t RowsPerBlock = XLSMMUVectorsPerBlock;

// An extended item's data begins with a u16 byte count, which DetachedSize reads; other items have
// a size fixed by the layout.
bool IsExtendedCode(int32_t AXLate) { return (AXLate & XLS_CELL_EXTENDED) != 0; }

// The bytes of a detached copy: the fixed-size item with its style word, or a
// formula's u16 size and the bytes it counts.
int32_t DetachedSize(const TXLSCellItem& ACell) {
  // Only the low five bits name the kind; bit 0x20 set is refused in both branches below.
  const int32_t code = ACell.XLate & 0x1F;
  if (IsExtendedCode(ACell.XLate)) {
    // Only the formula kinds are extended here: the copy takes the size word plus the bytes it
    // counts, so a size word of 10 gives 12 bytes.
    if ((ACell.XLate & 0x20) == 0 && code >= XLS_CELL_FORMULA_FLOAT && code <= XLS_CELL_FORMULA_ERROR)
      return 2 + MMUGetU16(ACell.Data);
  } else if ((ACell.XLate & 0x20) == 0 && code >= XLS_CELL_BLANK && code <= XLS_CELL_ERROR) {
    // Fixed-size kinds take their byte count from the layout table, indexed by the low seven bits.
    return XLSCellStoreLayout.XLate[static_cast<size_t>(ACell.XLate & 0x7F)];
  }
  // Any other code, including one with bit 0x20 set, raises before CopyCell takes any use.
  throw Exception("Invalid XLate value \"" + std::to_string(ACell.XLate) + "\"");
}

// The row's style is the u16 one byte into the row header.
int32_t HeaderStyle(const uint8_t* AVector) { return MMUGetU16(AVector + XLSMMURowHeaderOffs + 1); }

} // namespace

// --- TXLSCellCopy --------------------------------------------------------------------------

TXLSCellCopy& TXLSCellCopy::operator=(TXLSCellCopy&& AOther) noexcept {
  // Without this guard Free would give back the uses this copy is about to take over from itself.
  if (this == &AOther) return *this;
  // Uses held by this copy are given back before it takes over the other's.
  Free();
  FXLate = AOther.FXLate;
  FBytes = std::move(AOther.FBytes);
  FStyles = AOther.FStyles;
  FSST = AOther.FSST;
  // With FStyles null the moved-from copy's Free returns at once, so the uses are given back only
  // once.
  AOther.FStyles = nullptr;
  AOther.FSST = nullptr;
  AOther.FBytes.clear();
  return *this;
}

TXLSCellItem TXLSCellCopy::Item() const {
  // The readers take a mutable address; a copy is never written through it.
  return Empty() ? TXLSCellItem() : TXLSCellItem{FXLate, const_cast<TMMUPtr>(FBytes.data())};
}

void TXLSCellCopy::Free() {
  // No FStyles means the copy holds no uses: it is empty, already freed or moved from.
  if (!FStyles) return;
  const TXLSCellItem item = Item();
  // Gives back the style use and, for a string cell, the string use CopyCell took.
  FStyles->XFEditor().FreeStyle(TXLSCellMMU::GetStyle(item));
  const int32_t sst = TXLSCellMMU::GetStringSST(item);
  if (sst >= 0) FSST->ReleaseString(sst);
  FStyles = nullptr;
  FSST = nullptr;
  FBytes.clear();
}

// --- Blocks -----------------------------------------------------------------------------------

TXLSMMUBlockManager& TXLSCellMMU::AtBlock(size_t ABlock) {
  TXLSMMUBlock* block = &FBlocks[ABlock];
  // The manager is rebound only when it points at another block.
  if (FBlockManager.Block() != block) FBlockManager.SetBlock(block);
  return FBlockManager;
}

void TXLSCellMMU::GrowBlocks(size_t ACount) {
  if (FBlocks.size() >= ACount) return;
  // resize may reallocate the block array, so the manager must not keep a pointer into it; it is
  // rebound to the first block after.
  FBlockManager.SetBlock(nullptr); // the array moves
  // Never shrinks: a count at or below the current size returned above.
  FBlocks.resize(ACount);
  FBlockManager.SetBlock(&FBlocks.front());
}

void TXLSCellMMU::TrimBlocks() {
  FBlockManager.SetBlock(nullptr);
  // Only trailing blocks without memory are dropped; empty blocks between rows stay so indexes
  // keep their meaning.
  while (!FBlocks.empty() && FBlocks.back().Memory.empty())
    FBlocks.pop_back();
  // With no blocks left the manager stays unbound.
  if (!FBlocks.empty()) FBlockManager.SetBlock(&FBlocks.front());
}

int32_t TXLSCellMMU::LastRow() const {
  // Scans blocks from the last back and slots from the highest down, so the first slot with a
  // vector found is the last row.
  for (size_t k = FBlocks.size(); k-- > 0;) {
    const TXLSMMUBlock& block = FBlocks[k];
    if (block.Memory.empty()) continue;
    for (int32_t r = RowsPerBlock - 1; r >= 0; --r)
      if (block.VectorsOffs[static_cast<size_t>(r)] >= 0) return static_cast<int32_t>(k) * RowsPerBlock + r;
  }
  // -1 when no block holds a row vector.
  return -1;
}

// Gives back the uses of a row's cells from ACol1 to ACol2 and, with AHeader, of its header style;
// the vector's memory is left to the caller.
void TXLSCellMMU::ReleaseVectorUses(const uint8_t* AVector, int32_t ACol1, int32_t ACol2, bool AHeader) {
  if (AHeader) Editor().FreeStyle(HeaderStyle(AVector));
  TXLSMMUVectorIterator it(XLSCellStoreLayout);
  it.Clear(const_cast<TMMUPtr>(AVector)); // read only
  for (int32_t col = std::max(ACol1, 0); it.FindNext(col) && col <= ACol2; ++col)
    ReleaseCellUses(TXLSCellItem{it.ItemXL(), it.ResItem()});
}

void TXLSCellMMU::VisitCellsInArea(
    int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
    const std::function<void(int32_t ACol, int32_t ARow, const TXLSCellItem& ACell)>& AOnCell) {
  // Negative starts are clamped to 0; an empty range visits nothing.
  ARow1 = std::max(ARow1, 0);
  ACol1 = std::max(ACol1, 0);
  if (ARow1 > ARow2 || ACol1 > ACol2) return;
  // Rows beyond the stored blocks hold nothing, so the scan ends at the last row of the last block
  // (-1 with no blocks).
  const int64_t end = std::min<int64_t>(ARow2, int64_t{BlockCount()} * RowsPerBlock - 1);
  TXLSMMUVectorIterator it(XLSCellStoreLayout);
  for (int64_t row = ARow1; row <= end; ++row) {
    const TXLSMMUBlock& block = FBlocks[static_cast<size_t>(row / RowsPerBlock)];
    if (block.Memory.empty()) {
      // A block without memory is passed over whole: row jumps to the block's last row, and ++row
      // lands on the next block's first row.
      row = (row / RowsPerBlock + 1) * RowsPerBlock - 1;
      continue;
    }
    const int32_t offs = block.VectorsOffs[static_cast<size_t>(row % RowsPerBlock)];
    if (offs < 0) continue;
    it.Clear(const_cast<TMMUPtr>(block.Memory.data()) + offs); // read only
    for (int32_t col = ACol1; it.FindNext(col) && col <= ACol2; ++col)
      AOnCell(col, static_cast<int32_t>(row), TXLSCellItem{it.ItemXL(), it.ResItem()});
  }
}

// Positions come in row order, and by column within a row.
std::vector<TXLSCellPos> TXLSCellMMU::CellsInArea(int32_t ACol1, int32_t ARow1, int32_t ACol2,
                                                  int32_t ARow2) {
  std::vector<TXLSCellPos> cells;
  VisitCellsInArea(ACol1, ARow1, ACol2, ARow2, [&](int32_t ACol, int32_t ARow, const TXLSCellItem&) {
    cells.push_back({ACol, ARow});
  });
  return cells;
}

// --- Rows -------------------------------------------------------------------------------------

void TXLSCellMMU::InsertRows(int32_t ARow, int32_t ACount) {
  // The scope records the call even when the checks below make it do nothing, so a replay makes
  // the same call.
  const TXLSCellMMUDebugScope debug(FDebugData, u"InsertRows", {ARow, ACount});
  if (ARow < 0 || ARow > XLS_MAXROW || ACount < 1) return;
  const int32_t last = LastRow();
  // Inserting below the last stored row moves nothing.
  if (ARow > last) return;
  // The farthest destination, clamped to the sheet; blocks are grown to hold it before any row
  // moves.
  const int64_t reach = std::min<int64_t>(int64_t{last} + ACount, XLS_MAXROW);
  GrowBlocks(static_cast<size_t>(reach / RowsPerBlock) + 1);
  // From the last row up, so that every destination has already handed its
  // own vector on.
  for (int32_t s = last; s >= ARow; --s) {
    const size_t sk = static_cast<size_t>(s) / RowsPerBlock;
    const int32_t sv = s % RowsPerBlock;
    const bool has = FBlocks[sk].VectorsOffs[static_cast<size_t>(sv)] >= 0;
    const int64_t d = int64_t{s} + ACount;
    // A row pushed past XLS_MAXROW leaves the sheet: its cell and header uses are given back and
    // its vector freed.
    if (d > XLS_MAXROW) {
      if (!has) continue;
      TXLSMMUBlockManager& bm = AtBlock(sk);
      ReleaseVectorUses(bm.GetVector(sv), 0, XLS_MAXCOL, true);
      bm.FreeVector(sv);
      continue;
    }
    const size_t dk = static_cast<size_t>(d) / RowsPerBlock;
    const auto dv = static_cast<int32_t>(d % RowsPerBlock);
    // Skipped only when neither source nor destination holds a vector.
    if (!has && FBlocks[dk].VectorsOffs[static_cast<size_t>(dv)] < 0) continue;
    if (sk == dk) {
      AtBlock(sk).MoveVector(sv, dv);
    } else {
      // The source vector stays in place after the copy; the loop below frees it.
      const std::vector<uint8_t> copy = AtBlock(sk).CopyVector(sv);
      AtBlock(dk).InsertVector(dv, copy);
    }
  }
  // The rows copied across blocks are still in their old places.
  const int64_t stale = std::min<int64_t>(int64_t{ARow} + ACount - 1, last);
  // These places were vacated; a vector still there is a copy whose uses went with it, so it is
  // freed without giving uses back. E.g. ARow 10, ACount 3, last 11: rows 10 and 11 are checked.
  for (int64_t r = ARow; r <= stale; ++r) {
    const size_t k = static_cast<size_t>(r / RowsPerBlock);
    const auto v = static_cast<int32_t>(r % RowsPerBlock);
    if (FBlocks[k].VectorsOffs[static_cast<size_t>(v)] >= 0) AtBlock(k).FreeVector(v);
  }
}

// Rows are emptied in place; rows below do not move.
void TXLSCellMMU::DeleteRows(int32_t ARow1, int32_t ARow2) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"DeleteRows", {ARow1, ARow2});
  if (ARow1 < 0 || ARow1 > ARow2 || ARow2 > XLS_MAXROW || FBlocks.empty()) return;
  // Rows beyond the stored blocks hold nothing, so the range is clamped to them.
  const int64_t last = std::min<int64_t>(ARow2, int64_t{BlockCount()} * RowsPerBlock - 1);
  for (int64_t k = ARow1 / RowsPerBlock; k <= last / RowsPerBlock; ++k) {
    TXLSMMUBlock& block = FBlocks[static_cast<size_t>(k)];
    if (block.Memory.empty()) continue;
    // lo and hi are the range's slots within block k, the whole block for blocks strictly inside
    // the range.
    const auto lo = static_cast<int32_t>(std::max<int64_t>(ARow1, k * RowsPerBlock) - k * RowsPerBlock);
    const auto hi =
        static_cast<int32_t>(std::min<int64_t>(last, k * RowsPerBlock + RowsPerBlock - 1) - k * RowsPerBlock);
    for (int32_t v = lo; v <= hi; ++v) {
      const int32_t offs = block.VectorsOffs[static_cast<size_t>(v)];
      // Uses are given back while the vectors can still be read.
      if (offs >= 0) ReleaseVectorUses(block.Memory.data() + offs, 0, XLS_MAXCOL, true);
    }
    if (lo == 0 && hi == RowsPerBlock - 1) {
      // The whole block goes at once.
      FBlockManager.SetBlock(nullptr);
      block = TXLSMMUBlock();
    } else {
      AtBlock(static_cast<size_t>(k)).FreeVectors(lo, hi);
    }
  }
  // Blocks emptied at the end are dropped.
  TrimBlocks();
}

void TXLSCellMMU::DeleteAndShiftRows(int32_t ARow1, int32_t ARow2) {
  // One line is recorded; the DeleteRows call below runs under this scope, so it adds no line of
  // its own.
  const TXLSCellMMUDebugScope debug(FDebugData, u"DeleteAndShiftRows", {ARow1, ARow2});
  if (ARow1 < 0 || ARow1 > ARow2 || ARow2 > XLS_MAXROW || FBlocks.empty()) return;
  DeleteRows(ARow1, ARow2);
  const int32_t count = ARow2 - ARow1 + 1;
  // Taken after DeleteRows, which may have dropped trailing blocks.
  const int64_t end = int64_t{BlockCount()} * RowsPerBlock - 1;
  // From the first row below the gap down: every destination is empty by then.
  for (int64_t s = int64_t{ARow2} + 1; s <= end; ++s) {
    const size_t sk = static_cast<size_t>(s / RowsPerBlock);
    const auto sv = static_cast<int32_t>(s % RowsPerBlock);
    if (FBlocks[sk].Memory.empty()) {
      s = (s / RowsPerBlock + 1) * RowsPerBlock - 1; // a block without rows
      continue;
    }
    if (FBlocks[sk].VectorsOffs[static_cast<size_t>(sv)] < 0) continue;
    const int64_t d = s - count;
    const size_t dk = static_cast<size_t>(d / RowsPerBlock);
    const auto dv = static_cast<int32_t>(d % RowsPerBlock);
    if (sk == dk) {
      AtBlock(sk).MoveVector(sv, dv);
    } else {
      const std::vector<uint8_t> copy = AtBlock(sk).CopyVector(sv);
      AtBlock(dk).InsertVector(dv, copy);
      // Freed at once, unlike in InsertRows: this place is the destination of a row count further
      // down, still to be visited.
      AtBlock(sk).FreeVector(sv);
    }
  }
  // The shift can empty trailing blocks.
  TrimBlocks();
}

// One entry per row of the range, none for a row without a vector or beyond the stored blocks; an
// invalid range gives an empty list.
std::vector<std::optional<TXLSMMURowHeader>> TXLSCellMMU::RowHeaders(int32_t ARow1, int32_t ARow2) {
  std::vector<std::optional<TXLSMMURowHeader>> headers;
  if (ARow1 < 0 || ARow1 > ARow2 || ARow2 > XLS_MAXROW) return headers;
  headers.resize(static_cast<size_t>(ARow2 - ARow1) + 1);
  const int64_t end = std::min<int64_t>(ARow2, int64_t{BlockCount()} * RowsPerBlock - 1);
  for (int64_t r = ARow1; r <= end; ++r) {
    const TXLSMMUBlock& block = FBlocks[static_cast<size_t>(r / RowsPerBlock)];
    const int32_t offs = block.VectorsOffs[static_cast<size_t>(r % RowsPerBlock)];
    if (offs >= 0)
      headers[static_cast<size_t>(r - ARow1)] =
          TXLSMMURowHeaderRef(const_cast<TMMUPtr>(block.Memory.data()) + offs + XLSMMURowHeaderOffs).Value();
  }
  return headers;
}

// Rows past XLS_MAXROW are dropped. Each row opens its own scope, so called from ClearRowHeaders
// it records nothing of its own.
void TXLSCellMMU::SetRowHeaders(int32_t ADestRow, std::span<const std::optional<TXLSMMURowHeader>> AHeaders) {
  if (ADestRow < 0) return;
  for (size_t i = 0; i < AHeaders.size(); ++i) {
    const int64_t row = int64_t{ADestRow} + static_cast<int64_t>(i);
    if (row > XLS_MAXROW) break;
    const auto d = static_cast<int32_t>(row);
    const std::optional<TXLSMMURowHeader>& h = AHeaders[i];
    // Each row on its own line, with the header it is given: a replay needs
    // neither the list nor the store it came from. A row given none is what
    // ClearRowHeaders does to it.
    const TXLSCellMMUDebugScope debug =
        h ? TXLSCellMMUDebugScope(
                FDebugData, u"RowHeader",
                {d, h->Style,
                 static_cast<int32_t>(h->Options.bits()) | (h->Height ? 0 : XLS_ROW_NO_OWN_HEIGHT_BIT),
                 h->OutlineLevel, h->Height.value_or(XLS_ROW_DEFAULT_HEIGHT_WORD)})
          : TXLSCellMMUDebugScope(FDebugData, u"ClearRowHeaders", {d, d});
    if (!h) {
      // A row without a vector has no header to clear.
      if (!SelectExisting(d)) continue;
      TMMUPtr vector = FBlockManager.GetVector(d & 0xFF);
      if (!vector) continue;
      const int32_t old = HeaderStyle(vector);
      // A row without items goes altogether; a row with cells keeps its vector with the default
      // header, which takes a default use.
      if (FBlockManager.VectManager().ItemCount() == 0) {
        FBlockManager.FreeVector(d & 0xFF);
      } else {
        Editor().UseDefault();
        TXLSMMURowHeaderRef(vector + XLSMMURowHeaderOffs).Assign(FDefaultRowHdr);
      }
      // The old style's use is given back in both cases.
      Editor().FreeStyle(old);
      continue;
    }
    // The new style's use is taken before the write; if the write raises it is given back and the
    // old header keeps its use.
    Editor().UseStyle(h->Style);
    int32_t old = -1;
    try {
      // old stays -1 for a row that had no vector, so no style use is given back for it.
      if (SelectBlock(d)) old = HeaderStyle(FBlockManager.GetVector(d & 0xFF));
      TXLSMMURowHeaderRef(FBlockManager.NewVector(d & 0xFF)).Assign(*h);
    } catch (...) {
      Editor().FreeStyle(h->Style);
      throw;
    }
    if (old >= 0) Editor().FreeStyle(old);
  }
}

void TXLSCellMMU::CopyRowHeaders(TXLSCellMMU& ASrcMMU, int32_t ARow1, int32_t ARow2, int32_t ADestRow) {
  // Style indexes mean something only within their own style table, so headers cross only between
  // stores of the same workbook.
  if (&ASrcMMU.FStyles != &FStyles) throw Exception("Row headers can only be copied within their workbook");
  if (ARow1 < 0 || ARow1 > ARow2 || ARow2 > XLS_MAXROW || ADestRow < 0 || ADestRow > XLS_MAXROW) return;
  // The whole source range is read before any row is written, so a range overlapping its
  // destination in the same store copies its old headers.
  const auto headers = ASrcMMU.RowHeaders(ARow1, ARow2);
  SetRowHeaders(ADestRow, headers);
}

void TXLSCellMMU::ClearRowHeaders(int32_t ARow1, int32_t ARow2) {
  // Recorded as one line; the SetRowHeaders calls inside run nested and add none.
  const TXLSCellMMUDebugScope debug(FDebugData, u"ClearRowHeaders", {ARow1, ARow2});
  // ARow2 is not checked against the sheet; the range is clamped to the stored blocks.
  if (ARow1 < 0 || ARow1 > ARow2 || FBlocks.empty()) return;
  const int64_t end = std::min<int64_t>(ARow2, int64_t{BlockCount()} * RowsPerBlock - 1);
  const std::optional<TXLSMMURowHeader> none;
  for (int64_t r = ARow1; r <= end; ++r) {
    const TXLSMMUBlock& block = FBlocks[static_cast<size_t>(r / RowsPerBlock)];
    if (block.Memory.empty()) {
      r = (r / RowsPerBlock + 1) * RowsPerBlock - 1;
      continue;
    }
    // Only rows holding a vector are passed on; empty blocks are skipped whole.
    if (block.VectorsOffs[static_cast<size_t>(r % RowsPerBlock)] >= 0)
      SetRowHeaders(static_cast<int32_t>(r), std::span(&none, 1));
  }
}

// AFrom[i] names the row that moves to AFirstRow + i. E.g. AFirstRow 4 and AFrom {5, 4, 6} swap
// rows 4 and 5 and leave row 6.
bool TXLSCellMMU::PermuteRows(int32_t AFirstRow, std::span<const int32_t> AFrom) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"PermuteRows", {AFirstRow}, AFrom);
  const auto count = static_cast<int64_t>(AFrom.size());
  // The sum is taken in 64 bits, so a large AFirstRow cannot overflow.
  if (AFirstRow < 0 || count == 0 || AFirstRow + count - 1 > XLS_MAXROW) return false;
  std::vector<bool> seen(AFrom.size(), false);
  for (const int32_t from : AFrom) {
    const int64_t i = int64_t{from} - AFirstRow;
    // Every source must lie in the range and appear once; otherwise false is returned and nothing
    // changes (the call is still recorded).
    if (i < 0 || i >= count || seen[static_cast<size_t>(i)]) return false;
    seen[static_cast<size_t>(i)] = true;
  }
  const int32_t last = AFirstRow + static_cast<int32_t>(count) - 1;
  // The range's blocks must exist for vectorOf and for the loop that replaces them.
  GrowBlocks(static_cast<size_t>(last / RowsPerBlock) + 1);
  auto vectorOf = [&](int32_t ARow) -> std::span<const uint8_t> {
    const TXLSMMUBlock& block = FBlocks[static_cast<size_t>(ARow / RowsPerBlock)];
    const int32_t offs = block.VectorsOffs[static_cast<size_t>(ARow % RowsPerBlock)];
    if (offs < 0) return {};
    const uint8_t* v = block.Memory.data() + offs;
    // An empty span for a row without a vector; otherwise the vector's bytes, sized by the layout
    // within the block's memory.
    return {v, static_cast<size_t>(XLSMMUVectorSize(XLSCellStoreLayout, v, block.MemSize() - offs))};
  };
  const int32_t header = XLSCellStoreLayout.ItemsHeaderSize;
  const uint8_t* const defaultHeader = XLSCellStoreLayout.DefaultItemsHeader.data();
  // Every block the range touches is written anew, all of them before any
  // replaces its old memory (the sources lie there): a row of the range gets
  // the cells of its source and the header of its own place (the default one
  // for a place that had none); the other rows stay as they were.
  std::vector<TXLSMMUBlock> fresh(static_cast<size_t>(last / RowsPerBlock - AFirstRow / RowsPerBlock + 1));
  for (int32_t k = AFirstRow / RowsPerBlock; k <= last / RowsPerBlock; ++k) {
    TXLSMMUBlock& block = fresh[static_cast<size_t>(k - AFirstRow / RowsPerBlock)];
    block.Memory.reserve(FBlocks[static_cast<size_t>(k)].Memory.size());
    for (int32_t v = 0; v < RowsPerBlock; ++v) {
      const int32_t row = k * RowsPerBlock + v;
      const bool inRange = row >= AFirstRow && row <= last;
      const std::span<const uint8_t> own = vectorOf(row);
      const std::span<const uint8_t> cells =
          inRange ? vectorOf(AFrom[static_cast<size_t>(row - AFirstRow)]) : own;
      const int32_t offs = block.MemSize();
      // Outside the range a row's vector is copied whole; inside it, the source's vector only when
      // it holds items.
      if (!cells.empty() && (!inRange || XLSMMUVectorCount(cells.data()) > 0)) {
        block.Memory.append(cells);
        if (inRange)
          std::memcpy(block.Memory.data() + offs + XLSMMURowHeaderOffs,
                      own.empty() ? defaultHeader : own.data() + XLSMMURowHeaderOffs,
                      static_cast<size_t>(header));
        // The default header now stands at a place that had none, so it takes a default use.
        if (inRange && own.empty()) Editor().UseDefault();
      } else if (!own.empty()) {
        // Without cells a row keeps a header other than the default.
        if (XLSMMUHoldsDefaultItemsHeader(XLSCellStoreLayout, own.data())) {
          Editor().FreeStyle(HeaderStyle(own.data()));
          continue;
        }
        // The vector is cut to its header: the item count word is set to 0 and the u32 at offset 2
        // to the header's end.
        block.Memory.append(own.first(static_cast<size_t>(XLSMMURowHeaderOffs + header)));
        MMUSetU16(block.Memory.data() + offs, 0);
        MMUSetU32(block.Memory.data() + offs + 2, static_cast<uint32_t>(XLSMMURowHeaderOffs + header));
      } else {
        // A place with no vector of its own and no cells coming stays empty.
        continue;
      }
      block.VectorsOffs[static_cast<size_t>(v)] = offs;
    }
  }
  // The manager is unbound before its block can be replaced; TrimBlocks rebinds it.
  FBlockManager.SetBlock(nullptr);
  for (size_t i = 0; i < fresh.size(); ++i)
    FBlocks[static_cast<size_t>(AFirstRow / RowsPerBlock) + i] = std::move(fresh[i]);
  TrimBlocks();
  return true;
}

// --- Columns -----------------------------------------------------------------------------------

void TXLSCellMMU::CutRowItems(int32_t ARowInBlock, int32_t ACol1, int32_t ACol2, bool AShift) {
  // Works on the block the manager is bound to; callers bind it with AtBlock first.
  TMMUPtr vector = FBlockManager.GetVector(ARowInBlock);
  // A row whose item count does not reach ACol1 has nothing to cut.
  if (!vector || FBlockManager.VectManager().ItemCount() <= ACol1) return;
  // Read first: the vector may vanish with its last cell.
  const int32_t header = HeaderStyle(vector);
  // Cell uses are given back before their memory goes.
  ReleaseVectorUses(vector, ACol1, ACol2, false);
  TXLSMMUVectorManager& vm = FBlockManager.VectManager();
  if (AShift)
    vm.MoveMem(ACol2 + 1, ACol1);
  else
    vm.FreeMem(ACol1, ACol2);
  if (!FBlockManager.GetVector(ARowInBlock)) Editor().FreeStyle(header); // the row went with its last cell
}

void TXLSCellMMU::InsertColumns(int32_t ACol, int32_t ACount) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"InsertColumns", {ACol, ACount});
  if (ACol < 0 || ACol > XLS_MAXCOL || ACount < 1) return;
  // Cells that would be pushed past the last column leave the sheet.
  const int32_t keep = static_cast<int32_t>(std::max<int64_t>(int64_t{XLS_MAXCOL} + 1 - ACount, ACol));
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    if (FBlocks[k].Memory.empty()) continue;
    TXLSMMUBlockManager& bm = AtBlock(k);
    for (int32_t v = 0; v < RowsPerBlock; ++v) {
      if (FBlocks[k].VectorsOffs[static_cast<size_t>(v)] < 0) continue;
      // The cut runs to the last item slot, past the sheet's last column.
      if (keep <= XLS_MAXCOL) CutRowItems(v, keep, XLSMMUMaxSlotItem, false);
      // A row emptied by the cut gets no empty columns.
      if (bm.GetVector(v)) bm.InsertEmpty(v, ACol, std::min(ACount, XLS_MAXCOL + 1));
    }
  }
}

void TXLSCellMMU::DeleteColumns(int32_t ACol1, int32_t ACol2) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"DeleteColumns", {ACol1, ACol2});
  if (ACol1 < 0 || ACol1 > ACol2 || ACol2 > XLS_MAXCOL) return;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    if (FBlocks[k].Memory.empty()) continue;
    // Binds the manager that CutRowItems works on.
    AtBlock(k);
    for (int32_t v = 0; v < RowsPerBlock; ++v)
      if (FBlocks[k].VectorsOffs[static_cast<size_t>(v)] >= 0) CutRowItems(v, ACol1, ACol2, false);
  }
}

void TXLSCellMMU::DeleteAndShiftColumns(int32_t ACol1, int32_t ACol2) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"DeleteAndShiftColumns", {ACol1, ACol2});
  if (ACol1 < 0 || ACol1 > ACol2 || ACol2 > XLS_MAXCOL) return;
  for (size_t k = 0; k < FBlocks.size(); ++k) {
    if (FBlocks[k].Memory.empty()) continue;
    // Binds the manager that CutRowItems works on; each row's later cells move left.
    AtBlock(k);
    for (int32_t v = 0; v < RowsPerBlock; ++v)
      if (FBlocks[k].VectorsOffs[static_cast<size_t>(v)] >= 0) CutRowItems(v, ACol1, ACol2, true);
  }
}

// --- Cells ---------------------------------------------------------------------------------------

TXLSCellCopy TXLSCellMMU::CopyCell(int32_t ACol, int32_t ARow) {
  TXLSCellCopy copy;
  TXLSCellItem cell;
  // No cell gives an empty copy holding no uses.
  if (!FindCell(ACol, ARow, cell)) return copy;
  // Raises for an unknown kind before any use is taken.
  const int32_t size = DetachedSize(cell);
  copy.FXLate = cell.XLate;
  copy.FBytes.assign(cell.Data, cell.Data + size);
  // The copy holds its own style use and, for a string cell, a string use, until Free gives them
  // back.
  Editor().UseStyle(GetStyle(cell));
  const int32_t sst = GetStringSST(cell);
  if (sst >= 0) FSST.UsesString(sst);
  copy.FStyles = &FStyles;
  copy.FSST = &FSST;
  return copy;
}

void TXLSCellMMU::InsertCell(int32_t ACol, int32_t ARow, const TXLSCellCopy& ACell) {
  // Recorded as the state the cell is left in, even for an empty copy, which changes nothing.
  const TXLSCellMMUDebugScope debug(FDebugData, TXLSCellMMUDebugScope::TKind::dskCell, ACol, ARow);
  if (ACell.Empty()) return;
  if (ACell.FStyles != &FStyles || ACell.FSST != &FSST)
    throw Exception("A cell copy can only be stored in its own workbook");
  const TXLSCellItem item = ACell.Item();
  StoreWithUses(ACol, ARow, GetStyle(item), GetStringSST(item), [&] {
    // SelectBlock tells whether the row already had a vector; a new row gets the default header
    // and its use.
    const bool newRow = !SelectBlock(ARow);
    if (IsExtendedCode(ACell.FXLate)) {
      const int32_t size = MMUGetU16(ACell.FBytes.data());
      TMMUPtr p = FBlockManager.AllocMemEx(ARow & 0xFF, ACol, ACell.FXLate, size);
      // Only the bytes after the size word are copied.
      std::memcpy(p + 2, ACell.FBytes.data() + 2, static_cast<size_t>(size));
    } else {
      TMMUPtr p = FBlockManager.AllocMem(ARow & 0xFF, ACol, ACell.FXLate);
      if (!ACell.FBytes.empty()) std::memcpy(p, ACell.FBytes.data(), ACell.FBytes.size());
    }
    if (newRow) Editor().UseDefault();
  });
}

void TXLSCellMMU::MoveCell(int32_t ASrcCol, int32_t ASrcRow, int32_t ADestCol, int32_t ADestRow) {
  // Recorded as one line; the InsertCell and DeleteCell calls inside run nested and add none.
  const TXLSCellMMUDebugScope debug(FDebugData, u"MoveCell", {ASrcCol, ASrcRow, ADestCol, ADestRow});
  if (ASrcCol == ADestCol && ASrcRow == ADestRow) return;
  TXLSCellCopy copy = CopyCell(ASrcCol, ASrcRow);
  // An empty source leaves everything as it is: deleting nothing there
  // would still take the header of a row without cells.
  if (copy.Empty()) return;
  // Stored before the source is deleted, so a cell moved within its row never leaves the row empty
  // and its header stays.
  InsertCell(ADestCol, ADestRow, copy);
  // The copy's uses go back once the destination holds its own.
  copy.Free();
  DeleteCell(ASrcCol, ASrcRow);
}

void TXLSCellMMU::ExchangeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  const TXLSCellMMUDebugScope debug(FDebugData, u"ExchangeCells", {ACol1, ARow1, ACol2, ARow2});
  if (ACol1 == ACol2 && ARow1 == ARow2) return;
  // Both cells are copied before either place is written.
  TXLSCellCopy first = CopyCell(ACol1, ARow1);
  TXLSCellCopy second = CopyCell(ACol2, ARow2);
  // The stores come before the deletes, so a row that keeps a cell keeps its
  // header.
  if (!first.Empty()) InsertCell(ACol2, ARow2, first);
  if (!second.Empty()) InsertCell(ACol1, ARow1, second);
  // A place whose cell went away and that received nothing is emptied; a place that received a
  // cell was overwritten by InsertCell.
  if (second.Empty() && !first.Empty()) DeleteCell(ACol1, ARow1);
  if (first.Empty() && !second.Empty()) DeleteCell(ACol2, ARow2);
}

} // namespace tallyra
