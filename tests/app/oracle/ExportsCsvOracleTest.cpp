// The CSV exports read back as their receivers read them: each line split at
// every comma, in Windows-1252. Sample and compound names with commas, quotes,
// line breaks and padding keep every record on its line and every column in
// its place (their commas and line breaks become blanks).

#include "app/Exports.h"
#include "app/Formatting.h"
#include "tests/app/ExportTestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// The records of a Windows-1252 CSV file, each CR LF-ended line split at every
// comma, as a receiver of these fixed formats reads them (no quoting).
QList<QStringList> ReadWithPython(const QString& fileName) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PYTHONIOENCODING", "utf-8");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TALLYRA_PYTHON), {"-c",
                                           "import json, sys\n"
                                           "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                           "    lines = f.read().split('\\r\\n')\n"
                                           "assert lines.pop() == ''\n"
                                           "print(json.dumps([l.split(',') for l in lines]))\n",
                                           fileName});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QList<QStringList> out;
  for (const auto& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    QStringList fields;
    for (const auto& f : row.toArray())
      fields << f.toString();
    out << fields;
  }
  return out;
}

TEST(ExportsCsvOracleTest, EveryCommaSeparatesTwoFields) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test::TExportData data;
  const QString names[] = {"Smith, John",
                           "say \"hi\", twice",
                           "\"quoted\"",
                           "multi\r\nline\nname\r",
                           "  padded\t",
                           "semi;colon",
                           "\u00dcn\u00efcode \u2013 \u20ac"};
  const QString cleaned[] = {"Smith  John",
                             "say \"hi\"  twice",
                             "\"quoted\"",
                             "multi line name",
                             "padded",
                             "semi;colon",
                             "\u00dcn\u00efcode \u2013 \u20ac"};
  int i = 0;
  for (const QString& name : names) {
    test::TExportFile f{dir.path(), QStringLiteral("R%1.D").arg(i), name, true, 42070.5 + i};
    f.Compounds = {{"1,2-Dichloro\"ethane\"", 1.5 + i, true}};
    f.BasePeak = std::pair(2.25 + i, 1234.56);
    data.Add(f);
    ++i;
  }
  const QString fendrake = dir.filePath("fendrake.csv"), area = dir.filePath("area.csv");
  WriteExportFile(fendrake, FendrakeExportLines(data.List, data.Results.Compounds));
  WriteExportFile(area, AreaToCSVExportLines(data.List));

  QList<QStringList> wantFendrake, wantArea{{"Filename", "Acquired", "Sample", "RT", "Area"}};
  for (i = 0; i < int(std::size(names)); ++i) {
    const TDatafile& d = *data.List.GetFile(i);
    wantFendrake << QStringList{cleaned[i], d.FullPath, "1 2-Dichloro\"ethane\"", QString::number(1.5 + i),
                                ""};
    wantArea << QStringList{d.FileName,
                            FormatDateTime("yyyy'/'mm'/'dd HH':'nn':'ss", d.AcqTime, QLocale::c()),
                            cleaned[i], QStringLiteral("%1.250").arg(2 + i), "1234.6"};
  }
  EXPECT_EQ(ReadWithPython(fendrake), wantFendrake);
  EXPECT_EQ(ReadWithPython(area), wantArea);
}

} // namespace
} // namespace tallyra::app
