/*
 * A modal About dialog of fixed size. The constructor builds a framed panel of three labels and an
 * OK button that accepts the dialog. Each time the dialog is shown, it fills in the application's
 * name and version and centres itself on its screen.
 */
#include "app/fmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tallyra::app {

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  ProductName = new QLabel(panel);
  QFont big = ProductName->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  ProductName->setFont(big);
  Version = new QLabel(panel);
  Comments = new QLabel(
      QStringLiteral("Reviews the quantitation results of many ChemStation injections side by side."), panel);
  Comments->setWordWrap(true);
  auto* pl = new QVBoxLayout(panel);
  pl->addWidget(ProductName);
  pl->addWidget(Version);
  pl->addWidget(Comments);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* l = new QVBoxLayout(this);
  l->addWidget(panel);
  l->addWidget(OKButton, 0, Qt::AlignHCenter);
  setFixedSize(320, 180);
}

void TfmAbout::showEvent(QShowEvent* event) {
  // The texts are read at each show, so the name the application holds at that time is the one
  // shown.
  ProductName->setText(QApplication::applicationName());
  Version->setText(QString::fromLatin1(VersionText));
  // Centred on the screen.
  if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
  QDialog::showEvent(event);
}

} // namespace tallyra::app
