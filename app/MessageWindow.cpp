/*
 * A non-modal tool window that shows a read-only text and remembers where it stood. The
 * constructor builds a frameless memo above a strip with a Close button, then restores size and
 * position from SettingsSection. Show() normalises line breaks, fills the memo and brings the
 * window forward. Escape, Return and Enter close it whether the memo or the window receives the
 * key, and every close goes through reject(). A hide caused by the program writes the placement
 * back.
 */
#include "app/MessageWindow.h"

#include "app/ExceptionReport.h"
#include "app/WindowPlacement.h"
#include "app/platform/SettingsStore.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace tallyra::app {

namespace {
// A stored size is accepted only from kMinWidth by kMinHeight up to kMaxExtent in each direction;
// anything else keeps the current size.
constexpr int kMinWidth = 120;
constexpr int kMinHeight = 60;
constexpr int kMaxExtent = 10000; // a saved size beyond this is not a size
} // namespace

const QString TfmMsgBox::SettingsSection = QStringLiteral("fmMsgBox.rsPropSaver1");

TfmMsgBox::TfmMsgBox(QWidget* AParent, TSettingsStore* ASettings)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FSettings(ASettings) {
  setObjectName(QStringLiteral("fmMsgBox"));
  setWindowTitle(QStringLiteral("Tallyra Text"));
  setModal(false);
  // This default size stays when the settings hold no usable size.
  resize(410, 170);
  auto* layout = new QVBoxLayout(this); // Qt children: owned by the window
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  mmText = new QPlainTextEdit(this);
  mmText->setReadOnly(true);
  mmText->setFrameShape(QFrame::NoFrame);
  mmText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette memo = mmText->palette();
  // The memo takes the button colour as its background, so the read-only text does not look
  // editable.
  memo.setColor(QPalette::Base, memo.color(QPalette::Button));
  mmText->setPalette(memo);
  mmText->installEventFilter(this); // the window sees the keys first
  layout->addWidget(mmText, 1);
  auto* strip = new QHBoxLayout();
  strip->setContentsMargins(4, 2, 4, 2);
  strip->addStretch(1);
  sbClose = new QToolButton(this);
  sbClose->setText(QStringLiteral("Close"));
  sbClose->setAutoRaise(true);
  strip->addWidget(sbClose);
  layout->addLayout(strip);
  connect(sbClose, &QToolButton::clicked, this, &TfmMsgBox::reject);
  Guarded([this] { RestorePlacement(); });
}

void TfmMsgBox::Show(const QString& Text) {
  QString t = Text;
  // CRLF is replaced before lone CR; otherwise each CRLF would turn into two line breaks.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  mmText->setPlainText(t);
  show();
  raise();
  activateWindow();
}

bool TfmMsgBox::IsCloseKey(const QKeyEvent* event) const {
  const int key = event->key();
  return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TfmMsgBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mmText && event->type() == QEvent::KeyPress && IsCloseKey(static_cast<QKeyEvent*>(event))) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfmMsgBox::keyPressEvent(QKeyEvent* event) {
  if (IsCloseKey(event)) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfmMsgBox::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous hide comes from the window system, such as minimising, and is not stored; hides
  // from reject() or hide() are.
  if (!event->spontaneous()) Guarded([this] { StorePlacement(); });
}

void TfmMsgBox::RestorePlacement() {
  if (!FSettings) return;
  // INT_MIN marks an absent key, so that zero or negative coordinates still count as stored.
  const int missing = INT_MIN;
  const int left = FSettings->ReadInteger(SettingsSection, QStringLiteral("Left"), missing);
  const int top = FSettings->ReadInteger(SettingsSection, QStringLiteral("Top"), missing);
  const int width = FSettings->ReadInteger(SettingsSection, QStringLiteral("Width"), missing);
  const int height = FSettings->ReadInteger(SettingsSection, QStringLiteral("Height"), missing);
  if (width >= kMinWidth && width <= kMaxExtent && height >= kMinHeight && height <= kMaxExtent)
    resize(width, height);
  // The position is restored only when both coordinates were stored; the size check above stands
  // on its own.
  if (left == missing || top == missing) return;
  // Settings are outside input: keep the window where it can be seen.
  move(left, top);
  KeepFormOnScreen(*this);
}

void TfmMsgBox::StorePlacement() const {
  if (!FSettings) return;
  // pos() is the frame position, the same one move() sets, so a stored placement comes back where
  // it was.
  FSettings->WriteInteger(SettingsSection, QStringLiteral("Left"), pos().x());
  FSettings->WriteInteger(SettingsSection, QStringLiteral("Top"), pos().y());
  FSettings->WriteInteger(SettingsSection, QStringLiteral("Width"), width());
  FSettings->WriteInteger(SettingsSection, QStringLiteral("Height"), height());
}

} // namespace tallyra::app
