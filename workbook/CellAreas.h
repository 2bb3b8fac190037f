#pragma once
// Rectangles of cells and lists of them that follow the cells when cells are
// copied, moved or deleted: merged cells, the ranges of a selection, the cells
// of a hyperlink.
//
//  - TCellArea: one rectangle. Where the corners live is the descendant's
//    choice (TCellAreaImpl keeps four integers, merged cells and hyperlinks a
//    TXLSCellArea).
//  - TCellAreas: areas that may overlap (selections, hyperlinks).
//  - TSolidCellAreas: areas that never overlap (merged cells). Every way into
//    the list (Add, Include, Copy, Move) keeps them disjoint; an edit that
//    would cut a merged area into pieces raises and changes nothing.
//  - TXLSMoveCopyItem/TXLSMoveCopyList: the abstract items and lists that
//    conditional formats and data validations derive from.

#include "workbook/CellArea.h"
#include "workbook/ClassFactory.h"
#include "workbook/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// "Can not change part of a merged cell"
extern const char16_t* const KMergedCellChangeText;

enum class TCellEdge : uint8_t { ceLeft, ceTop, ceRight, ceBottom };
using TCellEdges = EnumSet<TCellEdge>;

class TCellArea : public TXLSObject {
public:
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t AValue) { FTag = AValue; }
  // Not owned.
  TXLSObject* Obj() const { return FObject; }
  void SetObj(TXLSObject* AValue) { FObject = AValue; }

  virtual int32_t GetCol1() const = 0;
  virtual int32_t GetRow1() const = 0;
  virtual int32_t GetCol2() const = 0;
  virtual int32_t GetRow2() const = 0;
  virtual void SetCol1(int32_t AValue) = 0;
  virtual void SetRow1(int32_t AValue) = 0;
  virtual void SetCol2(int32_t AValue) = 0;
  virtual void SetRow2(int32_t AValue) = 0;

  int32_t Col1() const { return GetCol1(); }
  int32_t Row1() const { return GetRow1(); }
  int32_t Col2() const { return GetCol2(); }
  int32_t Row2() const { return GetRow2(); }

  TXLSCellArea AsRecArea() const;
  void SetAsRecArea(const TXLSCellArea& AArea);
  // B3 for a one-cell area, B3:D7 otherwise.
  std::u16string AsString() const;

  void SetSize(int32_t ACol, int32_t ARow) { SetSize(ACol, ARow, ACol, ARow); }
  // Virtual, as the corner setters are: an area that checks its corners
  // checks all four before it takes any (SetAsRecArea, Assign and Normalize
  // come here too).
  virtual void SetSize(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // The corners and Obj (not Tag).
  virtual void Assign(const TCellArea& ASource);
  void Normalize();

  int32_t Width() const { return Col2() - Col1() + 1; }
  int32_t Height() const { return Row2() - Row1() + 1; }
  // 64 bits: a whole sheet holds 2^34 cells.
  int64_t CellCount() const { return static_cast<int64_t>(Width()) * Height(); }
  bool IsColumn() const { return Row1() == 0 && Row2() == XLS_MAXROW; }
  bool IsRow() const { return Col1() == 0 && Col2() == XLS_MAXCOL; }

  bool CellInArea(int32_t ACol, int32_t ARow) const;
  // The area lies wholly inside the rectangle.
  bool InArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  // One of the area's four corners lies in the rectangle.
  bool CornerInArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  bool CornerInArea(const TCellArea& AArea) const;
  // The area meets the rectangle.
  bool Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  bool Equal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  TCellEdges GetEdges(int32_t ACol, int32_t ARow) const;

private:
  int32_t FTag = 0;
  TXLSObject* FObject = nullptr;
};

class TCellAreaImpl : public TCellArea {
public:
  TCellAreaImpl() = default;
  TCellAreaImpl(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
      : FCol1(ACol1), FRow1(ARow1), FCol2(ACol2), FRow2(ARow2) {}

  int32_t GetCol1() const override { return FCol1; }
  int32_t GetRow1() const override { return FRow1; }
  int32_t GetCol2() const override { return FCol2; }
  int32_t GetRow2() const override { return FRow2; }
  void SetCol1(int32_t AValue) override { FCol1 = AValue; }
  void SetRow1(int32_t AValue) override { FRow1 = AValue; }
  void SetCol2(int32_t AValue) override { FCol2 = AValue; }
  void SetRow2(int32_t AValue) override { FRow2 = AValue; }

private:
  int32_t FCol1 = 0;
  int32_t FRow1 = 0;
  int32_t FCol2 = 0;
  int32_t FRow2 = 0;
};

// The owning list of areas with its queries; the editing operations belong to
// the two kinds of list below.
class TBaseCellAreas : public TXLSObjectList<TCellArea> {
public:
  using TXLSObjectList<TCellArea>::Delete;

  // A new area from CreateArea, appended with the corners it was made with
  // (not on a solid list).
  TCellArea* Add();
  TCellArea* Add(int32_t ACol, int32_t ARow) { return AddRect(MakeSingleCellArea(ACol, ARow), nullptr); }
  TCellArea* Add(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
    return AddRect(MakeCellArea(ACol1, ARow1, ACol2, ARow2), nullptr);
  }
  TCellArea* Add(const TXLSCellArea& AArea) { return AddRect(AArea, nullptr); }
  // A1 text, with an optional "Sheet!": one cell (B3) or an area (B3:D7,
  // B:D, 2:4). A text that is neither raises "Invalid cell reference
  // "<text>"" and adds nothing.
  TCellArea* Add(std::u16string_view ARef);
  // The rectangle once for each area of AAreas that lies inside it.
  void Add(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, const TBaseCellAreas& AAreas);
  // Empties the list and adds a copy of each area of AAreas. Every copy is
  // made first: one this list's areas refuse (a selected area past its
  // sheet) raises and leaves the list as it was.
  void Assign(const TBaseCellAreas& AAreas);
  void NormalizeAll();

  // The bounding rectangle; an empty list gives 2147483647, 0, 2147483647, 0.
  TXLSCellArea TotExtent() const;
  int32_t MaxWidth() const;
  int32_t MaxHeight() const;
  int64_t CellCount() const;
  // The first area that holds the cell, -1 when none.
  int32_t FindArea(int32_t ACol, int32_t ARow) const;
  int32_t CellInAreas(int32_t ACol, int32_t ARow) const { return FindArea(ACol, ARow); }
  // The first area equal to the rectangle, -1 when none.
  int32_t FindArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  // Some area meets the rectangle.
  bool AreaInAreas(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const;
  bool AreaInAreas(const TCellArea& AArea) const;
  // Adds to AList a copy of every area inside the rectangle; true when AList
  // is then not empty.
  bool FillHitList(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, TBaseCellAreas& AList) const;
  // Adds to AList the part of every area that meets the rectangle; with
  // AObject, each new area gets Obj = AObject and Tag = the index of the area
  // it came from. True when AList is then not empty.
  bool FillAndClipHitList(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, TBaseCellAreas& AList,
                          TXLSObject* AObject) const;

  // The areas' A1 texts joined by the delimiter. Writing empties the list
  // and adds each piece between delimiters (empty pieces are skipped); a
  // piece that is no reference, or an area this list's areas refuse, raises
  // and leaves the list as it was.
  std::u16string DelimitedText() const;
  void SetDelimitedText(std::u16string_view AText);
  char16_t Delimiter() const { return FDelimiter; }

  int32_t Tag() const { return FTag; }
  void SetTag(int32_t AValue) { FTag = AValue; }

  virtual std::unique_ptr<TCellArea> CreateArea();
  virtual void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                    int32_t ADeltaRow);
  virtual void Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) = 0;
  virtual TCellArea* Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) = 0;
  virtual void Move(int32_t ADeltaCol, int32_t ADeltaRow) = 0;
  virtual void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                    int32_t ADeltaRow) = 0;

protected:
  // Every way an area with corners comes into the list ends here: the area
  // MakeRect makes, put in by AddMade.
  TCellArea* AddRect(const TXLSCellArea& ARect, const TCellArea* ASource) {
    return AddMade(MakeRect(ARect, ASource));
  }
  // A new area from CreateArea, made like ASource when given (Assign), with
  // the corners ARect; not yet in the list. An area that checks its corners
  // raises here.
  virtual std::unique_ptr<TCellArea> MakeRect(const TXLSCellArea& ARect, const TCellArea* ASource) {
    return MakePiece(ASource, ARect);
  }
  // AArea appended; a solid list merges instead.
  virtual TCellArea* AddMade(std::unique_ptr<TCellArea> AArea) { return Append(std::move(AArea)); }
  std::unique_ptr<TCellArea> MakePiece(const TCellArea* ASource, const TXLSCellArea& ARect);

private:
  // The list emptied, then AMade put in, in order.
  void Replace(std::vector<std::unique_ptr<TCellArea>> AMade);

  int32_t FTag = 0;
  char16_t FDelimiter = u' ';
};

// Areas that may overlap.
class TCellAreas : public TBaseCellAreas {
public:
  using TBaseCellAreas::Delete;
  using TBaseCellAreas::Move;

  // Areas that miss the rectangle go, the others shrink to their part inside
  // it. Returns the last area kept, nullptr when none is left.
  TCellArea* Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override;
  // Every area that meets the rectangle is replaced by its pieces outside it,
  // added at the end of the list.
  void Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override;
  // The part of each area inside the rectangle, moved by the deltas, is added
  // (see AddMovedPiece); the areas themselves stay.
  void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;
  // Every area moved and clipped to the sheet; areas that leave it go.
  void Move(int32_t ADeltaCol, int32_t ADeltaRow) override;
  // The part of each area inside the rectangle moves by the deltas, the rest
  // stays where it was.
  void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;

private:
  // Replaces every area that meets ARect by its pieces outside it (added at
  // the end) and hands back the replaced areas.
  std::vector<std::unique_ptr<TCellArea>> CutOut(const TXLSCellArea& ARect);
  void AddMovedPiece(const TCellArea& ASource, TXLSCellArea APiece, int32_t ADeltaCol, int32_t ADeltaRow);
};

// Areas that never overlap.
class TSolidCellAreas : public TBaseCellAreas {
public:
  using TBaseCellAreas::Add;
  using TBaseCellAreas::Delete;
  using TBaseCellAreas::Move;

  // Not offered: an area whose corners are set afterwards could come to lie
  // on another. The forms with corners merge as Include does.
  TCellArea* Add() = delete;

  // Removes every area that meets the rectangle and adds one area covering the
  // rectangle and all of them; repeated until the new area meets nothing more,
  // so the list stays disjoint. Returns the added area.
  TCellArea* Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override;
  // Areas inside the rectangle go; an area partly inside shrinks to the one
  // piece outside it. When an area would fall into two or more pieces,
  // raises KMergedCellChangeText and changes nothing.
  void Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override;
  // Copies the areas inside the rectangle, moved by the deltas, unless a copy
  // would meet an existing area: then CopyFailed is set and nothing is added.
  void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;
  // Raises "TSolidCellAreas.Move not implemented".
  void Move(int32_t ADeltaCol, int32_t ADeltaRow) override;
  // The cells of the rectangle move by the deltas (rows or columns inserted
  // or deleted): the corners inside it move, see the source for the rules.
  void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override;

  bool CopyFailed() const { return FCopyFailed; }

  // Adds many areas at once, as Add of each in turn would (areas that meet
  // are merged), but in O(n log n) for the usual case of areas that meet
  // nothing: one check per area adding them one by one makes a sheet's n
  // merged areas cost n^2 / 2 checks. The reader adds a sheet's merged areas
  // this way.
  void AddAreas(const std::vector<TXLSCellArea>& AAreas);
  // Adds runs of areas (ARunEnds[k] is the end of run k in AAreas; runs
  // follow each other) as this did for each run in turn: the run's areas
  // less those equal to an area then in the list or to an earlier area of
  // the run, added with AddAreas. The list and its order come out the same,
  // but in O(n log n) when no two areas meet, and otherwise with work only
  // for the areas that do: adding n runs one after the other costs n
  // sweeps of the whole list. The reader adds a sheet's MERGEDCELLS records
  // this way, one run per record.
  void AddAreaRuns(const std::vector<TXLSCellArea>& AAreas, const std::vector<size_t>& ARunEnds);

protected:
  std::unique_ptr<TCellArea> MakeRect(const TXLSCellArea& ARect, const TCellArea* ASource) override;
  TCellArea* AddMade(std::unique_ptr<TCellArea> AArea) override { return AddArea(std::move(AArea)); }
  // A new area with the corners ARect for Add and AddAreas; the merged-cell
  // list makes its class factory's items here.
  virtual std::unique_ptr<TCellArea> NewArea(const TXLSCellArea& ARect) { return MakePiece(nullptr, ARect); }
  // Appends AArea with its corners ordered, merged with every area it meets
  // (as Include). Returns it.
  TCellArea* AddArea(std::unique_ptr<TCellArea> AArea);

private:
  bool FCopyFailed = false;
};

// One cell.
class TCellRef : public TXLSObject {
public:
  TCellRef() = default;
  TCellRef(int32_t ACol, int32_t ARow) : FCol(ACol), FRow(ARow) {}
  int32_t Col() const { return FCol; }
  void SetCol(int32_t AValue) { FCol = AValue; }
  int32_t Row() const { return FRow; }
  void SetRow(int32_t AValue) { FRow = AValue; }
  std::u16string AsString() const;
  // A text that is no cell reference raises "Invalid cell reference "<text>""
  // and leaves the cell as it was.
  void SetAsString(std::u16string_view AText);

private:
  int32_t FCol = 0;
  int32_t FRow = 0;
};

class TCellRefs : public TXLSObjectList<TCellRef> {
public:
  // Appends the parsed reference (raises as TCellRef::SetAsString).
  TCellRef* Add(std::u16string_view ARef);
};

// An item that follows cells when they are copied, moved or deleted.
class TXLSMoveCopyItem : public TXLSObject {
public:
  virtual bool Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) = 0;
  virtual void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                    int32_t ADeltaRow) = 0;
  virtual void Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) = 0;
  virtual void Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) = 0;
  virtual void Move(int32_t ADeltaCol, int32_t ADeltaRow) = 0;
  virtual void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                    int32_t ADeltaRow) = 0;
  virtual void Assign(const TXLSMoveCopyItem& ASource) = 0;
};

// An owning list of such items. The lists handed to CopyList, DeleteList and
// InsertList do not own what they point to.
class TXLSMoveCopyList : public TXLSObjectList<TXLSMoveCopyItem> {
public:
  // A new item of the list's kind, appended.
  virtual TXLSMoveCopyItem* Add() = 0;

  void CopyList(std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                int32_t ARow2) const;
  void CopyLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                 int32_t ADestRow);
  void MoveLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                 int32_t ADeltaRow);
  void DeleteLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Delete of every item of AList that this list holds.
  void DeleteList(const std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                  int32_t ARow2);
  // For every item of AList a new item with its content, restricted to the
  // rectangle and moved to ADestCol/ADestRow.
  void InsertList(const std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1, int32_t ACol2,
                  int32_t ARow2, int32_t ADestCol, int32_t ADestRow);
};

} // namespace tallyra
