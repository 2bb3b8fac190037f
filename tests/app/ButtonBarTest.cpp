#include "app/ChemStation.h"
#include "app/Program.h"
#include "app/fmButtons.h"
#include "app/fmMain.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/SimulatedChemStation.h"
#include "tests/app/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// Far above the window ids the offscreen platform hands out one by one, so
// that no window of the test program ever has one of these handles.
constexpr TWindowHandle ChemStationWindow = 0x7FFF0077;
constexpr TWindowHandle OtherProgram = 0x7FFF0055;

class ButtonBarTest : public ::testing::Test {
protected:
  // ChemStation found (its window in the window list) or not.
  void Start(bool withChemStation) {
    ASSERT_TRUE(Dir.isValid());
    if (withChemStation) {
      Sim = std::make_unique<test::TSimulatedChemStation>(Dir.filePath("cs"));
      Sim->Configure(P.Environment);
      P.Platform().Arguments = QStringList{"1", "1"};
      P.ForeignWindows.Windows = {{OtherProgram, "Notepad"}, {ChemStationWindow, "Instrument 1 (online)"}};
    }
    Program = std::make_unique<TProgram>(P.Platform());
    ASSERT_EQ(Main().ChemStation->Handle(), withChemStation ? ChemStationWindow : 0);
    P.ForeignWindows.Calls.clear();
  }
  TfmMain& Main() { return Program->fmMain(); }
  TfmButtons& Bar() { return Program->fmButtons(); }
  // The window-order calls since the last look, as (insert after, flags).
  std::vector<std::pair<TWindowHandle, uint32_t>> Calls() {
    std::vector<std::pair<TWindowHandle, uint32_t>> out;
    for (const auto& c : P.ForeignWindows.Calls) {
      EXPECT_EQ(c.Window, Bar().Handle());
      out.emplace_back(c.InsertAfter, c.Flags);
    }
    P.ForeignWindows.Calls.clear();
    return out;
  }
  using TCalls = std::vector<std::pair<TWindowHandle, uint32_t>>;

  QTemporaryDir Dir;
  TTestPlatform P;
  std::unique_ptr<test::TSimulatedChemStation> Sim;
  std::unique_ptr<TProgram> Program;
};

TEST_F(ButtonBarTest, FiveFlatButtonsRunTheMainWindowsActions) {
  Start(false);
  TfmButtons& b = Bar();
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(b.parentWidget(), &Main());
  EXPECT_TRUE(b.windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(b.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_NEAR(b.windowOpacity(), 200.0 / 255.0, 0.01);
  EXPECT_EQ(b.size(), QSize(170, 34));
  EXPECT_TRUE(b.EnableTop());
  EXPECT_FALSE(b.CloseByMain);
  EXPECT_TRUE(b.TimerOntop->Enabled());
  EXPECT_EQ(b.TimerOntop->Interval(), 1000);

  const struct {
    QToolButton* Button;
    QAction* Action;
    int Left;
    const char* Hint;
  } cases[] = {
      {b.sbUp, Main().ActionUp, 0, "Previous Data File"},
      {b.sbDown, Main().ActionDown, 34, "Next Data File"},
      {b.sbLeft, Main().ActionLeft, 68, "Previous Peak"},
      {b.sbRight, Main().ActionRight, 102, "Next Peak"},
      {b.sbSave, Main().ActionSave, 136, "Save Manual Integration and XLS"},
  };
  b.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hint);
    EXPECT_EQ(c.Button->geometry(), QRect(c.Left, 0, 34, 34));
    EXPECT_EQ(c.Button->toolTip(), c.Hint);
    EXPECT_TRUE(c.Button->autoRaise());
    EXPECT_FALSE(c.Button->icon().isNull());
    int triggered = 0;
    const auto conn = QObject::connect(c.Action, &QAction::triggered, [&] { ++triggered; });
    c.Button->click();
    QObject::disconnect(conn);
    EXPECT_EQ(triggered, 1);
  }
}

TEST_F(ButtonBarTest, WithoutChemStationTheBarComesToTheTopOnceASecondWithoutTheFocus) {
  Start(false);
  Bar().show();
  P.Clock.Advance(999);
  EXPECT_TRUE(Calls().empty());
  P.Clock.Advance(1);
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOP, 0x13}}));
  P.Clock.Advance(1000);
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOP, 0x13}}));
  // The bar in front itself: nothing to do.
  P.ForeignWindows.Foreground = Bar().Handle();
  P.Clock.Advance(1000);
  EXPECT_TRUE(Calls().empty());
  // Hidden: nothing either.
  P.ForeignWindows.Foreground = 0;
  Bar().hide();
  P.Clock.Advance(3000);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ButtonBarTest, WithChemStationTheOrderFollowsTheWindowInFront) {
  Start(true);
  Bar().show();
  const struct {
    TWindowHandle Foreground;
    TCalls Expected;
  } cases[] = {
      {ChemStationWindow, {{HWND_TOPMOST, 0x203}}},         // topmost while ChemStation is in front
      {OtherProgram, {{OtherProgram, 0x213}}},              // directly behind another program
      {TWindowHandle(Main().winId()), {{HWND_TOP, 0x213}}}, // on top of the ordinary windows
      {0, {{0, 0x213}}},                                    // no window in front counts as another one
  };
  for (const auto& c : cases) {
    P.ForeignWindows.Foreground = c.Foreground;
    P.Clock.Advance(1000);
    EXPECT_EQ(Calls(), c.Expected) << c.Foreground;
  }
}

TEST_F(ButtonBarTest, TheMouseOverAButtonMakesTheBarTopmostAndTicksFast) {
  Start(false);
  Bar().show();
  P.Clock.Advance(500);
  auto move = [&] {
    QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(Bar().sbDown, &e);
  };
  move();
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOPMOST, 0x203}}));
  EXPECT_EQ(Bar().TimerOntop->Interval(), 10);
  P.Clock.Advance(9);
  move();
  P.Clock.Advance(1); // a second move keeps the running 10 ms interval
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOPMOST, 0x203}, {HWND_TOP, 0x13}}));
  // The tick without the mouse returns to the one-second rhythm.
  EXPECT_EQ(Bar().TimerOntop->Interval(), 1000);
  P.Clock.Advance(999);
  EXPECT_TRUE(Calls().empty());
  P.Clock.Advance(1);
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOP, 0x13}}));

  // While the About box is open the bar keeps still, mouse or not.
  Bar().OnTopOff();
  EXPECT_EQ(Calls(), (TCalls{{HWND_NOTOPMOST, 0x213}}));
  EXPECT_FALSE(Bar().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  move();
  P.Clock.Advance(5000);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(Bar().TimerOntop->Enabled());
  Bar().OnTopOn();
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOPMOST, 0x203}}));
  EXPECT_TRUE(Bar().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Bar().isVisible()); // changing the flags did not hide it for good
  P.Clock.Advance(1000);
  EXPECT_EQ(Calls(), (TCalls{{HWND_TOP, 0x13}}));
}

TEST_F(ButtonBarTest, OnlyTheMainWindowClosesTheBar) {
  Start(false);
  Bar().show();
  EXPECT_FALSE(Bar().close()); // Alt+F4 on the bar
  EXPECT_TRUE(Bar().isVisible());
  Main().show();
  Main().close();
  EXPECT_TRUE(Bar().CloseByMain);
  EXPECT_FALSE(Bar().isVisible());
}

TEST_F(ButtonBarTest, PositionIsKeptAcrossRestartsAndBroughtBackOnScreen) {
  Start(false);
  // First shown beside the main window, where it hides nothing of it.
  Bar().show();
  EXPECT_FALSE(Bar().frameGeometry().intersects(Main().frameGeometry()));
  // Moved by the user (saved at once, whether the window manager activates the bar or not).
  Bar().move(200, 150);
  const QString sec = QString::fromLatin1(ButtonsSettingsSection);
  EXPECT_EQ(P.Settings.ReadInteger(sec, "Left"), 200);
  EXPECT_EQ(P.Settings.ReadInteger(sec, "Top"), 150);
  Main().close();

  Program = std::make_unique<TProgram>(P.Platform());
  Bar().show();
  EXPECT_EQ(Bar().pos(), QPoint(200, 150));
  Main().close();

  // Saved on a larger desktop: moved back inside this one.
  P.Settings.WriteInteger(sec, "Left", 20000);
  P.Settings.WriteInteger(sec, "Top", -500);
  Program = std::make_unique<TProgram>(P.Platform());
  Bar().show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_TRUE(screen.contains(Bar().frameGeometry())) << Bar().x() << "," << Bar().y();
}

// A tool window without a title bar: window managers here give any title bar
// minimise, maximise and close buttons. It is moved by dragging a button
// (which is then no click), and it is where it was after every restart.
TEST_F(ButtonBarTest, AFramelessToolWindowMovedByDraggingItsButtons) {
  Start(false);
  TfmButtons& b = Bar();
  const Qt::WindowFlags flags = b.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
    EXPECT_FALSE(flags.testFlag(hint)) << hint;
  b.show();
  b.move(300, 200);
  int steps = 0;
  QObject::connect(Main().ActionDown, &QAction::triggered, [&] { ++steps; });
  auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const QPoint local = b.sbDown->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(b.sbDown, &e);
  };
  const QPoint start = b.sbDown->mapToGlobal(b.sbDown->rect().center());
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPoint(20, 10), Qt::LeftButton);
  send(QEvent::MouseMove, start + QPoint(40, 25), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPoint(40, 25), Qt::NoButton);
  EXPECT_EQ(b.geometry().topLeft(), QPoint(340, 225));
  EXPECT_EQ(steps, 0) << "a drag is no click";
  EXPECT_FALSE(b.sbDown->isDown());
  b.sbDown->click();
  EXPECT_EQ(steps, 1);

  // Three restarts: the bar's own area stands where it stood.
  for (int restart = 0; restart < 3; ++restart) {
    Main().close();
    Program = std::make_unique<TProgram>(P.Platform());
    Bar().show();
    EXPECT_EQ(Bar().geometry().topLeft(), QPoint(340, 225)) << restart;
  }
}

TEST_F(ButtonBarTest, SnapsToTheScreenEdges) {
  Start(false);
  Bar().show();
  const QRect area = Bar().screen()->availableGeometry();
  Bar().move(area.left() + 7, area.top() + 100);
  EXPECT_EQ(Bar().pos(), QPoint(area.left(), area.top() + 100));
  Bar().move(area.right() - Bar().width() - 5, area.bottom() - Bar().height() + 1 - 9);
  EXPECT_EQ(Bar().frameGeometry().right(), area.right());
  EXPECT_EQ(Bar().frameGeometry().bottom(), area.bottom());
  Bar().move(area.left() + 100, area.top() + 100); // far from the edges: stays
  EXPECT_EQ(Bar().pos(), QPoint(area.left() + 100, area.top() + 100));
}

} // namespace
} // namespace tallyra::app
