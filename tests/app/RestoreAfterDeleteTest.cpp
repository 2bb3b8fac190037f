// Delete Selected Results asks nothing, so putting the data folder back from a
// backup is the user's undo. A backup keeps the folder's old times, the times
// of the read before the delete: the results it brings back must show all the
// same, at the next Read as at the next Find Files.

#include "tests/Samples.h"
#include "tests/app/MainWindowFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tallyra::app {
namespace {

using test::MainWindowTest;

// Sets the last-write time of a file or folder to that of another.
bool KeepTime(const QString& from, const QString& to) {
  struct stat st {};
  if (::stat(QFile::encodeName(from).constData(), &st) != 0) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

// A copy of a folder as "cp -a" makes it: every file and folder with its
// time, the folder's own time set last, after its content was written. The
// copy is writable, whatever the original is.
bool CopyKeepingTimes(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  const QDir source(from);
  for (const QFileInfo& entry :
       source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = to + "/" + entry.fileName();
    if (entry.isDir()) {
      if (!CopyKeepingTimes(entry.filePath(), target)) return false;
      continue;
    }
    if (!QFile::copy(entry.filePath(), target) ||
        !QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !KeepTime(entry.filePath(), target))
      return false;
  }
  return KeepTime(from, to);
}

TEST_F(MainWindowTest, ADataFolderRestoredWithItsOldTimesShowsItsResultsAgain) {
  const QString sample =
      QStringLiteral(TALLYRA_SAMPLES_DIR "/RamBarankin_Automating-data-mining-of-lab-data/MF745.D");
  if (!QFileInfo(sample).isDir()) TALLYRA_SKIP_WITHOUT_SAMPLES("no sample at " << sample.toStdString());
  const QString data = FDir.filePath("data");
  const QString copy = data + "/D.D";
  ASSERT_TRUE(CopyKeepingTimes(sample, copy));
  StartIn(data);
  Main().show();
  Main().btFindFiles->click(); // and, with "Auto Read" down, read
  ASSERT_EQ(Main().Datafiles().Count(), 1);
  TDatafilesGrid& grid = *Main().DatafilesGrid;
  const int32_t area = grid.Columns().IndexOfID(dcBPArea);
  const int32_t row = grid.FixedRows();
  ASSERT_EQ(grid.GetCellText(area, row), "5799.3");

  const struct {
    const char* Command;
    std::function<void()> Run;
  } after[] = {{"F5", [&] { test::Key(grid, Qt::Key_F5); }},
               {"Find Files", [&] { Main().btFindFiles->click(); }}};
  for (const auto& command : after) {
    SCOPED_TRACE(command.Command);
    grid.setFocus();
    grid.SetSelection({grid.FixedCols(), row, grid.FixedCols(), row});
    Main().ActionDeleteResults->trigger();
    ASSERT_FALSE(QFileInfo::exists(copy + "/REPORT01.xls"));
    ASSERT_EQ(grid.GetCellText(area, row), "");
    // The backup put back: the folder as it was when it was read.
    ASSERT_TRUE(QDir(copy).removeRecursively());
    ASSERT_TRUE(CopyKeepingTimes(sample, copy));
    command.Run();
    ASSERT_EQ(Main().Datafiles().Count(), 1);
    EXPECT_EQ(grid.GetCellText(area, row), "5799.3");
  }
  EXPECT_TRUE(P.Dialogs.Messages.empty());
}

} // namespace
} // namespace tallyra::app
