#pragma once
// The main window: folder panel on the left, results grid and control bar on
// the right. It owns the application's long-lived objects, carries the action
// list through which every command is reached, restores and saves the user's
// settings, watches the ChemStation trigger folder and writes the log.

#include "app/Datafiles.h"
#include "app/platform/Dialogs.h"
#include "app/platform/Platform.h"

#include <QDateTime>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

namespace tallyra::app {

class TChemStation;
class TDatafile;
class TDatafiles;
class TDatafilesGrid;
class TDirectoryListBox;
class TDriveComboBox;
class TMyStatusBar;
class TPeak;
class TResults;
class TResultsReader;
class TfmAbout;
class TfmButtons;
class TfmFindFiles;
class TfmMsgBox;
class TfmMultiChromReport;
class TfmRead;
class TfmReprocessingModal;
class TGrid;
enum class TGridCommand;
enum class TRefusalReport;
enum class TExportKind;

// Section of the main window's settings.
inline constexpr const char* MainSettingsSection = "fmMain.Properties";
// The method filter's first entry, which filters nothing.
inline constexpr const char* AllMethods = "[All methods]";

class TfmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfmMain(TPlatform& platform, QWidget* parent = nullptr);
  ~TfmMain() override;

  // The windows created after the main window that it shows and closes.
  struct TForms {
    TfmButtons* Buttons = nullptr;
    TfmAbout* About = nullptr;
    TfmFindFiles* FindFiles = nullptr;
    TfmRead* Read = nullptr;
    TfmReprocessingModal* Reprocessing = nullptr;
    TfmMsgBox* MsgBox = nullptr;
    TfmMultiChromReport* MultiChromReport = nullptr;
  };
  void SetForms(const TForms& forms);

  // Operations the rest of the application calls.
  // Brings the grid and the status bar's counts and statistics up to date
  // with the lists.
  void RedimensionGrids();
  void UpdateStatusCounts();
  void ReloadMethods();
  void Log(const QString& text);
  bool GetCurrentDatafile();
  bool GetCurrentPeak();
  void RefreshDataFile();
  // Another program's request to close: the same steps as the close button.
  void WMCloseRequest();
  // A second start of the program: bring this window to the front.
  void BringToFront();

  TDatafiles& Datafiles() { return *FDatafiles; }
  TResults& Results() { return *FResults; }
  // Replaces the reader of the data folders' results workbooks.
  void SetResultsReader(std::unique_ptr<TResultsReader> reader);
  TPlatform& Platform() { return FPlatform; }

  // The clock of the log's time numbers (local time).
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  // Components.
  QSplitter* Splitter;
  QWidget* pnFolders;
  TDriveComboBox* Drive;
  TDirectoryListBox* Tree;
  QComboBox* cbMethodFilter;
  QPushButton* btFindFiles;
  QToolButton* sbFindFilesAdd;
  QToolButton* sbFindFilesRecurse;
  QWidget* pnGrid;
  TDatafilesGrid* DatafilesGrid; // on pnGrid, owned by it
  QWidget* pnControl;
  QToolButton* sbRead;
  QToolButton* sbAutoRead;
  QToolButton* sbXls;
  QComboBox* lbValueSelection;
  QLineEdit* edFindText;
  QToolButton* sbFindText;
  QToolButton* sbExportExcel;
  QToolButton* sbReprocessSelection;
  QToolButton* sbCustom;
  QToolButton* sbCorrelate;
  QToolButton* sbAutoCorrelate;
  QLabel* lbAbout;
  QMenu* pmGrid;

  QAction* ActionFindFiles;
  QAction* ActionRead;
  QAction* ActionFindText;
  QAction* ActionExportExcel;
  QAction* ActionQuanitateSeletedFiles;
  QAction* ActionQuantitateAll;
  QAction* ActionCopy;
  QAction* ActionSelectAll;
  QAction* ActionOpenDataFile;
  QAction* ActionOverlayDataFile;
  QAction* ActionZoomPeak;
  QAction* ActionSetBlank;
  QAction* ActionClearBlank;
  QAction* ActionApprove;
  QAction* ActionReject;
  QAction* ActionDeleteResults;
  QAction* ActionRemoveFromList;
  QAction* ActionExplore;
  QAction* ActionView;
  QAction* ActionOpenReportXls;
  QAction* ActionOpenDaXls;
  QAction* ActionUp;
  QAction* ActionDown;
  QAction* ActionLeft;
  QAction* ActionRight;
  QAction* ActionSave;
  QAction* ActionMultiChromReport;
  QAction* ActionBrisanoExport;
  QAction* ActionFendrakeExport;
  QAction* ActionUlvrikeLIMSExport;
  QAction* ActionAreaToCSV;
  QAction* ActionCorrelate;
  // Every action, in the order of the action list.
  QList<QAction*> ActionList;

  TTimer* TimerStartup;
  TTimer* TimerRefreshRelaxer;
  TTimer* tmAfterGridOnSelect;
  TFolderChangeNotifier* JvChangeNotify;

  TSaveDialog SaveDialog;
  TSaveDialog SaveDialogExport;

  TMyStatusBar* StatusBar; // owned by the window
  // The link to ChemStation: its folders (TriggerPath watched for REFRESH.INI,
  // TempPath holding TY.LOG) and the macro files every command goes through.
  std::unique_ptr<TChemStation> ChemStation;

  QString fieldseperator;
  TDatafile* CurrentDatafile = nullptr;
  TPeak* CurrentPeak = nullptr;

  // The action the "Custom" button runs; nullptr until one is chosen.
  QAction* CustomAction() const { return FCustomAction; }
  void SetCustomAction(QAction* action);

  // Handlers the platform and the other windows call.
  void sbXlsClick();
  void pmGridPopup(int columnId);
  // The grid reports each cell selection and each change of its selection
  // here: the statistics follow 10 ms after the first of a burst.
  void GridSelectionChanged();
  // A double-click or a key in the results grid: the action it asks for.
  void GridCommand(TGridCommand command);

signals:
  // The window has closed (the application ends).
  void OnClosed();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void CreateLayout();
  void CreatePopupMenu();
  QToolButton* SpeedButton(QWidget* parent, const QString& caption, const QString& hint, bool toggle,
                           bool down);
  QToolButton* ActionButton(QWidget* parent, QAction* action, const QString& hint = {});

  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void TimerStartupTimer();
  void JvChangeNotifyNotifications0Change();
  void TimerRefreshRelaxerTimer();
  void tmAfterGridOnSelectTimer();
  // The statistics of what is selected now, at once.
  void ShowSelectionStatistics();
  void DriveChange();
  void TreeKeyDown(int key);
  void lbValueSelectionClick();
  void edFindTextEnter();
  void ActionFindFilesExecute();
  void ActionReadExecute();
  // Sorts the list by acquisition time (after a cancelled read, the rows not
  // read after the others), then FocusDatafile(current).
  void SortDatafiles(const TDatafile* current);
  // The current cell goes to current's row and the selection closes to it;
  // when current is not listed (or null) the grid starts again at its first
  // data cell. Then shows the statistics of what is selected.
  void FocusDatafile(const TDatafile* current);
  // The data files under the results grid's selection, taken before rows may
  // leave the list without the user choosing them.
  struct TRowsUnderSelection {
    int32_t Top = 0;                    // the selection's first row
    std::vector<const TDatafile*> Rows; // of each selected row, top to bottom; null past the list
    const TDatafile* Current = nullptr; // of the current cell
  };
  TRowsUnderSelection RowsUnderSelection() const;
  // When other data files stand under the selection than before, the
  // selection follows the current cell's data file (FocusDatafile); else it
  // stays. Then shows the statistics of what is selected.
  void FollowRowsThatLeft(const TRowsUnderSelection& before);
  void ActionFindTextExecute();
  void ActionCopyExecute();
  void ActionSelectAllExecute();
  void ActionOverlayDataFileExecute();
  void ActionSaveExecute();
  void ActionCorrelateExecute();
  void cbMethodFilterChange(const QString& text);
  void ActionStepExecute(int32_t dCol, int32_t dRow);
  // Shows the current cell in ChemStation; a refusal is reported as report says.
  void ShowCurrentInChemStation(TRefusalReport report);
  void ActionApproveExecute(bool approved);
  void ActionSetBlankExecute();
  void ActionClearBlankExecute();
  void ApplyBlank(const QString& blank);
  // An error message with one OK button.
  void ShowError(const QString& text);
  // Tells the user which data folders could not be changed (nothing when none).
  void ReportNotSaved(const QStringList& problems);
  void ActionDeleteResultsExecute();
  void ActionRemoveFromListExecute();
  void ActionQuanitateSeletedFilesExecute();
  void ActionQuantitateAllExecute();
  void ActionExploreExecute();
  void ActionViewExecute();
  void OpenResultsCopy(const QString& workbookName);
  void ActionMultiChromReportExecute();
  // The grid when it is the window's active control, else nullptr.
  TGrid* ActiveGrid() const;
  // The data files of grid's selected rows, top to bottom (bottom to top when bottomUp).
  static std::vector<TDatafile*> SelectedDatafiles(const TGrid& grid, bool bottomUp);
  void ScrollToRow(int32_t row);
  void lbAboutClick();
  void sbCustomClick();
  // Binds the "Custom" button to the customer command chosen from a list;
  // false when none was chosen.
  bool ChooseCustomAction();

  void LoadSettings();
  void SaveSettings();
  QString PropertiesGetUserProperty(const QString& name) const;
  void PropertiesSetUserProperty(const QString& name, const QString& value);
  void PropertiesAfterLoad();

  TPlatform& FPlatform;
  // Freed in this order: the data files remove their rows from the lists.
  std::unique_ptr<TResults> FResults;
  std::unique_ptr<TResultsReader> FResultsReader;
  TReadContext FReadContext;
  std::unique_ptr<TDatafiles> FDatafiles;
  std::unique_ptr<TFolderChangeNotifier> FNotifier;
  TForms FForms;
  QAction* FCustomAction = nullptr;
  bool FDestroyed = false;
  bool FShown = false;
  int FFoldersWidth = 166;

  // The Excel export (ExcelExport.h) and the text and CSV exports for the
  // customers and the area CSV export.
  void ActionExportExcelExecute();
  void ActionBrisanoExportExecute();
  void ActionFendrakeExportExecute();
  void ActionUlvrikeLIMSExportExecute();
  void ActionAreaToCSVExecute();
  void RunExportCommand(TExportKind kind);
};

} // namespace tallyra::app
