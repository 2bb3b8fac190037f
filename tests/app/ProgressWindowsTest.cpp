#include "AppTestSupport.h"

#include "app/MyStatusBar.h"
#include "app/ProgressWindows.h"
#include "workbook/Exception.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tallyra;
using namespace tallyra::app;
using namespace tallyra::app::test;

namespace {

// Presses Cancel the way the user does: the click waits in the event queue
// until the work lets events run.
void QueueCancelClick(TProgressWindow& window) {
  QMetaObject::invokeMethod(window.btCancel, &QPushButton::click, Qt::QueuedConnection);
}

TEST(ProgressWindows, LooksAsDesigned) {
  TfmFindFiles find(nullptr);
  EXPECT_EQ(find.windowTitle(), QStringLiteral("Tallyra Find Files"));
  EXPECT_EQ(find.size(), QSize(136, 90));
  EXPECT_EQ(find.lbSearched->text(), QStringLiteral("Searched"));
  EXPECT_EQ(find.lbFound->text(), QStringLiteral("Found"));
  EXPECT_EQ(find.btCancel->text(), QStringLiteral("Cancel"));
  EXPECT_TRUE(find.btCancel->isDefault());
  EXPECT_EQ(find.TimerStartup->interval(), 1);
  EXPECT_FALSE(find.TimerStartup->isActive());
  find.SetSearched(120);
  find.SetFound(7);
  EXPECT_EQ(find.lbSearched->text(), QStringLiteral("Searched 120"));
  EXPECT_EQ(find.lbFound->text(), QStringLiteral("Found 7"));

  TfmRead read(nullptr);
  EXPECT_EQ(read.windowTitle(), QStringLiteral("Tallyra Read"));
  EXPECT_EQ(read.size(), QSize(136, 75));
  read.SetReading(3, 40);
  EXPECT_EQ(read.lbReading->text(), QStringLiteral("Reading 3 of 40"));
}

// Whether the label shows its text whole: it lies inside the window and its
// room is as wide as the text.
::testing::AssertionResult ShowsWhole(const QWidget& window, const QLabel& label) {
  const QFontMetrics fm = label.fontMetrics();
  const int text = std::max(fm.horizontalAdvance(label.text()), fm.boundingRect(label.text()).width());
  if (!window.rect().contains(label.geometry()))
    return ::testing::AssertionFailure()
           << "\"" << label.text().toStdString() << "\" lies outside the window";
  if (label.contentsRect().width() < text)
    return ::testing::AssertionFailure() << "\"" << label.text().toStdString() << "\" needs " << text
                                         << " pixels, has " << label.contentsRect().width();
  return ::testing::AssertionSuccess();
}

// A long list: the read's counter shows every count whole from the first data
// file on, so the window, centred on the main window, does not change while
// the read goes on.
TEST(ProgressWindows, TheReadCounterShowsEveryCountOfALongListWhole) {
  QWidget main;
  main.setGeometry(100, 100, 900, 600);
  main.show();
  TfmRead read(&main);
  const int32_t count = 10'000;
  // The widest text the read can show.
  const QFontMetrics fm = read.lbReading->fontMetrics();
  int32_t widest = 0;
  for (int32_t i = 0; i <= count; ++i)
    if (fm.horizontalAdvance(QStringLiteral("Reading %1 of %2").arg(i).arg(count)) >
        fm.horizontalAdvance(QStringLiteral("Reading %1 of %2").arg(widest).arg(count)))
      widest = i;
  QRect atStart, atWidest;
  read.SetWork([&] {
    read.SetReading(0, count); // as the read does before its first data file
    read.layout()->activate();
    atStart = read.geometry();
    EXPECT_TRUE(ShowsWhole(read, *read.lbReading));
    read.SetReading(widest, count);
    read.layout()->activate();
    atWidest = read.geometry();
    EXPECT_TRUE(ShowsWhole(read, *read.lbReading));
  });
  EXPECT_EQ(read.exec(), QDialog::Accepted);
  EXPECT_EQ(atWidest, atStart);
  EXPECT_NEAR(atStart.center().x(), main.geometry().center().x(), 1) << "still centred on the main window";
  EXPECT_EQ(atStart.height(), 75);

  // A short list next keeps the width: the window does not jump between runs.
  read.SetReading(3, 40);
  EXPECT_EQ(read.width(), atStart.width());
  EXPECT_TRUE(ShowsWhole(read, *read.lbReading));
}

// The search counters likewise, for a whole drive's folders.
TEST(ProgressWindows, TheSearchCountersShowLargeCountsWhole) {
  TfmFindFiles find(nullptr);
  find.show();
  for (const int searched : {9'999'999, 10'000'000, 123'456'789}) {
    find.SetSearched(searched);
    find.SetFound(searched / 2);
    find.layout()->activate();
    EXPECT_TRUE(ShowsWhole(find, *find.lbSearched));
    EXPECT_TRUE(ShowsWhole(find, *find.lbFound));
  }
  EXPECT_EQ(find.height(), 90);
}

TEST(ProgressWindows, CancelStopsALongLoopBetweenItems) {
  TfmRead read(nullptr);
  TMyStatusBar bar(nullptr);
  bar.StartPerformance(QStringLiteral("Reading Files"));
  read.SetStatusBar(&bar);
  int done = 0;
  bool visibleWhileWorking = false;
  bool afterWork = false;
  const int total = 1'000'000;
  read.SetWork([&] {
    visibleWhileWorking = read.isVisible();
    for (int i = 0; i < total; ++i) {
      ++done; // one data file read
      read.SetReading(i + 1, total);
      if (i == 5) QueueCancelClick(read);
      if (read.isCancelled()) break;
    }
  });
  read.SetAfterWork([&] { afterWork = true; });
  EXPECT_EQ(done, 0); // nothing runs before the window is shown
  EXPECT_EQ(read.exec(), QDialog::Accepted);
  EXPECT_EQ(done, 6); // the item under way was finished, no other begun
  EXPECT_TRUE(read.Cancelled);
  EXPECT_TRUE(visibleWhileWorking);
  EXPECT_TRUE(afterWork);                                            // what was read is still shown
  EXPECT_TRUE(bar.PanelText(0).startsWith(QStringLiteral("Time "))); // the timing ended
  EXPECT_FALSE(read.isVisible());
  EXPECT_EQ(read.lbReading->text(), QStringLiteral("Reading 6 of 1000000"));

  // The next run starts uncancelled.
  bool cancelledAtStart = true;
  read.SetWork([&] { cancelledAtStart = read.isCancelled(); });
  EXPECT_EQ(read.exec(), QDialog::Accepted);
  EXPECT_FALSE(cancelledAtStart);
}

TEST(ProgressWindows, EscapeDuringTheWorkOnlySetsTheFlag) {
  TfmFindFiles find(nullptr);
  bool stillVisible = false;
  find.SetWork([&] {
    QMetaObject::invokeMethod(
        &find, [&] { Key(find, Qt::Key_Escape); }, Qt::QueuedConnection);
    while (!find.isCancelled()) {
    }
    stillVisible = find.isVisible();
  });
  EXPECT_EQ(find.exec(), QDialog::Accepted);
  EXPECT_TRUE(stillVisible);
}

TEST(ProgressWindows, AFailingWorkIsReportedAndTheWindowWaitsForCancel) {
  TReportCatcher catcher;
  TfmRead read(nullptr);
  TMyStatusBar bar(nullptr);
  read.SetStatusBar(&bar);
  bool afterWork = false;
  bool openWhenReported = false;
  read.SetWork([] { throw Exception("Bad record in file"); });
  read.SetAfterWork([&] { afterWork = true; });
  SetExceptionReporter([&](const QString& text) {
    catcher.reports << text;
    openWhenReported = read.isVisible();
    QueueCancelClick(read);
  });
  EXPECT_EQ(read.exec(), QDialog::Rejected);
  EXPECT_EQ(catcher.reports, QStringList{QStringLiteral("Bad record in file")});
  EXPECT_TRUE(openWhenReported);
  EXPECT_FALSE(afterWork);
  EXPECT_EQ(bar.PanelText(0), QString());
}

TEST(ProgressWindows, CancelBeforeTheWorkBeganClosesAtOnce) {
  TfmFindFiles find(nullptr);
  int runs = 0;
  find.SetWork([&] { ++runs; });
  find.show();
  find.btCancel->click(); // before the start timer fired
  EXPECT_FALSE(find.isVisible());
  EXPECT_EQ(find.result(), QDialog::Rejected);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(runs, 0); // and the work does not start in a hidden window
}

} // namespace
