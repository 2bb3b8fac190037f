#pragma once
// TXwDataStyleSheet: every shared formatting item of one workbook (cell
// formats, number formats, fonts, fills, borders, cell styles, differential
// formats, table styles, colours and the workbook's palette) and the format
// editor that changes formats. See XFEditor.h for the use-count rules.

#include "workbook/Palette.h"
#include "workbook/StyleItems.h"
#include "workbook/TextMeasurer.h"
#include "workbook/XFEditor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tallyra {

// ---------------------------------------------------------------------------
// Named cell styles.

class TXwCellStyle : public TXLSStyleObject {
public:
  explicit TXwCellStyle(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  int32_t BuiltInId() const { return FBuiltInId; }
  void SetBuiltInId(int32_t AValue);
  bool CustomBuiltIn() const { return FCustomBuiltIn; }
  void SetCustomBuiltIn(bool AValue);
  bool Hidden() const { return FHidden; }
  void SetHidden(bool AValue);
  int32_t Level() const { return FLevel; }
  void SetLevel(int32_t AValue);
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string AValue);
  // The style's format (not owned); nullptr for the default style.
  TXwXF* XF() const { return FXF; }
  void SetXF(TXwXF* AValue);

  void Assign(const TXwCellStyle& AItem);
  // Same ids, flags and level, names equal exactly, formats Equal (two
  // styles without a format count as equal formats).
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  uint32_t CalcHash() const override;
  bool CachesHash() const override { return false; }

private:
  int32_t FBuiltInId = 0;
  bool FCustomBuiltIn = false;
  bool FHidden = false;
  int32_t FLevel = 0;
  std::u16string FName;
  TXwXF* FXF = nullptr;
};

class TXwCellStyles : public TXLSStyleList<TXwCellStyle> {
public:
  using TXLSStyleList<TXwCellStyle>::Find;
  // The first style named AName ignoring case, or nullptr.
  TXwCellStyle* Find(const std::u16string& AName) const;
  // Find(AName), or a new style of that name.
  TXwCellStyle* AddOrGet(const std::u16string& AName);
  // One locked style "Normal", built-in id 0, without a format.
  void SetIsDefault() override;
};

// ---------------------------------------------------------------------------
// Colours.

class TXwColorObj : public TXLSStyleObject {
public:
  explicit TXwColorObj(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}
  const TXwColor& Color() const { return FColor; }
  void SetColor(const TXwColor& AValue);
  void FixupColor(const TXwPalette& APalette);
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  uint32_t CalcHash() const override { return StyleColorHash(FColor); }

private:
  TXwColor FColor;
};

class TXwColorObjs : public TXLSStyleList<TXwColorObj> {
public:
  using TXLSStyleList<TXwColorObj>::Add;
  TXwColorObj* Add(const TXwColor& AColor);
  void SetIsDefault() override {}
};

// One palette entry as a PALETTE record gives it.
class TXwIndexColorObj : public TXLSStyleObject {
public:
  explicit TXwIndexColorObj(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}
  uint32_t RGB() const { return FRGB; }
  void SetRGB(uint32_t AValue);
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  uint32_t CalcHash() const override { return FRGB; }

private:
  uint32_t FRGB = 0;
};

class TXwIndexColorObjs : public TXLSStyleList<TXwIndexColorObj> {
public:
  using TXLSStyleList<TXwIndexColorObj>::Add;
  TXwIndexColorObj* Add(uint32_t ARGB);
  void SetIsDefault() override {}
};

// ---------------------------------------------------------------------------
// Differential formats: partial formats applied on top of a cell's format.

class TXwDXF : public TXLSStyleObject {
public:
  explicit TXwDXF(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) {}

  // Each part exists once added; nullptr before.
  TXwFont* Font() const { return FFont.get(); }
  TXwNumberFormat* NumFmt() const { return FNumFmt.get(); }
  TXwFill* Fill() const { return FFill.get(); }
  TXwBorder* Border() const { return FBorder.get(); }
  TXwCellAlignment* Alignment() const { return FAlignment.get(); }
  TXwCellProtections Protection() const { return FProtection; }
  void SetProtection(TXwCellProtections AValue) { FProtection = AValue; }

  // A second Add of the same part raises "DXF->Font is allready set" (and so
  // on) and keeps the first.
  TXwFont* AddFont();
  TXwNumberFormat* AddNumFmt();
  TXwFill* AddFill();
  TXwBorder* AddBorder();
  TXwCellAlignment* AddAlignment();

  // Not available: raise "TODO".
  void Assign(const TXwDXF& AItem);
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  uint32_t CalcHash() const override;
  bool CachesHash() const override { return false; }

private:
  std::unique_ptr<TXwFont> FFont;
  std::unique_ptr<TXwNumberFormat> FNumFmt;
  std::unique_ptr<TXwFill> FFill;
  std::unique_ptr<TXwBorder> FBorder;
  std::unique_ptr<TXwCellAlignment> FAlignment;
  TXwCellProtections FProtection;
};

class TXwDXFs : public TXLSStyleList<TXwDXF> {
public:
  TXwDXF* Add() { return TXLSStyleList<TXwDXF>::Add(); }
  int32_t Add(std::unique_ptr<TXwDXF> AStyle) {
    return TXLSStyleList<TXwDXF>::Add(std::move(AStyle))->Index();
  }
  // By scan: nullptr on an empty list; otherwise Equal raises "TODO".
  TXwDXF* Find(const TXwDXF& ADXF) const { return static_cast<TXwDXF*>(FindByScan(ADXF)); }
  void SetIsDefault() override {}
};

// ---------------------------------------------------------------------------
// Table styles.

enum class TXwTableStyleType : uint8_t {
  sttstWholeTable,
  sttstHeaderRow,
  sttstTotalRow,
  sttstFirstColumn,
  sttstLastColumn,
  sttstFirstRowStripe,
  sttstSecondRowStripe,
  sttstFirstColumnStripe,
  sttstSecondColumnStripe,
  sttstFirstHeaderCell,
  sttstLastHeaderCell,
  sttstFirstTotalCell,
  sttstLastTotalCell,
  sttstFirstSubtotalColumn,
  sttstSecondSubtotalColumn,
  sttstThirdSubtotalColumn,
  sttstFirstSubtotalRow,
  sttstSecondSubtotalRow,
  sttstThirdSubtotalRow,
  sttstBlankRow,
  sttstFirstColumnSubheading,
  sttstSecondColumnSubheading,
  sttstThirdColumnSubheading,
  sttstFirstRowSubheading,
  sttstSecondRowSubheading,
  sttstThirdRowSubheading,
  sttstPageFieldLabels,
  sttstPageFieldValues,
  sttstNone = 255
};

class TXwTableStyleElement {
public:
  TXwTableStyleType Type_() const { return FType; }
  void SetType_(TXwTableStyleType AValue) { FType = AValue; }
  int32_t Size() const { return FSize; }
  void SetSize(int32_t AValue) { FSize = AValue; }
  TXwDXF* DXF() const { return FDXF; }
  void SetDXF(TXwDXF* AValue) { FDXF = AValue; }
  // No type, size 1, no differential format.
  void Clear();
  // Not available: raise "TODO".
  void Assign(const TXwTableStyleElement& AItem);
  bool Equal(const TXwTableStyleElement& AItem) const;

private:
  TXwTableStyleType FType = TXwTableStyleType::sttstNone;
  int32_t FSize = 1;
  TXwDXF* FDXF = nullptr;
};

class TXwTableStyleElements {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXwTableStyleElement* Items(int32_t AIndex) const;
  TXwTableStyleElement* Add();
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TXwTableStyleElement>> FItems;
};

class TXwTableStyle : public TXLSStyleObject {
public:
  explicit TXwTableStyle(TXLSStyleObjectList* AOwner = nullptr) : TXLSStyleObject(AOwner) { Clear(); }

  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string AValue) { FName = std::move(AValue); }
  bool Pivot() const { return FPivot; }
  void SetPivot(bool AValue) { FPivot = AValue; }
  bool Table() const { return FTable; }
  void SetTable(bool AValue) { FTable = AValue; }
  TXwTableStyleElements& TableStyleElements() { return FTableStyleElements; }

  // No elements, empty name, Pivot and Table True.
  void Clear();
  // Not available: raise "TODO".
  void Assign(const TXwTableStyle& AItem);
  bool Equal(const TXLSStyleObject& AItem) const override;

protected:
  uint32_t CalcHash() const override;

private:
  std::u16string FName;
  bool FPivot = true;
  bool FTable = true;
  TXwTableStyleElements FTableStyleElements;
};

class TXwTableStyles : public TXLSStyleList<TXwTableStyle> {
public:
  const std::u16string& DefaultTableStyle() const { return FDefaultTableStyle; }
  void SetDefaultTableStyle(std::u16string AValue) { FDefaultTableStyle = std::move(AValue); }
  const std::u16string& DefaultPivotStyle() const { return FDefaultPivotStyle; }
  void SetDefaultPivotStyle(std::u16string AValue) { FDefaultPivotStyle = std::move(AValue); }
  // Table styles have no defaults.
  void SetIsDefault() override {}
  // The items and both default names.
  void ClearAll();

private:
  std::u16string FDefaultTableStyle;
  std::u16string FDefaultPivotStyle;
};

// ---------------------------------------------------------------------------
// The style sheet.

class TXwDataStyleSheet : public TXwData {
public:
  // Supplies the screen resolution (pixels per inch, across and down).
  using TPixelsPerInchEvent = std::function<void(int32_t& AX, int32_t& AY)>;

  TXwDataStyleSheet();
  ~TXwDataStyleSheet();
  TXwDataStyleSheet(const TXwDataStyleSheet&) = delete;
  TXwDataStyleSheet& operator=(const TXwDataStyleSheet&) = delete;

  TXwXFs& XFs() const { return *FXFs; }
  TXwDXFs& DXFs() const { return *FDXFs; }
  TXwXFs& StyleXFs() const { return *FStyleXFs; }
  TXwNumberFormats& NumFmts() const { return *FNumFmts; }
  TXwFonts& Fonts() const { return *FFonts; }
  TXwFills& Fills() const { return *FFills; }
  TXwBorders& Borders() const { return *FBorders; }
  TXwCellStyles& Styles() const { return *FStyles; }
  TXwTableStyles& TableStyles() const { return *FTableStyles; }
  TXwColorObjs& MruColors() const { return *FMruColors; }
  TXwIndexColorObjs& InxColors() const { return *FInxColors; }
  TXwXFEditor& XFEditor() const { return *FXFEditor; }
  // The workbook's working colour palette: indexed colours convert through it.
  TXwPalette& Palette() { return FPalette; }
  const TXwPalette& Palette() const { return FPalette; }

  const TPixelsPerInchEvent& OnPixelsPerInch() const { return FOnPixelsPerInch; }
  void SetOnPixelsPerInch(TPixelsPerInchEvent AEvent);
  // From OnPixelsPerInch when assigned, else the measurer's screen.
  void PixelsPerInchXY(int32_t& AX, int32_t& AY) const;
  // What text is measured with; the default table measurer unless another
  // is set (not owned; nullptr restores the default). Measures the standard
  // character again.
  const TXLSTextMeasurer& TextMeasurer() const { return *FTextMeasurer; }
  void SetTextMeasurer(const TXLSTextMeasurer* AMeasurer);
  // The default font's widest digit in pixels, and its logical height.
  int32_t StdFontWidth() const { return FFonts->StdFontWidth(); }
  int32_t StdFontHeight() const { return FFonts->StdFontHeight(); }

  // Back to the defaults: every list emptied and refilled; an open edit is
  // dropped. Clear the shared strings first: their formatted items point to
  // fonts of this sheet.
  void Clear();
  // AXF's parts become item 0 of their lists and its parent nullptr.
  void SetXFDefaultValues(TXwXF& AXF);
  // After reading: indexed colours of fonts, fills and colour objects take
  // their ARGB from the palette.
  void AfterRead();
  // Before writing: a compaction runs, then every list is renumbered.
  void BeforeWrite();
  // Formats referred to as another format's parent or by a cell style.
  std::unordered_set<const TXwXF*> ReferencedXFs() const;

private:
  std::unique_ptr<TXwXFs> FXFs;
  std::unique_ptr<TXwDXFs> FDXFs;
  std::unique_ptr<TXwXFs> FStyleXFs;
  std::unique_ptr<TXwNumberFormats> FNumFmts;
  std::unique_ptr<TXwFonts> FFonts;
  std::unique_ptr<TXwFills> FFills;
  std::unique_ptr<TXwBorders> FBorders;
  std::unique_ptr<TXwCellStyles> FStyles;
  std::unique_ptr<TXwTableStyles> FTableStyles;
  std::unique_ptr<TXwColorObjs> FMruColors;
  std::unique_ptr<TXwIndexColorObjs> FInxColors;
  std::unique_ptr<TXwXFEditor> FXFEditor;
  TXwPalette FPalette;
  TPixelsPerInchEvent FOnPixelsPerInch;
  const TXLSTextMeasurer* FTextMeasurer;
};

} // namespace tallyra
