#include "xls/ReaderSettings.h"

#include "workbook/DataWorkbook.h"
#include "workbook/ErrorManager.h"
#include "workbook/Exception.h"
#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/BIFFRecords.h"
#include "xls/BIFFUtils.h"
#include "xls/ByteCursor.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <vector>

namespace tallyra {

namespace {

constexpr uint16_t BIFFID_HLINKTOOLTIP = 0x0800;

[[noreturn]] void Fail(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* AFormat, ...) {
  char buf[256];
  va_list args;
  va_start(args, AFormat);
  std::vsnprintf(buf, sizeof buf, AFormat, args);
  va_end(args);
  throw Exception(std::string(buf));
}

void Warn(const TReaderSettingsContext& ACtx, const std::string& AWhat) {
  if (ACtx.Warn) ACtx.Warn(AWhat);
}

TXwDataStyleSheet& StyleSheetOf(const TReaderSettingsContext& ACtx) {
  if (!ACtx.StyleSheet) throw Exception("Formatting record read without a style sheet");
  return *ACtx.StyleSheet;
}

bool IsBIFF8(const TReaderSettingsContext& ACtx) { return ACtx.Version >= TExcelVersion::xvExcel97; }

uint8_t Byte(std::span<const uint8_t> AData, size_t AAt) {
  CheckRange(AData, AAt, 1);
  return AData[AAt];
}

// An enumeration value from a file field; values the enumeration lacks give
// ADefault, so no out-of-range value ever enters the model.
template <class E> E EnumOr(uint32_t AValue, E ALast, E ADefault) {
  return AValue <= static_cast<uint32_t>(ALast) ? static_cast<E>(AValue) : ADefault;
}

// ---- Formatting tables ---------------------------------------------------

// The font list holds the default font and the file's first four fonts: the
// filler for the unused FontIndex 4 goes next ([MS-XLS] 2.5.129). Locked, so
// compaction never removes it and the fonts after it keep their FontIndex.
void AddFontFiller(TReaderSettingsContext& ACtx, TXwFonts& AFonts) {
  if (ACtx.FileFontCount != XLS_FONT_FILLER_AFTER) return;
  if (AFonts.Count() != XLS_FONT_FILLER_POS)
    Fail("Font list holds %d fonts where the filler font belongs at %d", AFonts.Count(), XLS_FONT_FILLER_POS);
  AFonts.Add()->SetLocked(true);
}

TXwFont* AddFileFont(TReaderSettingsContext& ACtx, TXwFonts& AFonts) {
  TXwFont* font = AFonts.Add();
  ++ACtx.FileFontCount;
  return font;
}

TXwUnderline UnderlineOf(uint8_t AUls) {
  switch (AUls) {
  case 0x01:
    return TXwUnderline::xulSingle;
  case 0x02:
    return TXwUnderline::xulDouble;
  case 0x21:
    return TXwUnderline::xulSingleAccount;
  case 0x22:
    return TXwUnderline::xulDoubleAccount;
  default:
    return TXwUnderline::xulNone;
  }
}

// [MS-XLS] 2.4.122 FONT, BIFF5 and BIFF8.
void ReadFONT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  TByteCursor c(ABody);
  const uint16_t height = c.Word();
  const uint16_t grbit = c.Word();
  const uint16_t icv = c.Word();
  const uint16_t weight = c.Word();
  const uint16_t sss = c.Word();
  const uint8_t uls = c.Byte();
  const uint8_t family = c.Byte();
  const uint8_t charset = c.Byte();
  c.Skip(1);
  const uint8_t cch = c.Byte();
  std::u16string name;
  if (IsBIFF8(ACtx))
    name = ReadStringWithOption(ABody.subspan(c.Position()), cch); // ShortXLUnicodeString
  else
    name = CodePageToUtf16(c.Bytes(cch), ACtx.CodePage); // BIFF5: a byte string, no option byte

  TXwFont* font = AddFileFont(ACtx, styles.Fonts());
  font->SetName(std::move(name));
  font->SetCharset(charset);
  font->SetFamily(family);
  TXwFontStyles style;
  if (weight >= 700) style.include(TXwFontStyle::xfsBold);
  if (grbit & 0x0002) style.include(TXwFontStyle::xfsItalic);
  if (grbit & 0x0008) style.include(TXwFontStyle::xfsStrikeOut);
  font->SetStyle(style);
  font->SetUnderline(UnderlineOf(uls));
  font->SetSubSuperscript(EnumOr(sss, TXwSubSuperscript::xssSubscript, TXwSubSuperscript::xssNone));
  font->SetColor(MakeIndexedColor(icv >= 256 ? 0 : icv, styles.Palette()));
  font->SetSize(height / 20.0);
  font->SetScheme(TXwFontScheme::efsNone);
  AddFontFiller(ACtx, styles.Fonts());
}

// The FONT of Excel 3 and 4 files: height, option byte, colour and a byte
// string name.
void ReadFONT4(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  TByteCursor c(ABody);
  const uint16_t height = c.Word();
  const uint8_t options = c.Byte();
  c.Skip(1);
  const uint16_t icv = c.Word();
  const uint8_t cch = c.Byte();
  std::u16string name = CodePageToUtf16(c.Bytes(cch), ACtx.CodePage);

  TXwFont* font = AddFileFont(ACtx, styles.Fonts());
  font->SetSize(height / 20.0);
  struct TFlag {
    uint8_t Bit;
    TXwFontStyle Style;
  };
  static constexpr std::array<TFlag, 7> KFlags = {{{0x01, TXwFontStyle::xfsBold},
                                                   {0x02, TXwFontStyle::xfsItalic},
                                                   {0x08, TXwFontStyle::xfsStrikeOut},
                                                   {0x10, TXwFontStyle::xfsOutline},
                                                   {0x20, TXwFontStyle::xfsShadow},
                                                   {0x40, TXwFontStyle::xfsCondense},
                                                   {0x80, TXwFontStyle::xfsExtend}}};
  TXwFontStyles style;
  for (const TFlag& flag : KFlags)
    if (options & flag.Bit) style.include(flag.Style);
  font->SetStyle(style);
  if (options & 0x04) font->SetUnderline(TXwUnderline::xulSingle);
  font->SetColor(MakeIndexedColor(icv >= 256 ? 0 : icv, styles.Palette()));
  font->SetName(std::move(name));
  AddFontFiller(ACtx, styles.Fonts());
}

// [MS-XLS] 2.4.126 FORMAT.
void ReadFORMAT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  if (ACtx.FlatBIFF4) {
    // The Excel 4 form holds only the text; formats replace the built-in
    // Excel 4 formats in file order.
    const uint8_t cch = Byte(ABody, 2);
    CheckRange(ABody, 3, cch);
    const auto at = static_cast<size_t>(ACtx.FormatCnt);
    if (ACtx.Ex40NumFmts.size() <= at) ACtx.Ex40NumFmts.resize(at + 1);
    ACtx.Ex40NumFmts[at] = CodePageToUtf16(ABody.subspan(3, cch), ACtx.CodePage);
    ++ACtx.FormatCnt;
    return;
  }
  const uint16_t id = GetWord(ABody, 0);
  std::u16string text;
  // A format text one byte short (some writers count one character more
  // than they write) is read as far as it goes: its whole characters.
  const auto cut = [&](size_t ANeeded, size_t AHave) {
    if (AHave + 1 < ANeeded) RecordTooShort(ANeeded, 0, AHave);
    Warn(ACtx, "the FORMAT record of format " + std::to_string(id) +
                   " is one byte short; its text is read as far as it goes");
  };
  if (IsBIFF8(ACtx)) {
    const uint16_t cch = GetWord(ABody, 2);
    const bool wide = ABody.size() > 4 && (ABody[4] & 0x01) != 0;
    const size_t needed = cch == 0 ? 4 : 5 + size_t{cch} * (wide ? 2 : 1);
    size_t have = cch;
    if (ABody.size() < needed) {
      cut(needed, ABody.size());
      have = ABody.size() > 5 ? (ABody.size() - 5) / (wide ? 2 : 1) : 0;
    }
    text = ReadStringWithOption(ABody.subspan(std::min<size_t>(4, ABody.size())), static_cast<int32_t>(have));
  } else {
    const uint8_t cch = Byte(ABody, 2);
    size_t have = cch;
    if (ABody.size() < 3 + size_t{cch}) {
      cut(3 + size_t{cch}, ABody.size());
      have = ABody.size() - 3;
    }
    text = CodePageToUtf16(ABody.subspan(3, have), ACtx.CodePage);
  }
  styles.NumFmts().Add(text, id);
}

// The number format an XF names. Ids below 164 that no FORMAT record defined
// are built-in formats (some, such as the locale formats 50 to 81, lie past
// the model's built-in list): they get an empty slot that stands for the
// built-in format of that id. A custom id the file never defined (some
// writers leave 65535) shows its cells as General, as other readers do.
TXwNumberFormat* XFNumberFormat(const TReaderSettingsContext& ACtx, TXwNumberFormats& AFormats,
                                uint16_t AId) {
  if (AId < AFormats.Count() && AFormats.Items(AId)) return AFormats.Items(AId);
  if (AId < TXwNumberFormats::KFirstCustomId) return AFormats.Add(u"", AId);
  Warn(ACtx, "a cell format names the number format " + std::to_string(AId) +
                 ", which the file does not define; General is used");
  return AFormats.DefaultNumFmt();
}

// The file side's ownership of every format read: one use, and the first
// formats (the style formats and built-in cell formats every workbook
// starts with) locked.
void AddFileXF(TXwDataStyleSheet& AStyles, std::unique_ptr<TXwXF> AXF) {
  TXwXFs& xfs = AStyles.XFs();
  const int32_t index = xfs.Add(std::move(AXF));
  TXwXF* xf = xfs.Items(index);
  if (xfs.Count() < 23) xf->SetLocked(true);
  AStyles.XFEditor().UseStyle(xf);
}

TXwColor Indexed(const TXwDataStyleSheet& AStyles, uint32_t AIndex) {
  return MakeIndexedColor(static_cast<int32_t>(AIndex), AStyles.Palette());
}

// [MS-XLS] 2.4.353 XF, BIFF8 (20 bytes).
void ReadXF8(const TReaderSettingsContext& ACtx, TXwDataStyleSheet& AStyles, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 20);
  const uint16_t ifnt = GetWord(ABody, 0);
  const uint16_t ifmt = GetWord(ABody, 2);
  const uint16_t typeProt = GetWord(ABody, 4);
  const uint8_t align = ABody[6];
  const uint8_t rotation = ABody[7];
  const uint8_t indent = ABody[8];
  const uint16_t lines = GetWord(ABody, 10);
  const uint16_t lineColors = GetWord(ABody, 12);
  const uint32_t fillAndColors = GetLongWord(ABody, 14);
  const uint16_t patternColors = GetWord(ABody, 18);

  auto xf = std::make_unique<TXwXF>();
  xf->SetE97XfData1(typeProt);
  TXwCellProtections protection;
  if (typeProt & 0x0001) protection.include(TXwCellProtection::cpLocked);
  if (typeProt & 0x0002) protection.include(TXwCellProtection::cpHidden);
  xf->SetProtection(protection);
  xf->SetFont(FileFont(AStyles, ifnt));
  xf->SetNumFmt(XFNumberFormat(ACtx, AStyles.NumFmts(), ifmt));

  TXwCellAlignment& a = xf->Alignment();
  a.SetHorizAlignment(static_cast<TXwHorizAlignment>(align & 0x07));
  a.SetVertAlignment(
      EnumOr((align & 0x70u) >> 4, TXwVertAlignment::cvaDistributed, TXwVertAlignment::cvaBottom));
  a.SetRotation(rotation);
  a.SetIndent(indent & 0x0F);
  TXwAlignmentOptions options;
  if (align & 0x08) options.include(TXwAlignmentOption::foWrapText);
  if (indent & 0x10) options.include(TXwAlignmentOption::foShrinkToFit);
  a.SetOptions(options);

  TXwFill* fill = AStyles.Fills().Add();
  fill->SetFgColor(Indexed(AStyles, patternColors & 0x7F));
  fill->SetBgColor(Indexed(AStyles, std::min((patternColors & 0x3F80u) >> 7, 64u)));
  fill->SetPatternType(EnumOr(fillAndColors >> 26, TXwFillPattern::efpGray0625, TXwFillPattern::efpNone));
  xf->SetFill(fill);

  TXwBorder* border = AStyles.Borders().Add();
  auto line = [&](TXwBorderPr& ALine, uint32_t AColor, uint32_t AStyle) {
    ALine.SetColor(Indexed(AStyles, AColor));
    ALine.SetStyle(EnumOr(AStyle, TXwCellBorderStyle::cbsSlantedDashDot, TXwCellBorderStyle::cbsNone));
  };
  line(border->Left(), lineColors & 0x7F, lines & 0x000F);
  line(border->Right(), (lineColors & 0x3F80u) >> 7, (lines & 0x00F0u) >> 4);
  line(border->Top(), fillAndColors & 0x7F, (lines & 0x0F00u) >> 8);
  line(border->Bottom(), (fillAndColors & 0x3F80u) >> 7, lines >> 12);
  TXwCellBorderOptions diagonal;
  const unsigned diag = lineColors >> 14;
  if (diag & 1) diagonal.include(TXwCellBorderOption::ecboDiagonalDown);
  if (diag & 2) diagonal.include(TXwCellBorderOption::ecboDiagonalUp);
  border->SetOptions(diagonal);
  xf->SetBorder(border);

  AddFileXF(AStyles, std::move(xf));
}

// BIFF5 XF records are not decoded: each becomes a format with the default parts.
void ReadXF5(TXwDataStyleSheet& AStyles) {
  auto xf = std::make_unique<TXwXF>();
  AStyles.SetXFDefaultValues(*xf);
  AddFileXF(AStyles, std::move(xf));
}

// The XF of a BIFF3 (0x0243) or BIFF4 (0x0443) file.
void ReadXF34(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  CheckRange(ABody, 0, 12);
  TXwNumberFormats& formats = styles.NumFmts();
  if (!ACtx.Ex40NumFmtsSaved) {
    for (size_t i = 0; i < ACtx.Ex40NumFmts.size(); ++i)
      formats.Add(ACtx.Ex40NumFmts[i], ACtx.MaxFormat + static_cast<int32_t>(i));
    ACtx.Ex40NumFmtsSaved = true;
  }
  auto xf = std::make_unique<TXwXF>();
  styles.SetXFDefaultValues(*xf);
  const int32_t font = FileFontToModel(ABody[0]);
  if (font < styles.Fonts().Count()) xf->SetFont(styles.Fonts().Items(font));
  const int32_t format = ABody[1] + ACtx.MaxFormat;
  if (format < formats.Count()) xf->SetNumFmt(formats.Items(format));

  const uint16_t pattern = GetWord(ABody, 6);
  const uint32_t fg = (pattern >> 6) & 0x1F, bg = pattern >> 11, fls = pattern & 0x3F;
  if (fg < 24 || bg < 24) {
    TXwFill* fill = styles.Fills().Add();
    if (fg < 24) fill->SetFgColor(Indexed(styles, fg));
    if (bg < 24) fill->SetBgColor(Indexed(styles, bg));
    if (fls < 19) fill->SetPatternType(static_cast<TXwFillPattern>(fls));
    xf->SetFill(fill);
  }
  if (ABody[8] | ABody[9] | ABody[10] | ABody[11]) {
    TXwBorder* border = styles.Borders().Add();
    auto line = [&](TXwBorderPr& ALine, uint8_t AValue) {
      if (!AValue) return;
      ALine.SetStyle(static_cast<TXwCellBorderStyle>(AValue & 0x07));
      ALine.SetColor(Indexed(styles, AValue >> 3));
    };
    line(border->Top(), ABody[8]);
    line(border->Left(), ABody[9]);
    line(border->Bottom(), ABody[10]);
    line(border->Right(), ABody[11]);
    xf->SetBorder(border);
  }
  TXwCellAlignment& a = xf->Alignment();
  const uint8_t align = ABody[4];
  a.SetHorizAlignment(static_cast<TXwHorizAlignment>(align & 0x07));
  if (align & 0x08) a.SetOptions({TXwAlignmentOption::foWrapText});
  a.SetVertAlignment(static_cast<TXwVertAlignment>((align & 0x30) >> 4));
  if ((align >> 6) == 2) a.SetRotation(90);
  if ((align >> 6) == 3) a.SetRotation(180);
  AddFileXF(styles, std::move(xf));
}

void ReadXF(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  if (IsBIFF8(ACtx))
    ReadXF8(ACtx, styles, ABody);
  else
    ReadXF5(styles);
}

// [MS-XLS] 2.4.269 STYLE, kept as the BIFF8 body for the writer: a built-in
// style is its 4 bytes; a user style the 2-byte format word and its name as
// an XLUnicodeString. A BIFF5 user style's byte-string name is widened to
// that form.
void ReadSTYLE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  const uint16_t ixfe = GetWord(ABody, 0);
  TBytes body;
  if ((ixfe >> 8) >= 16) {
    CheckRange(ABody, 0, 4);
    body.assign(ABody.begin(), ABody.begin() + 4);
  } else if (IsBIFF8(ACtx)) {
    const uint16_t cch = GetWord(ABody, 2);
    size_t size = 4;
    if (cch > 0) size += 1 + (Byte(ABody, 4) & 0x01 ? 2u : 1u) * cch;
    CheckRange(ABody, 0, size);
    body.assign(ABody.begin(), ABody.begin() + static_cast<ptrdiff_t>(size));
  } else {
    const uint8_t cch = Byte(ABody, 2);
    CheckRange(ABody, 3, cch);
    const std::u16string name = CodePageToUtf16(ABody.subspan(3, cch), ACtx.CodePage);
    body = {static_cast<uint8_t>(ixfe), static_cast<uint8_t>(ixfe >> 8), static_cast<uint8_t>(name.size()),
            0};
    if (!name.empty()) {
      body.push_back(1);
      for (char16_t ch : name) {
        body.push_back(static_cast<uint8_t>(ch));
        body.push_back(static_cast<uint8_t>(ch >> 8));
      }
    }
  }
  ACtx.Styles.push_back(std::move(body));
}

// [MS-XLS] 2.4.188 PALETTE: colours of the indexes from 8 on.
void ReadPALETTE(TReaderSettingsContext& ACtx, TBytes& ABody) {
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  constexpr uint16_t KMaxColors = XLS_PALETTE_COUNT - XLS_PALETTE_FIRST;
  uint16_t count = GetWord(ABody, 0);
  if (count > KMaxColors) {
    count = KMaxColors;
    PutWord(ABody, 0, count);
  }
  CheckRange(ABody, 2, 4 * size_t{count});
  // One entry per palette index, each starting as the working palette has it.
  TXwIndexColorObjs& colors = styles.InxColors();
  while (colors.Count() < XLS_PALETTE_COUNT)
    colors.Add(styles.Palette().Color(colors.Count()));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t rgb = GetLongWord(ABody, 2 + 4 * static_cast<size_t>(i));
    colors.Items(i + XLS_PALETTE_FIRST)->SetRGB(rgb);
    styles.Palette().SetColor(i + XLS_PALETTE_FIRST, rgb);
  }
}

// ---- Workbook settings ---------------------------------------------------

// A short string of a BIFF8 record (character count byte at AAt, option byte,
// characters), or the byte string of older files (count byte, bytes in the
// file's code page).
std::u16string ReadShortString(const TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody,
                               size_t AAt) {
  const uint8_t cch = Byte(ABody, AAt);
  if (IsBIFF8(ACtx)) return ReadStringWithOption(ABody.subspan(AAt + 1), cch);
  CheckRange(ABody, AAt + 1, cch);
  return CodePageToUtf16(ABody.subspan(AAt + 1, cch), ACtx.CodePage);
}

// [MS-XLS] 2.4.28 BOUNDSHEET.
void ReadBOUNDSHEET(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TBoundsheetEntry entry;
  entry.BOFPos = GetLongWord(ABody, 0);
  entry.Hidden = Byte(ABody, 4) & 0x03;
  entry.SheetType = Byte(ABody, 5);
  entry.Name = ReadShortString(ACtx, ABody, 6);
  if (entry.IsWorksheet() && ACtx.Worksheets) {
    TXwDataWorksheet* sheet = ACtx.Worksheets->Add(ACtx.Worksheets->Count() + 1);
    sheet->SetName(entry.Name);
    sheet->SetState(EnumOr(entry.Hidden, TXwVisibility::x12vVeryHidden, TXwVisibility::x12vHidden));
  }
  ACtx.Boundsheets.push_back(std::move(entry));
}

// [MS-XLS] FILEPASS. Enciphered streams are not read: going on would
// read ciphertext as records.
[[noreturn]] void ReadFILEPASS(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  const uint16_t type = GetWord(ABody, 0);
  if ((type != 1 || GetWord(ABody, 2) == 0) && ACtx.Errors)
    ACtx.Errors->Error(u"", XLSERR_FILE_UNKNOWN_ENCRYPTION);
  throw Exception("Encrypted workbooks are not supported");
}

TXwDataWorkbook& WorkbookOf(const TReaderSettingsContext& ACtx) {
  if (!ACtx.Workbook) throw Exception("Workbook settings record read without workbook data");
  return *ACtx.Workbook;
}

bool WordIsOne(std::span<const uint8_t> ABody) { return GetWord(ABody, 0) == 1; }

// [MS-XLS] 2.4.345 WINDOW1: the first workbook window.
void ReadWINDOW1(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwBookViews& views = WorkbookOf(ACtx).BookViews();
  const TRecWINDOW1 w = DecodeRecord<TRecWINDOW1>(ABody);
  TXwBookView& view = views.Count() ? *views.Items(0) : *views.Add();
  view.XWindow = static_cast<uint16_t>(w.Left);
  view.YWindow = static_cast<uint16_t>(w.Top);
  view.WindowWidth = w.Width;
  view.WindowHeight = w.Height;
  view.ActiveTab = w.SelectedTabIndex;
  view.FirstSheet = w.FirstDispTabIndex;
  view.TabRatio = w.TabRatio;
  const uint8_t options = static_cast<uint8_t>(w.Options);
  view.Visibility = options & 0x01 ? TXwVisibility::x12vHidden : TXwVisibility::x12vVisible;
  view.Minimized = options & 0x02;
  view.ShowHorizontalScroll = options & 0x08;
  view.ShowVerticalScroll = options & 0x10;
  view.ShowSheetTabs = options & 0x20;
  view.AutoFilterDateGrouping = true;
}

// [MS-XLS] WRITEACCESS: the user name, padded with spaces to the 112 bytes
// the record always has; a BIFF5 body (byte count, byte string) first takes
// the BIFF8 form (word count, option byte).
void ReadWRITEACCESS(TReaderSettingsContext& ACtx, TBytes& ABody) {
  constexpr size_t KSize = 112;
  if (!IsBIFF8(ACtx)) {
    if (ABody.empty()) RecordTooShort(1, 0, 0);
    ABody.insert(ABody.begin() + 1, {0, 0});
  }
  if (ABody.size() < KSize) ABody.resize(KSize, 0x20);
  const uint16_t cch = GetWord(ABody, 0);
  const uint8_t option = ABody[2];
  // python-xlwt writes the bare name padded with spaces, no count or option
  // byte: a name that does not fit the record is no name, and the record is
  // kept as it is.
  const size_t size = 3 + size_t{cch} * (option & 0x01 ? 2 : 1);
  WorkbookOf(ACtx).SetUserName(size <= ABody.size()
                                   ? ReadStringWithOption(std::span<const uint8_t>(ABody).subspan(2), cch)
                                   : std::u16string());
}

void ReadCALCMODE(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwCalcPr& calc = WorkbookOf(ACtx).CalcPr();
  switch (static_cast<int16_t>(GetWord(ABody, 0))) {
  case -1:
    calc.CalcMode = TXwCalcMode::cmAutoExTables;
    break;
  case 0:
    calc.CalcMode = TXwCalcMode::cmManual;
    break;
  case 1:
    calc.CalcMode = TXwCalcMode::cmAutomatic;
    break;
  default:
    break;
  }
}

// [MS-XLS] BOOKBOOL: bit 0 (fNoSaveSup) set means the values of external
// links are NOT saved.
void ReadBOOKBOOL(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  TXwWorkbookPr& pr = WorkbookOf(ACtx).WorkbookPr();
  const uint8_t flags = Byte(ABody, 0);
  pr.SaveExternalLinkValues = (flags & 0x01) == 0;
  pr.UpdateLinks = EnumOr((flags & 0x60u) >> 5, TXwUpdateLinks::x12ulAlways, TXwUpdateLinks::x12ulUserSet);
}

// Records that set one flag or value of the workbook data.
bool ReadWorkbookValue(TReaderSettingsContext& ACtx, uint16_t ARecId, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_DATEMODE:
    WorkbookOf(ACtx).WorkbookPr().Date1904 = WordIsOne(ABody);
    return true;
  case BIFFID_BACKUP:
    WorkbookOf(ACtx).WorkbookPr().BackupFile = WordIsOne(ABody);
    return true;
  case BIFFID_REFRESHALL:
    WorkbookOf(ACtx).WorkbookPr().RefreshAllConnections = WordIsOne(ABody);
    return true;
  case BIFFID_WINDOWPROTECT:
    WorkbookOf(ACtx).WorkbookProtection().LockWindows = WordIsOne(ABody);
    return true;
  case BIFFID_CALCCOUNT:
    WorkbookOf(ACtx).CalcPr().IterateCount = GetWord(ABody, 0);
    return true;
  case BIFFID_PRECISION:
    WorkbookOf(ACtx).CalcPr().FullPrecision = WordIsOne(ABody);
    return true;
  case BIFFID_REFMODE:
    WorkbookOf(ACtx).CalcPr().RefMode = GetWord(ABody, 0) ? TXwRefMode::x12rmA1 : TXwRefMode::x12rmR1C1;
    return true;
  case BIFFID_DELTA:
    WorkbookOf(ACtx).CalcPr().IterateDelta = GetDouble(ABody, 0);
    return true;
  case BIFFID_ITERATION:
    WorkbookOf(ACtx).CalcPr().Iterate = WordIsOne(ABody);
    return true;
  case BIFFID_SAVERECALC:
    WorkbookOf(ACtx).CalcPr().CalcOnSave = WordIsOne(ABody);
    return true;
  default:
    return false;
  }
}

// ---- Sheet settings --------------------------------------------------------

TBoundsheetEntry* CurrentBoundsheet(TReaderSettingsContext& ACtx) {
  const int32_t i = ACtx.BoundsheetIndex;
  return i >= 0 && i < static_cast<int32_t>(ACtx.Boundsheets.size())
             ? &ACtx.Boundsheets[static_cast<size_t>(i)]
             : nullptr;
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

// [MS-XLS] SHEETEXT: the colour of the sheet's tab (icvPlain).
void ReadSHEETEXT(TReaderSettingsContext& ACtx, std::span<const uint8_t> ABody) {
  const uint32_t icv = GetLongWord(ABody, 16) & 0x7F;
  if (TBoundsheetEntry* entry = CurrentBoundsheet(ACtx)) entry->TabColor = static_cast<uint8_t>(icv);
  if (ACtx.Sheet)
    ACtx.Sheet->SheetPr().TabColor = MakeIndexedColor(
        static_cast<int32_t>(icv), ACtx.StyleSheet ? ACtx.StyleSheet->Palette() : TXwPalette());
}

TXwSheetView& SheetView0(TXwDataWorksheet& ASheet) {
  TXwSheetViews& views = ASheet.SheetViews();
  return views.Count() ? *views.Items(0) : *views.Add();
}

// [MS-XLS] COLINFO: the format, width and flags of a run of columns.
void ReadCOLINFO(TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const uint16_t first = GetWord(ABody, 0), last = GetWord(ABody, 2);
  const uint16_t width = GetWord(ABody, 4), ixfe = GetWord(ABody, 6), options = GetWord(ABody, 8);
  if (first > last || first >= BIFF8_MAXCOLS)
    Fail("COLINFO of columns %u to %u", unsigned(first), unsigned(last));
  TXwDataStyleSheet& styles = StyleSheetOf(ACtx);
  TXwXF* xf = FileXF(styles, ixfe);
  styles.XFEditor().UseStyle(xf);
  TXwColumn& col = *ASheet.Columns().Add(xf);
  col.Min = first;
  // Some writers end the last run at column 256, one past the sheet.
  col.Max = std::min<int32_t>(last, BIFF8_MAXCOLS - 1);
  // [MS-XLS] coldx is in 1/256 of a character, as the column interface's
  // widths are: a width read, set through it and written back stays the same.
  col.Width = width / 256.0;
  col.OutlineLevel = (options >> 8) & 0x07;
  TXwColumnOptions flags;
  if (options & 0x0001) flags.include(TXwColumnOption::xcoHidden);
  if (options & 0x0002) flags.include(TXwColumnOption::xcoCustomWidth);
  if (options & 0x1000) flags.include(TXwColumnOption::xcoCollapsed); // fCollapsed, bit 12
  col.Options = flags;
}

// [MS-XLS] WSBOOL.
void ReadWSBOOL(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const uint8_t low = Byte(ABody, 0), high = Byte(ABody, 1);
  TXwSheetPr& pr = ASheet.SheetPr();
  pr.PageSetupPr.AutoPageBreaks = low & 0x01;
  pr.PageSetupPr.FitToPage = high & 0x01;
  pr.OutlinePr.ApplyStyles = low & 0x20;
  pr.OutlinePr.SummaryBelow = low & 0x40;
  pr.OutlinePr.SummaryRight = low & 0x80;
}

// [MS-XLS] FEATHDR of the sheet-protection feature (isf 2): the
// EnhancedProtection flags say which actions stay ALLOWED on the protected
// sheet; the model keeps which are locked. Other features are not read.
// A record one byte short (the last flag byte missing, as some writers leave
// it) keeps the options of the flags it holds.
bool ReadFEATHDR(const TReaderSettingsContext& ACtx, TXwDataWorksheet& ASheet,
                 std::span<const uint8_t> ABody) {
  if (GetWord(ABody, 12) != 2) return false;
  const uint8_t low = Byte(ABody, 19);
  const bool cut = ABody.size() == 20;
  if (cut)
    Warn(ACtx, "the sheet protection's FEATHDR record is one byte short; the options of its last flag byte "
               "are passed over");
  const uint8_t high = cut ? 0 : Byte(ABody, 20);
  TXwSheetProtection& p = ASheet.SheetProtection();
  auto locked = [](uint8_t AFlags, uint8_t ABit) { return (AFlags & ABit) == 0; };
  p.Objects = locked(low, 0x01);
  p.Scenarios = locked(low, 0x02);
  p.FormatCells = locked(low, 0x04);
  p.FormatColumns = locked(low, 0x08);
  p.FormatRows = locked(low, 0x10);
  p.InsertColumns = locked(low, 0x20);
  p.InsertRows = locked(low, 0x40);
  p.InsertHyperlinks = locked(low, 0x80);
  if (cut) return true;
  p.DeleteColumns = locked(high, 0x01);
  p.DeleteRows = locked(high, 0x02);
  p.SelectLockedCells = locked(high, 0x04);
  p.Sort = locked(high, 0x08);
  p.AutoFilter = locked(high, 0x10);
  p.PivotTables = locked(high, 0x20);
  p.SelectUnlockedCells = locked(high, 0x40);
  return true;
}

// [MS-XLS] HEADER, FOOTER (BIFF8): an empty body is an empty text. The texts
// are those of every page (the odd-page ones), which the writer writes back.
void ReadHeaderFooter(const TReaderSettingsContext& ACtx, std::u16string& AText,
                      std::span<const uint8_t> ABody) {
  if (!IsBIFF8(ACtx) || ABody.empty()) return;
  AText = ReadStringWithOption(ABody.subspan(std::min<size_t>(2, ABody.size())), GetWord(ABody, 0));
}

// [MS-XLS] SETUP.
void ReadSETUP(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  // The six words up to the options are needed; the resolutions, margins and
  // copies are read when the record holds them (it has 34 bytes from BIFF5 on).
  CheckRange(ABody, 0, 12);
  TXwPageSetup& ps = ASheet.PageSetup();
  ps.PaperSize = GetWord(ABody, 0);
  ps.Scale = GetWord(ABody, 2);
  ps.FirstPageNumber = GetWord(ABody, 4);
  ps.FitToWidth = GetWord(ABody, 6);
  ps.FitToHeight = GetWord(ABody, 8);
  const uint16_t options = GetWord(ABody, 10);
  if (ABody.size() >= TRecSETUP::Size) {
    const TRecSETUP rec = DecodeRecord<TRecSETUP>(ABody);
    ps.HorizontalDpi = rec.Resolution;
    ps.VerticalDpi = rec.VertResolution;
    ASheet.PageMargins().Header = rec.HeaderMargin;
    ASheet.PageMargins().Footer = rec.FooterMargin;
    ps.Copies = rec.Copies;
  }
  ps.PageOrder = options & 0x0001 ? TXwPageOrder::x12poOverThenDown : TXwPageOrder::x12poDownThenOver;
  ps.Orientation = options & 0x0002 ? TXwOrientation::x12oPortrait : TXwOrientation::x12oLandscape;
  ps.BlackAndWhite = options & 0x0008;
  ps.Draft = options & 0x0010;
  if (options & 0x0020)
    ps.CellComments = options & 0x0200 ? TXwCellComments::x12ccAtEnd : TXwCellComments::x12ccAsDisplayed;
  else
    ps.CellComments = TXwCellComments::x12ccNone;
  ps.Errors = static_cast<TXwPrintError>((options & 0x0C00) >> 10);
  if (options & 0x0004) { // fNoPls: the printer fields are not valid
    ps.PaperSize = 9;
    ps.Scale = 100;
    ps.HorizontalDpi = 600;
    ps.VerticalDpi = 600;
    ps.Copies = 1;
    ps.Orientation = TXwOrientation::x12oPortrait;
  }
}

// [MS-XLS] 2.4.346 WINDOW2 of a worksheet. Its BIFF8 fields (the zooms) are
// read when the record holds them; older files have none.
void ReadWINDOW2(TReaderSettingsContext& ACtx, TXwDataWorksheet* ASheet, TBytes& ABody) {
  CheckRange(ABody, 0, 10);
  if (!IsBIFF8(ACtx))
    for (size_t i = 10; i < std::min<size_t>(ABody.size(), 18); ++i)
      ABody[i] = 0;
  if (!ASheet) return;
  const uint16_t options = GetWord(ABody, 0);
  TXwSheetView& v = SheetView0(*ASheet);
  SetSingleCellArea(v.TopLeftCell, GetWord(ABody, 4), GetWord(ABody, 2));
  v.ColorId = static_cast<int32_t>(GetLongWord(ABody, 6));
  v.ZoomScalePageLayoutView = ABody.size() >= 12 ? GetWord(ABody, 10) : 0;
  v.ZoomScaleNormal = ABody.size() >= 14 ? GetWord(ABody, 12) : 0;
  v.ShowFormulas = options & 0x0001;
  v.ShowGridLines = options & 0x0002;
  v.ShowRowColHeaders = options & 0x0004;
  v.ShowZeros = options & 0x0010;
  v.DefaultGridColor = options & 0x0020;
  v.RightToLeft = options & 0x0040;
  v.ShowOutlineSymbols = options & 0x0080;
  v.TabSelected = options & 0x0200;
  if (options & 0x0008) v.Pane.State = TXwPaneState::x12psFrozen;
  if (options & 0x0800) ASheet->CustomSheetViews().Add()->View = TXwSheetViewType::x12svtPageBreakPreview;
}

// [MS-XLS] 2.4.189 PANE.
void ReadPANE(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 9);
  TXwPane& pane = SheetView0(ASheet).Pane;
  pane.Excel97 = true;
  pane.ActivePane = EnumOr(ABody[8], TXwPaneEnum::x12pTopLeft, TXwPaneEnum::x12pTopLeft);
  pane.XSplit = GetWord(ABody, 0) / 20.0;
  pane.YSplit = GetWord(ABody, 2) / 20.0;
  SetSingleCellArea(pane.TopLeftCell, GetWord(ABody, 6), GetWord(ABody, 4));
}

// A count of fixed-size entries after a count field at AAt, checked against
// what the record holds.
size_t CountedEntries(std::span<const uint8_t> ABody, size_t AAt, size_t ACount, size_t AEntrySize) {
  CheckRange(ABody, AAt, ACount * AEntrySize);
  return ACount;
}

// [MS-XLS] 2.4.248 SELECTION.
void ReadSELECTION(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, 9);
  const size_t count = CountedEntries(ABody, 9, GetWord(ABody, 7), 6);
  TXwSelection& sel = *SheetView0(ASheet).Selection.Add();
  sel.Pane = EnumOr(ABody[0], TXwPaneEnum::x12pTopLeft, TXwPaneEnum::x12pTopLeft);
  SetSingleCellArea(sel.ActiveCell, GetWord(ABody, 3), GetWord(ABody, 1));
  sel.ActiveCellId = GetWord(ABody, 5);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 9 + 6 * i;
    TCellArea& area = i == 0 && sel.SQRef.Count() ? *sel.SQRef.Items(0) : *sel.SQRef.Add();
    area.SetSize(ABody[at + 4], GetWord(ABody, at), ABody[at + 5], GetWord(ABody, at + 2));
    area.Normalize();
  }
}

// [MS-XLS] 2.4.168 MERGEDCELLS. The record's areas join the sheet at once
// (in one sweep, not one search per area), those already there excepted.
void ReadMERGEDCELLS(TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  const size_t count = CountedEntries(ABody, 2, GetWord(ABody, 0), 8);
  TXwMergedCells& merged = ASheet.MergedCells();
  auto key = [](const TXLSCellArea& A) { return std::array<int32_t, 4>{A.Row1, A.Col1, A.Row2, A.Col2}; };
  std::set<std::array<int32_t, 4>> present;
  for (int32_t j = 0; j < merged.Count(); ++j)
    present.insert(key(merged.Items(j)->Ref));
  std::vector<TXLSCellArea> areas;
  areas.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + 8 * i;
    const int32_t row1 = GetWord(ABody, at), row2 = GetWord(ABody, at + 2);
    const int32_t col1 = GetWord(ABody, at + 4), col2 = GetWord(ABody, at + 6);
    if (row1 > row2 || col1 > col2 || col2 > XLS_MAXCOL)
      Fail("Merged area R%dC%d:R%dC%d is not a cell range", row1, col1, row2, col2);
    const TXLSCellArea area = MakeCellArea(col1, row1, col2, row2);
    if (present.insert(key(area)).second) areas.push_back(area);
  }
  merged.AddAreas(areas);
}

// [MS-XLS] HORIZONTALPAGEBREAKS, VERTICALPAGEBREAKS.
void ReadPageBreaks(const TReaderSettingsContext& ACtx, TXwPageBreaks& ABreaks,
                    std::span<const uint8_t> ABody) {
  const uint16_t count = GetWord(ABody, 0);
  if (IsBIFF8(ACtx)) {
    CountedEntries(ABody, 2, count, 6);
    for (size_t i = 0; i < count; ++i) {
      TXwBreak& b = *ABreaks.Add();
      b.Id = GetWord(ABody, 2 + 6 * i);
      b.Min = GetWord(ABody, 4 + 6 * i);
      b.Max = GetWord(ABody, 6 + 6 * i);
    }
  } else {
    CountedEntries(ABody, 2, count, 2);
    for (size_t i = 0; i < count; ++i) {
      TXwBreak& b = *ABreaks.Add();
      b.Id = GetWord(ABody, 2 + 2 * i);
      b.Min = 0;
      b.Max = 0xFFFF;
    }
  }
}

// ---- HLINK ([MS-XLS] 2.4.140, the hyperlink object of [MS-OSHARED] 2.3.7.1)

constexpr std::array<uint8_t, 16> KURLMoniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> KFileMoniker = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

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
  if (hasNone(0x0100 | 0x0040 | 0x0020) && has(0x0003))
    type = TXLSHyperlinkType::xhltURL;
  else if (hasNone(0x0100 | 0x0040 | 0x0020) && has(0x0001))
    type = TXLSHyperlinkType::xhltFile;
  else if (hasNone(0x0040 | 0x0020) && has(0x0103))
    type = TXLSHyperlinkType::xhltUNC;
  else if (has(0x0008))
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
    if (ClassIdAt(ABody, 32, KURLMoniker) || ClassIdAt(ABody, 32, KFileMoniker)) flags &= ~0x0094u;
    if (flags & 0x0010) link.Display = HyperlinkString(c);
    if (flags & 0x0080) link.TargetFrame = HyperlinkString(c);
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
    if (monikerRead && (flags & 0x0008)) {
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
  TXwHyperlink& added = *ASheet.Hyperlinks().Add();
  added.Assign(link);
  added.SetRawAddress(link.RawAddress()); // tells a component's link its address
}

// The sheet records that set one value of the sheet model.
bool ReadSheetValue(uint16_t ARecId, TXwDataWorksheet& ASheet, std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_DEFCOLWIDTH:
    ASheet.SheetFormatPr().DefaultColWidth = GetWord(ABody, 0);
    return true;
  case BIFFID_DEFAULTROWHEIGHT:
    ASheet.SheetFormatPr().DefaultRowHeight = GetWord(ABody, 2);
    return true;
  case BIFFID_PROTECT:
    // A sheet protected without a password is protected all the same.
    ASheet.SheetProtection().Sheet = WordIsOne(ABody);
    return true;
  case BIFFID_PASSWORD:
    ASheet.SheetProtection().Password = GetWord(ABody, 0);
    return true;
  case BIFFID_LEFTMARGIN:
    ASheet.PageMargins().Left = GetDouble(ABody, 0);
    return true;
  case BIFFID_RIGHTMARGIN:
    ASheet.PageMargins().Right = GetDouble(ABody, 0);
    return true;
  case BIFFID_TOPMARGIN:
    ASheet.PageMargins().Top = GetDouble(ABody, 0);
    return true;
  case BIFFID_BOTTOMMARGIN:
    ASheet.PageMargins().Bottom = GetDouble(ABody, 0);
    return true;
  case BIFFID_PRINTHEADERS:
    ASheet.PrintOptions().Headings = WordIsOne(ABody);
    return true;
  case BIFFID_PRINTGRIDLINES:
    ASheet.PrintOptions().GridLines = WordIsOne(ABody);
    return true;
  case BIFFID_GRIDSET:
    ASheet.PrintOptions().GridLinesSet = WordIsOne(ABody);
    return true;
  case BIFFID_HCENTER:
    ASheet.PrintOptions().HorizontalCentered = WordIsOne(ABody);
    return true;
  case BIFFID_VCENTER:
    ASheet.PrintOptions().VerticalCentered = WordIsOne(ABody);
    return true;
  default:
    return false;
  }
}

bool ReadSheetRecord(TReaderSettingsContext& ACtx, uint16_t ARecId, TXwDataWorksheet& ASheet,
                     std::span<const uint8_t> ABody) {
  switch (ARecId) {
  case BIFFID_COLINFO:
    ReadCOLINFO(ACtx, ASheet, ABody);
    return true;
  case BIFFID_WSBOOL:
    ReadWSBOOL(ASheet, ABody);
    return true;
  case BIFFID_HEADER:
    ReadHeaderFooter(ACtx, ASheet.HeaderFooter().OddHeader, ABody);
    return true;
  case BIFFID_FOOTER:
    ReadHeaderFooter(ACtx, ASheet.HeaderFooter().OddFooter, ABody);
    return true;
  case BIFFID_SETUP:
    ReadSETUP(ASheet, ABody);
    return true;
  case BIFFID_PANE:
    ReadPANE(ASheet, ABody);
    return true;
  case BIFFID_SELECTION:
    ReadSELECTION(ASheet, ABody);
    return true;
  case BIFFID_MERGEDCELLS:
    ReadMERGEDCELLS(ASheet, ABody);
    return true;
  case BIFFID_HORIZONTALPAGEBREAKS:
    ReadPageBreaks(ACtx, ASheet.RowBreaks(), ABody);
    return true;
  case BIFFID_VERTICALPAGEBREAKS:
    ReadPageBreaks(ACtx, ASheet.ColBreaks(), ABody);
    return true;
  case BIFFID_HLINK:
    ReadHLINK(ACtx, ASheet, ABody);
    return true;
  default:
    return ReadSheetValue(ARecId, ASheet, ABody);
  }
}

bool IsSheetRecord(uint16_t ARecId) {
  switch (ARecId) {
  case BIFFID_COLINFO:
  case BIFFID_WSBOOL:
  case BIFFID_HEADER:
  case BIFFID_FOOTER:
  case BIFFID_SETUP:
  case BIFFID_PANE:
  case BIFFID_SELECTION:
  case BIFFID_MERGEDCELLS:
  case BIFFID_HORIZONTALPAGEBREAKS:
  case BIFFID_VERTICALPAGEBREAKS:
  case BIFFID_HLINK:
  case BIFFID_DEFCOLWIDTH:
  case BIFFID_DEFAULTROWHEIGHT:
  case BIFFID_LEFTMARGIN:
  case BIFFID_RIGHTMARGIN:
  case BIFFID_TOPMARGIN:
  case BIFFID_BOTTOMMARGIN:
  case BIFFID_PRINTHEADERS:
  case BIFFID_PRINTGRIDLINES:
  case BIFFID_GRIDSET:
  case BIFFID_HCENTER:
  case BIFFID_VCENTER:
    return true;
  default:
    return false;
  }
}

// The number formats of Excel 4, which a flat BIFF4 file's XFs count from.
constexpr std::array<const char16_t*, 34> KEx40NumFmts = {
    u"General",
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"#,##0\\ _$;\\-#,##0\\ _$",
    u"#,##0\\ _$;[Red]\\-#,##0\\ _$",
    u"#,##0.00\\ _$;\\-#,##0.00\\ _$",
    u"#,##0.00\\ _$;[Red]\\-#,##0.00\\ _$",
    u"#,##0\\ \"kr\";\\-#,##0\\ \"kr\"",
    u"#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\"",
    u"#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\"",
    u"#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\"",
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"#\" \"?/?",
    u"#\" \"?\?/??",
    u"yyyy/mm/dd",
    u"dd/mmm/yy",
    u"dd/mmm",
    u"mmm/yy",
    u"h:mm\\ AM/PM",
    u"h:mm:ss\\ AM/PM",
    u"hh:mm",
    u"hh:mm:ss",
    u"yyyy/mm/dd\\ hh:mm",
    u"##0.0E+0",
    u"mm:ss",
    u"@",
    u"_-* #,##0\\ \"$\"_-;\\-* #,##0\\ \"$\"_-;_-* \"-\"\\ \"$\"_-;_-@_-",
    u"_-* #,##0\\ _$_-;\\-* #,##0\\ _$_-;_-* \"-\"\\ _$_-;_-@_-",
    u"_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"??\\ \"kr\"_-;_-@_-",
    u"_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"??\\ _$_-;_-@_-",
};

} // namespace

// ---- Positions between file and model ----------------------------------------

TXwFont* FileFont(const TXwDataStyleSheet& AStyleSheet, int32_t AFontIndex) {
  const TXwFonts& fonts = AStyleSheet.Fonts();
  const int32_t pos = FileFontToModel(AFontIndex);
  if (AFontIndex < 0 || pos >= fonts.Count())
    Fail("Font index %d is beyond the %d fonts of the file", AFontIndex, fonts.Count() - 1);
  return fonts.Items(pos);
}

TXwXF* FileXF(const TXwDataStyleSheet& AStyleSheet, int32_t AXFIndex) {
  const TXwXFs& xfs = AStyleSheet.XFs();
  const int32_t pos = FileXFToModel(AXFIndex);
  TXwXF* xf = AXFIndex >= 0 && pos < xfs.Count() ? xfs.Items(pos) : nullptr;
  if (!xf) Fail("XF index %d is beyond the %d cell formats of the file", AXFIndex, xfs.Count() - 1);
  return xf;
}

void BeginFlatBIFF4(TReaderSettingsContext& ACtx) {
  ACtx.FlatBIFF4 = true;
  ACtx.Ex40NumFmts.assign(KEx40NumFmts.begin(), KEx40NumFmts.end());
  ACtx.MaxFormat = StyleSheetOf(ACtx).NumFmts().Count();
  ACtx.FormatCnt = 0;
  ACtx.Ex40NumFmtsSaved = false;
}

TSettingsRead ReadSettingsRecord(TReaderSettingsContext& ACtx, uint16_t ARecId, TBytes& ABody) {
  const std::span<const uint8_t> body(ABody);
  switch (ARecId) {
  // Formatting tables (globals).
  case BIFFID_FONT:
    ReadFONT(ACtx, body);
    break;
  case BIFFID_FONT_2:
    // Excel 3 and 4 files have their own FONT layout, flat or not.
    if (ACtx.FlatBIFF4 || ACtx.Version <= TExcelVersion::xvExcel40)
      ReadFONT4(ACtx, body);
    else
      ReadFONT(ACtx, body);
    break;
  case BIFFID_FORMAT:
    ReadFORMAT(ACtx, body);
    break;
  case BIFFID_XF:
    ReadXF(ACtx, body);
    break;
  case BIFFID_XF_3:
  case BIFFID_XF_4:
    ReadXF34(ACtx, body);
    break;
  case BIFFID_STYLE:
    ReadSTYLE(ACtx, body);
    break;
  case BIFFID_PALETTE:
    ReadPALETTE(ACtx, ABody);
    break;
  case BIFFID_CODEPAGE:
    ACtx.CodePage = GetWord(body, 0);
    break;
  // Workbook settings (globals).
  case BIFFID_BOUNDSHEET:
    ReadBOUNDSHEET(ACtx, body);
    break;
  case BIFFID_FILEPASS:
    ReadFILEPASS(ACtx, body);
  case BIFFID_FILESHARING:
    ACtx.FileSharing.assign(body.begin(), body.end());
    break;
  case BIFFID_WINDOW1:
    ReadWINDOW1(ACtx, body);
    break;
  case BIFFID_WRITEACCESS:
    ReadWRITEACCESS(ACtx, ABody);
    break;
  case BIFFID_CALCMODE:
    ReadCALCMODE(ACtx, body);
    break;
  case BIFFID_BOOKBOOL:
    ReadBOOKBOOL(ACtx, body);
    break;
  // Sheet settings.
  case BIFFID_WINDOW2:
    ReadWINDOW2(ACtx, ACtx.Sheet, ABody);
    break;
  case BIFFID_FEATHDR:
    return ACtx.Sheet && ReadFEATHDR(ACtx, *ACtx.Sheet, body) ? TSettingsRead::srRead : TSettingsRead::srKeep;
  case BIFFID_NOTE:
    ReadNOTE(ACtx, body);
    break;
  case BIFFID_SHEETEXT:
    ReadSHEETEXT(ACtx, body);
    break;
  default:
    if (ACtx.Sheet && ReadSheetRecord(ACtx, ARecId, *ACtx.Sheet, body)) break;
    if (!ACtx.Sheet && ARecId == BIFFID_PASSWORD) {
      WorkbookOf(ACtx).WorkbookProtection().WorkbookPassword = GetWord(body, 0);
      break;
    }
    // The calculation records stand in every worksheet substream of a BIFF8
    // file; they set the workbook's calculation properties wherever they are.
    if (ReadWorkbookValue(ACtx, ARecId, body)) break;
    // A sheet record met outside a worksheet has no sheet to fill.
    if (!ACtx.Sheet && IsSheetRecord(ARecId)) break;
    return TSettingsRead::srNotSettings;
  }
  return TSettingsRead::srRead;
}

} // namespace tallyra
