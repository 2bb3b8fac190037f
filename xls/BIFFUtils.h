#pragma once
// Small routines shared by the BIFF reader, the writer and the BIFF name
// lists: BIFF strings with their option byte, RK numbers, error codes,
// palette look-ups, the limits of a BIFF8 sheet, cached external values, and
// the rewriting of a shared formula's relative references for one cell.
//
// Every routine that reads bytes takes the bytes that are really there and
// raises Exception rather than read past them.

#include "workbook/Palette.h"
#include "workbook/XLSTypes.h"
#include "xls/CodePage.h"
#include "xls/CompoundFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// ---- Strings ---------------------------------------------------------------
// ACount is the character count the record gives; a count of 0 or less reads
// nothing (not even the option byte).

// AData starts at the option byte: bit 0 set, ACount 16-bit characters
// follow; clear, ACount 8-bit ("compressed") characters, each the low byte
// of its UTF-16 unit.
std::u16string ReadStringWithOption(std::span<const uint8_t> AData, int32_t ACount);
// The same into AOut, whose storage is reused: a reader decodes each of its
// texts into one buffer.
void ReadStringWithOption(std::span<const uint8_t> AData, int32_t ACount, std::u16string& AOut);
// ACount 8-bit characters, each widened as it is.
std::u16string Read8BitString(std::span<const uint8_t> AData, int32_t ACount);

// The raw byte string kept by the name lists: the option byte, then the
// characters as stored (8-bit for option 0, 16-bit for option 1).
// Built from stored characters at the option byte: a non-zero option byte
// gives 1 and 2 x ACount bytes, zero gives 0 and ACount bytes.
TBytes RawStringOfStored(std::span<const uint8_t> AData, int32_t ACount);
// 1 followed by the text's 16-bit characters.
TBytes RawStringOfText(std::u16string_view AText);
// 2 x length + 1 for a non-empty text, 0 for "".
int32_t RawStringSize(std::u16string_view AText);
// (length - 1) / 2 for option 1, length - 1 for any other, 0 for empty.
int32_t RawStringCharCount(std::span<const uint8_t> ARaw);
// The text of a raw string: option 1, its 16-bit characters; option 0, its
// 8-bit characters (compressed, as in every BIFF8 string); any other first
// byte marks an older byte string, decoded whole, that byte included, from
// ACodePage.
std::u16string RawStringToText(std::span<const uint8_t> ARaw, uint16_t ACodePage = SYSTEM_CODEPAGE);
// The raw string of ACount stored characters at the option byte, as text:
// option 1 takes 2 x ACount bytes after it, any other ACount bytes.
std::u16string ReadRawString(std::span<const uint8_t> AData, int32_t ACount,
                             uint16_t ACodePage = SYSTEM_CODEPAGE);
// 16-bit characters ending in a 0 character, ALength bytes in all (end mark
// included): the characters before the end mark, cut before the first 0
// character. Fewer than 4 bytes hold no character.
std::u16string ReadUTF16WithEndMark(std::span<const uint8_t> AData, int32_t ALength);

// ---- RK numbers ([MS-XLS] 2.5.217) -----------------------------------------

double RKToDouble(uint32_t ARK);
// The RK form of AValue, tried as a 30-bit float, then a 30-bit integer, then
// both again for AValue x 100. A form is taken only when decoding it gives
// AValue back bit for bit; false when there is none (write a NUMBER).
bool DoubleToRK(double AValue, uint32_t& ARK);

// ---- Error codes ([MS-XLS] 2.5.10 Bes) -------------------------------------

TXwCellError ErrorCodeToCellError(uint8_t ACode);
// errNA and every value without a code of its own give 0x2A (#N/A).
uint8_t CellErrorToErrorCode(TXwCellError AValue);
// "#NULL!" ... "#N/A" for the seven codes, "#???" for any other.
std::u16string ErrorCodeToText(uint8_t ACode);

// ---- Palette ---------------------------------------------------------------

// The palette entry of a colour index; indexes past the palette (the system
// colours of a file, 0x7FFF automatic) give the system slot 64.
uint32_t PaletteColor(const TXwPalette& APalette, uint8_t AIndex);
// E + (((E & 0xFF) << 16) | (E & 0xFF0000)), E the palette entry.
uint32_t PaletteColorCombined(const TXwPalette& APalette, uint8_t AIndex);
// 64 for indexes above 64, else the index.
uint8_t PaletteIndexLimit(uint16_t AIndex);
// Among entries 8 to 63, the one nearest AColor (0x00BBGGRR) by the sum of
// the red, green and blue differences; the lowest index wins a tie.
uint8_t NearestPaletteIndex(const TXwPalette& APalette, uint32_t AColor);

// ---- BIFF8 sheet limits ----------------------------------------------------

constexpr int32_t BIFF8_MAXCOLS = 256;
constexpr int32_t BIFF8_MAXROWS = 65536;

bool CellInBIFF8(int32_t ACol, int32_t ARow);
bool AreaInBIFF8(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
// False and unchanged unless the area reaches into the BIFF8 sheet
// (Col1 < 256, Row1 < 65536, Col2 >= 0, Row2 >= 0); else clamps it to the
// sheet and returns true.
bool ClampAreaToBIFF8(int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);

// ---- Cached values of external cells --------------------------------------

// The kind codes are those of the cached-value look-up.
enum class TFormulaValueType : uint8_t { fvNumber, fvBoolean, fvError, fvString };

struct TFormulaValue {
  TFormulaValueType Kind = TFormulaValueType::fvNumber;
  double Number = 0;
  bool Boolean = false;
  uint8_t Error = 0; // a BIFF error code
  std::u16string Text;

  void SetNumber(double AValue);
  void SetBoolean(bool AValue);
  void SetError(uint8_t ACode);
  void SetText(std::u16string_view AValue);
};

// ---- Shared formulas -------------------------------------------------------

// Rewrites, in place, the token bytes of a shared formula into the formula of
// the cell (ACol, ARow): relative references and areas become absolute ones
// of the same class, their relative rows and columns offsets from that cell
// (rows wrap at 65536 in BIFF8 and 16384 in BIFF5, columns at 256). Raises
// "Unknown ptg[%.2X] in Shared Formula" for a token that cannot stand there
// and "Truncated ptg[%.2X] in Shared Formula" for one cut off by the end.
void ExpandSharedFormula(bool AIsBIFF8, std::span<uint8_t> APtgs, int32_t ACol, int32_t ARow);

// ---- BIFF8 formulas ([MS-XLS] 2.5.198) -------------------------------------
// The walks below know every BIFF8 token: those of 2.5.198.25, the label
// tokens (PtgElf*) and PtgSxName of id 0x18 with them.

// Hands the name index of every PtgName (AIxti -1) and PtgNameX (AIxti its
// EXTERNSHEET entry) of the BIFF8 tokens APtgs to AMap, and stores the index
// AMap returns in its place; 0 turns the token into a reference error of
// the same class and length. False when a token cannot be walked (one BIFF8
// does not define, or one cut off by the end): the tokens after it are left
// as they are.
bool MapNameIndexes(std::span<uint8_t> APtgs,
                    const std::function<uint32_t(int32_t AIxti, uint32_t AIndex)>& AMap);

// How a formula's BIFF8 tokens end: walked to their end with nothing of
// theirs after them; walked to their end, some with data after the tokens
// (RgbExtra, [MS-XLS] 2.5.198.103: the values of an array constant, the
// areas of a PtgMemArea, the columns of a label token); or not walked to
// their end (a token BIFF8 does not define, or one cut off).
enum class TFormulaEnd : uint8_t { feTokensOnly, feExtraFollows, feUnknown };
TFormulaEnd FormulaEnd(std::span<const uint8_t> APtgs);
// The size of the data after the tokens APtgs that belong to them, at the
// start of AExtra: the array constants (PtgExtraArray) and areas
// (PtgExtraMem) in token order. None when it cannot be told: a token that
// cannot be walked, a label token's columns (PtgExtraElf), or data that run
// past AExtra.
std::optional<size_t> FormulaExtraSize(std::span<const uint8_t> APtgs, std::span<const uint8_t> AExtra);

// The token runs of the formulas a BIFF8 record kept as it was read holds,
// where their layout is known and the record checks out against it: a data
// validation's two formulas (DV), a conditional format's (CF, and CF12 of a
// cell value or a formula), the formulas of a drawing object's macro, picture
// and linked cell (OBJ), a text box's linked formula (TxO), a chart's series
// and text links (BRAI), and the formulas of the cells of a sheet kept whole
// (FORMULA, ARRAY, SHRFMLA). None for any other record. A formula whose
// tokens cannot be walked is found all the same (whoever renumbers it must
// hear of it); one after a formula whose end cannot be told (data follow its
// tokens) is not.
std::vector<std::span<uint8_t>> StoredFormulas(uint16_t ARecId, std::span<uint8_t> ABody);

} // namespace tallyra
