/*
 * Builds, writes, reads back and checks single command lines of a ChemStation macro. The factory
 * functions pair a command word with typed arguments. Text() lays these out as the word, a space,
 * then comma-separated arguments: quoted texts, numbers through FormatMacroNumber, and plain
 * integers. Parse() walks a line against the same shape table to rebuild the command. Problem()
 * runs each quoted argument through MacroTextProblem and checks each number for finiteness, and it
 * must be consulted before Text(), which writes whatever the command holds.
 */
#include "app/MacroCommand.h"

#include "app/platform/TextCodec.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace tallyra::app {

namespace {

// Each helper fills only the field its kind uses and leaves the others zero or empty, so readers
// of Args() must switch on Kind.
TMacroArg Quoted(const QString& text) { return {TMacroArgKind::Quoted, text, 0, 0}; }
TMacroArg Number(double value) { return {TMacroArgKind::Number, {}, value, 0}; }
TMacroArg Integer(int32_t value) { return {TMacroArgKind::Integer, {}, 0, value}; }

// Unicode category Cc covers the C0 codes, DEL and the C1 codes, all at or below U+009F, which is
// why VisibleText pads to two hex digits.
bool IsControl(QChar c) { return c.category() == QChar::Other_Control; }

// The commands and the kinds of their arguments: Q quoted, N number, I integer.
struct TCommandShape {
  const char* Word;
  const char* Kinds;
};
// These are the only words Parse accepts, and Kinds is matched one character per argument, in
// order; a word left out here cannot be read back even if a factory builds it.
constexpr TCommandShape Shapes[] = {
    {"SR_LoadFile", "Q"},  {"SR_ZoomPeak", "QQN"}, {"SR_OverlayFile", "Q"},
    {"SR_Save", ""},       {"SR_NavOn", ""},       {"SR_LoadAndQuantFile", "Q"},
    {"SRM_Start", "IIII"}, {"SRM_Extract", "Q"},   {"SRM_Finish", ""},
};

} // namespace

TMacroCommand::TMacroCommand(QString word, std::vector<TMacroArg> args)
    : FWord(std::move(word)), FArgs(std::move(args)) {}

TMacroCommand TMacroCommand::SR_LoadFile(const QString& path) {
  return {QStringLiteral("SR_LoadFile"), {Quoted(path)}};
}

TMacroCommand TMacroCommand::SR_ZoomPeak(const QString& path, const QString& signal, double rt) {
  return {QStringLiteral("SR_ZoomPeak"), {Quoted(path), Quoted(signal), Number(rt)}};
}

TMacroCommand TMacroCommand::SR_OverlayFile(const QString& path) {
  return {QStringLiteral("SR_OverlayFile"), {Quoted(path)}};
}

TMacroCommand TMacroCommand::SR_Save() { return {QStringLiteral("SR_Save"), {}}; }

TMacroCommand TMacroCommand::SR_NavOn() { return {QStringLiteral("SR_NavOn"), {}}; }

TMacroCommand TMacroCommand::SR_LoadAndQuantFile(const QString& path) {
  return {QStringLiteral("SR_LoadAndQuantFile"), {Quoted(path)}};
}

TMacroCommand TMacroCommand::SRM_Start(int32_t signal, int32_t signalBandwidth, int32_t reference,
                                       int32_t referenceBandwidth) {
  return {QStringLiteral("SRM_Start"),
          {Integer(signal), Integer(signalBandwidth), Integer(reference), Integer(referenceBandwidth)}};
}

TMacroCommand TMacroCommand::SRM_Extract(const QString& path) {
  return {QStringLiteral("SRM_Extract"), {Quoted(path)}};
}

TMacroCommand TMacroCommand::SRM_Finish() { return {QStringLiteral("SRM_Finish"), {}}; }

std::optional<TMacroCommand> TMacroCommand::Parse(const QString& line, QString* problem) {
  // Matches what FormatMacroNumber writes for finite values, such as "-12.5", "0.00001" or
  // "1.5E-6", but nothing with a plus sign, a lower-case e or a comma.
  static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?(E-?\\d+)?$"));
  static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
  const QString word = line.section(QLatin1Char(' '), 0, 0);
  const auto shape = std::find_if(std::begin(Shapes), std::end(Shapes),
                                  [&](const TCommandShape& s) { return word == QLatin1String(s.Word); });
  std::vector<TMacroArg> args;
  bool ok = shape != std::end(Shapes);
  // at is the cursor into line. The first argument must begin with a space and every later one
  // with a comma, and that separator is checked before the argument itself.
  qsizetype at = word.size();
  for (const char* kind = ok ? shape->Kinds : ""; ok && *kind; ++kind) {
    ok = at < line.size() && line[at] == (kind == shape->Kinds ? QLatin1Char(' ') : QLatin1Char(','));
    if (!ok) break;
    ++at;
    if (*kind == 'Q') {
      // Searching from at + 1 skips the opening quote. A missing closing quote gives -1, which
      // fails close > at, so the loop stops before the reset value of at matters.
      const qsizetype close = line.indexOf(QLatin1Char('"'), at + 1);
      ok = at < line.size() && line[at] == QLatin1Char('"') && close > at;
      if (ok) args.push_back(Quoted(line.mid(at + 1, close - at - 1)));
      at = close + 1;
    } else {
      // A number runs to the next comma or to the end of the line. With "12,5" in an N slot the
      // text is "12", which matches, but at then stops on the comma and the final at ==
      // line.size() check refuses the line.
      qsizetype end = line.indexOf(QLatin1Char(','), at);
      if (end < 0) end = line.size();
      const QString text = line.mid(at, end - at);
      if (*kind == 'N') {
        ok = number.match(text).hasMatch();
        if (ok) args.push_back(Number(text.toDouble(&ok)));
      } else {
        ok = integer.match(text).hasMatch();
        // toInt clears ok for values outside the int range, so an all-digit text that overflows is
        // refused as well.
        if (ok) args.push_back(Integer(text.toInt(&ok)));
      }
      at = end;
    }
  }
  // The end check also refuses anything after a command without arguments, since word stops at the
  // first space and at starts at its end.
  if (ok && at == line.size()) return TMacroCommand(word, std::move(args));
  if (problem)
    *problem = QStringLiteral("the line \"") + VisibleText(line) +
               QStringLiteral("\" is not a well-formed ChemStation command");
  return std::nullopt;
}

QString TMacroCommand::Text() const {
  QString line = FWord;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    line += i == 0 ? QLatin1Char(' ') : QLatin1Char(',');
    const TMacroArg& a = FArgs[i];
    switch (a.Kind) {
    case TMacroArgKind::Quoted:
      line += QLatin1Char('"') + a.Text + QLatin1Char('"');
      break;
    case TMacroArgKind::Number:
      line += FormatMacroNumber(a.Number);
      break;
    case TMacroArgKind::Integer:
      line += QString::number(a.Integer);
      break;
    }
  }
  return line;
}

// Only the first bad argument is reported; integer arguments are never refused.
QString TMacroCommand::Problem() const {
  for (const TMacroArg& a : FArgs) {
    QString why;
    if (a.Kind == TMacroArgKind::Quoted) {
      why = MacroTextProblem(a.Text);
      if (!why.isEmpty())
        return FWord + QStringLiteral(": the argument \"") + VisibleText(a.Text) +
               QStringLiteral("\" holds ") + why;
    } else if (a.Kind == TMacroArgKind::Number && !std::isfinite(a.Number)) {
      return FWord + QStringLiteral(": a number argument is not a finite number");
    }
  }
  return {};
}

bool TMacroCommand::AnswersInTriggerFolder() const { return FWord == QLatin1String("SR_LoadAndQuantFile"); }

QString FormatMacroNumber(double value) {
  // Zero is handled here so that negative zero does not come out as "-0".
  if (!std::isfinite(value)) return QStringLiteral("NAN");
  if (value == 0) return QStringLiteral("0");
  // Round to 15 significant digits first, then lay the digits out.
  char buf[64];
  // Scientific notation with 14 fraction digits gives 15 significant ones. For example, 123.45
  // becomes "1.23450000000000e+02"; the digits "123450000000000" trim to "12345" with exponent 2,
  // and the fixed branch writes "123.45".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const std::string s(buf, res.ptr);
  const auto e = s.find('e');
  const bool negative = s[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  const int exponent = std::atoi(s.c_str() + e + 1);

  std::string out = negative ? "-" : "";
  // Exponents from -5 to 14 stay in fixed notation. 0.00001 has exponent -5 and becomes "0." plus
  // four zeros plus "1", while 1.5e-6 (exponent -6) becomes "1.5E-6" and 1e15 becomes "1E15".
  if (exponent < -5 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    out += 'E' + std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto intDigits = static_cast<size_t>(exponent) + 1;
    // With no more digits than integer places, the number is padded with zeros and has no decimal
    // point: 1200 gives digits "12" and intDigits 4, so "1200".
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits) + '.' + digits.substr(intDigits);
    }
  }
  return QString::fromLatin1(out);
}

QString MacroTextProblem(const QString& text) {
  // The quote and control-character tests come first because the code-page round trip below would
  // pass both kinds of character.
  if (text.contains(QLatin1Char('"'))) return QStringLiteral("a double quote");
  for (QChar c : text)
    if (IsControl(c)) return QStringLiteral("a control character");
  // A character outside Windows-1252 does not survive encoding and decoding, so the decoded text
  // differs from the input.
  if (DecodeWindows1252(EncodeWindows1252(text)) != text)
    return QStringLiteral("a character the ChemStation code page (Windows-1252) cannot hold");
  return {};
}

QString VisibleText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // A line feed, for example, becomes "\x0A", which keeps the message on one line.
    if (IsControl(c))
      out += QStringLiteral("\\x") +
             QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

} // namespace tallyra::app
