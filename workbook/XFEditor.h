#pragma once
// Cell formats (XFs) and the format editor.
//
// A cell format combines an alignment, a protection and one number format,
// font, fill and border of the style sheet. Cells, rows and columns refer to
// a format by its index in the XF list; the list keeps an empty slot where a
// format was freed, so those indexes stay valid, and slot 0 (the default
// format) is never reused.
//
// Use counts. Whoever holds a format index (a cell, a row, a column, the
// reader for every format it read) holds one use of that format, taken with
// TXwXFEditor::UseStyle and given back with FreeStyle (ReplaceStyle does
// both, the new use first). A use of a format is at the same time a use of
// its number format, font, fill and border, so every part's count is the sum
// of the counts of the formats that point to it, plus the direct uses of
// fonts (the font runs of formatted shared strings, UseFont). Compaction
// frees what no one uses; an undercount frees what is still in use, so never
// change counts other than through these operations.
//
// Formats are never changed in place once they are in use: BeginEdit copies
// one into the editor's scratch format, the setters change the copy, and
// EndEdit returns an existing format with exactly that content or makes one.

#include "workbook/StyleItems.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace tallyra {

enum class TXwHorizAlignment : uint8_t {
  chaGeneral,
  chaLeft,
  chaCenter,
  chaRight,
  chaFill,
  chaJustify,
  chaCenterContinuous,
  chaDistributed
};
enum class TXwVertAlignment : uint8_t { cvaTop, cvaCenter, cvaBottom, cvaJustify, cvaDistributed };
enum class TXwAlignmentOption : uint8_t { foWrapText, foShrinkToFit, foJustifyLastLine };
using TXwAlignmentOptions = EnumSet<TXwAlignmentOption>;
enum class TXwReadOrder : uint8_t { xroContextDependent, xroLeftToRight, xroRightToLeft };
enum class TXwCellProtection : uint8_t { cpLocked, cpHidden };
using TXwCellProtections = EnumSet<TXwCellProtection>;
enum class TXwApplyFormat : uint8_t {
  eafNumberFormat,
  eafFont,
  eafFill,
  eafBorder,
  eafAlignment,
  eafProtection
};
using TXwApplyFormats = EnumSet<TXwApplyFormat>;

class TXwDataStyleSheet;
class TXwXF;

// The alignment of a cell format (or of a differential format); changes
// reach the owner's hash.
class TXwCellAlignment {
public:
  explicit TXwCellAlignment(TXLSStyleObject* AOwner = nullptr) : FOwner(AOwner) {}
  TXwCellAlignment(const TXwCellAlignment&) = delete;
  TXwCellAlignment& operator=(const TXwCellAlignment&) = delete;

  TXwHorizAlignment HorizAlignment() const { return FHorizAlignment; }
  void SetHorizAlignment(TXwHorizAlignment AValue);
  TXwVertAlignment VertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TXwVertAlignment AValue);
  int32_t Rotation() const { return FRotation; }
  void SetRotation(int32_t AValue);
  TXwAlignmentOptions Options() const { return FOptions; }
  void SetOptions(TXwAlignmentOptions AValue);
  int32_t Indent() const { return FIndent; }
  void SetIndent(int32_t AValue);
  int32_t RelativeIndent() const { return FRelativeIndent; }
  void SetRelativeIndent(int32_t AValue);
  TXwReadOrder ReadingOrder() const { return FReadingOrder; }
  void SetReadingOrder(TXwReadOrder AValue);

  void Assign(const TXwCellAlignment& AItem);
  bool Equal(const TXwCellAlignment& AItem) const;
  // Wrapped, or justified or distributed horizontally.
  bool IsWrapText() const;
  // The sum of the seven values.
  uint32_t Hash() const;
  // The alignment says nothing in a format's dump: the empty text.
  std::u16string AsString() const { return {}; }

private:
  void Touch();

  TXLSStyleObject* FOwner;
  TXwHorizAlignment FHorizAlignment = TXwHorizAlignment::chaGeneral;
  TXwVertAlignment FVertAlignment = TXwVertAlignment::cvaBottom;
  int32_t FRotation = 0;
  TXwAlignmentOptions FOptions;
  int32_t FIndent = 0;
  int32_t FRelativeIndent = 0;
  TXwReadOrder FReadingOrder = TXwReadOrder::xroContextDependent;
};

class TXwXF : public TXLSStyleObject {
public:
  // No parts yet; protection cpLocked.
  explicit TXwXF(TXLSStyleObjectList* AOwner = nullptr);

  TXwCellAlignment& Alignment() { return FAlignment; }
  const TXwCellAlignment& Alignment() const { return FAlignment; }
  TXwCellProtections Protection() const { return FProtection; }
  void SetProtection(TXwCellProtections AValue);

  // The four parts. Setting one moves this format's uses from the old part
  // to the new one, so a format that is in use keeps its parts' counts true.
  TXwNumberFormat* NumFmt() const { return FNumFmt; }
  void SetNumFmt(TXwNumberFormat* AValue);
  TXwFont* Font() const { return FFont; }
  void SetFont(TXwFont* AValue);
  TXwFill* Fill() const { return FFill; }
  void SetFill(TXwFill* AValue);
  TXwBorder* Border() const { return FBorder; }
  void SetBorder(TXwBorder* AValue);

  // The parent cell-style format; setting the format itself stores nullptr.
  TXwXF* XF() const { return FXF; }
  void SetXF(TXwXF* AValue) { FXF = AValue == this ? nullptr : AValue; }
  TXwApplyFormats Apply() const { return FApply; }
  void SetApply(TXwApplyFormats AValue) { FApply = AValue; }
  bool QuotePrefix() const { return FQuotePrefix; }
  void SetQuotePrefix(bool AValue);
  bool PivotButton() const { return FPivotButton; }
  void SetPivotButton(bool AValue);
  // The type-and-protection word of the BIFF8 XF record the format was read
  // from, kept for writing.
  uint16_t E97XfData1() const { return FE97XfData1; }
  void SetE97XfData1(uint16_t AValue) { FE97XfData1 = AValue; }
  // A cell-style format read from a file (fStyle of [MS-XLS] 2.4.353 XF):
  // cells never get one from the editor.
  bool IsStyleFormat() const { return (FE97XfData1 & 0x0004) != 0; }

  // Alignment, protection, the four parts, the parent, QuotePrefix and
  // PivotButton (not Apply, not E97XfData1).
  void Assign(const TXwXF& AStyle);
  // Alignment, protection, QuotePrefix and PivotButton only.
  void AssignProps(const TXwXF& AStyle);
  // Alignments, protection, the four parts (by their Equal), QuotePrefix and
  // PivotButton; parents only when both have one. Apply is not compared.
  bool Equal(const TXLSStyleObject& AItem) const override;
  bool IsDefault() const { return Index() == 0; }

  using TXLSStyleObject::AsString;
  // The format's index, its four parts with their own dumps, its parent,
  // protection and flags.
  std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const override;
  // "xf" and Index + 1.
  std::u16string CSSSelector() const;
  // The top, right, bottom and left lines that are drawn, as CSS.
  std::u16string BordersAsCSS() const;
  // The CSS rule of the format: its font (unless it is the default font),
  // borders, background, and alignment. Numbers always carry a point.
  std::u16string AsCSS() const;

protected:
  // Covers exactly what Equal always compares (not the parent, which Equal
  // skips when one side has none).
  uint32_t CalcHash() const override;
  bool CachesHash() const override { return false; }

private:
  TXwCellAlignment FAlignment;
  TXwCellProtections FProtection{TXwCellProtection::cpLocked};
  TXwNumberFormat* FNumFmt = nullptr;
  TXwFont* FFont = nullptr;
  TXwBorder* FBorder = nullptr;
  TXwFill* FFill = nullptr;
  TXwXF* FXF = nullptr;
  TXwApplyFormats FApply;
  bool FQuotePrefix = false;
  bool FPivotButton = false;
  uint16_t FE97XfData1 = 0;
};

class TXwXFs : public TXLSStyleList<TXwXF> {
public:
  // ACellFormats: the list of cell formats, whose lookups skip style formats.
  TXwXFs(TXwDataStyleSheet* AStyleSheet, bool ACellFormats)
      : FStyleSheet(AStyleSheet), FCellFormats(ACellFormats) {}

  // A new format without parts, appended.
  TXwXF* Add() { return TXLSStyleList<TXwXF>::Add(); }
  // Appends AStyle; returns its index.
  int32_t Add(std::unique_ptr<TXwXF> AStyle) { return TXLSStyleList<TXwXF>::Add(std::move(AStyle))->Index(); }
  TXwXF* DefaultXF() const { return Items(0); }
  // The style sheet the list belongs to, nullptr for a list of its own.
  TXwDataStyleSheet* StyleSheet() const { return FStyleSheet; }
  // One locked format with the default parts.
  void SetIsDefault() override;
  // Frees AXF and leaves its slot empty. Slot 0 is never freed.
  void FreeAndNil(TXwXF* AXF);
  // A slot for a new format (never slot 0): the first empty slot, or the
  // first format that is not locked, not a style format, not referred to as
  // a parent or by a cell style, and unused; else a new format at the end.
  // Its parts become item 0 of their lists and its parent nullptr.
  TXwXF* AddOrGetFree();
  // A format with the content of AStyle, a format of another workbook: its
  // parts are found in or added to this workbook's lists.
  TXwXF* CopyAndAdd(const TXwXF& AStyle);

protected:
  bool Findable(const TXLSStyleObject& AItem) const override;

private:
  TXwDataStyleSheet* FStyleSheet;
  bool FCellFormats;
};

class TXwXFEditor {
public:
  // Edits since the last compaction that make the next one due.
  static constexpr int32_t KCompactInterval = 25;

  explicit TXwXFEditor(TXwDataStyleSheet& AStyleSheet);
  ~TXwXFEditor();
  TXwXFEditor(const TXwXFEditor&) = delete;
  TXwXFEditor& operator=(const TXwXFEditor&) = delete;

  // --- Uses of cell formats -----------------------------------------------
  // One more use of the format and of its number format, font, fill, border.
  void UseStyle(TXwXF* AXF);
  // The same by index in the XF list; an empty slot raises "Cell format N
  // does not exist".
  void UseStyle(int32_t AIndex);
  // AUses (1 or more) uses at once, as that many UseStyle calls.
  void UseStyle(int32_t AIndex, int32_t AUses);
  // UseStyle of format 0; returns it.
  TXwXF* UseDefault();
  // One use less of the format and of its parts; nothing is freed here.
  void FreeStyle(TXwXF* AXF);
  void FreeStyle(int32_t AIndex);
  void DecStyle(int32_t AIndex) { FreeStyle(AIndex); }
  // A holder of format AOld takes format ANew: UseStyle(ANew), then
  // FreeStyle(AOld); AOld < 0 means the holder had none.
  void ReplaceStyle(int32_t AOld, int32_t ANew);
  // One more use of style format AIndex (StyleXFs) and of its parts.
  void UseStyleStyle(int32_t AIndex);

  // --- Direct uses of fonts (font runs of formatted texts) ---------------
  void UseFont(TXwFont* AFont);
  void UseFonts(const TXwFontRun* AFonts, int32_t ACount);
  void UseFonts(const TXwDynFontRunArray& AFonts) {
    UseFonts(AFonts.data(), static_cast<int32_t>(AFonts.size()));
  }
  // One use less; a font that is then unused (count exactly 0) and
  // removable (see CompactStyles) is deleted from the font list at once.
  void FreeFont(TXwFont* AFont);
  void FreeFonts(const TXwFontRun* AFonts, int32_t ACount);
  void FreeFonts(const TXwDynFontRunArray& AFonts) {
    FreeFonts(AFonts.data(), static_cast<int32_t>(AFonts.size()));
  }
  // The first listed font Equal to AFont gets one more use and is returned;
  // none raises "Can not find font".
  TXwFont* UseRequiredFont(const TXwFont& AFont);

  // --- Editing -----------------------------------------------------------
  // Starts an edit of AXF (format 0 when nullptr). The source format and its
  // parts are pinned (hold one use) until EndEdit, so no compaction and no
  // slot reuse can free them meanwhile.
  void BeginEdit(TXwXF* AXF);
  // The result: the source format itself when no part changed; else the
  // first cell format with exactly the edited content; else a free or new
  // slot filled with it. Takes no use of the result (the caller does, with
  // ReplaceStyle). Raises "EndEdit without BeginEdit" outside an edit.
  TXwXF* EndEdit();
  bool Editing() const { return FOrigXF != nullptr; }
  // The pinned source format of the open edit, or nullptr.
  TXwXF* OrigXF() const { return FOrigXF; }

  // Write-only setters. Each compares with the current value of its part
  // while that part is still unchanged; a difference marks the part changed
  // (a fill then also becomes solid). The value is written either way.
  void SetFontName(const std::u16string& AValue);
  void SetFontCharset(uint8_t AValue);
  void SetFontFamily(int32_t AValue);
  void SetFontColorRGB(uint32_t AValue);
  // The whole colour record (indexed, theme and automatic colours too).
  void SetFontColor(const TXwColor& AValue);
  void SetFontSize(double AValue);
  void SetFontStyle(TXwFontStyles AValue);
  void SetFontSubSuperScript(TXwSubSuperscript AValue);
  void SetFontUnderline(TXwUnderline AValue);
  void SetFillColor(const TXwColor& AValue);
  void SetFillBgColor(const TXwColor& AValue);
  void SetFillColorRGB(uint32_t AValue);
  void SetFillBgColorRGB(uint32_t AValue);
  void SetFillPattern(TXwFillPattern AValue);
  // A text that is empty once leading and trailing blanks and control
  // characters are trimmed changes nothing.
  void SetNumberFormat(const std::u16string& AValue);
  void SetBorderLeftColor(const TXwColor& AValue) { SetBorderColor(TXwBorderLine::xblLeft, AValue); }
  void SetBorderTopColor(const TXwColor& AValue) { SetBorderColor(TXwBorderLine::xblTop, AValue); }
  void SetBorderRightColor(const TXwColor& AValue) { SetBorderColor(TXwBorderLine::xblRight, AValue); }
  void SetBorderBottomColor(const TXwColor& AValue) { SetBorderColor(TXwBorderLine::xblBottom, AValue); }
  void SetBorderDiagColor(const TXwColor& AValue) { SetBorderColor(TXwBorderLine::xblDiagonal, AValue); }
  void SetBorderLeftColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::xblLeft, AValue); }
  void SetBorderTopColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::xblTop, AValue); }
  void SetBorderRightColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::xblRight, AValue); }
  void SetBorderBottomColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::xblBottom, AValue); }
  void SetBorderDiagColorRGB(uint32_t AValue) { SetBorderColorRGB(TXwBorderLine::xblDiagonal, AValue); }
  void SetBorderLeftStyle(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::xblLeft, AValue); }
  void SetBorderTopStyle(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::xblTop, AValue); }
  void SetBorderRightStyle(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::xblRight, AValue); }
  void SetBorderBottomStyle(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::xblBottom, AValue); }
  // A diagonal line given to a border that names no direction runs from the
  // top left to the bottom right (diagonal down), so that it is drawn; the
  // directions a border names already stay. Taking the line away (none after
  // a line) takes the directions too.
  void SetBorderDiagStyle(TXwCellBorderStyle AValue) { SetBorderStyle(TXwBorderLine::xblDiagonal, AValue); }
  // The border's options, among them the directions the diagonal runs in.
  void SetBorderOptions(TXwCellBorderOptions AValue);
  void SetProtectionLocked(bool AValue) { SetProtectionFlag(TXwCellProtection::cpLocked, AValue); }
  void SetProtectionHidden(bool AValue) { SetProtectionFlag(TXwCellProtection::cpHidden, AValue); }
  void SetAlignHoriz(TXwHorizAlignment AValue);
  void SetAlignVert(TXwVertAlignment AValue);
  void SetAlignRotation(int32_t AValue);
  void SetAlignOptions(TXwAlignmentOptions AValue);
  void SetAlignIndent(int32_t AValue);
  void SetAlignRelIndent(int32_t AValue);
  void SetAlignReadingOrder(TXwReadOrder AValue);

  // --- Housekeeping ------------------------------------------------------
  // Counts a call; every KCompactInterval-th call removes what no one uses:
  //  - cell formats that are not locked, not slot 0, not a parent or a cell
  //    style's format, with a use count below 1 (trailing ones are deleted,
  //    the others leave an empty slot);
  //  - then fonts (from position 5 on, so the first five never move), fills
  //    and borders that are not locked, unused and not pointed to by any
  //    remaining format; the last item of each of these lists stays;
  //  - number formats only from the end of the list, never below id 50 and
  //    never one that keeps its id, so no number format ever changes its id.
  void CompactStyles();
  int32_t CompactCount() const { return FCompactCount; }
  void SetCompactCount(int32_t AValue) { FCompactCount = AValue; }
  // Locks every number format, font, fill and border (not the formats).
  void LockAll();
  // Drops an open edit without touching counts; for the style sheet's Clear,
  // which frees the pinned objects itself.
  void Reset();

private:
  void SetBorderColor(TXwBorderLine ALine, const TXwColor& AValue);
  void SetBorderColorRGB(TXwBorderLine ALine, uint32_t AValue);
  void SetBorderStyle(TXwBorderLine ALine, TXwCellBorderStyle AValue);
  void SetProtectionFlag(TXwCellProtection AFlag, bool AValue);
  void TakeFont(bool ADiffers) { FFontChanged = FFontChanged || ADiffers; }
  void TakeFill(bool ADiffers);
  void RunCompaction();
  bool FontRemovable(const TXwFont& AFont,
                     const std::unordered_set<const TXLSStyleObject*>& AReferenced) const;

  TXwDataStyleSheet& FStyles;
  std::unique_ptr<TXwXF> FXF;
  std::unique_ptr<TXwNumberFormat> FScratchNumFmt;
  std::unique_ptr<TXwFont> FScratchFont;
  std::unique_ptr<TXwFill> FScratchFill;
  std::unique_ptr<TXwBorder> FScratchBorder;
  TXwXF* FOrigXF = nullptr;
  TXwXF* FCmpXF;
  TXwNumberFormat* FCmpNumFmt;
  TXwFont* FCmpFont;
  TXwFill* FCmpFill;
  TXwBorder* FCmpBorder;
  bool FProtectChanged = false;
  bool FAlignChanged = false;
  bool FNumFmtChanged = false;
  bool FFontChanged = false;
  bool FFillChanged = false;
  bool FBorderChanged = false;
  int32_t FCompactCount = 0;
};

} // namespace tallyra
