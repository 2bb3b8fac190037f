/*
 * Reads and writes a BIFF workbook's external-reference records: SUPBOOK, EXTERNNAME, XCT with its
 * CRN cells, and EXTERNSHEET. The Set* methods are fed records in stream order, and EXTERNNAME,
 * XCT and CRN attach to the last SUPBOOK read, so a SUPBOOK must come before its records. Writing
 * emits each SUPBOOK with its names and cached cells, then one EXTERNSHEET whose entries (XTIs)
 * refer to SUPBOOKs by index. Look-ups turn an entry index into reference text or a cached value.
 * InsertSheet, DeleteSheet and MapFileSheets keep the sheet numbers of entries on the internal
 * SUPBOOK in step with the workbook's sheets.
 */
#include "xls/ExternalNames.h"

#include "workbook/Exception.h"
#include "workbook/TextCase.h"
#include "workbook/Utils.h"
#include "workbook/XLSTypes.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"
#include "xls/SheetCharts.h"
#include "xls/XLSStream.h"

#include <algorithm>

namespace tallyra {

namespace {

// Sheet numbers from 0xF000 on are the special values of an XTI (0xFFFE the
// workbook level, KMissingSheet a deleted one); they never move with the sheets.
constexpr uint16_t XTI_SPECIAL = 0xF000;
constexpr uint16_t XTI_WORKBOOK_LEVEL = 0xFFFE;

// Virtual-path codes ([MS-XLS] 2.5.277).
constexpr char16_t VP_ENCODED = 0x01; // first character: the path is encoded
constexpr char16_t VP_VOLUME = 0x01;  // a drive letter, or '@' and a UNC server, follows
// Written for a path that starts with one backslash, and read back as a backslash.
constexpr char16_t VP_SAME_VOLUME = 0x02;
constexpr char16_t VP_DOWN_DIR = 0x03;
constexpr char16_t VP_UP_DIR = 0x04;
constexpr char16_t VP_LAST_SKIPPED = 0x08; // 0x05 to 0x08 stand for folders that have no text here

// A raw string of ACount stored characters at the cursor: option byte and
// characters, the cursor moved past them.
TBytes ReadRaw(TByteCursor& ACursor, std::span<const uint8_t> AData, int32_t ACount) {
  // The rest of the record from the cursor is handed over; the returned raw string's size is the
  // number of bytes it took, option byte included, so the cursor moves by exactly that.
  TBytes raw = RawStringOfStored(AData.subspan(ACursor.Position()), ACount);
  ACursor.Skip(raw.size());
  return raw;
}

uint16_t CharCount(const TBytes& ARaw) {
  // A negative count is clamped to 0; a count above 65535 is cut to 16 bits by the cast.
  return static_cast<uint16_t>(std::max(RawStringCharCount(ARaw), 0));
}

// A raw string as written after its length: an empty one still has its
// option byte.
void WriteRawChars(TXLSRecordBuilder& ABuilder, const TBytes& ARaw) {
  // A zero length word is still followed by its option byte, so an empty name writes a single zero
  // byte.
  if (ARaw.empty())
    ABuilder.WByte(0);
  else
    ABuilder.WBytes(ARaw);
}

std::u16string QuoteDoubled(std::u16string_view AText) {
  // Doubles every apostrophe, e.g. O'Hara becomes O''Hara, so the text can sit inside a quoted
  // sheet reference.
  std::u16string out;
  for (char16_t c : AText) {
    out.push_back(c);
    if (c == u'\'') out.push_back(c);
  }
  return out;
}

// The encoded virtual path of a file name given as text.
TBytes EncodeVirtualPath(std::u16string_view AText) {
  // Example: C:\Data\Book.xls becomes 0x01 0x01 'C' "Data" 0x03 "Book.xls", and \\srv\a.xls
  // becomes 0x01 0x01 '@' "srv" 0x03 "a.xls".
  std::u16string path(1, VP_ENCODED);
  size_t i = 0;
  if (AText.starts_with(u"\\\\")) {
    path += VP_VOLUME;
    path += u'@';
    i = 2;
  } else if (AText.size() >= 3 && AText[1] == u':' && AText[2] == u'\\') {
    path += VP_VOLUME;
    path += AText[0];
    i = 3;
  } else if (AText.starts_with(u"\\")) {
    path += VP_SAME_VOLUME;
    i = 1;
  }
  while (i < AText.size()) {
    if (AText.substr(i).starts_with(u"..\\")) {
      path += VP_UP_DIR;
      i += 3;
    } else {
      path += AText[i] == u'\\' ? VP_DOWN_DIR : AText[i];
      ++i;
    }
  }
  return RawStringOfText(path);
}

// The value at column ACol of a CRN ([MS-XLS] 2.5.192 SerAr: a type byte,
// then 8 bytes, or a string). False when the stored values do not reach it or
// are malformed.
bool CachedCell(const TCRN& ACRN, int32_t ACol, TFormulaValue& AValue) {
  const auto data = std::span<const uint8_t>(ACRN.Values);
  // Entries have different lengths (strings), so every earlier column must be decoded just to find
  // the offset of the wanted one.
  size_t at = 0;
  for (int32_t col = ACRN.Col1; col <= ACRN.Col2; ++col) {
    if (at >= data.size()) return false;
    const uint8_t kind = data[at++];
    const bool wanted = col == ACol;
    if (kind == 0x02) {
      // A string needs at least its character-count word and option byte.
      if (data.size() - at < 3) return false;
      const uint16_t cch = GetWord(data, at);
      const bool wide = data[at + 2] & 0x01;
      const size_t bytes = wide ? 2u * cch : cch;
      // The option byte plus the characters (one or two bytes each) must fit after the count word.
      if (data.size() - at - 2 < 1 + bytes) return false;
      if (wanted) AValue.SetText(ReadStringWithOption(data.subspan(at + 2), cch));
      // Skips the count word, the option byte and the characters.
      at += 3 + bytes;
    } else {
      // Every non-string kind takes 8 bytes, even those that use only the first.
      if (data.size() - at < 8) return false;
      switch (kind) {
      case 0x00: // an empty cell
        if (wanted) AValue.SetNumber(0);
        break;
      case 0x01:
        if (wanted) AValue.SetNumber(GetDouble(data, at));
        break;
      case 0x04:
        if (wanted) AValue.SetBoolean(data[at] != 0);
        break;
      case 0x10:
        if (wanted) AValue.SetError(data[at]);
        break;
      default:
        return false;
      }
      at += 8;
    }
    // Columns after the wanted one are never checked.
    if (wanted) return true;
  }
  return false;
}

// The cached value of a cell of sheet ASheet of ASupBook; #VALUE! when the
// workbook keeps none.
TFormulaValue CachedValue(const TSupBook* ASupBook, int32_t ASheet, int32_t ACol, int32_t ARow) {
  TFormulaValue value;
  // The fallback result for every failure below.
  value.SetError(CellErrorToErrorCode(TXwCellError::errValue));
  if (!ASupBook || ASheet < 0 || ASheet >= ASupBook->SheetCount()) return value;
  // Only the first CRN covering the cell is used: if it fails to decode, the result is #VALUE!
  // even when a later CRN also covers the cell.
  for (const TCRN& crn : ASupBook->Sheet(ASheet).CRN)
    if (crn.Row == ARow && crn.Col1 <= ACol && ACol <= crn.Col2) {
      TFormulaValue found;
      if (CachedCell(crn, ACol, found)) return found;
      return value;
    }
  return value;
}

} // namespace

// ---------------------------------------------------------------------------
// External names

void TExtName::WriteHead(TXLSRecordBuilder& ABuilder, uint32_t AFour) const {
  // Options word, then the 4-byte field each subclass supplies (FReserved or FOLE2Id), then an
  // 8-bit character count and the raw name.
  ABuilder.WWord(FOptions);
  ABuilder.WLWord(AFour);
  ABuilder.WByte(static_cast<uint8_t>(CharCount(FName)));
  WriteRawChars(ABuilder, FName);
}

void TExtNameName::WriteRecords(TXLSStream& AStream) const {
  TXLSRecordBuilder b;
  WriteHead(b, FReserved);
  // A name read without a definition is written without one, length word included, so the record
  // keeps its original shape.
  if (FHasNameDef) {
    b.WWord(static_cast<uint16_t>(FNameDef.size()));
    b.WBytes(FNameDef);
  }
  b.WriteTo(AStream, BIFFID_EXTERNNAME);
}

void TExtNameDDE::WriteRecords(TXLSStream& AStream) const {
  TXLSRecordBuilder b;
  WriteHead(b, FReserved);
  // The rest of the body is written back exactly as it was read.
  b.WBytes(FOPER);
  b.WriteTo(AStream, BIFFID_EXTERNNAME);
}

void TExtNameOLE::WriteRecords(TXLSStream& AStream) const {
  TXLSRecordBuilder b;
  WriteHead(b, FOLE2Id);
  b.WBytes(FOPER);
  b.WriteTo(AStream, BIFFID_EXTERNNAME);
}

// ---------------------------------------------------------------------------
// TSupBook

const TSupBookSheet& TSupBook::Sheet(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= SheetCount()) ListIndexError(AIndex);
  return FSheets[static_cast<size_t>(AIndex)];
}

const TExtName& TSupBook::ExtName(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ExtNameCount()) ListIndexError(AIndex);
  return *FExtNames[static_cast<size_t>(AIndex)];
}

std::u16string TSupBook::PathText(bool ABracketed) const {
  // Internal and add-in SUPBOOKs carry no file name, so they have no path text.
  if (FEncoded != 0) return u"";
  const std::u16string raw = RawStringToText(FFilename);
  const bool noSheets = FSheets.empty();
  std::u16string out;
  // Example: the encoded C:\Data\Book.xls gives out "C:\Data\Book.xls" with nameAt 8, and
  // bracketed "C:\Data\[Book.xls]".
  size_t nameAt = 0; // where the file name starts: after the last folder
  if (raw.empty() || raw[0] != VP_ENCODED) {
    // Plain text: a DDE or OLE link ("server" 0x03 "topic"), or a path some
    // writers leave unencoded.
    for (const char16_t c : raw) {
      // Without sheets, 0x03 joins server and topic as server|topic; with sheets it is a folder
      // separator.
      if (c == VP_DOWN_DIR) {
        out += noSheets ? u'|' : u'\\';
        nameAt = out.size();
      } else {
        out += c;
        if (c == u'\\' || c == u'/') nameAt = out.size();
      }
    }
  } else {
    for (size_t i = 1; i < raw.size(); ++i) {
      const char16_t c = raw[i];
      if (c == VP_VOLUME) {
        // A volume code at the very end has no letter after it and is dropped.
        if (i + 1 >= raw.size()) break;
        const char16_t next = raw[++i];
        if (next == u'@') {
          out += u"\\\\";
        } else {
          out += next;
          out += u":\\";
        }
      } else if (c == VP_SAME_VOLUME || c == VP_DOWN_DIR) {
        out += u'\\';
      } else if (c == VP_UP_DIR) {
        out += u"..\\";
      } else if (c <= VP_LAST_SKIPPED) {
        // 0x00 and 0x05 to 0x08 add no text and leave nameAt where it was.
        continue;
      } else {
        out += c;
        // Ordinary characters do not move nameAt; only path codes end a folder.
        continue;
      }
      nameAt = out.size();
    }
  }
  if (ABracketed) {
    if (noSheets)
      out += u'!';
    else
      out = out.substr(0, nameAt) + u"[" + out.substr(nameAt) + u"]";
  }
  return out;
}

void TSupBook::WriteRecords(TXLSStream& AStream) const {
  TXLSRecordBuilder b;
  // Tab count, then either the marker word of an internal or add-in SUPBOOK, or the file name's
  // count and raw string followed by each sheet name.
  b.WWord(static_cast<uint16_t>(FTabCount));
  if (FEncoded != 0) {
    b.WWord(FEncoded);
  } else {
    b.WWord(CharCount(FFilename));
    WriteRawChars(b, FFilename);
    for (const TSupBookSheet& sheet : FSheets) {
      b.WWord(CharCount(sheet.Name));
      WriteRawChars(b, sheet.Name);
    }
  }
  b.WriteTo(AStream, BIFFID_SUPBOOK);

  // EXTERNNAME records must follow their SUPBOOK, since reading attaches them to the SUPBOOK read
  // last.
  for (const auto& name : FExtNames)
    name->WriteRecords(AStream);

  for (size_t i = 0; i < FSheets.size(); ++i) {
    const TSupBookSheet& sheet = FSheets[i];
    if (sheet.CRN.empty()) continue;
    // Keeping the count at or below 0x7FFF leaves the values above it for the negated form.
    if (sheet.CRN.size() > 0x7FFF) throw Exception("Too many CRN records for one sheet");
    const auto count = static_cast<uint16_t>(sheet.CRN.size());
    b.Clear();
    // The negated form is 0x10000 - count, e.g. 3 becomes 0xFFFD; SetXCT undoes it.
    b.WWord(sheet.NegXCT ? static_cast<uint16_t>(0x10000 - count) : count);
    b.WWord(static_cast<uint16_t>(i));
    b.WriteTo(AStream, BIFFID_XCT);
    for (const TCRN& crn : sheet.CRN) {
      b.Clear();
      // CRN body: last column byte, first column byte, row word, then the values unchanged.
      b.WByte(crn.Col2);
      b.WByte(crn.Col1);
      b.WWord(crn.Row);
      b.WBytes(crn.Values);
      b.WriteTo(AStream, BIFFID_CRN);
    }
  }
}

// ---------------------------------------------------------------------------
// TExternalNames: reading

void TExternalNames::SetSUPBOOK(std::span<const uint8_t> P) {
  TByteCursor c(P);
  auto book = std::make_unique<TSupBook>();
  book->FTabCount = c.Word();
  // Either a marker (internal or add-in, with no names following) or the file name's character
  // count.
  const uint16_t second = c.Word();
  if (second == SUPBOOK_INTERNAL || second == SUPBOOK_ADDIN) {
    book->FEncoded = second;
  } else {
    book->FFilename = ReadRaw(c, P, second);
    // Each name takes at least 3 bytes, so the loop ends with the body.
    for (int32_t i = 0; i < book->FTabCount; ++i) {
      const uint16_t cch = c.Word();
      // Sheets start with no cached cells and with NegXCT clear.
      book->FSheets.push_back({ReadRaw(c, P, cch), {}, false});
    }
  }
  FSupBooks.push_back(std::move(book));
}

void TExternalNames::SetEXTERNNAME(std::span<const uint8_t> P) {
  if (FSupBooks.empty()) throw Exception("No SUPBOOK for EXTERNNAME");
  TByteCursor c(P);
  const uint16_t options = c.Word();
  const uint32_t four = c.LongWord();
  const uint8_t cch = c.Byte();
  TBytes name = ReadRaw(c, P, cch);

  std::unique_ptr<TExtName> ext;
  // Options below 2 make a defined name; otherwise bit 0x0010 separates OLE links from DDE links.
  if (options < 2) {
    auto n = std::make_unique<TExtNameName>();
    n->FReserved = four;
    // A body ending right after the name gets no definition, and FHasNameDef false keeps
    // WriteRecords from adding one.
    if (c.Remaining() >= 2) {
      const uint16_t cb = c.Word();
      const auto def = c.Bytes(cb);
      n->FNameDef.assign(def.begin(), def.end());
    } else {
      n->FHasNameDef = false;
    }
    ext = std::move(n);
  } else if (!(options & 0x0010)) {
    auto d = std::make_unique<TExtNameDDE>();
    d->FReserved = four;
    const auto rest = c.Bytes(c.Remaining());
    d->FOPER.assign(rest.begin(), rest.end());
    ext = std::move(d);
  } else {
    auto o = std::make_unique<TExtNameOLE>();
    o->FOLE2Id = four;
    const auto rest = c.Bytes(c.Remaining());
    o->FOPER.assign(rest.begin(), rest.end());
    ext = std::move(o);
  }
  ext->FOptions = options;
  ext->FName = std::move(name);
  FSupBooks.back()->FExtNames.push_back(std::move(ext));
}

void TExternalNames::SetXCT(TXLSStream& AStream, std::span<const uint8_t> P) {
  // Words above 0x7FFF are the negated form: 0xFFFD gives 3 and sets the sheet's NegXCT, but only
  // when the sheet index fits the last SUPBOOK.
  int32_t count = GetWord(P, 0);
  const bool negative = count > 0x7FFF;
  if (negative) count = 0x10000 - count;
  const int32_t sheet = GetWord(P, 2);
  if (negative && !FSupBooks.empty() && sheet < FSupBooks.back()->SheetCount())
    FSupBooks.back()->FSheets[static_cast<size_t>(sheet)].NegXCT = true;

  TBIFFHeader header;
  TBytes body;
  for (int32_t i = 0; i < count; ++i) {
    // Stops at the first record that is not a CRN, so fewer CRNs than counted are accepted.
    if (AStream.PeekHeader() != BIFFID_CRN) break;
    if (AStream.ReadHeader(header) != 4) throw Exception("CRN record missing");
    body.resize(header.Length);
    if (header.Length > 0) AStream.Read(body.data(), header.Length);
    // Each CRN goes to the XCT's sheet of the last SUPBOOK; SetCRN raises Exception when that
    // sheet index is out of range.
    SetCRN(sheet, body);
  }
}

void TExternalNames::SetCRN(int32_t ASheet, std::span<const uint8_t> P) {
  if (FSupBooks.empty()) throw Exception("No SUPBOOK for CRN");
  TSupBook& book = *FSupBooks.back();
  if (ASheet < 0 || ASheet >= book.SheetCount()) throw Exception("Invalid SUPBOOK Sheet Index");
  TByteCursor c(P);
  TCRN crn;
  crn.Col2 = c.Byte();
  crn.Col1 = c.Byte();
  crn.Row = c.Word();
  const auto values = c.Bytes(c.Remaining());
  crn.Values.assign(values.begin(), values.end());
  book.FSheets[static_cast<size_t>(ASheet)].CRN.push_back(std::move(crn));
}

void TExternalNames::SetEXTERNSHEET(std::span<const uint8_t> P) {
  const uint16_t count = GetWord(P, 0);
  // Count word, then 6-byte entries of SUPBOOK index, first sheet and last sheet; the whole array
  // is range-checked before any is read.
  CheckRange(P, 2, 6 * size_t{count});
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + 6 * i;
    FExtSheets.push_back({GetWord(P, at), GetWord(P, at + 2), GetWord(P, at + 4)});
  }
}

void TExternalNames::MapFileSheets(std::span<const int32_t> ASheetOfEntry) {
  const size_t n = ASheetOfEntry.size();
  // ASheetOfEntry maps each sheet position in the file to a workbook sheet; a negative value, or
  // one IsKeptSheet accepts, is not counted as a worksheet.
  const auto worksheet = [&](size_t AEntry) {
    const int32_t s = ASheetOfEntry[AEntry];
    return s >= 0 && !IsKeptSheet(s) ? s : -1;
  };
  // The worksheet of the first entry at or after each entry (next), and of
  // the last one at or before it (prev); -1 when there is none.
  std::vector<int32_t> next(n + 1, -1), prev(n + 1, -1);
  // Example: for [0, -1, 1], next is [0, 1, 1, -1] and prev is [-1, 0, 0, 1].
  for (size_t i = n; i-- > 0;)
    next[i] = worksheet(i) >= 0 ? worksheet(i) : next[i + 1];
  for (size_t i = 0; i < n; ++i)
    prev[i + 1] = worksheet(i) >= 0 ? worksheet(i) : prev[i];
  for (TExtSheet& e : FExtSheets) {
    const TSupBook* book = SupBookOf(e);
    if (!book || !book->IsInternal()) continue;
    // The workbook level and a deleted sheet stay; any other number from
    // 0xF000 on is past every sheet list, and would read as a kept sheet.
    if (e.FirstSheet >= XTI_WORKBOOK_LEVEL || e.LastSheet >= XTI_WORKBOOK_LEVEL) continue;
    if (e.FirstSheet >= XTI_SPECIAL || e.LastSheet >= XTI_SPECIAL) {
      e.FirstSheet = e.LastSheet = KMissingSheet;
      continue;
    }
    // A single-sheet entry on a kept sheet maps straight to it; ranges are made only of
    // worksheets.
    if (e.FirstSheet == e.LastSheet && e.FirstSheet < n && IsKeptSheet(ASheetOfEntry[e.FirstSheet])) {
      e.FirstSheet = e.LastSheet = static_cast<uint16_t>(ASheetOfEntry[e.FirstSheet]);
      continue;
    }
    // With the example above, range 0..2 becomes 0..1, while 1..1 (the dropped position) gets
    // first 1 and last 0 and becomes a deleted sheet.
    const int32_t first = next[std::min<size_t>(e.FirstSheet, n)];
    // LastSheet + 1 is clamped to n, so a range ending past the list ends at its last worksheet.
    const int32_t last = prev[std::min<size_t>(size_t{e.LastSheet} + 1, n)];
    if (e.FirstSheet > e.LastSheet || first < 0 || last < first) {
      e.FirstSheet = e.LastSheet = KMissingSheet;
    } else {
      e.FirstSheet = static_cast<uint16_t>(first);
      e.LastSheet = static_cast<uint16_t>(last);
    }
  }
}

// ---------------------------------------------------------------------------
// TExternalNames: writing

void TExternalNames::WriteRecords(TXLSStream& AStream, const TFileSheetMap& AFileSheet) const {
  // All SUPBOOK groups first, then a single EXTERNSHEET, which is left out when there are no
  // entries.
  for (const auto& book : FSupBooks)
    book->WriteRecords(AStream);
  if (FExtSheets.empty()) return;
  if (FExtSheets.size() > 0xFFFF) throw Exception("Too many EXTERNSHEET entries");
  TXLSRecordBuilder b;
  b.WWord(static_cast<uint16_t>(FExtSheets.size()));
  for (const TExtSheet& e : FExtSheets) {
    const TSupBook* book = SupBookOf(e);
    // Only entries on an internal SUPBOOK have their sheet numbers translated through AFileSheet,
    // and only when AFileSheet is set; all others are written as stored.
    const bool own = AFileSheet && book && book->IsInternal();
    b.WWord(static_cast<uint16_t>(e.SupBook));
    b.WWord(own ? AFileSheet(e.FirstSheet) : e.FirstSheet);
    b.WWord(own ? AFileSheet(e.LastSheet) : e.LastSheet);
  }
  b.WriteTo(AStream, BIFFID_EXTERNSHEET);
}

void TExternalNames::UpdateIntSupbooks(int32_t ACount) {
  // Internal SUPBOOKs are updated only when at least one EXTERNSHEET entry exists.
  if (FExtSheets.empty()) return;
  for (auto& book : FSupBooks)
    if (book->IsInternal()) book->FTabCount = ACount;
}

// ---------------------------------------------------------------------------
// TExternalNames: look-ups

const TSupBook& TExternalNames::SupBook(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= SupBookCount()) ListIndexError(AIndex);
  return *FSupBooks[static_cast<size_t>(AIndex)];
}

const TExtSheet& TExternalNames::ExtSheet(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ExtSheetCount()) ListIndexError(AIndex);
  return FExtSheets[static_cast<size_t>(AIndex)];
}

const TExtSheet& TExternalNames::CheckedEntry(int32_t AIndex) const {
  // Raises Exception, where ExtSheet reports through ListIndexError.
  if (AIndex < 0 || AIndex >= ExtSheetCount()) throw Exception("Extrensheet index out of range.");
  return FExtSheets[static_cast<size_t>(AIndex)];
}

const TSupBook* TExternalNames::SupBookOf(const TExtSheet& AEntry) const {
  // Null for an entry whose SUPBOOK index is out of range; callers skip such entries or raise
  // Exception.
  if (AEntry.SupBook < 0 || AEntry.SupBook >= SupBookCount()) return nullptr;
  return FSupBooks[static_cast<size_t>(AEntry.SupBook)].get();
}

int32_t TExternalNames::FindSupBook(std::u16string_view APathText) const {
  // Only SUPBOOKs that name a file take part, matched by their unbracketed path text without case.
  for (size_t i = 0; i < FSupBooks.size(); ++i)
    if (FSupBooks[i]->FEncoded == 0 && SameText(FSupBooks[i]->PathText(false), APathText))
      return static_cast<int32_t>(i);
  return -1;
}

int32_t TExternalNames::IsSelf(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ExtSheetCount()) return -1;
  const TExtSheet& e = FExtSheets[static_cast<size_t>(AIndex)];
  const TSupBook* book = SupBookOf(e);
  // The entry's first sheet when it points into this workbook, else -1.
  return book && book->IsInternal() ? e.FirstSheet : -1;
}

int32_t TExternalNames::FindIndex(int32_t ASheet) const {
  for (size_t i = 0; i < FExtSheets.size(); ++i) {
    const TExtSheet& e = FExtSheets[i];
    const TSupBook* book = SupBookOf(e);
    if (book && book->IsInternal() && e.FirstSheet >= ASheet && e.LastSheet <= ASheet)
      return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TExternalNames::AddSelf(int32_t ASheet, int32_t ATabCount) {
  // An entry FindIndex already reports is reused rather than added again.
  if (const int32_t found = FindIndex(ASheet); found >= 0) return found;
  int32_t book = -1;
  // The first internal SUPBOOK is used; one with ATabCount tabs is created only when none exists.
  for (size_t i = 0; i < FSupBooks.size() && book < 0; ++i)
    if (FSupBooks[i]->IsInternal()) book = static_cast<int32_t>(i);
  if (book < 0) {
    auto internal = std::make_unique<TSupBook>();
    internal->FTabCount = ATabCount;
    internal->FEncoded = SUPBOOK_INTERNAL;
    FSupBooks.push_back(std::move(internal));
    book = SupBookCount() - 1;
  }
  FExtSheets.push_back({book, static_cast<uint16_t>(ASheet), static_cast<uint16_t>(ASheet)});
  return ExtSheetCount() - 1;
}

bool TExternalNames::NameIndexByName(std::u16string_view APath, std::u16string_view AFilename,
                                     std::u16string_view AName, int32_t& AIndex, int32_t& ANameIndex) const {
  // The two parts are joined as they are, so APath must already end with its separator.
  const std::u16string file = std::u16string(APath) + std::u16string(AFilename);
  for (size_t i = 0; i < FExtSheets.size(); ++i) {
    const TSupBook* book = SupBookOf(FExtSheets[i]);
    if (!book || book->FEncoded != 0 || !SameText(book->PathText(false), file)) continue;
    for (int32_t n = 0; n < book->ExtNameCount(); ++n)
      if (SameText(book->ExtName(n).Name(), AName)) {
        AIndex = static_cast<int32_t>(i);
        // Name indexes are 1-based; GetAsString and GetNameValue subtract 1.
        ANameIndex = n + 1;
        return true;
      }
  }
  return false;
}

bool TExternalNames::RefIndexByName(std::u16string_view APath, std::u16string_view AFilename,
                                    std::u16string_view ASheetName, int32_t& AIndex) const {
  const std::u16string file = std::u16string(APath) + std::u16string(AFilename);
  for (size_t i = 0; i < FExtSheets.size(); ++i) {
    const TExtSheet& e = FExtSheets[i];
    const TSupBook* book = SupBookOf(e);
    // Only single-sheet entries whose sheet lies inside the SUPBOOK's list can match.
    if (!book || book->FEncoded != 0 || e.FirstSheet != e.LastSheet || e.FirstSheet >= book->SheetCount())
      continue;
    if (SameText(book->PathText(false), file) && SameText(book->SheetName(e.FirstSheet), ASheetName)) {
      AIndex = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

int32_t TExternalNames::AddRef(std::u16string_view APath, std::u16string_view AFilename,
                               std::u16string_view ASheetName) {
  int32_t index = -1;
  if (RefIndexByName(APath, AFilename, ASheetName, index)) return index;
  // One SUPBOOK per workbook: a sheet not referred to yet joins the SUPBOOK
  // the workbook already has.
  const std::u16string file = std::u16string(APath) + std::u16string(AFilename);
  // Example: a new sheet of C:\Data\Book.xls joins the SUPBOOK already naming that file; a new
  // file gets a SUPBOOK with its encoded path.
  int32_t bookIndex = FindSupBook(file);
  if (bookIndex < 0) {
    auto book = std::make_unique<TSupBook>();
    book->FFilename = EncodeVirtualPath(file);
    FSupBooks.push_back(std::move(book));
    bookIndex = SupBookCount() - 1;
  }
  TSupBook& book = *FSupBooks[static_cast<size_t>(bookIndex)];
  int32_t sheet = -1;
  for (int32_t s = 0; s < book.SheetCount() && sheet < 0; ++s)
    if (SameText(book.SheetName(s), ASheetName)) sheet = s;
  if (sheet < 0) {
    // Keeps the new index below 0xFFFF so it fits the 16-bit sheet fields of an entry.
    if (book.SheetCount() >= 0xFFFF) throw Exception("Too many sheets in an external workbook");
    book.FSheets.push_back({RawStringOfText(ASheetName), {}, false});
    // The tab count of a file SUPBOOK follows its sheet list.
    book.FTabCount = book.SheetCount();
    sheet = book.SheetCount() - 1;
  }
  // A new entry is appended even when the sheet was already listed but had no single-sheet entry.
  FExtSheets.push_back({bookIndex, static_cast<uint16_t>(sheet), static_cast<uint16_t>(sheet)});
  return ExtSheetCount() - 1;
}

std::u16string TExternalNames::GetAsString(int32_t AIndex, int32_t ANameIndex) const {
  const TExtSheet& e = CheckedEntry(AIndex);
  const TSupBook* book = SupBookOf(e);
  if (!book) throw Exception("Invalid SUPBOOK index");
  if (ANameIndex < 0) {
    // A first sheet past the list, a special value included, gives an empty sheet name.
    const std::u16string sheet = e.FirstSheet < book->SheetCount() ? book->SheetName(e.FirstSheet) : u"";
    // Appended rather than literal + string: gcc 12 at -O3 warns falsely
    // (-Wrestrict) on operator+ of a literal and a temporary string.
    std::u16string text = u"'";
    // Example: 'C:\Data\[Book.xls]Sheet1'!, with any apostrophes doubled; an internal SUPBOOK has
    // no path text, giving 'Sheet1'!.
    text += QuoteDoubled(book->PathText(true) + sheet);
    text += u"'!";
    return text;
  }
  if (ANameIndex < 1 || ANameIndex > book->ExtNameCount()) throw Exception("Extern name index out of range.");
  // A name reference is neither quoted nor followed by '!'.
  return book->PathText(true) + book->ExtName(ANameIndex - 1).Name();
}

TFormulaValue TExternalNames::GetValue(int32_t AIndex, int32_t ACol, int32_t ARow) const {
  const TExtSheet& e = CheckedEntry(AIndex);
  // A cell value needs both sheet numbers at or below 255; a missing cached cell gives #VALUE!.
  if (e.FirstSheet > 255 || e.LastSheet > 255) throw Exception("Extern name is a reference.");
  return CachedValue(SupBookOf(e), e.FirstSheet, ACol, ARow);
}

void TExternalNames::GetNameValue(int32_t AIndex, int32_t ANameIndex, TFormulaValue& AValue) const {
  const TExtSheet& e = CheckedEntry(AIndex);
  // A name's value needs an entry whose two sheet numbers are both above 255.
  if (e.FirstSheet <= 255 || e.LastSheet <= 255) throw Exception("Extern name is a reference.");
  const TSupBook* book = SupBookOf(e);
  if (!book) throw Exception("Invalid SUPBOOK index");
  if (ANameIndex < 1 || ANameIndex > book->ExtNameCount()) throw Exception("Extern name index out of range.");
  const TExtName& name = book->ExtName(ANameIndex - 1);
  switch (name.NameType()) {
  case TExtNameType::entDDE:
    throw Exception("Can not access DDE values.");
  case TExtNameType::entOLE:
    throw Exception("Can not access OLE values.");
  case TExtNameType::entName:
    break;
  }
  const TBytes& def = static_cast<const TExtNameName&>(name).NameDef();
  if (def.size() >= 7 && PtgToRefClass(def[0]) == 0x3A) {
    // PtgRef3d: the sheet of the supporting workbook, row, column word.
    AValue = CachedValue(book, GetWord(def, 1), GetWord(def, 5) & 0x3FFF, GetWord(def, 3));
    return;
  }
  // Any other definition gives the name's own text as the value.
  AValue.SetText(name.Name());
}

bool TExternalNames::Get3dSheets(int32_t AIndex, int32_t& AFirst, int32_t& ALast) const {
  const TExtSheet& e = CheckedEntry(AIndex);
  AFirst = e.FirstSheet;
  ALast = e.LastSheet;
  // True only for an entry that covers a single sheet.
  return AFirst == ALast;
}

void TExternalNames::InsertSheet(int32_t ASheet) {
  for (TExtSheet& e : FExtSheets) {
    const TSupBook* book = SupBookOf(e);
    if (!book || !book->IsInternal()) continue;
    // A range that spans the new sheet grows with it.
    if (e.FirstSheet >= ASheet && e.FirstSheet < XTI_SPECIAL) ++e.FirstSheet;
    // Special values from 0xF000 on never move; e.g. 2..4 with a sheet inserted at 3 becomes 2..5,
    // at 2 becomes 3..5.
    if (e.LastSheet >= ASheet && e.LastSheet < XTI_SPECIAL) ++e.LastSheet;
  }
}

void TExternalNames::DeleteSheet(int32_t ASheet) {
  for (TExtSheet& e : FExtSheets) {
    const TSupBook* book = SupBookOf(e);
    if (!book || !book->IsInternal() || e.FirstSheet >= XTI_SPECIAL || e.LastSheet >= XTI_SPECIAL) continue;
    // An entry on exactly the deleted sheet becomes a deleted-sheet reference.
    if (e.FirstSheet == ASheet && e.LastSheet == ASheet) {
      e.FirstSheet = e.LastSheet = KMissingSheet;
      continue;
    }
    // A range that keeps other sheets shrinks by the deleted one.
    if (e.FirstSheet > ASheet) --e.FirstSheet;
    // Example: 2..4 with sheet 3 deleted becomes 2..3; with sheet 2 deleted it also becomes 2..3.
    if (e.LastSheet >= ASheet) --e.LastSheet;
  }
}

void TExternalNames::Clear() {
  // Entries and SUPBOOKs go together, since entries refer to SUPBOOKs by index.
  FExtSheets.clear();
  FSupBooks.clear();
}

} // namespace tallyra
