// What a sheet lays over areas of its cells: merged areas (MERGEDCELLS),
// hyperlinks (HLINK with its HLINKTOOLTIP) and the notes' anchors (NOTE).

#include "xls/ReaderSettingsRecords.h"

#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"
#include "xls/Hyperlinks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tallyra::settings {

namespace {

// ---- HLINK ([MS-XLS] 2.4.140, the hyperlink object of [MS-OSHARED] 2.3.7.1)

bool ClassIdAt(std::span<const uint8_t> ABody, size_t AAt, const std::array<uint8_t, 16>& AId) {
  return AAt <= ABody.size() && ABody.size() - AAt >= AId.size() &&
         std::equal(AId.begin(), AId.end(), ABody.begin() + static_cast<ptrdiff_t>(AAt));
}

std::u16string CutAtZero(std::u16string AText) {
  if (const size_t zero = AText.find(u'\0'); zero != std::u16string::npos) AText.resize(zero);
  return AText;
}

// The 16-bit characters of ABytes (an odd last byte is no character).
std::u16string Utf16Chars(std::span<const uint8_t> ABytes) {
  std::u16string s(ABytes.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = GetWord(ABytes, 2 * i);
  return s;
}

// A HyperlinkString: a character count (the end mark included), then the
// 16-bit characters; cut at the first 0 character.
std::u16string HyperlinkString(TByteCursor& AC) {
  const uint32_t cch = AC.LongWord();
  if (cch > AC.Remaining() / 2) RecordTooShort(2 * size_t{cch}, AC.Position(), AC.Size());
  return CutAtZero(Utf16Chars(AC.Bytes(2 * size_t{cch})));
}

// A 32-bit byte count, then that many bytes.
std::span<const uint8_t> CountedBytes(TByteCursor& AC) {
  const uint32_t size = AC.LongWord();
  return AC.Bytes(size);
}

// The file moniker of [MS-OSHARED] 2.3.7.8: the "..\" levels, the 8-bit path
// and, when present, the Unicode path, which wins.
std::u16string FileMonikerPath(TByteCursor& AC, uint16_t ACodePage) {
  const uint16_t upLevels = AC.Word();
  const auto ansi = CountedBytes(AC);
  AC.Skip(24);
  std::u16string path;
  const uint32_t extension = AC.LongWord();
  if (extension) {
    TByteCursor ext(AC.Bytes(extension));
    const uint32_t bytes = ext.LongWord();
    ext.Skip(2); // usKeyValue
    path = Utf16Chars(ext.Bytes(bytes));
  } else {
    path = CutAtZero(CodePageToUtf16(ansi, ACodePage));
  }
  std::u16string prefix;
  for (uint16_t i = 0; i < upLevels; ++i)
    prefix += u"..\\";
  return prefix + path;
}

// The merged areas of MergedSheet join it.
void FlushMergedAreas(TReaderSettingsContext& ACtx) {
  if (ACtx.MergedSheet && !ACtx.MergedRecordEnds.empty())
    ACtx.MergedSheet->MergedCells().AddAreaRuns(ACtx.MergedAreas, ACtx.MergedRecordEnds);
  ACtx.MergedSheet = nullptr;
  ACtx.MergedAreas.clear();
  ACtx.MergedRecordEnds.clear();
}

} // namespace

// [MS-XLS] 2.4.168 MERGEDCELLS. The record's areas are checked whole, then
// kept until the sheet ends (EndSheetSettings), when all its records' areas
// join it at once.
void ReadMERGEDCELLS(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const size_t count = CountedEntries(ABody, 2, GetWord(ABody, 0), 8);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + 8 * i;
    const int32_t row1 = GetWord(ABody, at), row2 = GetWord(ABody, at + 2);
    const int32_t col1 = GetWord(ABody, at + 4), col2 = GetWord(ABody, at + 6);
    if (row1 > row2 || col1 > col2 || col2 > XLS_MAXCOL)
      Fail("Merged area R%dC%d:R%dC%d is not a cell range", row1, col1, row2, col2);
  }
  if (ACtx.MergedSheet != &ASheet) {
    FlushMergedAreas(ACtx);
    ACtx.MergedSheet = &ASheet;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + 8 * i;
    ACtx.MergedAreas.push_back(MakeCellArea(GetWord(ABody, at + 4), GetWord(ABody, at),
                                            GetWord(ABody, at + 6), GetWord(ABody, at + 2)));
  }
  ACtx.MergedRecordEnds.push_back(ACtx.MergedAreas.size());
}

void ReadHLINK(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 32);
  const uint16_t row1 = GetWord(ABody, 0), row2 = GetWord(ABody, 2);
  const uint16_t col1 = GetWord(ABody, 4), col2 = GetWord(ABody, 6);
  if (row1 > row2 || col1 > col2 || col2 > XLS_MAXCOL)
    Fail("Hyperlink area R%uC%u:R%uC%u is not a cell range", unsigned(row1), unsigned(col1), unsigned(row2),
         unsigned(col2));
  uint32_t flags = GetLongWord(ABody, 28);
  TXLSHyperlinkType type = TXLSHyperlinkType::xhltUnknown;
  const auto has = [&](uint32_t ABits) { return (flags & ABits) == ABits; };
  const auto hasNone = [&](uint32_t ABits) { return (flags & ABits) == 0; };
  if (hasNone(hlstmfMonikerSavedAsStr | hlstmfHasCreationTime | hlstmfHasGUID) &&
      has(hlstmfHasMoniker | hlstmfIsAbsolute))
    type = TXLSHyperlinkType::xhltURL;
  else if (hasNone(hlstmfMonikerSavedAsStr | hlstmfHasCreationTime | hlstmfHasGUID) && has(hlstmfHasMoniker))
    type = TXLSHyperlinkType::xhltFile;
  else if (hasNone(hlstmfHasCreationTime | hlstmfHasGUID) &&
           has(hlstmfMonikerSavedAsStr | hlstmfIsAbsolute | hlstmfHasMoniker))
    type = TXLSHyperlinkType::xhltUNC;
  else if (has(hlstmfHasLocationStr))
    type = TXLSHyperlinkType::xhltWorkbook;

  // Read whole before it joins the sheet, so a malformed record adds nothing.
  TXwHyperlink link;
  SetCellArea(link.Ref, col1, row1, col2, row2);
  link.HyperlinkType = type;
  link.HyperlinkEnc = type;
  if (type != TXLSHyperlinkType::xhltUnknown) {
    TByteCursor c(ABody);
    c.Skip(32);
    // Some writers set the display-name and frame flags without the strings.
    if (ClassIdAt(ABody, 32, KURLMoniker) || ClassIdAt(ABody, 32, KFileMoniker))
      flags &= ~(hlstmfHasFrameName | hlstmfHasDisplayName | hlstmfSiteGaveDisplayName);
    if (flags & hlstmfHasDisplayName) link.Display = HyperlinkString(c);
    if (flags & hlstmfHasFrameName) link.TargetFrame = HyperlinkString(c);
    bool monikerRead = true;
    if (type == TXLSHyperlinkType::xhltURL || type == TXLSHyperlinkType::xhltFile) {
      if (ClassIdAt(ABody, c.Position(), KURLMoniker)) {
        link.HyperlinkEnc = TXLSHyperlinkType::xhltURL;
        c.Skip(16);
        link.SetRawAddress(CutAtZero(Utf16Chars(CountedBytes(c))));
      } else if (ClassIdAt(ABody, c.Position(), KFileMoniker)) {
        link.HyperlinkEnc = TXLSHyperlinkType::xhltFile;
        c.Skip(16);
        link.SetRawAddress(FileMonikerPath(c, ACtx.CodePage));
      } else {
        // A moniker of another kind (composite, item...) whose length is not
        // known here: what follows it cannot be found.
        monikerRead = false;
      }
    } else if (type == TXLSHyperlinkType::xhltUNC) {
      link.SetRawAddress(HyperlinkString(c));
    }
    if (monikerRead && (flags & hlstmfHasLocationStr)) {
      const std::u16string& address = link.RawAddress();
      const size_t hash = address.find(u'#');
      if (hash != std::u16string::npos && hash >= 1)
        link.Location = address.substr(hash + 1);
      else
        link.Location = HyperlinkString(c);
      if (type == TXLSHyperlinkType::xhltWorkbook) link.SetRawAddress(link.Location);
    }
  }
  // [MS-XLS] HLINKTOOLTIP: the record id again, the area, then the text.
  TBytes tip;
  if (ACtx.ReadNextIf && ACtx.ReadNextIf(BIFFID_HLINKTOOLTIP, tip)) {
    CheckRange(tip, 0, 10);
    link.Tooltip = CutAtZero(Utf16Chars(std::span<const uint8_t>(tip).subspan(10)));
  }
  // The link stays as the file holds it: its address is not sorted and
  // encoded again as one typed in would be (that would turn a "#" of a file
  // name into "%23", or a place in the workbook the formulas cannot name
  // into a file), and it gets no tooltip the file did not give it.
  ASheet.Hyperlinks().Add()->Assign(link);
}

// [MS-XLS] NOTE (BIFF8): the note's cell, options, comment object
// and author, for the drawing layer. Older files hold the note text itself.
void ReadNOTE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  if (!IsBIFF8(ACtx)) return;
  TNoteEntry note;
  note.SheetIndex = ACtx.Sheet ? ACtx.BoundsheetIndex : -1;
  note.Row = GetWord(ABody, 0);
  note.Col = GetWord(ABody, 2);
  note.Options = GetWord(ABody, 4);
  note.ObjectId = GetWord(ABody, 6);
  const uint16_t cch = GetWord(ABody, 8);
  note.Author = ReadStringWithOption(ABody.subspan(std::min<size_t>(10, ABody.size())), cch);
  ACtx.Notes.push_back(std::move(note));
}

} // namespace tallyra::settings

namespace tallyra {

void EndSheetSettings(TReaderSettingsContext& ACtx) {
  settings::FlushMergedAreas(ACtx);
  if (ACtx.Sheet) settings::EndMargins(*ACtx.Sheet);
}

} // namespace tallyra
