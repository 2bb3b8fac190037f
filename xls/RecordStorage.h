#pragma once
// Record storages: the records of a workbook's globals, or of one sheet, that
// the model does not interpret, kept byte for byte and in file order so that
// the writer can put them back where they stood.
//
// A storage with defaults also carries the records every such substream must
// hold, in their fixed order. Reading merges the file's copy of each one into
// its place; those the file lacks are filled in at their place in the default
// order. Where the writer regenerates a whole block of records, the storage
// holds a marker record (an id from 0x8001, empty body) instead.

#include "xls/BIFFIds.h"
#include "xls/BIFFRecords.h"
#include "xls/XLSStream.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace tallyra {

class TRecordData;

// Frees a record. Records made together, like a storage's default sequence,
// share one allocation, which goes with the last of them.
struct TRecordDelete {
  TRecordDelete() = default;
  TRecordDelete(std::default_delete<TRecordData>) {}
  void operator()(TRecordData* ARec) const;
};
using TRecordPtr = std::unique_ptr<TRecordData, TRecordDelete>;

// One raw record in memory, exactly as in the file. A record made by Make or
// MakeMany carries its body in its own allocation (most bodies are a few
// bytes); one made by the constructors, or grown past that room later, holds
// it in a buffer of its own.
class TRecordData {
public:
  TRecordData(uint16_t ARecId, std::span<const uint8_t> AData);
  // A copy is a record of its own, whatever allocation the original shares.
  TRecordData(const TRecordData& ARec) : RecId(ARec.RecId) { SetData(ARec.Data()); }
  TRecordData& operator=(const TRecordData& ARec) {
    RecId = ARec.RecId;
    SetData(ARec.Data());
    return *this;
  }
  ~TRecordData();

  // A record and its body in one allocation; a body longer than a record can
  // be raises Exception.
  static TRecordPtr Make(uint16_t ARecId, std::span<const uint8_t> AData);
  static TRecordPtr Copy(const TRecordData& ARec) { return Make(ARec.RecId, ARec.Data()); }
  // Records of ASeq's ids and bodies, all of them and their bodies in one
  // allocation.
  template <class Seq> static std::vector<TRecordPtr> MakeMany(const Seq& ASeq);

  uint16_t RecId = 0;
  uint16_t Length() const { return FLength; }
  std::span<const uint8_t> Data() const { return {FData, FLength}; }
  std::span<uint8_t> Data() { return {FData, FLength}; }
  // Replaces the body; a body longer than a record can be raises Exception.
  // A body that fits the room the record has (Fits) takes no allocation and
  // cannot fail.
  void SetData(std::span<const uint8_t> AData);
  bool Fits(size_t ASize) const { return ASize <= FRoom; }

private:
  // A record with ARoom bytes directly after the object, in its allocation.
  struct TRoom {
    uint32_t Bytes;
  };
  TRecordData(uint16_t ARecId, TRoom ARoom) : RecId(ARecId), FRoom(ARoom.Bytes), FInline(ARoom.Bytes) {}
  uint8_t* InlineBytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  bool OnHeap() { return FData != InlineBytes(); }
  // The bytes a record with a body of ASize takes in a shared allocation.
  static size_t SlotSize(size_t ASize);
  static void CheckLength(size_t ASize);

  uint8_t* FData = InlineBytes();
  uint32_t FRoom = 0;   // bytes FData can hold
  uint32_t FInline = 0; // bytes after the object that belong to it
  uint16_t FLength = 0;

  // The shared allocation this record lives in; nullptr for a record of its
  // own.
  struct TBlock {
    size_t Live = 0; // records not freed yet
  };
  TBlock* FBlock = nullptr;
  static TBlock* NewBlock(size_t ASize);
  static TRecordData* BlockSlot(TBlock* ABlock, size_t AOffset);
  static void ReleaseBlock(TBlock* ABlock);
  friend struct TRecordDelete;
};

template <class Seq> std::vector<TRecordPtr> TRecordData::MakeMany(const Seq& ASeq) {
  size_t size = 0;
  for (const auto& d : ASeq) {
    CheckLength(d.Body.size());
    size += SlotSize(d.Body.size());
  }
  std::vector<TRecordPtr> recs;
  recs.reserve(std::size(ASeq));
  TBlock* block = NewBlock(size);
  // Nothing below can fail: the records are made in room already there.
  size_t at = 0;
  for (const auto& d : ASeq) {
    const size_t slot = SlotSize(d.Body.size());
    TRecordData* rec = new (BlockSlot(block, at))
        TRecordData(d.RecId, TRoom{static_cast<uint32_t>(slot - sizeof(TRecordData))});
    rec->SetData(d.Body);
    rec->FBlock = block;
    ++block->Live;
    recs.emplace_back(rec);
    at += slot;
  }
  if (recs.empty()) ReleaseBlock(block);
  return recs;
}

// An ordered list of records, owning them. Entries are never empty except in
// the list of default records not yet moved (see TRecordStorageDefault).
class TBaseRecordStorage {
public:
  TBaseRecordStorage() = default;
  TBaseRecordStorage(const TBaseRecordStorage&) = delete;
  TBaseRecordStorage& operator=(const TBaseRecordStorage&) = delete;
  virtual ~TBaseRecordStorage() = default;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The record at AIndex (nullptr for an empty entry); a bad index raises.
  TRecordData* Items(int32_t AIndex) const;
  void SetItems(int32_t AIndex, TRecordPtr ARec);
  // Room for ACount records in all.
  void Reserve(size_t ACount) { FItems.reserve(ACount); }
  // Replaces the whole list with ARecs.
  void Reset(std::vector<TRecordPtr> ARecs) { FItems = std::move(ARecs); }
  // Hands over the record at AIndex, leaving the entry empty.
  TRecordPtr Take(int32_t AIndex);

  // Appends a copy of the record: AHeader.Length bytes of AData, which must
  // hold them.
  TRecordData* AddRec(const TBIFFHeader& AHeader, std::span<const uint8_t> AData);
  // Index of the first record with ARecId, -1 when none.
  int32_t FindRecord(uint16_t ARecId) const;
  // The same among the records of the storage's own substream: those of a
  // substream kept inside it (see TNestedSubstreams) are passed over.
  int32_t FindOwnRecord(uint16_t ARecId) const;
  // Gives the record at AIndex the body AData (any length) and returns it. The
  // record object stays where it is; pointers to it remain valid.
  TRecordData* UpdateRec(int32_t AIndex, std::span<const uint8_t> AData);

  // Reads records and appends each, up to and including the first EOF, or
  // until a header cannot be read whole. A body cut short raises.
  void ReadUntilEOF(TXLSStream& AStream);
  // The record's 4-byte header and its body, through AStream.Write.
  void WriteRec(int32_t AIndex, TXLSStream& AStream) const;
  virtual void WriteAllRecs(TXLSStream& AStream) const;
  // The bytes WriteAllRecs writes: the sum of Length + 4.
  int64_t Size() const;
  // Appends copies of this storage's records to ARecords.
  void Assign(TBaseRecordStorage& ARecords) const;
  virtual void Clear() { FItems.clear(); }

protected:
  std::vector<TRecordPtr> FItems;
};

// Tells, record by record in a storage's order, which records belong to a
// substream kept whole inside the storage's own (a chart embedded in a
// worksheet, from its BOF through its EOF). Their ids mean nothing to the
// storage: the chart's EOF or SETUP is not the sheet's. The first BOF is the
// storage's own (the reader merges it before anything else of its substream);
// any later one opens a nested substream.
class TNestedSubstreams {
public:
  // Call for every record, in order from the first.
  bool Nested(const TRecordData& ARec) {
    if (IsBOFId(ARec.RecId)) {
      if (FOwnBOF)
        ++FDepth;
      else
        FOwnBOF = true;
    }
    const bool nested = FDepth > 0;
    if (ARec.RecId == BIFFID_EOF && FDepth > 0) --FDepth;
    return nested;
  }

private:
  int32_t FDepth = 0;
  bool FOwnBOF = false;
};

class TRecordStorage : public TBaseRecordStorage {
public:
  virtual void SetDefaultData() = 0;
  virtual int32_t PostCheck() = 0;
  // Merges a record read from a file into the place of its default record.
  // Returns false, and changes nothing, when this storage has no default
  // record of that id; the caller then keeps the record as it is rather than
  // lose it.
  virtual bool UpdateDefault(const TBIFFHeader& AHeader, std::span<const uint8_t> AData) = 0;
  // Places marker AId; ids that are not markers of this storage are ignored.
  virtual void UpdateInternal(uint16_t AId) = 0;
};

// One entry of a default sequence. Slot is the position of the record's typed
// pointer in the storage's declaration order.
struct TDefaultRecord {
  uint16_t RecId;
  uint8_t Slot;
  TBytes Body;
};

class TRecordStorageDefault : public TRecordStorage {
public:
  TRecordStorageDefault() = default;

  // Clears both lists, then fills the default list with the default sequence
  // and points the typed pointers at it.
  void SetDefaultData() override;
  bool UpdateDefault(const TBIFFHeader& AHeader, std::span<const uint8_t> AData) override;
  void UpdateInternal(uint16_t AId) override;
  // Clears the main list and the default list.
  void Clear() override;

  // The merge of a record with id I = AHeader.RecID and body AData (holding
  // AHeader.Length bytes):
  //  - When the main list already holds I outside a nested substream, its
  //    body is overwritten (the lengths must agree: "Size missmatch on
  //    default record %.4X").
  //  - Otherwise every default record up to and including the one of I moves,
  //    in default order, to the end of the main list; the one of I with the
  //    body AData, whatever the default's length was ("Excpected default
  //    record %.4X not found." when I has none).
  // A failed merge leaves the storage as it was.
  using TBaseRecordStorage::UpdateRec;
  void UpdateRec(const TBIFFHeader& AHeader, std::span<const uint8_t> AData);
  // The writer's path for a storage never read: the main list becomes the
  // whole default sequence, in default order, each record the current copy of
  // its default (edits made through the typed views are kept). The typed
  // pointers follow the copies, so later edits reach what is written.
  void MoveAllDefault();
  // Points the typed pointer of ARec's id at ANewRec.
  virtual void MoveDefault(const TRecordData* ARec, TRecordData* ANewRec);

  // The default records not moved yet (empty entries where they were).
  const TBaseRecordStorage& DefaultList() const { return FDefault; }
  // The current copy of a default record by its slot; nullptr when the
  // storage holds none (after Clear).
  TRecordData* DefaultPointer(int32_t ASlot) const;
  // The default sequence of this storage, in file order.
  virtual std::span<const TDefaultRecord> DefaultSequence() const = 0;

protected:
  // Typed views. A record merged from a file with a shorter body than the
  // layout reads the missing bytes from the default body, never past its own
  // end; a setter first grows such a record to the layout's length.
  template <class R> R GetRec(int32_t ASlot) const {
    std::array<uint8_t, R::Size> bytes;
    OverlayInto(ASlot, bytes);
    return DecodeRecord<R>(bytes);
  }
  template <class R> void SetRec(int32_t ASlot, const R& AValue) {
    EncodeRecord(AValue, Writable(ASlot, R::Size));
  }
  uint16_t GetWordValue(int32_t ASlot) const;
  void SetWordValue(int32_t ASlot, uint16_t AValue);
  bool GetBoolValue(int32_t ASlot) const { return GetWordValue(ASlot) == 1; }
  void SetBoolValue(int32_t ASlot, bool AValue) { SetWordValue(ASlot, AValue ? 1 : 0); }

  // The first ASize bytes of the record in ASlot, missing bytes taken from
  // its default body (zero beyond that).
  TBytes Overlay(int32_t ASlot, size_t ASize) const;
  // The same into AOut, its size bytes.
  void OverlayInto(int32_t ASlot, std::span<uint8_t> AOut) const;
  // The record in ASlot, grown to at least ASize bytes (filled from the
  // default body); raises when the storage holds no such record.
  std::span<uint8_t> Writable(int32_t ASlot, size_t ASize);
  const TDefaultRecord* DefaultOf(uint16_t ARecId) const;
  const TDefaultRecord* DefaultOfSlot(int32_t ASlot) const;

  TBaseRecordStorage FDefault;
  // By slot, the first FSlotCount of them.
  static constexpr size_t KMaxSlots = 32;
  std::array<TRecordData*, KMaxSlots> FPointers{};
  size_t FSlotCount = 0;
};

// The typed pointers of the globals storage, in declaration order.
enum class TGlobalsDefault : uint8_t {
  P_INT_FORMATS,
  P_INT_BOUNDSHEETS,
  P_INT_NAMES,
  P_INT_MSODRWGRP,
  P_INT_SST,
  PBOF,
  PWRITEACCESS,
  PCODEPAGE,
  PDSF,
  PTABID,
  PFNGROUPCOUNT,
  PWINDOWPROTECT,
  PPROTECT,
  PPASSWORD,
  PPROT4REV,
  PWINDOW1,
  PBACKUP,
  PHIDEOBJ,
  P1904,
  PPRECISION,
  PREFRESHALL,
  PBOOKBOOL,
  PCOUNTRY,
  PRECALCID,
  PEOF
};

class TRecordStorageGlobals : public TRecordStorageDefault {
public:
  int32_t PostCheck() override { return 0; }
  std::span<const TDefaultRecord> DefaultSequence() const override;
  TRecordData* Pointer(TGlobalsDefault ASlot) const { return DefaultPointer(static_cast<int32_t>(ASlot)); }

  TRecBOF8 BOF() const { return GetRec<TRecBOF8>(Slot(TGlobalsDefault::PBOF)); }
  void SetBOF(const TRecBOF8& AValue) { SetRec(Slot(TGlobalsDefault::PBOF), AValue); }
  uint16_t CODEPAGE() const { return GetWordValue(Slot(TGlobalsDefault::PCODEPAGE)); }
  void SetCODEPAGE(uint16_t AValue) { SetWordValue(Slot(TGlobalsDefault::PCODEPAGE), AValue); }
  // The user name of WRITEACCESS: a character count word, a width flag byte
  // (1: 16-bit characters), the characters from byte 3, spaces to byte 106,
  // and "5239" with a 0 byte in bytes 107-111.
  std::u16string WRITEACCESS() const;
  // Stores the first 52 characters, 16-bit, in a fresh 112-byte body.
  void SetWRITEACCESS(std::u16string_view AValue);
  bool WINDOWPROTECT() const { return GetBoolValue(Slot(TGlobalsDefault::PWINDOWPROTECT)); }
  void SetWINDOWPROTECT(bool AValue) { SetBoolValue(Slot(TGlobalsDefault::PWINDOWPROTECT), AValue); }
  TRecWINDOW1 WINDOW1() const { return GetRec<TRecWINDOW1>(Slot(TGlobalsDefault::PWINDOW1)); }
  void SetWINDOW1(const TRecWINDOW1& AValue) { SetRec(Slot(TGlobalsDefault::PWINDOW1), AValue); }
  bool BACKUP() const { return GetBoolValue(Slot(TGlobalsDefault::PBACKUP)); }
  void SetBACKUP(bool AValue) { SetBoolValue(Slot(TGlobalsDefault::PBACKUP), AValue); }
  uint16_t HIDEOBJ() const { return GetWordValue(Slot(TGlobalsDefault::PHIDEOBJ)); }
  void SetHIDEOBJ(uint16_t AValue) { SetWordValue(Slot(TGlobalsDefault::PHIDEOBJ), AValue); }
  bool PRECISION() const { return GetBoolValue(Slot(TGlobalsDefault::PPRECISION)); }
  void SetPRECISION(bool AValue) { SetBoolValue(Slot(TGlobalsDefault::PPRECISION), AValue); }
  bool REFRESHALL() const { return GetBoolValue(Slot(TGlobalsDefault::PREFRESHALL)); }
  void SetREFRESHALL(bool AValue) { SetBoolValue(Slot(TGlobalsDefault::PREFRESHALL), AValue); }
  bool BOOKBOOL() const { return GetBoolValue(Slot(TGlobalsDefault::PBOOKBOOL)); }
  void SetBOOKBOOL(bool AValue) { SetBoolValue(Slot(TGlobalsDefault::PBOOKBOOL), AValue); }
  TRecCOUNTRY COUNTRY() const { return GetRec<TRecCOUNTRY>(Slot(TGlobalsDefault::PCOUNTRY)); }
  void SetCOUNTRY(const TRecCOUNTRY& AValue) { SetRec(Slot(TGlobalsDefault::PCOUNTRY), AValue); }
  TRecRECALCID RECALCID() const { return GetRec<TRecRECALCID>(Slot(TGlobalsDefault::PRECALCID)); }
  void SetRECALCID(const TRecRECALCID& AValue) { SetRec(Slot(TGlobalsDefault::PRECALCID), AValue); }
  bool DATE1904() const { return GetBoolValue(Slot(TGlobalsDefault::P1904)); }
  // 0 when the storage holds no PASSWORD record.
  uint16_t PASSWORD() const;

private:
  static int32_t Slot(TGlobalsDefault ASlot) { return static_cast<int32_t>(ASlot); }
};

// The typed pointers of a sheet storage, in declaration order.
enum class TSheetDefault : uint8_t {
  P_INT_PAGEBREAKES,
  P_INT_HEADER,
  P_INT_MARGINS,
  P_INT_COLINFO,
  P_INT_CELLDATA,
  P_INT_SUFFIXDATA,
  PBOF,
  PCALCMODE,
  PCALCCOUNT,
  PDELTA,
  PREFMODE,
  PITERATION,
  PSAVERECALC,
  PPRINTHEADERS,
  PPRINTGRIDLINES,
  PGRIDSET,
  PGUTS,
  PDEFAULTROWHEIGHT,
  PWSBOOL,
  PHCENTER,
  PVCENTER,
  PSETUP,
  PPROTECT,
  PDEFCOLWIDTH,
  PDIMENSIONS,
  PWINDOW2,
  PEOF
};

class TRecordStorageSheet : public TRecordStorageDefault {
public:
  int32_t PostCheck() override { return -1; }
  std::span<const TDefaultRecord> DefaultSequence() const override;
  TRecordData* Pointer(TSheetDefault ASlot) const { return DefaultPointer(static_cast<int32_t>(ASlot)); }

  TRecBOF8 BOF() const { return GetRec<TRecBOF8>(Slot(TSheetDefault::PBOF)); }
  void SetBOF(const TRecBOF8& AValue) { SetRec(Slot(TSheetDefault::PBOF), AValue); }

  uint16_t CALCMODE() const { return GetWordValue(Slot(TSheetDefault::PCALCMODE)); }
  void SetCALCMODE(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PCALCMODE), AValue); }
  uint16_t CALCCOUNT() const { return GetWordValue(Slot(TSheetDefault::PCALCCOUNT)); }
  void SetCALCCOUNT(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PCALCCOUNT), AValue); }
  uint16_t REFMODE() const { return GetWordValue(Slot(TSheetDefault::PREFMODE)); }
  void SetREFMODE(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PREFMODE), AValue); }
  uint16_t GRIDSET() const { return GetWordValue(Slot(TSheetDefault::PGRIDSET)); }
  void SetGRIDSET(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PGRIDSET), AValue); }
  uint16_t WSBOOL() const { return GetWordValue(Slot(TSheetDefault::PWSBOOL)); }
  void SetWSBOOL(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PWSBOOL), AValue); }
  uint16_t DEFCOLWIDTH() const { return GetWordValue(Slot(TSheetDefault::PDEFCOLWIDTH)); }
  void SetDEFCOLWIDTH(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PDEFCOLWIDTH), AValue); }
  uint16_t PROTECT() const { return GetWordValue(Slot(TSheetDefault::PPROTECT)); }
  void SetPROTECT(uint16_t AValue) { SetWordValue(Slot(TSheetDefault::PPROTECT), AValue); }

  double DELTA() const;
  void SetDELTA(double AValue);

  bool ITERATION() const { return GetBoolValue(Slot(TSheetDefault::PITERATION)); }
  void SetITERATION(bool AValue) { SetBoolValue(Slot(TSheetDefault::PITERATION), AValue); }
  bool SAVERECALC() const { return GetBoolValue(Slot(TSheetDefault::PSAVERECALC)); }
  void SetSAVERECALC(bool AValue) { SetBoolValue(Slot(TSheetDefault::PSAVERECALC), AValue); }
  bool PRINTHEADERS() const { return GetBoolValue(Slot(TSheetDefault::PPRINTHEADERS)); }
  void SetPRINTHEADERS(bool AValue) { SetBoolValue(Slot(TSheetDefault::PPRINTHEADERS), AValue); }
  bool PRINTGRIDLINES() const { return GetBoolValue(Slot(TSheetDefault::PPRINTGRIDLINES)); }
  void SetPRINTGRIDLINES(bool AValue) { SetBoolValue(Slot(TSheetDefault::PPRINTGRIDLINES), AValue); }
  bool HCENTER() const { return GetBoolValue(Slot(TSheetDefault::PHCENTER)); }
  void SetHCENTER(bool AValue) { SetBoolValue(Slot(TSheetDefault::PHCENTER), AValue); }
  bool VCENTER() const { return GetBoolValue(Slot(TSheetDefault::PVCENTER)); }
  void SetVCENTER(bool AValue) { SetBoolValue(Slot(TSheetDefault::PVCENTER), AValue); }

  TRecGUTS GUTS() const { return GetRec<TRecGUTS>(Slot(TSheetDefault::PGUTS)); }
  void SetGUTS(const TRecGUTS& AValue) { SetRec(Slot(TSheetDefault::PGUTS), AValue); }
  TRecDEFAULTROWHEIGHT DEFAULTROWHEIGHT() const {
    return GetRec<TRecDEFAULTROWHEIGHT>(Slot(TSheetDefault::PDEFAULTROWHEIGHT));
  }
  void SetDEFAULTROWHEIGHT(const TRecDEFAULTROWHEIGHT& AValue) {
    SetRec(Slot(TSheetDefault::PDEFAULTROWHEIGHT), AValue);
  }
  TRecSETUP SETUP() const { return GetRec<TRecSETUP>(Slot(TSheetDefault::PSETUP)); }
  void SetSETUP(const TRecSETUP& AValue) { SetRec(Slot(TSheetDefault::PSETUP), AValue); }
  TRecDIMENSIONS8 DIMENSIONS() const { return GetRec<TRecDIMENSIONS8>(Slot(TSheetDefault::PDIMENSIONS)); }
  void SetDIMENSIONS(const TRecDIMENSIONS8& AValue) { SetRec(Slot(TSheetDefault::PDIMENSIONS), AValue); }
  TRecWINDOW2_8 WINDOW2() const { return GetRec<TRecWINDOW2_8>(Slot(TSheetDefault::PWINDOW2)); }
  void SetWINDOW2(const TRecWINDOW2_8& AValue) { SetRec(Slot(TSheetDefault::PWINDOW2), AValue); }

private:
  static int32_t Slot(TSheetDefault ASlot) { return static_cast<int32_t>(ASlot); }
};

} // namespace tallyra
