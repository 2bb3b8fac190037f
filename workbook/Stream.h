#pragma once
// A minimal byte stream: what the workbook layers need to read a workbook from
// a file or from memory and to write one. Positions and sizes are in bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>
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
  // All bytes of the stream when they lie in memory, so that a reader can
  // take them where they are instead of copying them; empty otherwise. Valid
  // until the stream is changed or destroyed.
  virtual std::span<const uint8_t> InPlaceBytes() const { return {}; }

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
  std::span<const uint8_t> InPlaceBytes() const override { return {FData, static_cast<size_t>(FSize)}; }

  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() const override { return FSize; }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// Bytes of its own, read in place: a whole file read into memory.
class TBytesStream : public TPointerMemoryStream {
public:
  TBytesStream(std::unique_ptr<uint8_t[]> ABytes, int64_t ASize)
      : TPointerMemoryStream(ABytes.get(), ASize), FBytes(std::move(ABytes)) {}

private:
  std::unique_ptr<uint8_t[]> FBytes;
};

// A growable stream over bytes of its own.
class TMemoryStream : public TStream {
public:
  int64_t Read(void* ABuffer, int64_t ACount) override;
  // Writing past the end grows the stream (its storage in steps, so that
  // appending costs linear time); a gap is filled with zero bytes.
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
  std::span<const uint8_t> InPlaceBytes() const override { return FData; }
  // The bytes handed over whole, without a copy: Adopt makes AData the
  // stream (position at its end), TakeData leaves the stream empty.
  void Adopt(std::vector<uint8_t> AData) {
    FData = std::move(AData);
    FPosition = Size();
  }
  std::vector<uint8_t> TakeData() {
    FPosition = 0;
    return std::exchange(FData, {});
  }

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// A regular file opened for reading. Its bytes are read where and when they
// are asked for, with positioned reads, so a large file never needs to be in
// memory whole. The file is closed with the object.
class TReadFile {
public:
  // Raises Exception when the file cannot be opened or is not a regular file
  // (a pipe or a device would block or never end).
  explicit TReadFile(const std::filesystem::path& AFile);
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The size when the file was opened.
  int64_t Size() const { return FSize; }
  // Reads ACount bytes at AOffset. False when the file ends first: it was
  // cut short since it was opened.
  bool ReadAt(int64_t AOffset, void* ABuffer, size_t ACount) const;
  // The whole file with one read, into storage that is not zero-filled
  // first; raises Exception when the file was cut short meanwhile.
  std::unique_ptr<uint8_t[]> ReadAll() const;

private:
  std::filesystem::path FPath;
  int FHandle = -1;
  int64_t FSize = 0;
};

} // namespace tallyra
