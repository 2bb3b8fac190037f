#pragma once
// Records whose data run on into CONTINUE records ([MS-XLS] 2.4.58): the
// shared-string table (2.4.265 SST) and the text of a formula result (2.4.268
// STRING). Each record is read piece by piece: plain fields may straddle a
// record boundary and simply continue; a string's characters that continue in
// the next record are led there by a fresh option byte whose bit 0 gives the
// width of the characters that follow (2.5.293, and what every writer does).

#include "workbook/SST.h"
#include "xls/ReaderCells.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tallyra {

class TContinuedReader {
public:
  // Gives the body of the next CONTINUE record, or raises when the next
  // record is none. The span must stay valid until the next call.
  using TNextPiece = std::function<std::span<const uint8_t>()>;

  TContinuedReader(std::span<const uint8_t> AFirst, TNextPiece ANext);

  uint8_t Byte();
  uint16_t Word();
  uint32_t LongWord();
  // Skips ACount bytes, into the following records when needed.
  void Skip(uint64_t ACount);
  // Reads the rest of AString's characters; the current piece's characters
  // are in the width AWide, each further piece names its own.
  void ReadChars(TPieceString& AString, bool AWide);
  // Bytes left in the record being read.
  size_t PieceRemaining() const { return FPiece.size() - FPos; }
  // The next ACount bytes in place; the current record must hold them.
  std::span<const uint8_t> TakeInPiece(size_t ACount);

private:
  void NextPiece();
  void Need();

  std::span<const uint8_t> FPiece;
  size_t FPos = 0;
  TNextPiece FNext;
};

// The SST: cstTotal and cstUnique, then cstUnique strings, each added to ASST
// in file order (LABELSST cells refer to them by position). Plain strings are
// added in the width the file gives them; rich strings are added formatted,
// run font ifnt taking model font ifnt + 1 of AFonts (whose item 0 is the
// model's own default font). Phonetic data are skipped.
void ReadSST(TContinuedReader& AReader, TXwDataSST& ASST, TXwFonts& AFonts);

// The text of a STRING record: in BIFF8 cch (u16), an option byte and the
// characters, which may continue; in older files cch (u16) and cch 8-bit
// characters in ACodePage.
std::u16string ReadSTRING(TContinuedReader& AReader, bool AIsBIFF8, uint16_t ACodePage);

} // namespace tallyra
