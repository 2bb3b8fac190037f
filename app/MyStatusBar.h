#pragma once
// The main window's status bar: fixed panels for the duration of the last find
// or read, the counts of files, signals, compounds and peaks, the ChemStation
// link's state, and the statistics of the grid's selection. Where the window is
// too narrow for one row the panels go on in a second; a panel narrower than
// its text shows it cut with an ellipsis and whole in its tool tip.

#include "app/Formatting.h"
#include "app/SelectionStatistics.h"
#include "workbook/Types.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <array>
#include <cstdint>
#include <functional>

class QTimer;

namespace tallyra::app {

// A panel that never cuts its text unseen: narrower than its text, it ends
// what it shows with an ellipsis and gives the whole text in its tool tip,
// before the note of its own (the reason a command was refused).
class TStatusPanel : public QLabel {
public:
  explicit TStatusPanel(QWidget* parent);

  void SetText(const QString& text);
  void SetNote(const QString& note);
  // Narrower than its text.
  bool Cut() const;
  // What the panel shows of its text: all of it, or as much as its width
  // holds, followed by an ellipsis.
  QString ShownText() const;

protected:
  // The tool tip is shown in lines that fit the window and ends within it.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QRect TextRect() const;
  void UpdateToolTip();

  QString FNote;
};

// What the RSD% panel shows when there is no relative deviation (an en dash).
inline constexpr char16_t RsdNone = u'\u2013';

class TMyStatusBar : public QStatusBar {
  Q_OBJECT

public:
  static constexpr int PanelCount = 11;
  static constexpr std::array<int, PanelCount> PanelWidths{120, 70, 70, 100, 70, 150, 70, 70, 70, 70, 70};

  explicit TMyStatusBar(QWidget* AOwner);

  // Local time at the start and the end of the timed operation.
  TDateTime Tt0 = 0;
  TDateTime Tt1 = 0;

  void StartPerformance(const QString& Text);
  void EndPerformance();
  // In place of the timing: a read was cancelled with NotRead data files left.
  void ShowReadCancelled(int32_t NotRead);
  // While the timing panel tells of a cancelled read, its count becomes
  // NotRead (data files have left the list or been read since).
  void UpdateReadCancelled(int32_t NotRead);

  // The panels are write-only: each setter writes its panel at once.
  void SetFileCount(int32_t Value);
  void SetSignalCount(int32_t Value);
  void SetCompoundCount(int32_t Value);
  void SetPeakCount(int32_t Value);
  void SetChemStation(const QString& Value);
  // A command refused on the way (a step through the grid): the ChemStation
  // panel says it was not sent and its tool tip says why. An empty Problem
  // shows StateText (the link's state) again.
  void ShowChemStationRefusal(const QString& Problem, const QString& StateText);
  void SetLines(int32_t Value);
  void SetCount(int32_t Value);
  void SetSum(double Value);
  void SetMean(double Value);
  void SetRsdPerc(double Value);
  // Empties the five statistics panels.
  void ClearStats();
  // Shows computed statistics, or clears the panels when there are none.
  void ShowStatistics(const TSelectionStatistics& Stats);

  // A message for Milliseconds, beside the panels: unlike showMessage, it
  // hides none of them. An empty Text takes the message away.
  void ShowMessage(const QString& Text, int Milliseconds);
  QString Message() const;
  TStatusPanel* MessageLabel() const { return FMessage; }

  QString PanelText(int Index) const;
  TStatusPanel* Panel(int Index) const;

  const QLocale& Locale() const { return FLocale; }
  void SetLocale(const QLocale& ALocale) {
    FLocale = ALocale;
    FNumberFormat = TNumberFormat(ALocale);
  }
  // The local clock used by the performance timing (replaceable for tests; an
  // empty function restores the real one).
  void SetClock(std::function<TDateTime()> Clock);

private:
  void SetPanel(int Index, const QString& Text);

  std::array<TStatusPanel*, PanelCount> FPanels{};
  TStatusPanel* FMessage = nullptr;
  QTimer* FMessageTimer = nullptr;
  QLocale FLocale;
  TNumberFormat FNumberFormat;
  std::function<TDateTime()> FClock;
  bool FReadCancelled = false; // the timing panel tells of a cancelled read
};

} // namespace tallyra::app
