#pragma once
// A minimal byte stream: what the workbook layers need to read a workbook from
// a file or from memory and to write one. Positions and sizes are in bytes.

#include <cstdint>
#include <vector>

namespace tallyra {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads at most ACount bytes at the position and moves past them; returns
  // how many were read (0 at or past the end).
  virtual int64_t Read(void* ABuffer, int64_t ACount) = 0;
  // Writes ACount bytes at the position; returns how many were written.
  virtual int64_t Write(const void* ABuffer, int64_t ACount) = 0;
  // Moves the position and returns it. A position before the start raises
  // Exception; one past the end is allowed (reads there give nothing).
  virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;
  virtual int64_t Size() const = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t AValue) { Seek(AValue, TSeekOrigin::soBeginning); }
  // As Read and Write, but anything short of ACount raises Exception.
  void ReadBuffer(void* ABuffer, int64_t ACount);
  void WriteBuffer(const void* ABuffer, int64_t ACount);
};

// Reads bytes that somebody else owns, in place: nothing is copied and nothing
// is freed. The bytes must outlive the stream. Writing is refused.
class TPointerMemoryStream : public TStream {
public:
  TPointerMemoryStream() = default;
  TPointerMemoryStream(const void* APtr, int64_t ASize) { SetStreamData(APtr, ASize); }

  // From now on the stream reads the ASize bytes at APtr, from position 0.
  void SetStreamData(const void* APtr, int64_t ASize);
  const uint8_t* Memory() const { return FData; }

  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() const override { return FSize; }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// A growable stream over bytes of its own.
class TMemoryStream : public TStream {
public:
  int64_t Read(void* ABuffer, int64_t ACount) override;
  // Writing past the end grows the stream; a gap is filled with zero bytes.
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }

  // Cuts or zero-extends the stream; the position is kept unless beyond the new end.
  void SetSize(int64_t ASize);
  void Clear() {
    FData.clear();
    FPosition = 0;
  }
  const std::vector<uint8_t>& Data() const { return FData; }

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

} // namespace tallyra
