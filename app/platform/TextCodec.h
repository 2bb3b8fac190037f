#pragma once
// Text encodings of the files ChemStation writes: ANSI files in Windows-1252,
// SAMPLE.XML in UTF-16 little-endian with a byte-order mark.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tallyra::app {

QString DecodeWindows1252(QByteArrayView bytes);
// Characters Windows-1252 cannot hold become '?', as the ANSI conversion does.
QByteArray EncodeWindows1252(QStringView text);

// UTF-16LE; a leading BOM is dropped and an odd last byte is ignored.
QString DecodeUtf16Le(QByteArrayView bytes);

enum class TTextEncoding { Windows1252, Utf8Bom, Utf16LeBom, Utf16BeBom };

// Detects the encoding from a byte-order mark (none: Windows-1252).
TTextEncoding DetectEncoding(QByteArrayView bytes);
QString DecodeText(QByteArrayView bytes, TTextEncoding encoding);
// Encodes with the byte-order mark of the encoding.
QByteArray EncodeText(QStringView text, TTextEncoding encoding);

// Lines as a text list splits them: CR LF, LF or CR each end a line; a final
// line break does not start another line.
QStringList SplitLines(const QString& text);

// Reads a whole plain file of at most maxBytes; nothing when it cannot be
// opened, is larger, or is not a plain file (a folder, pipe or device).
std::optional<QByteArray> ReadFileBytes(const QString& path, qint64 maxBytes = 64 * 1024 * 1024);

// Writes a whole file or nothing: a temporary file in the same folder,
// flushed, then renamed over the target. A target that may not be written is
// left as it is. On failure reason, when given, receives the system's reason.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace tallyra::app
