/*
 * Converts between bytes and text for Windows-1252 and for UTF-8, UTF-16LE and UTF-16BE with
 * byte-order marks, and reads and writes whole files. DetectEncoding picks a form from a leading
 * mark. DecodeText and EncodeText dispatch on that form, and any form not handled in their switch
 * falls through to Windows-1252. Both UTF-16 directions and Windows-1252 are converted here byte
 * by byte rather than through a codec. ReadFileBytes refuses anything but a plain file before
 * opening it, and WriteFileAtomic checks that an existing target can be written before it replaces
 * it.
 */
#include "app/platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tallyra::app {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five unassigned bytes, which the
// Windows conversion maps to the C1 control of the same value.
constexpr char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString DecodeWindows1252(QByteArrayView bytes) {
  QString out;
  // Each byte gives exactly one UTF-16 unit, so the string is sized once and filled by index.
  out.resize(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char16_t c = b;
    // Bytes below 0x80 and from 0xA0 up equal their code point, so byte 0x41 stays 'A'. In
    // 0x80..0x9F a zero slot leaves the byte as the C1 control of the same value.
    if (b >= 0x80 && b <= 0x9F && Cp1252High[b - 0x80] != 0) c = Cp1252High[b - 0x80];
    out[i] = QChar(c);
  }
  return out;
}

QByteArray EncodeWindows1252(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    char b = '?';
    // These code points are their own byte, the reverse of the pass-through in DecodeWindows1252.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      b = static_cast<char>(c);
    } else if (c >= 0x80 && c <= 0x9F) {
      // A C1 control is written back as its byte only where the table slot is zero, which is where
      // decoding produced it. The other C1 values have no byte and stay '?'.
      if (Cp1252High[c - 0x80] == 0) b = static_cast<char>(c);
    } else {
      // Linear search of the 32 slots. The zero slots cannot match, because c is at least 0x100
      // here. A value that is not found stays '?'.
      for (int k = 0; k < 32; ++k)
        if (Cp1252High[k] == c) {
          b = static_cast<char>(0x80 + k);
          break;
        }
    }
    // A surrogate pair is one character: one '?'.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    out.append(b);
  }
  return out;
}

QString DecodeUtf16Le(QByteArrayView bytes) {
  // The byte-order mark is optional: without it, decoding starts at byte 0.
  qsizetype start = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    start = 2;
  // Integer division drops an odd last byte. Five bytes with a mark give (5-2)/2 = 1 unit.
  const qsizetype n = (bytes.size() - start) / 2;
  QString out;
  out.resize(n);
  for (qsizetype i = 0; i < n; ++i) {
    const auto lo = static_cast<unsigned char>(bytes[start + 2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[start + 2 * i + 1]);
    out[i] = QChar(char16_t(lo | (hi << 8)));
  }
  return out;
}

TTextEncoding DetectEncoding(QByteArrayView b) {
  auto at = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
  // Input that is empty or too short for any mark falls through to Windows-1252.
  if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return TTextEncoding::Utf8Bom;
  if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return TTextEncoding::Utf16LeBom;
  if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return TTextEncoding::Utf16BeBom;
  return TTextEncoding::Windows1252;
}

QString DecodeText(QByteArrayView b, TTextEncoding encoding) {
  switch (encoding) {
  case TTextEncoding::Utf8Bom:
    // The mark is stripped only when it is really there. Bytes without a mark are decoded whole,
    // even when Utf8Bom was asked for.
    return QString::fromUtf8(b.size() >= 3 && DetectEncoding(b) == encoding ? b.sliced(3) : b);
  case TTextEncoding::Utf16LeBom:
    return DecodeUtf16Le(b);
  case TTextEncoding::Utf16BeBom: {
    const qsizetype start = DetectEncoding(b) == encoding ? 2 : 0;
    QString out;
    // The loop needs two bytes per unit, so an odd last byte is ignored, as in DecodeUtf16Le.
    for (qsizetype i = start; i + 1 < b.size(); i += 2)
      out.append(
          QChar(char16_t((static_cast<unsigned char>(b[i]) << 8) | static_cast<unsigned char>(b[i + 1]))));
    return out;
  }
  case TTextEncoding::Windows1252:
    break;
  }
  return DecodeWindows1252(b);
}

QByteArray EncodeText(QStringView text, TTextEncoding encoding) {
  QByteArray out;
  switch (encoding) {
  case TTextEncoding::Utf8Bom:
    // The mark is always written, so DetectEncoding finds the same form when the file is read
    // again.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  case TTextEncoding::Utf16LeBom:
  case TTextEncoding::Utf16BeBom: {
    const bool le = encoding == TTextEncoding::Utf16LeBom;
    out.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : text) {
      // Each UTF-16 unit is split on its own, so a surrogate pair is written as its two units in
      // their order.
      const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
      out.append(le ? lo : hi);
      out.append(le ? hi : lo);
    }
    return out;
  }
  case TTextEncoding::Windows1252:
    break;
  }
  return EncodeWindows1252(text);
}

// Traced: "a\r\nb\n" gives ["a","b"], "\n\n" gives ["",""], and an empty text gives no lines.
QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines << text.mid(start, i - start);
    // CR followed by LF is one break, not two. A lone CR or a lone LF also ends a line.
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // Text after the last break, which has no terminator of its own, is the last line.
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

std::optional<QByteArray> ReadFileBytes(const QString& path, qint64 maxBytes) {
  // A pipe or device under a file's name would block the open or never end.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = f.size();
  // The reported size is checked before anything is read. The loop below still guards against a
  // file that grows while it is read.
  if (size > maxBytes) return std::nullopt;
  // Read what is there rather than asking for maxBytes at once, which would
  // allocate the whole limit for every small file.
  QByteArray data;
  data.reserve(qsizetype(size) + 1);
  // Each read asks for at least 4096 bytes, or size+1 if that is more. It is capped so that the
  // total can reach maxBytes+1 but never pass it, and reaching that total proves the file is too
  // large. For size 100, the first read returns 100 bytes and the second returns nothing.
  while (data.size() <= maxBytes) {
    const QByteArray chunk =
        f.read(std::min<qint64>(std::max<qint64>(size + 1, 4096), maxBytes + 1 - data.size()));
    if (chunk.isEmpty()) break;
    data += chunk;
  }
  // A read error also yields nothing, even when some bytes were read.
  if (data.size() > maxBytes || f.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* reason) {
  // fail stores the reason, when one is wanted, and returns false, so each failure path is a
  // single return.
  const auto fail = [reason](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
  // A file that may not be written is not replaced, though the rename that
  // replaces it asks only the folder; asking the file itself also gives the
  // system's reason where QSaveFile words its own. Never a pipe or device:
  // opening one could block.
  if (const QFileInfo existing(path); existing.isFile() || existing.isDir()) {
    QFile probe(path);
    // Append keeps the probe from truncating the existing file. Opening a folder fails here, and
    // its error string becomes the reason.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) return fail(probe.errorString());
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
  if (f.write(bytes) != bytes.size()) {
    const QString why = f.errorString();
    // Cancelling discards the temporary file, so a short write leaves the target as it was.
    f.cancelWriting();
    return fail(why);
  }
  // commit renames the temporary file over the target. If the rename fails, its reason is
  // reported.
  return f.commit() || fail(f.errorString());
}

} // namespace tallyra::app
