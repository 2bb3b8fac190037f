/*
 * Builds the dialog's four spin boxes from one table that gives each its member pointer, object
 * name, range and starting value, then lays them out as a signal row and a reference row above OK
 * and Cancel. LoadValues and SaveValues walk the same table, reading and writing each box under
 * its name plus ".Value" in one settings section, together with the window's position and size.
 * Without a settings store both do nothing and the table's starting values stay.
 */
#include "app/fmMultiChromReport.h"

#include "app/platform/SettingsStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tallyra::app {

namespace {

// Field points at one of the dialog's QSpinBox members, so one loop can create, fill, read and
// write all four boxes by table row.
struct TSpinDef {
  QSpinBox* TfmMultiChromReport::*Field;
  const char* Name;
  int Min, Max, Initial;
};

// Name serves both as the box's object name and as the stem of its settings key, for example
// "seSig.Value".
const TSpinDef SpinDefs[] = {
    {&TfmMultiChromReport::seSig, "seSig", 180, 800, 254},
    {&TfmMultiChromReport::seSigBw, "seSigBw", 1, 400, 4},
    {&TfmMultiChromReport::seRef, "seRef", 180, 800, 360},
    {&TfmMultiChromReport::seRefBw, "seRefBw", 1, 400, 100},
};

QString ReportSec() { return QString::fromLatin1(MultiChromReportSection); }

} // namespace

TfmMultiChromReport::TfmMultiChromReport(QWidget* parent, TSettingsStore* settings)
    : QDialog(parent), FSettings(settings) {
  setObjectName(QStringLiteral("fmMultiChromReport"));
  setWindowTitle(QStringLiteral("Multi Chrom Report"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto* grid = new QGridLayout;
  for (const TSpinDef& d : SpinDefs) {
    auto* e = new QSpinBox(this);
    e->setObjectName(QString::fromLatin1(d.Name));
    e->setRange(d.Min, d.Max);
    e->setValue(d.Initial);
    e->setAlignment(Qt::AlignRight);
    // Stores the new box in its member; the addWidget calls below read these members, so they must
    // come after this loop.
    this->*d.Field = e;
  }
  grid->addWidget(new QLabel(QStringLiteral("Signal"), this), 0, 0);
  grid->addWidget(seSig, 0, 1);
  grid->addWidget(seSigBw, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Reference"), this), 1, 0);
  grid->addWidget(seRef, 1, 1);
  grid->addWidget(seRefBw, 1, 2);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btCancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

void TfmMultiChromReport::LoadValues() {
  if (!FSettings) return;
  for (const TSpinDef& d : SpinDefs) {
    // A stored value outside the box's range is clamped by QSpinBox, so a stored 900 for seSig
    // shows 800; a missing key keeps the current value.
    QSpinBox* e = this->*d.Field;
    e->setValue(FSettings->ReadInteger(ReportSec(), QString::fromLatin1(d.Name) + QStringLiteral(".Value"),
                                       e->value()));
  }
  const QString sec = ReportSec();
  // Size and position are each applied only when both keys of the pair exist, so a half-stored
  // pair leaves the dialog's default.
  if (FSettings->Value(sec, "Width") && FSettings->Value(sec, "Height"))
    resize(FSettings->ReadInteger(sec, "Width", width()), FSettings->ReadInteger(sec, "Height", height()));
  if (FSettings->Value(sec, "Left") && FSettings->Value(sec, "Top"))
    move(FSettings->ReadInteger(sec, "Left", x()), FSettings->ReadInteger(sec, "Top", y()));
}

// Writes every value and the geometry each time.
void TfmMultiChromReport::SaveValues() const {
  if (!FSettings) return;
  const QString sec = ReportSec();
  for (const TSpinDef& d : SpinDefs)
    FSettings->WriteInteger(sec, QString::fromLatin1(d.Name) + QStringLiteral(".Value"),
                            (this->*d.Field)->value());
  FSettings->WriteInteger(sec, "Left", x());
  FSettings->WriteInteger(sec, "Top", y());
  FSettings->WriteInteger(sec, "Width", width());
  FSettings->WriteInteger(sec, "Height", height());
}

} // namespace tallyra::app
