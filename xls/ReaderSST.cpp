#include "xls/ReaderSST.h"

#include "xls/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace tallyra {

TContinuedReader::TContinuedReader(std::span<const uint8_t> AFirst, TNextPiece ANext)
    : FPiece(AFirst), FNext(std::move(ANext)) {}

void TContinuedReader::NextPiece() {
  FPiece = FNext();
  FPos = 0;
}

// At least one byte to read, from the next record when this one is used up.
// Empty CONTINUE records are passed over; each costs one record of the
// stream, so this ends with the stream.
void TContinuedReader::Need() {
  while (FPos >= FPiece.size())
    NextPiece();
}

uint8_t TContinuedReader::Byte() {
  Need();
  return FPiece[FPos++];
}

uint16_t TContinuedReader::Word() {
  const uint8_t lo = Byte();
  return static_cast<uint16_t>(lo | (Byte() << 8));
}

uint32_t TContinuedReader::LongWord() {
  const uint16_t lo = Word();
  return lo | (uint32_t{Word()} << 16);
}

void TContinuedReader::Skip(uint64_t ACount) {
  while (ACount > 0) {
    Need();
    const uint64_t n = std::min<uint64_t>(ACount, FPiece.size() - FPos);
    FPos += static_cast<size_t>(n);
    ACount -= n;
  }
}

std::span<const uint8_t> TContinuedReader::TakeInPiece(size_t ACount) {
  if (ACount > PieceRemaining()) throw Exception("Record data too short");
  const auto bytes = FPiece.subspan(FPos, ACount);
  FPos += ACount;
  return bytes;
}

void TContinuedReader::ReadChars(TPieceString& AString, bool AWide) {
  bool wide = AWide;
  while (!AString.Done()) {
    if (FPos >= FPiece.size()) {
      // The characters go on in the next record, behind their option byte.
      NextPiece();
      Need();
      wide = (FPiece[FPos++] & 0x01) != 0;
      continue;
    }
    const size_t taken = AString.Append(FPiece.subspan(FPos), wide);
    FPos += taken;
    // Half a 16-bit character at the end of a record cannot be joined to
    // anything; like other readers, go on with the next record.
    if (!AString.Done() && FPos < FPiece.size()) FPos = FPiece.size();
  }
}

namespace {

[[noreturn]] void UnhandledStringType(uint8_t AOptions) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "STT: Unhandled string type in Read (%.2X)", unsigned{AOptions});
  throw Exception(buf);
}

// The stored bytes of a text, for the table's 8-bit items.
// 16-bit characters, low byte first, as the table's 16-bit items take them.
void Words(std::span<const uint8_t> ABytes, std::vector<uint16_t>& AWords) {
  AWords.resize(ABytes.size() / 2);
  for (size_t i = 0; i < AWords.size(); ++i)
    AWords[i] = static_cast<uint16_t>(ABytes[2 * i] | (ABytes[2 * i + 1] << 8));
}

} // namespace

void ReadSST(TContinuedReader& AReader, TXwDataSST& ASST, TXwFonts& AFonts) {
  AReader.LongWord(); // cstTotal: the uses, which the cells count again
  const uint32_t unique = AReader.LongWord();
  // Room for the strings the record announces, but no more than a plausible
  // table: a forged count must not force a large allocation.
  ASST.Reserve(ASST.TotalCount() + static_cast<int32_t>(std::min<uint32_t>(unique, 65536)));
  TPieceString str;
  TXwDynFontRunArray runs;
  std::vector<uint16_t> words;
  std::vector<uint8_t> bytes8;
  // Each string takes at least three bytes of the stream, so a forged count
  // ends with the stream rather than looping on.
  for (uint32_t i = 0; i < unique; ++i) {
    const uint16_t cch = AReader.Word();
    const uint8_t options = AReader.Byte();
    if (options & ~0x0D) UnhandledStringType(options);
    const bool rich = (options & 0x08) != 0;
    const bool phonetic = (options & 0x04) != 0;
    const uint16_t runCount = rich ? AReader.Word() : 0;
    const uint32_t extSize = phonetic ? AReader.LongWord() : 0;
    const bool wide = (options & 0x01) != 0;
    const size_t bytes = static_cast<size_t>(cch) * (wide ? 2 : 1);
    if (runCount == 0 && !rich && bytes <= AReader.PieceRemaining()) {
      // The common case: a plain string whole in its record, added from there.
      const std::span<const uint8_t> chars = AReader.TakeInPiece(bytes);
      if (wide) {
        Words(chars, words);
        ASST.AddRawString(cch, words.data());
      } else {
        ASST.AddRawString(cch, chars.data());
      }
      AReader.Skip(extSize);
      continue;
    }
    str.Start(cch, wide);
    AReader.ReadChars(str, wide);

    runs.clear();
    for (uint16_t r = 0; r < runCount; ++r) {
      TXwFontRun run;
      run.Index = AReader.Word();
      const int32_t font = AReader.Word() + 1;
      if (font >= AFonts.Count()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Font index %d of a formatted shared string out of range", font - 1);
        throw Exception(buf);
      }
      run.Font = AFonts.Items(font);
      runs.push_back(run);
    }
    AReader.Skip(extSize);

    if (rich) {
      ASST.AddFormattedString(str.Text(), runs);
    } else if (str.Wide()) {
      const std::u16string& text = str.Text();
      words.assign(text.begin(), text.end());
      ASST.AddRawString(cch, words.data());
    } else {
      const std::u16string& text = str.Text();
      bytes8.assign(text.begin(), text.end());
      ASST.AddRawString(cch, bytes8.data());
    }
  }
}

std::u16string ReadSTRING(TContinuedReader& AReader, bool AIsBIFF8, uint16_t ACodePage) {
  const uint16_t cch = AReader.Word();
  if (cch == 0) return u"";
  if (AIsBIFF8) {
    const bool wide = (AReader.Byte() & 0x01) != 0;
    TPieceString str;
    str.Start(cch, wide);
    AReader.ReadChars(str, wide);
    return str.Text();
  }
  std::vector<uint8_t> bytes(cch);
  for (auto& b : bytes)
    b = AReader.Byte();
  return CodePageToUtf16(bytes, ACodePage);
}

} // namespace tallyra
