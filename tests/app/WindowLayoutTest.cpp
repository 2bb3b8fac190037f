// What stands where in the main window at the sizes it allows: the control
// bar's buttons never over each other, and the floating button bar, when it
// is first shown, over nothing of the results grid.

#include "app/ChemStation.h"
#include "app/DatafilesGrid.h"
#include "app/DirectoryListBox.h"
#include "app/MyStatusBar.h"
#include "app/Program.h"
#include "app/fmButtons.h"
#include "app/fmMain.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestApp.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

QRect OnScreen(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST(FirstBarPosition, BesideTheMainWindowWhereTheScreenHasRoomElseOverTheFolderList) {
  const QSize bar(170, 34);
  const QRect screen(0, 0, 1600, 1000);
  const struct {
    const char* Name;
    QRect Main;
    QPoint Expected;
  } cases[] = {
      {"first start, centred: below", QRect(162, 180, 1277, 640), QPoint(715, 828)},
      {"at the bottom: above", QRect(162, 360, 1277, 640), QPoint(715, 318)},
      {"full height, room on the right", QRect(0, 0, 1200, 1000), QPoint(1208, 482)},
      {"full height, room on the left", QRect(400, 0, 1200, 1000), QPoint(222, 482)},
      {"near the left edge: kept on the screen", QRect(-600, 100, 812, 250), QPoint(0, 358)},
      {"filling the screen: the folder list's lower end", screen, QPoint(2, 860)},
  };
  const QRect folders(2, 40, 162, 854);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QPoint p = FirstBarPosition(bar, c.Main, folders, screen);
    EXPECT_EQ(p, c.Expected) << p.x() << "," << p.y();
    const QRect r(p, bar);
    EXPECT_TRUE(screen.contains(r)) << Text(r);
    if (c.Main != screen) {
      EXPECT_FALSE(r.intersects(c.Main)) << Text(r);
    }
  }
}

class WindowLayoutTest : public ::testing::Test {
protected:
  void Start(const QSize& size) {
    Program = std::make_unique<TProgram>(P.Platform());
    TfmMain& m = Program->fmMain();
    m.resize(size);
    Show();
  }
  void Show() {
    TfmMain& m = Program->fmMain();
    m.show();
    QApplication::processEvents();
    Program->fmButtons().show(); // as the start-up tick does, with no position saved
    QApplication::processEvents();
  }
  // The visible widgets of the control bar do not overlap and lie inside it.
  void ExpectControlBarClear() {
    const QWidget& bar = *Program->fmMain().pnControl;
    QList<const QWidget*> shown;
    for (const QObject* o : bar.children())
      if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isVisible()) shown << w;
    ASSERT_GE(shown.size(), 10);
    for (qsizetype i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(bar.rect().contains(shown[i]->geometry()))
          << shown[i]->objectName().toStdString() << " " << Text(shown[i]->geometry()) << " in "
          << Text(bar.rect());
      for (qsizetype j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
            << shown[i]->objectName().toStdString() << " " << Text(shown[i]->geometry()) << " / "
            << shown[j]->objectName().toStdString() << " " << Text(shown[j]->geometry());
    }
  }
  // The floating bar covers neither the grid nor the control bar's widgets.
  void ExpectButtonBarClear() {
    TfmMain& m = Program->fmMain();
    const QRect bar = Program->fmButtons().frameGeometry();
    EXPECT_FALSE(bar.intersects(OnScreen(*m.DatafilesGrid)))
        << Text(bar) << " over the grid " << Text(OnScreen(*m.DatafilesGrid));
    for (const QObject* o : m.pnControl->children())
      if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isVisible()) {
        EXPECT_FALSE(bar.intersects(OnScreen(*w))) << Text(bar) << " over " << w->objectName().toStdString();
      }
    EXPECT_TRUE(m.screen()->geometry().contains(bar)) << Text(bar);
  }

  TTestPlatform P;
  std::unique_ptr<TProgram> Program;
};

TEST_F(WindowLayoutTest, AtTheFirstStartSizeTheControlBarIsOneRow) {
  Start(QSize(1275, 610));
  EXPECT_EQ(Program->fmMain().pnControl->height(), 24);
  ExpectControlBarClear();
  ExpectButtonBarClear();
}

TEST_F(WindowLayoutTest, AtTheMinimumSizeNothingCoversAnything) {
  Start(QSize(812, 250));
  TfmMain& m = Program->fmMain();
  ASSERT_EQ(m.size(), QSize(812, 250));
  ExpectControlBarClear();
  ExpectButtonBarClear();
  // The About label keeps to the right edge.
  const QLabel& about = *m.lbAbout;
  EXPECT_EQ(about.geometry().right(), m.pnControl->width() - 1 - 4);
  // The grid keeps rows to show.
  EXPECT_GT(m.DatafilesGrid->height(), 60);
}

// The bar does not stay where the grid grows, nor where a window moved over it
// brings the grid; away from the grid it stays where it was put.
TEST_F(WindowLayoutTest, TheBarGivesWayToTheGridAtEverySizeAndPlace) {
  Start(QSize(1275, 610));
  TfmMain& m = Program->fmMain();
  TfmButtons& bar = Program->fmButtons();
  const QRect area = m.screen()->availableGeometry();
  const QRect grown(area.topLeft(), QSize(area.width(), area.height() - 60));
  const struct {
    const char* Name;
    QRect Geometry;
  } sizes[] = {{"filling the screen", area},
               {"minimum", QRect(m.pos(), QSize(812, 250))},
               {"grown over the bar", grown},
               {"first start", QRect(m.pos(), QSize(1275, 610))}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.Name);
    m.setGeometry(c.Geometry);
    QApplication::processEvents();
    ExpectButtonBarClear();
    ExpectControlBarClear();
  }
  // Put by the user away from the grid: it stays there.
  const QPoint put = m.frameGeometry().bottomLeft() + QPoint(40, 12);
  ASSERT_TRUE(area.contains(QRect(put, bar.size())));
  bar.move(put);
  m.resize(m.width() + 50, m.height());
  QApplication::processEvents();
  EXPECT_EQ(bar.pos(), put);
}

// At every width the window allows, each status panel, and a refusal's
// message beside them, shows its whole text or ends what it shows with an
// ellipsis and has the whole text in its tool tip; none stands outside the
// window or over another.
TEST_F(WindowLayoutTest, EveryStatusPanelShowsItsWholeTextOrThatItIsCut) {
  Start(QSize(1275, 610));
  TfmMain& m = Program->fmMain();
  TMyStatusBar& bar = *m.StatusBar;
  bar.ShowReadCancelled(270);
  bar.SetFileCount(1270);
  bar.SetSignalCount(12);
  bar.SetCompoundCount(148);
  bar.SetPeakCount(104356);
  // An instrument's name comes from ChemStation's start-up file, of any length.
  bar.SetChemStation(QStringLiteral("CS ") +
                     QStringLiteral("GC-FID 7890B shared with the stability study ").repeated(3) +
                     QStringLiteral("Online"));
  bar.SetLines(270);
  bar.SetCount(540);
  bar.SetSum(1234567.875);
  bar.SetMean(2286.24);
  bar.SetRsdPerc(12.3456);
  bar.ShowMessage(
      RefusedCommandText(QStringLiteral(
          "Tallyra was not started by ChemStation with an instrument and an instance number (1 to 4), "
          "so no ChemStation Temp folder is known.")),
      60000);
  QList<const TStatusPanel*> panels;
  for (int i = 0; i < TMyStatusBar::PanelCount; ++i)
    panels << bar.Panel(i);
  panels << bar.MessageLabel();
  int cut = 0;
  for (const int width : {812, 900, 1000, 1275, 1600}) {
    SCOPED_TRACE(width);
    m.resize(width, 610);
    QApplication::processEvents();
    ASSERT_EQ(m.width(), width);
    for (qsizetype i = 0; i < panels.size(); ++i) {
      SCOPED_TRACE(i);
      const TStatusPanel& p = *panels[i];
      EXPECT_TRUE(p.isVisible());
      const QRect r(p.mapTo(&m, QPoint(0, 0)), p.size());
      EXPECT_TRUE(m.rect().contains(r)) << Text(r) << " in " << Text(m.rect());
      for (qsizetype j = i + 1; j < panels.size(); ++j)
        EXPECT_FALSE(p.geometry().intersects(panels[j]->geometry())) << j;
      if (p.width() >= p.sizeHint().width()) {
        EXPECT_EQ(p.ShownText(), p.text());
        continue;
      }
      ++cut;
      const QString shown = p.ShownText();
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_TRUE(p.text().startsWith(shown.chopped(1))) << shown.toStdString();
      EXPECT_TRUE(p.toolTip().startsWith(p.text())) << p.toolTip().toStdString();
    }
    // The whole text of the read's panel is there to be read.
    EXPECT_EQ(bar.Panel(0)->ShownText(), "Read cancelled: 270 files not read");
    // A menu's status tip hides the panels for a moment, but leaves their rows.
    const int height = bar.height();
    QStatusTipEvent tip(QStringLiteral("Copies the selection"));
    QApplication::sendEvent(&m, &tip);
    test::RunEventsFor(20);
    EXPECT_EQ(bar.currentMessage(), "Copies the selection");
    EXPECT_EQ(bar.height(), height);
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&m, &none);
    QApplication::processEvents();
    EXPECT_TRUE(bar.Panel(0)->isVisible());
  }
  EXPECT_GT(cut, 0) << "a cut text was seen";
}

// A message shown whole, which a narrower window then cuts, has its whole
// text in its tool tip from then on; widened again, it has none.
TEST_F(WindowLayoutTest, AMessageCutByNarrowingTheWindowHasItsWholeTextInItsToolTip) {
  Start(QSize(1600, 610));
  TfmMain& m = Program->fmMain();
  TMyStatusBar& bar = *m.StatusBar;
  const TStatusPanel& message = *bar.MessageLabel();
  const auto resize = [&](int width) {
    m.resize(width, 610);
    QApplication::processEvents();
    EXPECT_EQ(m.width(), width);
  };
  // The room the message has beside the panels at both widths.
  bar.ShowMessage(QStringLiteral("x"), 60000);
  QApplication::processEvents();
  const int wide = message.width();
  resize(812);
  const int narrow = message.width();
  ASSERT_LT(narrow, wide);
  resize(1600);
  // The shortest start of a refusal that is too long for the narrow room:
  // measured, so that it fits the wide room whatever the font.
  const QString refusal = RefusedCommandText(QStringLiteral(
      "The ChemStation Temp folder C:\\Chem32\\1\\TEMP named by the start-up file is not there, so no "
      "command can be written for ChemStation to take; check that ChemStation runs and try again."));
  for (qsizetype n = 1; n <= refusal.size() && message.sizeHint().width() <= narrow; ++n)
    bar.ShowMessage(refusal.left(n), 60000);
  ASSERT_GT(message.sizeHint().width(), narrow);
  ASSERT_LE(message.sizeHint().width(), wide);
  QApplication::processEvents();
  ASSERT_EQ(message.ShownText(), message.text()) << "shown whole";
  EXPECT_EQ(message.toolTip(), "");

  resize(812);
  ASSERT_LT(message.width(), message.sizeHint().width()) << "cut";
  EXPECT_TRUE(message.ShownText().endsWith(QChar(0x2026))) << message.ShownText().toStdString();
  EXPECT_EQ(message.toolTip(), message.text());
  resize(1600);
  EXPECT_EQ(message.ShownText(), message.text());
  EXPECT_EQ(message.toolTip(), "");
}

// The tool tip of a message cut at 812 pixels lies inside the window wherever
// on the message the mouse is: where the window stands whole on the screen,
// and where the screen goes on past its right edge (as on a wide screen).
TEST_F(WindowLayoutTest, AMessagesToolTipStaysWithinTheWindow) {
  Start(QSize(812, 610));
  TfmMain& m = Program->fmMain();
  TMyStatusBar& bar = *m.StatusBar;
  const TStatusPanel& message = *bar.MessageLabel();
  const auto shownTip = []() -> const QWidget* {
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return w;
    return nullptr;
  };
  const QRect screen = m.screen()->geometry();
  int shown = 0;
  for (const int left : {screen.x(), screen.x() + screen.width() - 270 - m.width()}) {
    SCOPED_TRACE(left);
    m.move(left, screen.y() + 40);
    QApplication::processEvents();
    ASSERT_EQ(m.width(), 812);
    const QRect window = OnScreen(m);
    for (const int x : {2, 200, 400, 560}) {
      SCOPED_TRACE(x);
      // A new text each time, so that the tip is placed anew.
      bar.ShowMessage(
          RefusedCommandText(
              QStringLiteral(
                  "The ChemStation Temp folder C:\\Chem32\\%1\\TEMP named by the start-up file is not "
                  "there, so no command can be written for ChemStation to take; check that ChemStation "
                  "runs and try again.")
                  .arg(++shown)),
          60000);
      QApplication::processEvents();
      ASSERT_LT(message.width(), message.sizeHint().width()) << "cut";
      const QPoint at(std::min(x, message.width() - 3), message.height() / 2);
      if (!screen.contains(message.mapToGlobal(at))) continue; // no mouse there
      QHelpEvent help(QEvent::ToolTip, at, message.mapToGlobal(at));
      QApplication::sendEvent(bar.MessageLabel(), &help);
      const QWidget* tip = shownTip();
      ASSERT_NE(tip, nullptr);
      EXPECT_TRUE(window.contains(tip->geometry())) << Text(tip->geometry()) << " in " << Text(window);
    }
  }
  QToolTip::hideText();
}

// With no room beside the window, the bar stands over the folder list.
TEST_F(WindowLayoutTest, AWindowThatFillsTheScreenHasTheBarOverTheFolderList) {
  Program = std::make_unique<TProgram>(P.Platform());
  TfmMain& m = Program->fmMain();
  m.setGeometry(m.screen()->availableGeometry());
  Show();
  ExpectButtonBarClear();
  const QRect bar = Program->fmButtons().frameGeometry();
  EXPECT_TRUE(bar.intersects(OnScreen(*m.Tree))) << Text(bar);
  EXPECT_EQ(bar.bottom(), OnScreen(*m.Tree).bottom());
}

} // namespace
} // namespace tallyra::app
