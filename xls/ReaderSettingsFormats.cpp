// The formatting tables of the globals: FONT (and the FONT of Excel 3 and 4),
// FORMAT, XF (BIFF8, BIFF5, BIFF3/4), STYLE and PALETTE, and the positions
// between the file's font and format indexes and the model's.

#include "xls/ReaderSettingsRecords.h"

#include "workbook/StyleSheet.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace tallyra::settings {

namespace {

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

// A font's colour index: 0x7FFF (automatic) and any other from 256 on read as
// 0. Indexes past the palette name system colours ([MS-XLS] 2.5.161 Icv;
// Excel gives comment text 81, the tooltip text colour): the colour keeps
// its index, so that it is written back, and shows as automatic.
TXwColor FontColor(const TXwDataStyleSheet& AStyles, uint16_t AIcv) {
  if (AIcv >= 256) return Indexed(AStyles, 0);
  TXwColor color = Indexed(AStyles, AIcv);
  color.Indexed = static_cast<TXwIndexColor>(AIcv);
  return color;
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
  if (align & 0x80) options.include(TXwAlignmentOption::foJustifyLastLine);
  if (indent & 0x10) options.include(TXwAlignmentOption::foShrinkToFit);
  a.SetOptions(options);
  a.SetReadingOrder(EnumOr(indent >> 6u, TXwReadOrder::xroRightToLeft, TXwReadOrder::xroContextDependent));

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
  // The diagonal line (icvDiag, dgDiag). Its colour is read whatever the
  // line says: a colour given before the line (or kept after it went) is
  // the cell's, and a save must keep it.
  line(border->Diagonal(), (fillAndColors >> 14) & 0x7F, (fillAndColors >> 21) & 0x0F);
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
  for (const TFontStyleBit& bit : KFontStyleBits)
    if (grbit & bit.Bit) style.include(bit.Style);
  font->SetStyle(style);
  font->SetUnderline(UnderlineOf(uls));
  font->SetSubSuperscript(EnumOr(sss, TXwSubSuperscript::xssSubscript, TXwSubSuperscript::xssNone));
  font->SetColor(FontColor(styles, icv));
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
  font->SetColor(FontColor(styles, icv));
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

} // namespace tallyra::settings

namespace tallyra {

// ---- Positions between file and model ----------------------------------------

TXwFont* FileFont(const TXwDataStyleSheet& AStyleSheet, int32_t AFontIndex) {
  const TXwFonts& fonts = AStyleSheet.Fonts();
  const int32_t pos = FileFontToModel(AFontIndex);
  if (AFontIndex < 0 || pos >= fonts.Count())
    settings::Fail("Font index %d is beyond the %d fonts of the file", AFontIndex, fonts.Count() - 1);
  return fonts.Items(pos);
}

TXwXF* FileXF(const TXwDataStyleSheet& AStyleSheet, int32_t AXFIndex) {
  const TXwXFs& xfs = AStyleSheet.XFs();
  const int32_t pos = FileXFToModel(AXFIndex);
  TXwXF* xf = AXFIndex >= 0 && pos < xfs.Count() ? xfs.Items(pos) : nullptr;
  if (!xf) settings::Fail("XF index %d is beyond the %d cell formats of the file", AXFIndex, xfs.Count() - 1);
  return xf;
}

void BeginFlatBIFF4(TReaderSettingsContext& ACtx) {
  ACtx.FlatBIFF4 = true;
  ACtx.Ex40NumFmts.assign(settings::KEx40NumFmts.begin(), settings::KEx40NumFmts.end());
  ACtx.MaxFormat = settings::StyleSheetOf(ACtx).NumFmts().Count();
  ACtx.FormatCnt = 0;
  ACtx.Ex40NumFmtsSaved = false;
}

} // namespace tallyra
