#include "xls/ReaderSettings.h"

#include "workbook/ErrorManager.h"
#include "workbook/Exception.h"
#include "workbook/StyleSheet.h"
#include "xls/BIFFIds.h"
#include "xls/BIFFUtils.h"
#include "xls/ByteCursor.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace tallyra {

namespace {

[[noreturn]] void Fail(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* AFormat, ...) {
  char buf[256];
  va_list args;
  va_start(args, AFormat);
  std::vsnprintf(buf, sizeof buf, AFormat, args);
  va_end(args);
  throw Exception(std::string(buf));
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

// The BIFF3/4 FONT of a flat file: height, option byte, colour and a byte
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
  if (IsBIFF8(ACtx)) {
    text = ReadStringWithOption(ABody.subspan(4 <= ABody.size() ? 4 : ABody.size()), GetWord(ABody, 2));
  } else {
    const uint8_t cch = Byte(ABody, 2);
    CheckRange(ABody, 3, cch);
    text = CodePageToUtf16(ABody.subspan(3, cch), ACtx.CodePage);
  }
  styles.NumFmts().Add(text, id);
}

// The number format an XF names. Ids below 164 that no FORMAT record defined
// are built-in formats (some, such as the locale formats 50 to 81, lie past
// the model's built-in list): they get an empty slot that stands for the
// built-in format of that id. A custom id the file never defined is an error.
TXwNumberFormat* XFNumberFormat(TXwNumberFormats& AFormats, uint16_t AId) {
  if (AId < AFormats.Count()) return AFormats.Items(AId);
  if (AId < TXwNumberFormats::KFirstCustomId) return AFormats.Add(u"", AId);
  Fail("XF refers to number format %u, which the file does not define", unsigned(AId));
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
void ReadXF8(TXwDataStyleSheet& AStyles, std::span<const uint8_t> ABody) {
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
  xf->SetNumFmt(XFNumberFormat(AStyles.NumFmts(), ifmt));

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
    ReadXF8(styles, ABody);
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
    if (ACtx.FlatBIFF4)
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
  // Sheet settings.
  case BIFFID_NOTE:
    ReadNOTE(ACtx, body);
    break;
  case BIFFID_SHEETEXT:
    ReadSHEETEXT(ACtx, body);
    break;
  default:
    return TSettingsRead::srNotSettings;
  }
  return TSettingsRead::srRead;
}

} // namespace tallyra
