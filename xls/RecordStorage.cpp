/*
 * Holds the BIFF records of one substream as owned, individually sized records, and builds the
 * default record sequences for the workbook globals and for a worksheet. A TRecordData made by
 * Make keeps its body inline behind the object; one made among many shares a block whose live
 * count TRecordDelete lowers. A body that no longer fits moves to its own heap buffer.
 * TBaseRecordStorage is an indexed list of such records that reads a stream up to EOF and writes
 * the records back. TRecordStorageDefault adds a second list, FDefault, holding the default
 * sequence, plus a table of slot pointers. Each merge moves the defaults that precede the merged
 * one into the main list, so the output keeps the default order, and slot accessors read values
 * overlaid on the default bodies. SetDefaultData must run before any merge or slot access.
 */
#include "xls/RecordStorage.h"

#include "workbook/Utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tallyra {

namespace {

// Formats an id for error messages as four uppercase hex digits, for example 0x0A becomes "000A";
// the 8-byte buffer holds these and the terminator.
std::string Hex4(uint16_t AValue) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.4X", static_cast<unsigned>(AValue));
  return buf;
}

// Little-endian encoding: 0x04C1 becomes {0xC1, 0x04}.
TBytes WordBody(uint16_t AValue) { return {static_cast<uint8_t>(AValue), static_cast<uint8_t>(AValue >> 8)}; }

template <class R> TBytes RecBody(const R& ARec) {
  const auto a = EncodeRecord(ARec);
  return TBytes(a.begin(), a.end());
}

// Only the substream type varies between the globals BOF and the sheet BOF; every other field is
// fixed.
TRecBOF8 DefaultBOF(uint16_t ASubstreamType) {
  return {.VersionNumber = 0x0600,
          .SubstreamType = ASubstreamType,
          .BuildIdentifier = 6319,
          .BuildYear = 1997,
          .FileHistoryFlags = 0x000080C9,
          .LowBIFF = 0x00000106};
}

// WRITEACCESS layout.
constexpr size_t KWriteAccessSize = 112;
// The text follows a 2-byte character count at offset 0 and a 1-byte encoding flag at offset 2.
constexpr size_t KWriteAccessText = 3;      // first character
// The five stamp bytes fill offsets 107 to 111, so the stamp ends exactly at KWriteAccessSize.
constexpr size_t KWriteAccessStamp = 107;   // "5239" and a 0 byte
// 52 UTF-16 characters take 104 bytes, and 3 + 104 = 107, so the longest name ends exactly where
// the stamp begins.
constexpr size_t KWriteAccessMaxWrite = 52; // characters a set name keeps
// Caps the count read from a file's own body, which may use a different layout from the one
// written here.
constexpr size_t KWriteAccessMaxRead = 109; // count cut on reading

// Builds a 112-byte body padded with spaces. For u"ab" the count is 2, the flag is 1 (two bytes
// per character), bytes 3 to 6 hold 'a', 0, 'b', 0, and spaces follow up to the stamp. Names
// longer than 52 characters are cut.
TBytes WriteAccessBody(std::u16string_view AName) {
  TBytes b(KWriteAccessSize, 0x20);
  const size_t n = std::min(AName.size(), KWriteAccessMaxWrite);
  // The count never exceeds 52, so the high byte is always 0.
  b[0] = static_cast<uint8_t>(n);
  b[1] = 0;
  b[2] = 1;
  for (size_t i = 0; i < n; ++i)
    PutWord(b, KWriteAccessText + 2 * i, AName[i]);
  const char stamp[] = {'5', '2', '3', '9', '\0'};
  std::copy(std::begin(stamp), std::end(stamp), b.begin() + KWriteAccessStamp);
  return b;
}

// Turns a slot enumerator into its index in FPointers.
template <class E> constexpr uint8_t SlotOf(E ASlot) { return static_cast<uint8_t>(ASlot); }

// The order of this list is the order in which defaults are merged and written. The INTERNAL_ ids
// with empty bodies are markers that stand for whole blocks of records.
std::vector<TDefaultRecord> MakeGlobalsSequence() {
  using G = TGlobalsDefault;
  return {
      {BIFFID_BOF, SlotOf(G::PBOF), RecBody(DefaultBOF(BOF_GLOBALS))},
      {BIFFID_WRITEACCESS, SlotOf(G::PWRITEACCESS), WriteAccessBody(u"")},
      {BIFFID_CODEPAGE, SlotOf(G::PCODEPAGE), WordBody(1200)},
      {BIFFID_DSF, SlotOf(G::PDSF), WordBody(0)},
      {BIFFID_TABID, SlotOf(G::PTABID), {}}, // the writer fills in the sheet ids
      {BIFFID_FNGROUPCOUNT, SlotOf(G::PFNGROUPCOUNT), WordBody(14)},
      {BIFFID_WINDOWPROTECT, SlotOf(G::PWINDOWPROTECT), WordBody(0)},
      {BIFFID_PROTECT, SlotOf(G::PPROTECT), WordBody(0)},
      {BIFFID_PASSWORD, SlotOf(G::PPASSWORD), WordBody(0)},
      {BIFFID_PROT4REV, SlotOf(G::PPROT4REV), WordBody(0)},
      {BIFFID_WINDOW1, SlotOf(G::PWINDOW1),
       RecBody(TRecWINDOW1{.Left = 100,
                           .Top = 100,
                           .Width = 10000,
                           .Height = 7000,
                           .Options = 0x0038,
                           .SelectedTabIndex = 0,
                           .FirstDispTabIndex = 0,
                           .SelectedTabs = 1,
                           .TabRatio = 600})},
      {BIFFID_BACKUP, SlotOf(G::PBACKUP), WordBody(0)},
      {BIFFID_HIDEOBJ, SlotOf(G::PHIDEOBJ), WordBody(0)},
      {BIFFID_DATEMODE, SlotOf(G::P1904), WordBody(0)},
      {BIFFID_PRECISION, SlotOf(G::PPRECISION), WordBody(1)},
      {BIFFID_REFRESHALL, SlotOf(G::PREFRESHALL), WordBody(0)},
      {BIFFID_BOOKBOOL, SlotOf(G::PBOOKBOOL), WordBody(0)},
      {INTERNAL_FORMATS, SlotOf(G::P_INT_FORMATS), {}},
      {INTERNAL_BOUNDSHEETS, SlotOf(G::P_INT_BOUNDSHEETS), {}},
      {BIFFID_COUNTRY, SlotOf(G::PCOUNTRY),
       RecBody(TRecCOUNTRY{.DefaultCountryIndex = 1, .WinIniCountry = 46})},
      {BIFFID_RECALCID, SlotOf(G::PRECALCID),
       RecBody(
           TRecRECALCID{.RecordIdRepeated = BIFFID_RECALCID, .Reserved = 0, .RecalcEngineId = 0x00FFFFFF})},
      {INTERNAL_NAMES, SlotOf(G::P_INT_NAMES), {}},
      {INTERNAL_MSODRWGRP, SlotOf(G::P_INT_MSODRWGRP), {}},
      {INTERNAL_SST, SlotOf(G::P_INT_SST), {}},
      {BIFFID_EOF, SlotOf(G::PEOF), {}},
  };
}

// The worksheet counterpart: merges follow this order, and the INTERNAL_ markers stand for the
// page break, header, margin, column, cell and trailing blocks.
std::vector<TDefaultRecord> MakeSheetSequence() {
  using H = TSheetDefault;
  // DELTA's body is a single 8-byte double.
  TBytes delta(8);
  PutDouble(delta, 0, 0.001);
  return {
      {BIFFID_BOF, SlotOf(H::PBOF), RecBody(DefaultBOF(BOF_WORKSHEET))},
      {BIFFID_CALCMODE, SlotOf(H::PCALCMODE), WordBody(1)},
      {BIFFID_CALCCOUNT, SlotOf(H::PCALCCOUNT), WordBody(100)},
      {BIFFID_REFMODE, SlotOf(H::PREFMODE), WordBody(1)},
      {BIFFID_ITERATION, SlotOf(H::PITERATION), WordBody(0)},
      {BIFFID_DELTA, SlotOf(H::PDELTA), delta},
      {BIFFID_SAVERECALC, SlotOf(H::PSAVERECALC), WordBody(1)},
      {BIFFID_PRINTGRIDLINES, SlotOf(H::PPRINTGRIDLINES), WordBody(0)},
      {BIFFID_PRINTHEADERS, SlotOf(H::PPRINTHEADERS), WordBody(0)},
      {BIFFID_GRIDSET, SlotOf(H::PGRIDSET), WordBody(1)},
      {BIFFID_GUTS, SlotOf(H::PGUTS), RecBody(TRecGUTS{})},
      {BIFFID_DEFAULTROWHEIGHT, SlotOf(H::PDEFAULTROWHEIGHT),
       RecBody(TRecDEFAULTROWHEIGHT{.Options = 0, .Height = 255})},
      {BIFFID_WSBOOL, SlotOf(H::PWSBOOL), WordBody(0x04C1)},
      {INTERNAL_PAGEBREAKES, SlotOf(H::P_INT_PAGEBREAKES), {}},
      {INTERNAL_HEADER, SlotOf(H::P_INT_HEADER), {}},
      {INTERNAL_MARGINS, SlotOf(H::P_INT_MARGINS), {}},
      {BIFFID_HCENTER, SlotOf(H::PHCENTER), WordBody(0)},
      {BIFFID_VCENTER, SlotOf(H::PVCENTER), WordBody(0)},
      {BIFFID_SETUP, SlotOf(H::PSETUP),
       RecBody(TRecSETUP{.PaperSize = 0,
                         .Scale = 100,
                         .PageStart = 1,
                         .FitWidth = 1,
                         .FitHeight = 1,
                         .Options = 0x06B6,
                         .Resolution = 600,
                         .VertResolution = 600,
                         .HeaderMargin = 0.5,
                         .FooterMargin = 0.5,
                         .Copies = 0})},
      {BIFFID_PROTECT, SlotOf(H::PPROTECT), WordBody(0)},
      {BIFFID_DEFCOLWIDTH, SlotOf(H::PDEFCOLWIDTH), WordBody(8)},
      // Never written as it stands: the writer regenerates DIMENSIONS.
      {BIFFID_DIMENSIONS, SlotOf(H::PDIMENSIONS), RecBody(TRecDIMENSIONS8{})},
      {INTERNAL_COLINFO, SlotOf(H::P_INT_COLINFO), {}},
      {INTERNAL_CELLDATA, SlotOf(H::P_INT_CELLDATA), {}},
      {BIFFID_WINDOW2, SlotOf(H::PWINDOW2),
       RecBody(TRecWINDOW2_8{.Options = 0x04B6,
                             .TopRow = 0,
                             .LeftCol = 0,
                             .HeaderColorIndex = 64,
                             .ZoomPreview = 0,
                             .Zoom = 0,
                             .Reserved = 0})},
      {INTERNAL_SUFFIXDATA, SlotOf(H::P_INT_SUFFIXDATA), {}},
      {BIFFID_EOF, SlotOf(H::PEOF), {}},
  };
}

// Ids from BIFFID_FIRST_INVALID up never occur in a file; the storages use them only as markers.
constexpr bool IsMarkerId(uint16_t ARecId) { return ARecId >= BIFFID_FIRST_INVALID; }

} // namespace

// ---------------------------------------------------------------------------
// TRecordData

TRecordData::TRecordData(uint16_t ARecId, std::span<const uint8_t> AData) : RecId(ARecId) { SetData(AData); }

// Only a body moved to its own heap buffer is freed here; inline room belongs to the memory the
// record itself sits in.
TRecordData::~TRecordData() {
  if (OnHeap()) delete[] FData;
}

// Rounds the body up to the record's alignment so that slots packed one after another stay
// aligned. With an alignment of 8, a 5-byte body takes 8 bytes behind the object.
size_t TRecordData::SlotSize(size_t ASize) {
  static_assert(sizeof(TRecordData) % alignof(TRecordData) == 0);
  constexpr size_t a = alignof(TRecordData);
  return sizeof(TRecordData) + (ASize + a - 1) / a * a;
}

// Length is stored in 16 bits, so longer bodies are refused with an exception instead of being
// truncated.
void TRecordData::CheckLength(size_t ASize) {
  if (ASize > 0xFFFF) throw Exception("Record body of " + std::to_string(ASize) + " bytes is too long");
}

// The object and its body come from one allocation. TRoom passes the rounded inline capacity,
// which is never smaller than the body, so the SetData that follows copies in place.
TRecordPtr TRecordData::Make(uint16_t ARecId, std::span<const uint8_t> AData) {
  CheckLength(AData.size());
  const size_t size = SlotSize(AData.size());
  TRecordPtr rec(new (::operator new(size))
                     TRecordData(ARecId, TRoom{static_cast<uint32_t>(size - sizeof(TRecordData))}));
  rec->SetData(AData); // fits: cannot fail
  return rec;
}

// A block is its header followed by ASize bytes of slots. The static_asserts keep the first slot
// aligned using nothing more than the default new alignment.
TRecordData::TBlock* TRecordData::NewBlock(size_t ASize) {
  static_assert(sizeof(TBlock) % alignof(TRecordData) == 0);
  static_assert(alignof(TRecordData) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  return new (::operator new(sizeof(TBlock) + ASize)) TBlock;
}

// AOffset is a byte offset past the block header; callers derive it from SlotSize so that each
// slot stays aligned.
TRecordData* TRecordData::BlockSlot(TBlock* ABlock, size_t AOffset) {
  return reinterpret_cast<TRecordData*>(reinterpret_cast<std::byte*>(ABlock) + sizeof(TBlock) + AOffset);
}

// The block was made by placement new into raw storage, so it is destroyed explicitly and freed
// with the matching raw delete.
void TRecordData::ReleaseBlock(TBlock* ABlock) {
  ABlock->~TBlock();
  ::operator delete(ABlock);
}

// The block pointer is read before the destructor runs, because the member cannot be used
// afterwards. A record in a block only lowers the live count, and the last record to go frees the
// block.
void TRecordDelete::operator()(TRecordData* ARec) const {
  // Records of their own come from ::operator new, of their size or larger
  // (Make): they go back unsized.
  TRecordData::TBlock* block = ARec->FBlock;
  ARec->~TRecordData();
  if (!block)
    ::operator delete(ARec);
  else if (--block->Live == 0)
    TRecordData::ReleaseBlock(block);
}

// Copies a new body into the record, reusing its room when the body fits.
void TRecordData::SetData(std::span<const uint8_t> AData) {
  CheckLength(AData.size());
  const auto size = static_cast<uint32_t>(AData.size());
  // When the body fits the current room, inline or on the heap, the copy happens in place and the
  // room keeps its size. memmove is used because AData may point into the current body.
  if (size <= FRoom) {
    // The new body may be a part of the old one.
    if (size) std::memmove(FData, AData.data(), size);
  } else {
    // The new buffer is filled before the old one is freed, so AData may still point into the old
    // body. The room becomes exactly the new size.
    auto* grown = new uint8_t[size];
    std::memcpy(grown, AData.data(), size);
    if (OnHeap()) delete[] FData;
    FData = grown;
    FRoom = size;
  }
  // The length is set last, after the bytes are in place.
  FLength = static_cast<uint16_t>(size);
}

// ---------------------------------------------------------------------------
// TBaseRecordStorage

TRecordData* TBaseRecordStorage::Items(int32_t AIndex) const {
  // In range but possibly null: entries taken by Take or cleared by SetItems remain in the list as
  // null.
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)].get();
}

// Moves the record out and leaves a null entry, so Count and the other indices do not change.
TRecordPtr TBaseRecordStorage::Take(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return std::move(FItems[static_cast<size_t>(AIndex)]);
}

void TBaseRecordStorage::SetItems(int32_t AIndex, TRecordPtr ARec) {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  FItems[static_cast<size_t>(AIndex)] = std::move(ARec);
}

// CheckRange makes sure AData holds at least the header's length; any bytes beyond it are ignored.
TRecordData* TBaseRecordStorage::AddRec(const TBIFFHeader& AHeader, std::span<const uint8_t> AData) {
  CheckRange(AData, 0, AHeader.Length);
  TRecordPtr rec = TRecordData::Make(AHeader.RecID, AData.first(AHeader.Length));
  FItems.push_back(std::move(rec));
  return FItems.back().get();
}

// A linear scan over non-null entries: returns the first match, or -1 when there is none.
int32_t TBaseRecordStorage::FindRecord(uint16_t ARecId) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] && FItems[i]->RecId == ARecId) return static_cast<int32_t>(i);
  return -1;
}

// Like FindRecord, but every non-null record in order is passed to one TNestedSubstreams, and any
// record for which Nested returns true is skipped.
int32_t TBaseRecordStorage::FindOwnRecord(uint16_t ARecId) const {
  TNestedSubstreams nested;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] && !nested.Nested(*FItems[i]) && FItems[i]->RecId == ARecId) return static_cast<int32_t>(i);
  return -1;
}

// A null entry throws, where WriteRec would skip it silently.
TRecordData* TBaseRecordStorage::UpdateRec(int32_t AIndex, std::span<const uint8_t> AData) {
  TRecordData* rec = Items(AIndex);
  if (!rec) throw Exception("Empty record entry " + std::to_string(AIndex));
  rec->SetData(AData);
  return rec;
}

void TBaseRecordStorage::ReadUntilEOF(TXLSStream& AStream) {
  // Each round consumes at least the 4 header bytes, so the loop ends with
  // the stream.
  TBIFFHeader header;
  TBytes body;
  // Any header read that does not return 4 bytes ends the loop, whether the stream is empty or cut
  // short.
  while (AStream.ReadHeader(header) == 4) {
    body.resize(header.Length);
    if (header.Length > 0) AStream.Read(body.data(), header.Length);
    AddRec(header, body);
    // EOF is stored before the loop stops, so the storage ends with its own EOF.
    if (header.RecID == BIFFID_EOF) break;
  }
}

// Null entries write nothing. The header is the id and the length as two little-endian words.
void TBaseRecordStorage::WriteRec(int32_t AIndex, TXLSStream& AStream) const {
  const TRecordData* rec = Items(AIndex);
  if (!rec) return;
  uint8_t header[4];
  PutWord(header, 0, rec->RecId);
  PutWord(header, 2, rec->Length());
  AStream.Write(header, 4);
  if (rec->Length() > 0) AStream.Write(rec->Data().data(), rec->Length());
}

void TBaseRecordStorage::WriteAllRecs(TXLSStream& AStream) const {
  for (int32_t i = 0; i < Count(); ++i)
    WriteRec(i, AStream);
}

// Each record counts 4 header bytes plus its body, and null entries count nothing: records of 2
// and 0 bytes give 10.
int64_t TBaseRecordStorage::Size() const {
  int64_t n = 0;
  for (const auto& rec : FItems)
    if (rec) n += rec->Length() + 4;
  return n;
}

// Appends copies to ARecords without clearing it first; null entries are skipped.
void TBaseRecordStorage::Assign(TBaseRecordStorage& ARecords) const {
  for (const auto& rec : FItems)
    if (rec) {
      ARecords.FItems.push_back(TRecordData::Copy(*rec));
    }
}

// ---------------------------------------------------------------------------
// TRecordStorageDefault

void TRecordStorageDefault::Clear() {
  // Every slot pointer is reset along with the two lists, since they could point into either one.
  TRecordStorage::Clear();
  FDefault.Clear();
  FPointers.fill(nullptr);
  FSlotCount = 0;
}

// The slot count is the largest slot plus one, so a sequence whose highest slot is 27 gives 28
// slots.
void TRecordStorageDefault::SetDefaultData() {
  Clear();
  const auto seq = DefaultSequence();
  uint8_t slots = 0;
  for (const auto& d : seq)
    slots = std::max<uint8_t>(slots, static_cast<uint8_t>(d.Slot + 1));
  // Checked before FPointers is indexed by any slot.
  if (slots > KMaxSlots) throw Exception("Too many default records");
  FSlotCount = slots;
  // The sequence is made in one allocation: every sheet of a load makes one.
  FDefault.Reset(TRecordData::MakeMany(seq));
  // FDefault holds the records in sequence order, so position i pairs with seq[i].Slot.
  for (size_t i = 0; i < seq.size(); ++i)
    FPointers[seq[i].Slot] = FDefault.Items(static_cast<int32_t>(i));
  // A read moves the whole sequence into the main list.
  FItems.reserve(seq.size());
}

// A linear scan of the static sequence that returns the first entry with this id, or null.
const TDefaultRecord* TRecordStorageDefault::DefaultOf(uint16_t ARecId) const {
  for (const auto& d : DefaultSequence())
    if (d.RecId == ARecId) return &d;
  return nullptr;
}

const TDefaultRecord* TRecordStorageDefault::DefaultOfSlot(int32_t ASlot) const {
  for (const auto& d : DefaultSequence())
    if (d.Slot == ASlot) return &d;
  return nullptr;
}

// Returns false for marker ids and for ids with no default, which tells StoreRecord to append the
// record instead.
bool TRecordStorageDefault::UpdateDefault(const TBIFFHeader& AHeader, std::span<const uint8_t> AData) {
  CheckRange(AData, 0, AHeader.Length);
  // Every BOF form merges into the BIFF8 BOF; its body says which it was.
  const uint16_t id = IsBOFId(AHeader.RecID) ? BIFFID_BOF : AHeader.RecID;
  if (IsMarkerId(id) || !DefaultOf(id)) return false;
  UpdateRec({id, AHeader.Length}, AData);
  return true;
}

// Merges a marker with an empty body, which moves every default up to the marker into the main
// list. Non-marker ids and markers unknown to this storage are ignored.
void TRecordStorageDefault::UpdateInternal(uint16_t AId) {
  if (IsMarkerId(AId) && DefaultOf(AId)) UpdateRec({AId, 0}, {});
}

void TRecordStorageDefault::UpdateRec(const TBIFFHeader& AHeader, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, AHeader.Length);
  const uint16_t id = AHeader.RecID;
  const auto data = ABody.first(AHeader.Length);
  // A chart kept inside a sheet has a BOF, an EOF and settings records of its
  // own: they stay the chart's, and the sheet's own record takes its place in
  // the default order.
  if (const int32_t i = FindOwnRecord(id); i >= 0) {
    // The id is already in the main list, either merged earlier or appended. Its body is
    // overwritten only when the length is unchanged; otherwise an exception is thrown.
    TRecordData* rec = FItems[static_cast<size_t>(i)].get();
    if (rec->Length() != data.size()) throw Exception("Size missmatch on default record " + Hex4(id));
    rec->SetData(data);
    return;
  }
  // The position of the id in FDefault. It is -1 when the default is neither there nor in the main
  // list, and that throws.
  const int32_t last = FDefault.FindRecord(id);
  if (last < 0) throw Exception("Excpected default record " + Hex4(id) + " not found.");

  // Everything that can fail (allocation, a body too long) happens before the
  // lists change, so a failed merge leaves the storage as it was. The default
  // records before the merged one move over as they are (their typed pointers
  // stay valid). The merged one takes the file's body in its own room when
  // that is large enough (a file's records mostly have their default's
  // length); otherwise a new record takes its place.
  TRecordData* def = FDefault.Items(last);
  TRecordPtr merged;
  // The one allocation that can fail is made before anything moves.
  if (!def->Fits(data.size())) merged = TRecordData::Make(id, data);
  size_t moving = 0;
  // Counts the non-null defaults up to and including the merged one, so that a single reserve
  // covers every push_back below.
  for (int32_t j = 0; j <= last; ++j)
    if (FDefault.Items(j)) ++moving;
  // Room grows geometrically: a sheet merges its records one after another.
  if (const size_t needed = FItems.size() + moving; needed > FItems.capacity())
    FItems.reserve(std::max(needed, 2 * FItems.capacity()));

  // Earlier defaults move in sequence order, and null entries already taken are skipped, so the
  // main list follows the default order.
  for (int32_t j = 0; j < last; ++j)
    if (FDefault.Items(j)) FItems.push_back(FDefault.Take(j));
  if (!merged) {
    // Merged in place, so the slot pointer to this record stays valid.
    def->SetData(data); // fits: cannot fail
    FItems.push_back(FDefault.Take(last));
    return;
  }
  // The slot is repointed to the new record before the old default is released.
  MoveDefault(def, merged.get());
  FItems.push_back(std::move(merged));
  // Setting the entry to null deletes the old default through TRecordDelete.
  FDefault.SetItems(last, nullptr);
}

// Replaces the main list with copies of each slot's current record, in sequence order. Records in
// the old main list that no slot points to are released with it.
void TRecordStorageDefault::MoveAllDefault() {
  std::vector<TRecordPtr> fresh;
  for (const auto& d : DefaultSequence())
    if (const TRecordData* cur = DefaultPointer(d.Slot)) {
      fresh.push_back(TRecordData::Copy(*cur));
    }
  for (const auto& rec : fresh)
    MoveDefault(rec.get(), rec.get());
  FItems = std::move(fresh);
  // The originals in FDefault are freed only after the copies exist, because slot pointers may
  // point into FDefault.
  for (int32_t j = 0; j < FDefault.Count(); ++j)
    FDefault.SetItems(j, nullptr);
}

// Slots at or beyond FSlotCount are left alone.
void TRecordStorageDefault::MoveDefault(const TRecordData* ARec, TRecordData* ANewRec) {
  if (const TDefaultRecord* d = DefaultOf(ARec->RecId); d && d->Slot < FSlotCount)
    FPointers[d->Slot] = ANewRec;
}

// Returns null for a slot out of range or a slot that has no record.
TRecordData* TRecordStorageDefault::DefaultPointer(int32_t ASlot) const {
  return ASlot >= 0 && static_cast<size_t>(ASlot) < FSlotCount ? FPointers[static_cast<size_t>(ASlot)]
                                                               : nullptr;
}

TBytes TRecordStorageDefault::Overlay(int32_t ASlot, size_t ASize) const {
  TBytes bytes(ASize);
  OverlayInto(ASlot, bytes);
  return bytes;
}

// The output is filled in layers: zeros, then the default body, then the current record. With 8
// bytes out, an 8-byte default and a 2-byte record, the first 2 bytes come from the record and the
// remaining 6 from the default.
void TRecordStorageDefault::OverlayInto(int32_t ASlot, std::span<uint8_t> AOut) const {
  std::fill(AOut.begin(), AOut.end(), uint8_t{0});
  if (const TDefaultRecord* d = DefaultOfSlot(ASlot))
    std::copy_n(d->Body.begin(), std::min(AOut.size(), d->Body.size()), AOut.begin());
  if (const TRecordData* rec = DefaultPointer(ASlot)) {
    const auto data = rec->Data();
    std::copy_n(data.begin(), std::min(AOut.size(), data.size()), AOut.begin());
  }
}

// Throws when the slot has no record. A record shorter than ASize is grown with its overlay, so
// the added bytes come from the default. The span covers the whole body and may be longer than
// ASize.
std::span<uint8_t> TRecordStorageDefault::Writable(int32_t ASlot, size_t ASize) {
  TRecordData* rec = DefaultPointer(ASlot);
  if (!rec) {
    const TDefaultRecord* d = DefaultOfSlot(ASlot);
    throw Exception("Default record " + Hex4(d ? d->RecId : 0) + " is not in the storage");
  }
  if (rec->Length() < ASize) {
    TBytes grown = Overlay(ASlot, std::max<size_t>(ASize, rec->Length()));
    rec->SetData(grown);
  }
  return rec->Data();
}

// Works even when the slot has no record, falling back to the default body and then to zero.
uint16_t TRecordStorageDefault::GetWordValue(int32_t ASlot) const {
  std::array<uint8_t, 2> bytes;
  OverlayInto(ASlot, bytes);
  return GetWord(bytes, 0);
}

void TRecordStorageDefault::SetWordValue(int32_t ASlot, uint16_t AValue) {
  PutWord(Writable(ASlot, 2), 0, AValue);
}

// ---------------------------------------------------------------------------
// TRecordStorageGlobals

std::span<const TDefaultRecord> TRecordStorageGlobals::DefaultSequence() const {
  // Built once on first use and shared by every globals storage; the returned span stays valid for
  // the whole run.
  static const std::vector<TDefaultRecord> seq = MakeGlobalsSequence();
  return seq;
}

std::u16string TRecordStorageGlobals::WRITEACCESS() const {
  const TRecordData* rec = Pointer(TGlobalsDefault::PWRITEACCESS);
  if (!rec) return u"";
  const auto body = rec->Data();
  // A body too short to reach the text gives an empty name.
  if (body.size() < KWriteAccessText) return u"";
  const size_t room = body.size() - KWriteAccessText;
  size_t count = std::min<size_t>(GetWord(body, 0), KWriteAccessMaxRead);
  std::u16string name;
  // Byte 2 selects the encoding: 0 means one byte per character, 1 means UTF-16 little-endian, and
  // any other value gives an empty name.
  switch (body[2]) {
  case 0:
    // The count is clamped to the bytes actually present, so a count larger than the body cannot
    // read past it.
    count = std::min(count, room);
    name.assign(body.begin() + KWriteAccessText,
                body.begin() + static_cast<ptrdiff_t>(KWriteAccessText + count));
    break;
  case 1:
    count = std::min(count, room / 2);
    for (size_t i = 0; i < count; ++i)
      name.push_back(GetWord(body, KWriteAccessText + 2 * i));
    break;
  default:
    return u"";
  }
  // Trims characters up to the space at both ends, which removes the padding: a body made by
  // WriteAccessBody(u"") reads back as empty.
  const auto blank = [](char16_t c) { return c <= u' '; };
  const auto first = std::find_if_not(name.begin(), name.end(), blank);
  const auto last = std::find_if_not(name.rbegin(), name.rend(), blank).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

void TRecordStorageGlobals::SetWRITEACCESS(std::u16string_view AValue) {
  // Writable with size 0 never grows the record; it is called only for its check, before the whole
  // body is replaced.
  Writable(Slot(TGlobalsDefault::PWRITEACCESS), 0); // raises when there is no record
  Pointer(TGlobalsDefault::PWRITEACCESS)->SetData(WriteAccessBody(AValue));
}

// Reads 0 when the globals have no PASSWORD record.
uint16_t TRecordStorageGlobals::PASSWORD() const {
  return Pointer(TGlobalsDefault::PPASSWORD) ? GetWordValue(Slot(TGlobalsDefault::PPASSWORD)) : 0;
}

// ---------------------------------------------------------------------------
// TRecordStorageSheet

std::span<const TDefaultRecord> TRecordStorageSheet::DefaultSequence() const {
  // Built once on first use and shared by every sheet storage.
  static const std::vector<TDefaultRecord> seq = MakeSheetSequence();
  return seq;
}

// With no DELTA record this reads the default body's 0.001, and with no default it reads zero
// bytes.
double TRecordStorageSheet::DELTA() const {
  std::array<uint8_t, 8> bytes;
  OverlayInto(Slot(TSheetDefault::PDELTA), bytes);
  return GetDouble(bytes, 0);
}

// A DELTA shorter than 8 bytes is first grown from its default by Writable.
void TRecordStorageSheet::SetDELTA(double AValue) {
  PutDouble(Writable(Slot(TSheetDefault::PDELTA), 8), 0, AValue);
}

} // namespace tallyra
