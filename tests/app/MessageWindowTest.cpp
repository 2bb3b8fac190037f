/*
 * Tests the message box window: its default title, size and button text, how Show puts mixed line
 * breaks into a read-only memo without making the window modal, which keys and which button close
 * it, and how its size and position are saved to a settings store and restored. Each test builds
 * its own window, and placement tests use an in-memory settings store.
 */
#include "AppTestSupport.h"

#include "app/MessageWindow.h"
#include "app/platform/SettingsStore.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tallyra::app;
using namespace tallyra::app::test;

namespace {

// The settings section the window's placement is written to and read from, so tests can check or
// plant raw values.
const QString kSection = QStringLiteral("fmMsgBox.rsPropSaver1");

TEST(MessageWindow, ShowsMultiLineTextWithoutBeingModal) {
  TfmMsgBox box(nullptr);
  EXPECT_EQ(box.windowTitle(), QStringLiteral("Tallyra Text"));
  EXPECT_EQ(box.size(), QSize(410, 170));
  EXPECT_EQ(box.sbClose->text(), QStringLiteral("Close"));
  // The text mixes CRLF, a lone CR and a lone LF; each becomes one newline, giving four lines.
  box.Show(QStringLiteral("Sample: Std 1\r\nVial: 12\rOperator: AB\nMethod: QUANT.M"));
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.isModal());
  EXPECT_TRUE(box.mmText->isReadOnly());
  EXPECT_EQ(box.mmText->toPlainText(),
            QStringLiteral("Sample: Std 1\nVial: 12\nOperator: AB\nMethod: QUANT.M"));
  EXPECT_EQ(box.mmText->document()->blockCount(), 4);
}

TEST(MessageWindow, CloseKeysAndButton) {
  struct TCase {
    const char* name;
    std::function<void(TfmMsgBox&)> act;
  };
  const TCase cases[] = {
      {"Escape in the memo", [](TfmMsgBox& b) { Key(*b.mmText, Qt::Key_Escape); }},
      {"Enter in the memo", [](TfmMsgBox& b) { Key(*b.mmText, Qt::Key_Return); }},
      {"Enter on the keypad", [](TfmMsgBox& b) { Key(*b.mmText, Qt::Key_Enter); }},
      {"Escape on the window", [](TfmMsgBox& b) { Key(b, Qt::Key_Escape); }},
      {"Close button", [](TfmMsgBox& b) { b.sbClose->click(); }},
  };
  // A fresh box per case, so one close action cannot mask another.
  for (const auto& c : cases) {
    TfmMsgBox box(nullptr);
    box.Show(QStringLiteral("text"));
    c.act(box);
    EXPECT_FALSE(box.isVisible()) << c.name;
  }
  TfmMsgBox box(nullptr);
  box.Show(QStringLiteral("text"));
  // A plain letter key must leave the window open, so only the listed keys close it.
  Key(*box.mmText, Qt::Key_A);
  EXPECT_TRUE(box.isVisible());
}

TEST(MessageWindow, PlacementIsKeptInTheSettings) {
  TMemorySettingsStore settings;
  {
    TfmMsgBox box(nullptr, &settings);
    box.Show(QStringLiteral("x"));
    box.move(40, 50);
    box.resize(500, 300);
    // Clicking Close writes the placement; the block then destroys the box before the store is
    // read.
    box.sbClose->click();
  }
  EXPECT_EQ(settings.ReadInteger(kSection, QStringLiteral("Width")), 500);
  TfmMsgBox again(nullptr, &settings);
  EXPECT_EQ(again.size(), QSize(500, 300));
  EXPECT_EQ(again.pos(), QPoint(40, 50));
}

TEST(MessageWindow, BadSavedPlacementIsIgnoredOrKeptOnScreen) {
  TMemorySettingsStore settings;
  // A non-numeric width and an out-of-range height must leave the default size of 410 by 170 in
  // place.
  settings.WriteString(kSection, QStringLiteral("Width"), QStringLiteral("abc"));
  settings.WriteInteger(kSection, QStringLiteral("Height"), 99999);
  settings.WriteInteger(kSection, QStringLiteral("Left"), -50000);
  settings.WriteInteger(kSection, QStringLiteral("Top"), 2000000000);
  TfmMsgBox box(nullptr, &settings);
  EXPECT_EQ(box.size(), QSize(410, 170));
  // Moved back inside the desktop, as every restored window is.
  const QRect desk = QGuiApplication::primaryScreen()->geometry();
  EXPECT_TRUE(desk.contains(QRect(box.pos(), box.size()))) << box.pos().x() << "," << box.pos().y();
}

} // namespace
