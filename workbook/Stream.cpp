/*
 * Implements the streams. NewPosition holds the seek arithmetic the two memory streams share,
 * Available limits a read to the bytes left, and ReadBuffer and WriteBuffer turn a short transfer
 * into an exception. The pointer stream reads borrowed bytes, the memory stream grows a vector of
 * its own, and TReadFile reads a regular file with positioned reads.
 */
#include "workbook/Stream.h"

#include "workbook/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

int64_t NewPosition(int64_t AOffset, TSeekOrigin AOrigin, int64_t ACurrent, int64_t ASize) {
  // The base depends on the origin. With size 10, soEnd and offset -3 give 7. At position 2,
  // soCurrent and offset -5 throw.
  int64_t base = 0;
  switch (AOrigin) {
  case TSeekOrigin::soBeginning:
    base = 0;
    break;
  case TSeekOrigin::soCurrent:
    base = ACurrent;
    break;
  case TSeekOrigin::soEnd:
    base = ASize;
    break;
  }
  // base is never negative, so only a negative offset can reach below 0, and
  // only a positive one can overflow.
  if (AOffset < 0 ? base + AOffset < 0 : AOffset > INT64_MAX - base)
    throw Exception("Stream seek out of range");
  return base + AOffset;
}

// Bytes that can be read at APosition of a stream of ASize bytes.
int64_t Available(int64_t ACount, int64_t APosition, int64_t ASize) {
  // A count of zero or less, or a position at or past the end (Seek allows that), yields 0. At
  // position 8 of 10 bytes, a count of 5 yields 2.
  if (ACount <= 0 || APosition >= ASize) return 0;
  return std::min(ACount, ASize - APosition);
}

} // namespace

void TStream::ReadBuffer(void* ABuffer, int64_t ACount) {
  // A negative count throws before Read is called.
  if (ACount < 0 || Read(ABuffer, ACount) != ACount) throw Exception("Stream read error");
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount) {
  if (ACount < 0 || Write(ABuffer, ACount) != ACount) throw Exception("Stream write error");
}

void TPointerMemoryStream::SetStreamData(const void* APtr, int64_t ASize) {
  // A null pointer is accepted only with size 0.
  if (ASize < 0 || (ASize > 0 && !APtr)) throw Exception("Invalid stream data");
  FData = static_cast<const uint8_t*>(APtr);
  FSize = ASize;
  FPosition = 0;
}

int64_t TPointerMemoryStream::Read(void* ABuffer, int64_t ACount) {
  const int64_t n = Available(ACount, FPosition, FSize);
  // memcpy runs only when n > 0, so an empty stream with null data never touches its pointer.
  if (n > 0) std::memcpy(ABuffer, FData + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TPointerMemoryStream::Write(const void*, int64_t) {
  // Write always throws and never returns a count.
  throw Exception("Can not write to a read-only memory stream");
}

int64_t TPointerMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = NewPosition(AOffset, AOrigin, FPosition, FSize);
  return FPosition;
}

int64_t TMemoryStream::Read(void* ABuffer, int64_t ACount) {
  const int64_t n = Available(ACount, FPosition, Size());
  if (n > 0) std::memcpy(ABuffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* ABuffer, int64_t ACount) {
  // A count of zero or less writes nothing and leaves the position where it is.
  if (ACount <= 0) return 0;
  // This guard keeps end from overflowing when the position was sought far out.
  if (ACount > INT64_MAX - FPosition) throw Exception("Stream write error");
  const int64_t end = FPosition + ACount;
  const auto* bytes = static_cast<const uint8_t*>(ABuffer);
  if (FPosition == Size()) {
    // Appending: the bytes go straight to the end, with no zero-filling first.
    if (static_cast<uint64_t>(end) > FData.max_size()) throw Exception("Invalid stream size");
    FData.insert(FData.end(), bytes, bytes + ACount);
  } else {
    // A write that starts past the end grows the stream through SetSize, which zero-fills the gap.
    // At size 4 and position 6, a 2-byte write gives size 8 with bytes 4 and 5 zero. A write
    // inside the stream is not resized unless it runs past the end.
    if (end > Size()) SetSize(end);
    std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(ACount));
  }
  FPosition = end;
  return ACount;
}

int64_t TMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  FPosition = NewPosition(AOffset, AOrigin, FPosition, Size());
  return FPosition;
}

void TMemoryStream::SetSize(int64_t ASize) {
  // A negative size, or one beyond the vector's max_size, throws.
  if (ASize < 0 || static_cast<uint64_t>(ASize) > FData.max_size()) throw Exception("Invalid stream size");
  FData.resize(static_cast<size_t>(ASize));
  // A shrink pulls the position back: position 8 with SetSize(5) becomes 5.
  FPosition = std::min(FPosition, ASize);
}

namespace {

std::string FileError(const std::filesystem::path& AFile, const std::string& AWhat) {
  return "Cannot read file \"" + AFile.string() + "\": " + AWhat;
}

} // namespace

TReadFile::TReadFile(const std::filesystem::path& AFile) : FPath(AFile) {
  // Non-blocking, so that a pipe under the name is refused below instead of
  // waiting for a writer.
  FHandle = ::open(AFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A failed open throws with the path only; errno is not reported.
  if (FHandle < 0) throw Exception("Cannot open file \"" + AFile.string() + "\"");
  struct stat st {};
  // The handle is closed here because a constructor that throws never runs the destructor.
  if (::fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(FHandle);
    throw Exception(FileError(AFile, "it is not a regular file"));
  }
  // The size is fixed now; a later change to the file only shows up as a short ReadAt.
  FSize = static_cast<int64_t>(st.st_size);
}

TReadFile::~TReadFile() {
  if (FHandle >= 0) ::close(FHandle);
}

bool TReadFile::ReadAt(int64_t AOffset, void* ABuffer, size_t ACount) const {
  auto* out = static_cast<uint8_t*>(ABuffer);
  // pread may return fewer bytes than asked for, so the loop advances the offset and buffer until
  // ACount reaches 0. EINTR retries, other errors throw with errno's message, and 0 means the file
  // ended early.
  while (ACount > 0) {
    const ssize_t n = ::pread(FHandle, out, ACount, static_cast<off_t>(AOffset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Exception(FileError(FPath, std::generic_category().message(errno)));
    if (n == 0) return false;
    out += n;
    AOffset += n;
    ACount -= static_cast<size_t>(n);
  }
  return true;
}

std::unique_ptr<uint8_t[]> TReadFile::ReadAll() const {
  // The storage is left uninitialized. A size of 0 gives an empty array, and ReadAt returns true
  // without reading.
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FSize));
  if (!ReadAt(0, bytes.get(), static_cast<size_t>(FSize)))
    throw Exception(FileError(FPath, "it was cut short while it was read"));
  return bytes;
}

} // namespace tallyra
