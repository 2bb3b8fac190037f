#pragma once
// The items cell formats point to: number formats, fonts, fills (with their
// optional gradient) and borders, and their style lists.

#include "workbook/PlatformFont.h"
#include "workbook/StyleObject.h"
#include "workbook/TextMeasurer.h"
#include "workbook/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

class TXwDataStyleSheet;

// ---------------------------------------------------------------------------
// Number formats. A number format's id is its position in the list.

class TXwNumberFormat : public TXLSStyleObject {
public:
  explicit TXwNumberFormat(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  // A format on the heap comes alone, or with the other built-in formats of
  // its list in one allocation (see TXwNumberFormats::SetIsDefault), which
  // goes with the last of them; delete tells the two apart.
  static void* operator new(size_t ASize);
  static void operator delete(void* APtr);

  // The format text; writing it does not look at Locked.
  const std::u16string& Value() const { return FValue; }
  void SetValue(std::u16string AValue);
  // A built-in id whose text a file redefined.
  bool StdRedefined() const { return FStdRedefined; }
  void SetStdRedefined(bool AValue) { FStdRedefined = AValue; }
  // The id was given from outside (a file's FORMAT record): records kept
  // unchanged may refer to it, so the format is never removed.
  bool KeepId() const { return FKeepId; }
  void SetKeepId(bool AValue) { FKeepId = AValue; }

  // Ids 14 to 22 (custom date formats are not recognised).
  bool IsDateTime() const { return Index() >= 14 && Index() <= 22; }
  bool IsDate() const { return Index() >= 14 && Index() <= 17; }
  bool IsTime() const { return Index() >= 18 && Index() <= 21; }
  // Not empty, and a custom id or a text other than the built-in one.
  bool Assigned() const;

  // Copies the text, unless this format is Locked.
  void Assign(const TXwNumberFormat& AItem);
  using TXLSStyleObject::AsString;
  // The indent, then the text ("@" for an empty one); no line break.
  std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const override;
  // The same text, exactly. An empty text stands for the built-in format of
  // its id (General, or a locale-dependent one), so two empty formats are
  // equal only with the same id.
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  // An empty text hashes with its id, which Equal then compares; the id
  // moves with the list, so that hash is never cached.
  uint32_t CalcHash() const override;
  bool CachesHash() const override { return !FValue.empty(); }

private:
  friend class TXwNumberFormats;
  // What lies in front of every format on the heap: the allocation it
  // shares, nullptr for one of its own. Its size keeps the format aligned.
  struct TBlock {
    size_t Live; // formats not freed yet
  };
  struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) THeader {
    TBlock* Block;
  };

  std::u16string FValue;
  bool FStdRedefined = false;
  bool FKeepId = false;
};

class TXwNumberFormats : public TXLSStyleList<TXwNumberFormat> {
public:
  static constexpr int32_t KBuiltInCount = 50;
  // Ids from here on are the workbook's own formats; below it lie built-in
  // ids that a reader would take for locale formats.
  static constexpr int32_t KFirstCustomId = 164;
  static constexpr int32_t KMaxId = 0xFFFF;

  using TXLSStyleList<TXwNumberFormat>::Add;
  // A file's format: for ids 0 to 49 the built-in slot gets the text and
  // StdRedefined; above, empty formats are appended up to AIndex first. The
  // format keeps its id for good (KeepId). An id outside 0..65535 raises
  // "Number format id out of range".
  TXwNumberFormat* Add(const std::u16string& AValue, int32_t AIndex);
  // A new format of the workbook's own at the next id, 164 or above.
  TXwNumberFormat* AddCustom(const std::u16string& AValue);
  // The first format with the text AValue, or AddCustom. AValue must not be empty.
  TXwNumberFormat* FindOrAddCustom(const std::u16string& AValue);

  int32_t BuiltInCount() const { return KBuiltInCount; }
  TXwNumberFormat* DefaultNumFmt() const { return Items(0); }
  // The 50 built-in formats, locked.
  void SetIsDefault() override;
  // The list is exactly what SetIsDefault makes: the built-in formats with
  // their texts, locked, unused, none redefined or kept by a file.
  bool IsBuiltInState() const;
};

// The text of built-in format AId (0..49); empty for the others.
const std::u16string& BuiltInNumberFormat(int32_t AId);

// ---------------------------------------------------------------------------
// Fonts.

enum class TXwFontStyle : uint8_t {
  xfsBold,
  xfsItalic,
  xfsStrikeOut,
  xfsOutline,
  xfsShadow,
  xfsCondense,
  xfsExtend
};
using TXwFontStyles = EnumSet<TXwFontStyle>;
enum class TXwUnderline : uint8_t { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };
enum class TXwSubSuperscript : uint8_t { xssNone, xssSuperscript, xssSubscript };
enum class TXwFontScheme : uint8_t { efsNone, efsMajor, efsMinor };

class TXwFont : public TXLSStyleObject {
public:
  explicit TXwFont(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string AValue);
  int32_t Charset() const { return FCharset; }
  void SetCharset(int32_t AValue);
  int32_t Family() const { return FFamily; }
  void SetFamily(int32_t AValue);
  TXwFontStyles Style() const { return FStyle; }
  void SetStyle(TXwFontStyles AValue);
  TXwUnderline Underline() const { return FUnderline; }
  void SetUnderline(TXwUnderline AValue);
  TXwSubSuperscript SubSuperscript() const { return FSubSuperscript; }
  void SetSubSuperscript(TXwSubSuperscript AValue);
  const TXwColor& Color() const { return FColor; }
  void SetColor(const TXwColor& AValue);
  // Points. Setting the size of the default font (item 0 of its list) to a
  // value above 0 measures the list's standard character again.
  double Size() const { return FSize; }
  void SetSize(double AValue);
  TXwFontScheme Scheme() const { return FScheme; }
  void SetScheme(TXwFontScheme AValue);

  // Every field back to zero (name, charset, family, style, underline,
  // sub/superscript, size, scheme; the colour becomes automatic).
  void Clear();
  void Assign(const TXwFont& AItem);
  // Name, charset, bold, italic and strike-out, single underline, the RGB
  // colour and the size of AFont; no sub/superscript, no scheme, family 0.
  void Assign(const TXLSPlatformFont& AFont);
  // Charset, name, size rounded to whole points, bold, italic, strike-out,
  // underline for any underline, and the colour as it is drawn.
  void CopyToTFont(TXLSPlatformFont& ADest) const;
  // AFont draws exactly this font: no shadow, condense or extend, no
  // underline but a single one, no sub/superscript, an RGB colour, a size
  // of whole points, and the same name (ignoring case), charset and styles.
  bool EqualTFont(const TXLSPlatformFont& AFont) const;
  // Names equal ignoring case; charset, family, style, underline,
  // sub/superscript, colour (SameXwColor), size (exactly) and scheme equal.
  bool Equal(const TXLSStyleObject& AItem) const override;

  // The logical-font record of this font: face name (31 characters at most),
  // height = Round(Size x 20), weight 700 when bold, italic, strike-out,
  // underline for xulSingle. AFontColor := the colour's ARGB.
  void CopyToLOGFONT(TXLSLogFont& ADest, uint32_t& AFontColor) const;
  // The font to measure with at APixelsPerInch: CopyToLOGFONT with the
  // height -MulDiv(whole points, APixelsPerInch, 72) when APixelsPerInch > 0;
  // true-type output precision. Kept until a field of the font changes or
  // another resolution is asked for.
  const TXLSLogFont& GetHandle(int32_t APixelsPerInch) const;
  void DeleteHandle() const { FHandleValid = false; }
  // The widest digit of this font on the style sheet's screen, in pixels.
  int32_t Width() const;
  // One more use (the chart and note layers count their fonts so).
  void Excel97Use() { IncRefCount(); }

  using TXLSStyleObject::AsString;
  // Name, size, charset, family, styles, underline, sub/superscript, scheme
  // and colour, one a line.
  std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const override;
  // "Font" and Index + 1.
  std::u16string CSSSelector() const;
  // The font's CSS declarations, in a rule of its selector with
  // AWriteSelector. Numbers always carry a point.
  std::u16string AsCSS(bool AWriteSelector) const;

protected:
  uint32_t CalcHash() const override;

private:
  void Touch(bool ADropHandle);

  std::u16string FName;
  int32_t FCharset = 0;
  int32_t FFamily = 0;
  TXwFontStyles FStyle;
  TXwUnderline FUnderline = TXwUnderline::xulNone;
  TXwSubSuperscript FSubSuperscript = TXwSubSuperscript::xssNone;
  TXwColor FColor;
  double FSize = 0;
  TXwFontScheme FScheme = TXwFontScheme::efsNone;
  mutable bool FHandleValid = false;
  mutable int32_t FHandlePixelsPerInch = 0;
  mutable TXLSLogFont FLF;
};

class TXwFonts : public TXLSStyleList<TXwFont> {
public:
  // AStyleSheet (may be nullptr) gives the screen the standard character is
  // measured on; without one the default table measurer is used.
  explicit TXwFonts(TXwDataStyleSheet* AStyleSheet = nullptr) : FStyleSheet(AStyleSheet) {}

  using TXLSStyleList<TXwFont>::Find;
  // The first font, from index 0, whose EqualTFont(AFont) holds, or nullptr.
  TXwFont* Find(const TXLSPlatformFont& AFont) const;
  TXwFont* DefaultFont() const { return Items(0); }
  // The style sheet the list belongs to, nullptr for a list of its own.
  TXwDataStyleSheet* StyleSheet() const { return FStyleSheet; }
  // One locked font: "Calibri", 11 points, family 2, scheme minor, colour
  // theme dark 1. A twin of the default font ends here (the list is new).
  void SetIsDefault() override;
  // Item 1 is the default font too: a workbook read from an Excel 97 file
  // keeps the file's first font, the font of its Normal style, after the
  // list's own default, and formats of the file point to it while formats
  // made since point to item 0. Item 0 takes item 1's values now, and from
  // then on a change of either is made to the other, so that every format
  // shows one default font and the file's first font is written with the
  // change. Nothing happens for a list of one font.
  void TwinDefaultFont();
  bool DefaultFontTwinned() const { return FTwinned; }
  // The first font equal to a comment font ("Tahoma", 8 points, black,
  // family 2, bold when ABold), appended when there is none; locked.
  TXwFont* MakeCommentFont(bool ABold);
  void DeleteHandles();

  // The widest digit of the default font, and that font's logical height (a
  // negative pixel height).
  int32_t StdFontWidth() const { return FStdFontWidth; }
  int32_t StdFontHeight() const { return FStdFontHeight; }
  // Measures the standard character of the default font again.
  void MeasureStdFont();
  // The screen: its measurer and vertical resolution.
  const TXLSTextMeasurer& Measurer() const;
  int32_t PixelsPerInchY() const;

private:
  friend class TXwFont;
  // AFont changed: when it is the default font or its twin, the other takes
  // its values.
  void FollowTwin(const TXwFont& AFont);

  TXwDataStyleSheet* FStyleSheet;
  int32_t FStdFontWidth = 0;
  int32_t FStdFontHeight = 0;
  bool FTwinned = false;
  bool FFollowing = false;
};

// A font run of a formatted text: Font applies from character Index on.
struct TXwFontRun {
  int32_t Index = 0;
  TXwFont* Font = nullptr;

  bool operator==(const TXwFontRun&) const = default;
};
using TXwDynFontRunArray = std::vector<TXwFontRun>;

// ---------------------------------------------------------------------------
// Fills and gradients.

// The value is the BIFF8 fill-pattern code.
enum class TXwFillPattern : uint8_t {
  efpNone,
  efpSolid,
  efpMediumGray,
  efpDarkGray,
  efpLightGray,
  efpDarkHorizontal,
  efpDarkVertical,
  efpDarkDown,
  efpDarkUp,
  efpDarkGrid,
  efpDarkTrellis,
  efpLightHorizontal,
  efpLightVertical,
  efpLightDown,
  efpLightUp,
  efpLightGrid,
  efpLightTrellis,
  efpGray125,
  efpGray0625
};

enum class TXwGradientFillType : uint8_t { gftLinear, gftPath };
enum class TXwGradientFillCorners : uint8_t { gfcLeft, gfcRight, gfcTop, gfcBottom };

class TXwGradientStop {
public:
  const TXwColor& Color() const { return FColor; }
  void SetColor(const TXwColor& AValue) { FColor = AValue; }
  double Position() const { return FPosition; }
  void SetPosition(double AValue) { FPosition = AValue; }

private:
  TXwColor FColor;
  double FPosition = 0;
};

class TXwGradientStopList {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXwGradientStop* Items(int32_t AIndex) const;
  TXwGradientStop* Add();
  TXwGradientStop* Add(const TXwColor& AColor, double APosition);
  void Clear() { FItems.clear(); }
  // Same count, and stop by stop SameXwColor with positions within 0.000001.
  bool Equal(const TXwGradientStopList& AList) const;

private:
  std::vector<std::unique_ptr<TXwGradientStop>> FItems;
};

class TXwGradientFill : public TXLSStyleObject {
public:
  explicit TXwGradientFill(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  TXwGradientStopList& Stops() { return FStops; }
  const TXwGradientStopList& Stops() const { return FStops; }
  TXwGradientFillType GradientType() const { return FGradientType; }
  void SetGradientType(TXwGradientFillType AValue) { FGradientType = AValue; }
  double Degree() const { return FDegree; }
  void SetDegree(double AValue) { FDegree = AValue; }
  // Setting a side also records that it was given (GetCorners).
  double Left() const { return FLeft; }
  void SetLeft(double AValue);
  double Right() const { return FRight; }
  void SetRight(double AValue);
  double Top() const { return FTop; }
  void SetTop(double AValue);
  double Bottom() const { return FBottom; }
  void SetBottom(double AValue);
  bool GetCorners(TXwGradientFillCorners AIndex) const { return FCorners[static_cast<size_t>(AIndex)]; }
  void SetCorners(TXwGradientFillCorners AIndex, bool AValue) {
    FCorners[static_cast<size_t>(AIndex)] = AValue;
  }

  void Clear();
  // Copies stops, type and degree, and the four sides through their setters.
  void Assign(const TXwGradientFill& AItem);
  // Stops equal, same type, the numbers each within 0.000001; corner flags
  // are not compared.
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  // Numbers compared with a tolerance cannot be hashed: every gradient
  // hashes alike.
  uint32_t CalcHash() const override { return 0; }

private:
  TXwGradientStopList FStops;
  TXwGradientFillType FGradientType = TXwGradientFillType::gftLinear;
  double FDegree = 0;
  double FLeft = 0;
  double FRight = 0;
  double FTop = 0;
  double FBottom = 0;
  std::array<bool, 4> FCorners{};
};

class TXwFill : public TXLSStyleObject {
public:
  explicit TXwFill(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  // Setting True creates the gradient, False frees it.
  bool IsGradientFill() const { return FGradientFill != nullptr; }
  void SetIsGradientFill(bool AValue);
  // The gradient, nullptr for a pattern fill.
  TXwGradientFill* GradientFill() const { return FGradientFill.get(); }
  TXwFillPattern PatternType() const { return FPatternType; }
  void SetPatternType(TXwFillPattern AValue);
  const TXwColor& FgColor() const { return FFgColor; }
  void SetFgColor(const TXwColor& AValue);
  const TXwColor& BgColor() const { return FBgColor; }
  void SetBgColor(const TXwColor& AValue);

  // No gradient, no pattern, both colours automatic (their other fields kept).
  void Clear();
  void Assign(const TXwFill& AItem);
  // Both with equal gradients, or both without and the same pattern and
  // colours.
  bool Equal(const TXLSStyleObject& AItem) const override;
  // Indexed colours take their ARGB from APalette.
  void FixupColors(const TXwPalette& APalette);
  using TXLSStyleObject::AsString;
  // The pattern and both colours; a gradient only says it is not shown.
  std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const override;

protected:
  uint32_t CalcHash() const override;

private:
  std::unique_ptr<TXwGradientFill> FGradientFill;
  TXwFillPattern FPatternType = TXwFillPattern::efpNone;
  TXwColor FFgColor;
  TXwColor FBgColor;
};

class TXwFills : public TXLSStyleList<TXwFill> {
public:
  TXwFill* DefaultFill() const { return Items(0); }
  // Fill 0 without pattern, fill 1 with the 12.5% gray pattern; locked.
  void SetIsDefault() override;
};

// ---------------------------------------------------------------------------
// Borders.

// The value is the BIFF8 line-style code.
enum class TXwCellBorderStyle : uint8_t {
  cbsNone,
  cbsThin,
  cbsMedium,
  cbsDashed,
  cbsDotted,
  cbsThick,
  cbsDouble,
  cbsHair,
  cbsMediumDashed,
  cbsDashDot,
  cbsMediumDashDot,
  cbsDashDotDot,
  cbsMediumDashDotDot,
  cbsSlantedDashDot
};
enum class TXwCellBorderOption : uint8_t { ecboDiagonalDown, ecboDiagonalUp, ecboOutline };
using TXwCellBorderOptions = EnumSet<TXwCellBorderOption>;
// The directions a diagonal line runs in: a border naming neither draws none.
inline constexpr TXwCellBorderOptions KDiagonalDirections{TXwCellBorderOption::ecboDiagonalDown,
                                                          TXwCellBorderOption::ecboDiagonalUp};
// The seven lines of a border.
enum class TXwBorderLine : uint8_t {
  xblLeft,
  xblTop,
  xblRight,
  xblBottom,
  xblDiagonal,
  xblHorizontal,
  xblVertical
};

class TXwBorder;

// One line of a border; changes reach the border's hash.
class TXwBorderPr {
public:
  explicit TXwBorderPr(TXwBorder& AOwner) : FOwner(AOwner) {}
  TXwBorderPr(const TXwBorderPr&) = delete;
  TXwBorderPr& operator=(const TXwBorderPr&) = delete;

  const TXwColor& Color() const { return FColor; }
  void SetColor(const TXwColor& AValue);
  TXwCellBorderStyle Style() const { return FStyle; }
  void SetStyle(TXwCellBorderStyle AValue);
  // The colour in the Windows form; writing takes the RGB form.
  uint32_t ColorRGB(const TXwPalette& APalette) const { return XwColorToRGB(FColor, APalette); }
  void SetColorRGB(uint32_t AValue) { SetColor(MakeRGBColor(AValue)); }

  // Automatic colour, no line.
  void Clear();
  void Assign(const TXwBorderPr& AItem);
  bool Equal(const TXwBorderPr& AItem) const;
  uint32_t Hash() const { return StyleColorHash(FColor) + static_cast<uint32_t>(FStyle); }

private:
  friend class TXwBorder;
  TXwBorder& FOwner;
  TXwColor FColor;
  TXwCellBorderStyle FStyle = TXwCellBorderStyle::cbsNone;
};

class TXwBorder : public TXLSStyleObject {
public:
  explicit TXwBorder(TXLSStyleObjectList* AOwner = nullptr);

  TXwCellBorderOptions Options() const { return FOptions; }
  void SetOptions(TXwCellBorderOptions AValue);
  TXwBorderPr& Line(TXwBorderLine ALine) { return FLines[static_cast<size_t>(ALine)]; }
  const TXwBorderPr& Line(TXwBorderLine ALine) const { return FLines[static_cast<size_t>(ALine)]; }
  TXwBorderPr& Left() { return Line(TXwBorderLine::xblLeft); }
  TXwBorderPr& Top() { return Line(TXwBorderLine::xblTop); }
  TXwBorderPr& Right() { return Line(TXwBorderLine::xblRight); }
  TXwBorderPr& Bottom() { return Line(TXwBorderLine::xblBottom); }
  TXwBorderPr& Diagonal() { return Line(TXwBorderLine::xblDiagonal); }
  TXwBorderPr& Horizontal() { return Line(TXwBorderLine::xblHorizontal); }
  TXwBorderPr& Vertical() { return Line(TXwBorderLine::xblVertical); }

  void Clear();
  void Assign(const TXwBorder& AItem);
  // Same options and seven equal lines.
  bool Equal(const TXLSStyleObject& AItem) const override;
  using TXLSStyleObject::AsString;
  // The options and every line that is drawn; empty for a border without.
  std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const override;

protected:
  uint32_t CalcHash() const override;

private:
  TXwCellBorderOptions FOptions;
  // Inside the border: every cell format read from a file brings a border of
  // its own, and seven more allocations each would cost more than the read.
  std::array<TXwBorderPr, 7> FLines;
};

class TXwBorders : public TXLSStyleList<TXwBorder> {
public:
  TXwBorder* DefaultBorder() const { return Items(0); }
  // One empty border, locked.
  void SetIsDefault() override;
};

} // namespace tallyra
