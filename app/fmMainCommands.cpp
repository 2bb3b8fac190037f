// The main window's commands: what each action of the action list does when
// it runs. The window's layout, settings, timers and log stand in fmMain.cpp.
#include "app/fmMain.h"

#include "app/ChemStation.h"
#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/DirectoryListBox.h"
#include "app/ExcelExport.h"
#include "app/ExceptionReport.h"
#include "app/Exports.h"
#include "app/MessageWindow.h"
#include "app/MyStatusBar.h"
#include "app/ProgressWindows.h"
#include "app/Results.h"
#include "app/fmMultiChromReport.h"
#include "app/fmReprocessingModal.h"
#include "app/platform/Environment.h"
#include "app/platform/PathUtils.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace tallyra::app {

namespace {

// One part of a failure message: what went wrong, then one line per file; a
// long list is cut short. Empty when nothing went wrong.
QString ProblemListText(const QString& header, const QStringList& problems) {
  if (problems.isEmpty()) return {};
  constexpr qsizetype MaxListed = 10;
  QString text = header;
  for (qsizetype i = 0; i < std::min(problems.size(), MaxListed); ++i)
    text += QLatin1Char('\n') + problems[i];
  if (problems.size() > MaxListed) text += QStringLiteral("\n(and %1 more)").arg(problems.size() - MaxListed);
  return text;
}

QString NotSavedText(const QStringList& problems) {
  return ProblemListText(QStringLiteral("Not saved; these data files keep their old state:"), problems);
}

QString NotDeletedText(const QStringList& problems) {
  return ProblemListText(QStringLiteral("Not deleted; these results workbooks stay in their data folders:"),
                         problems);
}

// The folder the folder list has chosen (the one Find Files searches), else the one it shows.
QString ReviewedFolder(const TDirectoryListBox& tree) {
  const QString selected = tree.GetItemPath(tree.ItemIndex());
  return selected.isEmpty() ? tree.Directory() : selected;
}

// A save dialog the settings hold no folder for yet opens in the folder being
// reviewed, not in whatever folder Tallyra was started from.
void StartInReviewedFolder(TSaveDialog& dialog, const QString& folder) {
  if (folder.isEmpty() || !dialog.InitialDir.isEmpty() || dialog.FileName.contains(PathDelim)) return;
  dialog.FileName = IncludeTrailingPathDelimiter(folder) + dialog.FileName;
}

} // namespace

void TfmMain::RefreshDataFile() {
  TimerRefreshRelaxer->SetEnabled(false);
  Log(QStringLiteral("RefreshDataFile"));
  const QString fn = ChemStation->RefreshFileName();
  if (fn.isEmpty() || !QFileInfo(fn).isFile()) return;
  // The file is dropped whatever happens, so a bad one is not read twice.
  Guarded([&] {
    // A data file whose folder has gone leaves the list.
    const TRowsUnderSelection before = RowsUnderSelection();
    for (const QString& folder : ReadRefreshFile(fn, *FPlatform.Environment)) {
      Log(QStringLiteral("DataFile ") + folder);
      const int32_t index = FDatafiles->Refresh(ExcludeTrailingPathDelimiter(folder));
      if (index >= 1) ScrollToRow(index + DatafilesGrid->FixedRows());
    }
    RedimensionGrids();
    FollowRowsThatLeft(before);
  });
  QFile::remove(fn);
}

void TfmMain::ActionFindFilesExecute() {
  // No folder selected: nothing to search (an empty path would name the root).
  if (!FForms.FindFiles || Tree->GetItemPath(Tree->ItemIndex()).isEmpty()) return;
  StatusBar->StartPerformance(QStringLiteral("Finding Files"));
  FForms.FindFiles->exec();
  DatafilesGrid->setFocus();
  StatusBar->EndPerformance();
  if (sbAutoRead->isChecked()) ActionRead->trigger();
  // The selection and its statistics were of the list that has just been
  // replaced: the grid starts again at its first data cell.
  SortDatafiles(nullptr);
}

void TfmMain::SortDatafiles(const TDatafile* current) {
  // After a cancelled read the rows read stand first and the empty ones after them.
  FDatafiles->SortAcquisitionDateTime(FDatafiles->NotRead() > 0);
  FocusDatafile(current);
}

void TfmMain::FocusDatafile(const TDatafile* current) {
  TGrid& g = *DatafilesGrid;
  // A command on the selection must never reach a file the user did not
  // choose: the current cell keeps its data file and the selection closes
  // to it; without one the grid starts again at its first data cell.
  const int32_t index = FDatafiles->IndexOf(current);
  if (index >= 0)
    g.FocusCell(g.Col(), g.FixedRows() + index, true);
  else
    g.FocusCell(g.FixedCols(), g.FixedRows(), true);
  g.viewport()->update();
  // Other rows now stand under the selection.
  ShowSelectionStatistics();
}

TfmMain::TRowsUnderSelection TfmMain::RowsUnderSelection() const {
  const TGrid& g = *DatafilesGrid;
  const TGridRect sel = g.Selection();
  TRowsUnderSelection out{sel.Top, {}, g.GetDatafile(g.Row())};
  for (int32_t row = sel.Top; row <= sel.Bottom; ++row)
    out.Rows.push_back(g.GetDatafile(row));
  return out;
}

void TfmMain::FollowRowsThatLeft(const TRowsUnderSelection& before) {
  const TGrid& g = *DatafilesGrid;
  // Only pointers are compared: no data file enters the list while rows
  // leave it (that takes a search), so a freed one is never met again.
  for (size_t i = 0; i < before.Rows.size(); ++i) {
    if (g.GetDatafile(before.Top + int32_t(i)) != before.Rows[i]) {
      // Rows below moved up under the selection (or past the list's end).
      FocusDatafile(before.Current);
      return;
    }
  }
  ShowSelectionStatistics();
}

void TfmMain::ActionReadExecute() {
  if (!FForms.Read) return;
  // Rows keep their places, so that none moves under the selection; only
  // the rows a cancelled read left empty are put in their places once read.
  // Data files whose folders have gone leave the list, and the selection
  // follows the rest.
  const bool sort = FDatafiles->NotRead() > 0;
  const TRowsUnderSelection before = RowsUnderSelection();
  StatusBar->StartPerformance(QStringLiteral("Reading Files"));
  FForms.Read->exec();
  // A second pass, once what the first one left waiting has run; Cancel in
  // the first ends the whole command.
  if (!FForms.Read->Cancelled) {
    QCoreApplication::processEvents();
    FForms.Read->exec();
  }
  // Either way the cells under the selection show what was read.
  if (sort)
    SortDatafiles(before.Current);
  else
    FollowRowsThatLeft(before);
  DatafilesGrid->setFocus();
  StatusBar->EndPerformance();
  if (FForms.Read->Cancelled) StatusBar->ShowReadCancelled(FDatafiles->NotRead());
}

void TfmMain::ActionFindTextExecute() {
  DatafilesGrid->FindText(edFindText->text());
  edFindText->setFocus();
  edFindText->selectAll();
  DatafilesGrid->viewport()->update();
}

void TfmMain::ActionCopyExecute() { DatafilesGrid->CopyToClipboard(); }

void TfmMain::ActionSelectAllExecute() {
  TGrid& g = *DatafilesGrid;
  // Anchor at the last cell, the current cell at the first data cell.
  g.SetSelection({g.FixedCols(), g.FixedRows(), g.ColCount() - 1, g.RowCount() - 1});
}

void TfmMain::ActionOverlayDataFileExecute() {
  if (GetCurrentDatafile()) ChemStation->RunMacro({TMacroCommand::SR_OverlayFile(CurrentDatafile->FullPath)});
}

void TfmMain::ActionSaveExecute() { ChemStation->RunMacro({TMacroCommand::SR_Save()}); }

void TfmMain::ActionCorrelateExecute() {
  FPlatform.Dialogs->MessageDlg(QStringLiteral("Not implemented yet"), TMsgDlgType::mtInformation,
                                {TMsgDlgBtn::mbOK});
}

// The Excel export asks again itself after a failed write.
void TfmMain::ActionExportExcelExecute() {
  StartInReviewedFolder(SaveDialog, ReviewedFolder(*Tree));
  RunExcelExport(SaveDialog, *FPlatform.Dialogs, *FPlatform.Shell, *FDatafiles, *FResults);
}

void TfmMain::ActionBrisanoExportExecute() { RunExportCommand(TExportKind::ekBrisano); }

void TfmMain::ActionFendrakeExportExecute() { RunExportCommand(TExportKind::ekFendrake); }

void TfmMain::ActionUlvrikeLIMSExportExecute() { RunExportCommand(TExportKind::ekUlvrikeLIMS); }

void TfmMain::ActionAreaToCSVExecute() { RunExportCommand(TExportKind::ekAreaToCSV); }

void TfmMain::RunExportCommand(TExportKind kind) {
  // A file that cannot be written is reported with its reason; nothing is retried.
  StartInReviewedFolder(SaveDialogExport, ReviewedFolder(*Tree));
  Guarded([&] {
    RunExport(kind, SaveDialogExport, *FPlatform.Dialogs, Tree->Directory(), *FDatafiles, FResults->Compounds,
              QLocale::system(), fieldseperator);
  });
}

TGrid* TfmMain::ActiveGrid() const { return qobject_cast<TGrid*>(focusWidget()); }

std::vector<TDatafile*> TfmMain::SelectedDatafiles(const TGrid& grid, bool bottomUp) {
  std::vector<TDatafile*> out;
  const TGridRect sel = grid.Selection();
  for (int32_t row = std::max(sel.Top, grid.FixedRows()); row <= sel.Bottom; ++row)
    if (TDatafile* d = grid.GetDatafile(row)) out.push_back(d);
  if (bottomUp) std::reverse(out.begin(), out.end());
  return out;
}

void TfmMain::ScrollToRow(int32_t row) {
  TGrid& g = *DatafilesGrid;
  if (row < g.TopRow() + 2) g.SetTopRow(row - 1);
  if (row > g.TopRow() + g.VisibleRowCount() - 1) g.SetTopRow(row - g.VisibleRowCount() + 1);
}

void TfmMain::cbMethodFilterChange(const QString& text) {
  if (text.compare(QString::fromLatin1(AllMethods), Qt::CaseInsensitive) == 0) return;
  const bool bySignal =
      text.size() >= 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
  const QString signal = bySignal ? text.mid(1, text.size() - 2) : QString();
  // Freed data files take their rows along; the current ones may be among them.
  CurrentDatafile = nullptr;
  CurrentPeak = nullptr;
  const TRowsUnderSelection before = RowsUnderSelection();
  // The files that go leave in one pass: one by one, each would search the
  // result lists for its rows.
  std::vector<TDatafile*> gone;
  for (int32_t i = 0; i < FDatafiles->Count(); ++i) {
    TDatafile* d = FDatafiles->GetFile(i);
    const bool keep =
        bySignal ? d->SignalFiles.contains(signal) : d->AcqMethod.compare(text, Qt::CaseInsensitive) == 0;
    if (!keep) gone.push_back(d);
  }
  FDatafiles->RemoveFiles(gone);
  RedimensionGrids();
  FollowRowsThatLeft(before);
  ActionRead->trigger();
  const QSignalBlocker quiet(cbMethodFilter);
  cbMethodFilter->clear();
  cbMethodFilter->setEditText(QString());
}

void TfmMain::ActionStepExecute(int32_t dCol, int32_t dRow) {
  TGrid& g = *DatafilesGrid;
  int32_t col = g.Col();
  int32_t row = g.Row();
  const int32_t firstRow = g.FixedRows(), lastRow = g.RowCount() - 1;
  const int32_t firstCol = g.FixedCols(), lastCol = g.ColCount() - 1;
  if (dRow < 0) row = row <= firstRow ? lastRow : row - 1;
  if (dRow > 0) row = row >= lastRow ? firstRow : row + 1;
  if (dCol < 0) col = col <= firstCol ? lastCol : col - 1;
  if (dCol > 0) col = col >= lastCol ? firstCol : col + 1;
  if (row >= firstRow && col >= firstCol) g.FocusCell(col, row, true);
  // The step is made whether ChemStation can follow or not: a refusal must not
  // stop the user at every key, so it goes to the status bar.
  ShowCurrentInChemStation(TRefusalReport::rrStatus);
}

void TfmMain::ShowCurrentInChemStation(TRefusalReport report) {
  // A peak without a signal has nothing to zoom into: its data file is loaded instead.
  if (GetCurrentPeak() && CurrentPeak->Signal) {
    ChemStation->RunMacro({TMacroCommand::SR_ZoomPeak(CurrentPeak->Datafile->FullPath,
                                                      CurrentPeak->Signal->Name, CurrentPeak->RT)},
                          false, report);
  } else if (GetCurrentDatafile()) {
    ChemStation->RunMacro({TMacroCommand::SR_LoadFile(CurrentDatafile->FullPath)}, false, report);
  }
  ChemStation->Activate();
}

void TfmMain::ActionApproveExecute(bool approved) {
  const TGrid* grid = ActiveGrid();
  if (!grid) return;
  QStringList problems;
  for (TDatafile* d : SelectedDatafiles(*grid, true))
    if (const QString problem = d->SetApproved(approved); !problem.isEmpty()) problems << problem;
  RedimensionGrids();
  ReportNotSaved(problems);
}

void TfmMain::ReportNotSaved(const QStringList& problems) {
  // One message for the whole selection.
  if (!problems.isEmpty()) ShowError(NotSavedText(problems));
}

void TfmMain::ActionSetBlankExecute() {
  const QString file = ChemStation->CurrentDataFile();
  if (file.isEmpty()) {
    ShowError(QStringLiteral("Unable to get the current data file from the ChemStation"));
    return;
  }
  if (FPlatform.Dialogs->MessageDlg(QStringLiteral("Set current Chemstation file\n") + file +
                                        QStringLiteral("\nas blank for the selected files?"),
                                    TMsgDlgType::mtConfirmation,
                                    {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk)
    ApplyBlank(file);
}

void TfmMain::ActionClearBlankExecute() {
  if (FPlatform.Dialogs->MessageDlg(QStringLiteral("Clear blank for the selected files?"),
                                    TMsgDlgType::mtConfirmation,
                                    {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk)
    ApplyBlank(QString());
}

void TfmMain::ApplyBlank(const QString& blank) {
  QStringList notSaved, notDeleted;
  for (TDatafile* d : SelectedDatafiles(*DatafilesGrid, false)) {
    // A file whose blank stays as it is keeps its results: nothing would
    // change for it, and without ChemStation they could never be made again.
    // So does a file whose new blank could not be written.
    if (SameText(d->StoredBlankFile(), blank)) continue;
    if (const QString problem = d->SetBlankFile(blank); !problem.isEmpty()) {
      notSaved << problem;
      continue;
    }
    // The forced read shows what is left: the results of a workbook that
    // could not be deleted are read back from it.
    d->DeleteResultsWorkbooks(notDeleted);
    FDatafiles->ReadFile(FDatafiles->IndexOf(d), true);
  }
  RedimensionGrids();
  // Every failure of the selection in one message.
  QStringList parts{NotSavedText(notSaved), NotDeletedText(notDeleted)};
  parts.removeAll(QString());
  if (!parts.isEmpty()) ShowError(parts.join(QStringLiteral("\n\n")));
}

void TfmMain::ActionDeleteResultsExecute() {
  const TGrid* grid = ActiveGrid();
  if (!grid) return;
  QStringList notDeleted;
  for (TDatafile* d : SelectedDatafiles(*grid, true)) {
    // The rows go only with the workbook they were read from, so the grid
    // never shows less than the next read would bring back.
    if (!d->DeleteResultsWorkbooks(notDeleted)) continue;
    // Read again at the next read, whatever the folder's time then: workbooks
    // put back from a backup bring back the folder time of the last read.
    d->FileTime = 1;
    d->XlsReportTime = 0;
    d->XlsDaTime = 0;
    FResults->DeleteByDatafile(*d);
  }
  CurrentPeak = nullptr; // its row may have gone
  RedimensionGrids();
  if (!notDeleted.isEmpty()) ShowError(NotDeletedText(notDeleted));
}

void TfmMain::ActionRemoveFromListExecute() {
  const TGrid* grid = ActiveGrid();
  if (!grid) return;
  std::vector<TDatafile*> files;
  for (TDatafile* d : SelectedDatafiles(*grid, true))
    if (std::find(files.begin(), files.end(), d) == files.end()) files.push_back(d);
  CurrentDatafile = nullptr;
  CurrentPeak = nullptr;
  FDatafiles->RemoveFiles(files);
  RedimensionGrids();
}

void TfmMain::ActionQuanitateSeletedFilesExecute() {
  if (!FForms.Reprocessing) return;
  // Check everything before anything is deleted: results deleted for a
  // command that cannot be sent would never come back.
  if (!ChemStation->CommandProblem(true).isEmpty()) {
    ChemStation->CreateRefreshFile(); // refused: logged and said why
    return;
  }
  const std::vector<TDatafile*> files = SelectedDatafiles(*DatafilesGrid, false);
  QStringList queue;
  for (const TDatafile* d : files) {
    const TMacroCommand cmd = TMacroCommand::SR_LoadAndQuantFile(d->FullPath);
    if (const QString problem = cmd.Problem(); !problem.isEmpty()) {
      ShowError(QStringLiteral("Command not sent to ChemStation: ") + problem);
      return;
    }
    queue << cmd.Text();
  }
  ChemStation->DeleteLog();
  for (TDatafile* d : files) {
    d->FileTime = 0;
    d->XlsReportTime = 0;
    d->XlsDaTime = 0;
  }
  FForms.Reprocessing->SetQueue(queue);
  ActionDeleteResults->trigger();
  JvChangeNotify->SetActive(false);
  ChemStation->CreateRefreshFile();
  FForms.Reprocessing->exec();
  QCoreApplication::processEvents();
  ActionRead->trigger();
}

void TfmMain::ActionQuantitateAllExecute() {
  ActionSelectAll->trigger();
  ActionQuanitateSeletedFiles->trigger();
}

void TfmMain::ActionExploreExecute() {
  if (GetCurrentDatafile() && !FPlatform.Shell->Explore(CurrentDatafile->FullPath))
    ShowError(QStringLiteral("The folder \"%1\" could not be shown: the desktop has no program to open it.")
                  .arg(CurrentDatafile->FullPath));
}

void TfmMain::ShowError(const QString& text) {
  FPlatform.Dialogs->MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TfmMain::ActionViewExecute() {
  if (GetCurrentDatafile() && FForms.MsgBox) FForms.MsgBox->Show(CurrentDatafile->SampleInfo);
}

void TfmMain::OpenResultsCopy(const QString& workbookName) {
  if (!GetCurrentDatafile()) return;
  const TEnvironment& env = *FPlatform.Environment;
  // A fresh name each time: an earlier copy may still be open in the spreadsheet program.
  const QString target = GetTempFolder(env) + QStringLiteral("SR~") +
                         CurrentDatafile->FileName.left(CurrentDatafile->FileName.size() - 2) +
                         QLatin1Char('~') + DateTimeStamp(Now()) + QStringLiteral(".XLS");
  DeleteTempFiles(QStringLiteral("SR~"), QStringLiteral("XLS"), env);
  const QString source = FindNoCase(CurrentDatafile->FullPath, workbookName);
  if (source.isEmpty() || !QFileInfo(source).isFile() || QFileInfo::exists(target)) return;
  if (!QFile::copy(source, target)) {
    ShowError(QStringLiteral("\"%1\" could not be copied to \"%2\".").arg(source, target));
    return;
  }
  // A copy nobody opened would only fill the TEMP folder.
  if (!FPlatform.Shell->Open(target)) {
    QFile::remove(target);
    ShowError(NoProgramToOpenText(source));
  }
}

void TfmMain::ActionMultiChromReportExecute() {
  TfmMultiChromReport* dialog = FForms.MultiChromReport;
  if (!dialog) return;
  dialog->LoadValues();
  if (dialog->exec() != QDialog::Accepted) return;
  dialog->SaveValues();
  ChemStation->DeleteLog();
  std::vector<TMacroCommand> commands{TMacroCommand::SRM_Start(
      dialog->seSig->value(), dialog->seSigBw->value(), dialog->seRef->value(), dialog->seRefBw->value())};
  for (const TDatafile* d : SelectedDatafiles(*DatafilesGrid, false))
    commands.push_back(TMacroCommand::SRM_Extract(d->FullPath));
  commands.push_back(TMacroCommand::SRM_Finish());
  ChemStation->RunMacro(commands);
}

} // namespace tallyra::app
