/*
 * The main window: it builds a table of actions, the folder panel, the grid panel with its
 * wrapping control bar, and the grid's popup menu, then the result lists, the results grid and the
 * ChemStation link, and finally restores its settings. Commands reach the actions from buttons,
 * shortcut keys, the popup menu, grid commands and the floating button bar, which gets its actions
 * from here. The build order matters: the layout reads action captions, FormCreate reads layout
 * widgets, and LoadSettings sets widgets whose signals FormCreate has already connected. Three
 * timers defer work: a one-shot startup step, folder-change refreshes and selection statistics.
 * Settings are written in the destructor, before the data is torn down.
 */
#include "app/fmMain.h"

#include "app/ChemStation.h"
#include "app/Datafiles.h"
#include "app/DatafilesGrid.h"
#include "app/DirectoryListBox.h"
#include "app/MacroCommand.h"
#include "app/MyStatusBar.h"
#include "app/ProgressWindows.h"
#include "app/Results.h"
#include "app/ResultsReader.h"
#include "app/ResultsXls.h"
#include "app/WindowPlacement.h"
#include "app/WrapLayout.h"
#include "app/fmAbout.h"
#include "app/fmButtons.h"
#include "app/fmReprocessingModal.h"
#include "app/platform/Environment.h"
#include "app/platform/PathUtils.h"
#include "app/platform/TextCodec.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallyra::app {

namespace {

// Minimum width of the folder panel, and the floor for the width restored from the settings (a
// saved 120 becomes 166).
constexpr int FoldersWidth = 166;
// Height of one row of the wrapping control bar; a narrow window adds rows of this height.
constexpr int ControlBarHeight = 24;
// How long the status bar repeats why a command was not sent, in milliseconds.
constexpr int RefusalMessageTime = 15000;

// Settings section for every key this window reads and writes.
QString Sec() { return QString::fromLatin1(MainSettingsSection); }

// The text form of the Expanded property; PropertiesSetUserProperty compares it case-insensitively
// against "False", so any other text means expanded.
QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

// Order matters: the actions exist before the layout that reads their captions, and the layout
// exists before FormCreate, which puts the grid into pnGrid and reads sbXls, lbValueSelection and
// edFindText.
TfmMain::TfmMain(TPlatform& platform, QWidget* parent) : QMainWindow(parent), FPlatform(platform) {
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Tallyra"));
  CreateActions();
  CreateLayout();
  CreatePopupMenu();

  // Runs once: its handler disables it at the first tick, 100 ms after construction, so the button
  // bar is shown only after the main window has been set up.
  TimerStartup = new TTimer(this, FPlatform.Clock);
  TimerStartup->setObjectName(QStringLiteral("TimerStartup"));
  TimerStartup->SetInterval(100);
  connect(TimerStartup, &TTimer::OnTimer, this, &TfmMain::TimerStartupTimer);
  // Folder-change notifications only enable this timer; the refresh itself happens at a tick, up
  // to 500 ms after the change rather than inside the notification.
  TimerRefreshRelaxer = new TTimer(this, FPlatform.Clock);
  TimerRefreshRelaxer->setObjectName(QStringLiteral("TimerRefreshRelaxer"));
  TimerRefreshRelaxer->SetInterval(500);
  connect(TimerRefreshRelaxer, &TTimer::OnTimer, this, &TfmMain::TimerRefreshRelaxerTimer);
  // Selection events only enable this timer, and ShowSelectionStatistics disables it again, so
  // several selection events before a tick give one statistics run.
  tmAfterGridOnSelect = new TTimer(this, FPlatform.Clock);
  tmAfterGridOnSelect->setObjectName(QStringLiteral("tmAfterGridOnSelect"));
  tmAfterGridOnSelect->SetInterval(10);
  connect(tmAfterGridOnSelect, &TTimer::OnTimer, this, &TfmMain::tmAfterGridOnSelectTimer);

  // The window owns the notifier; JvChangeNotify is a plain alias of it that sbXlsClick and the
  // reprocessing link use.
  FNotifier = FPlatform.CreateFolderChangeNotifier();
  JvChangeNotify = FNotifier.get();
  connect(JvChangeNotify, &TFolderChangeNotifier::OnChange, this,
          &TfmMain::JvChangeNotifyNotifications0Change);

  // LoadSettings comes after FormCreate, so a restored value choice goes through the connection to
  // the grid's SetValueSelection, and a restored XLS toggle goes through the toggled connection
  // that updates FReadContext.ReadXls.
  FormCreate();
  LoadSettings();
  // Started last, so its first tick sees the restored toggles.
  TimerStartup->SetEnabled(true);
}

// SaveSettings runs in the destructor body, where the child widgets it reads still exist, since
// they are deleted only later in the QObject destructor.
TfmMain::~TfmMain() {
  // Settings are saved when the window goes, before the objects it owns.
  SaveSettings();
  // FormDestroy is guarded by FDestroyed, so an earlier call makes this one do nothing.
  FormDestroy();
}

// Each form pointer may be null; only forms that are present get their work, their after-work and
// their link.
void TfmMain::SetForms(const TForms& forms) {
  FForms = forms;
  if (TfmFindFiles* find = FForms.FindFiles) {
    // The search runs inside the progress window, which the user can cancel
    // between folders; what was found so far is merged all the same.
    find->SetStatusBar(StatusBar);
    // The folder path and the two toggles are read when the work runs, not when SetForms is
    // called, so the search uses the tree's selection at the moment it is started.
    find->SetWork([this, find] {
      FDatafiles->FindFiles(Tree->GetItemPath(Tree->ItemIndex()), sbFindFilesAdd->isChecked(),
                            sbFindFilesRecurse->isChecked(), find);
    });
    // After a search the list may have grown or changed, so the grids and the counts are rebuilt.
    find->SetAfterWork([this] { RedimensionGrids(); });
  }
  if (TfmRead* read = FForms.Read) {
    // Each pass reads the list in the progress window, which the user can
    // cancel between data files; what was read so far is kept.
    read->SetStatusBar(StatusBar);
    read->SetWork([this, read] { FDatafiles->Read(read); });
    // A read can bring new method names, so the filter list is refilled before the grids are
    // rebuilt.
    read->SetAfterWork([this] {
      ReloadMethods();
      RedimensionGrids();
    });
  }
  if (TfmReprocessingModal* reprocessing = FForms.Reprocessing) {
    // The reprocessing dialog reaches the ChemStation link, the dialogs, the folder notifier, the
    // data file refresh and the log only through this link.
    TReprocessingLink link;
    link.ChemStation = ChemStation.get();
    link.Dialogs = FPlatform.Dialogs;
    link.Notifier = JvChangeNotify;
    link.RefreshDataFile = [this] { RefreshDataFile(); };
    link.Log = [this](const QString& t) { Log(t); };
    reprocessing->SetLink(std::move(link));
  }
}

// A text-only tool button; toggle makes it checkable, and down gives its checked state at the
// start.
QToolButton* TfmMain::SpeedButton(QWidget* parent, const QString& caption, const QString& hint, bool toggle,
                                  bool down) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setCheckable(toggle);
  b->setChecked(down);
  return b;
}

// An empty hint takes the action's status tip, the Hint column of CreateActions; sbFindText thus
// shows "F3".
QToolButton* TfmMain::ActionButton(QWidget* parent, QAction* action, const QString& hint) {
  // The action's own hint (QAction::toolTip falls back to the caption).
  QToolButton* b =
      SpeedButton(parent, action->text(), hint.isEmpty() ? action->statusTip() : hint, false, false);
  // clicked, not toggled, so a button made here runs the action only on a user click.
  connect(b, &QToolButton::clicked, action, &QAction::trigger);
  return b;
}

// Every action is made from one table row: the object name (also the key sbCustom.Action is stored
// under), the caption, the shortcut keys and one hint used as both tooltip and status tip.
void TfmMain::CreateActions() {
  struct TDef {
    QAction** Target;
    const char* Name;
    const char* Caption;
    std::vector<QKeySequence> Keys;
    const char* Hint;
  };
  // Rows with an empty caption (Up, Down, Left, Right, Save) are the ones the floating bar shows
  // as icons, with these hints as its tooltips.
  const TDef defs[] = {
      {&ActionFindFiles, "ActionFindFiles", "Find Files", {}, "Find Data Files in selected folder"},
      {&ActionRead, "ActionRead", "Read", {}, "F5"},
      {&ActionFindText, "ActionFindText", "Find Text", {Qt::Key_F3, Qt::CTRL | Qt::Key_F}, "F3"},
      {&ActionExportExcel, "ActionExportExcel", "Excel", {}, ""},
      {&ActionQuanitateSeletedFiles, "ActionQuanitateSeletedFiles", "Quantitate Selected Files", {}, ""},
      {&ActionQuantitateAll, "ActionQuantitateAll", "Quantitate All", {}, ""},
      {&ActionCopy, "ActionCopy", "Copy", {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}, ""},
      {&ActionSelectAll, "ActionSelectAll", "Select All", {Qt::CTRL | Qt::Key_A}, ""},
      {&ActionOpenDataFile, "ActionOpenDataFile", "Open DataFile", {}, "Open selected Data File"},
      {&ActionOverlayDataFile,
       "ActionOverlayDataFile",
       "Overlay DataFile",
       {},
       "Overlay with current loaded Data File"},
      {&ActionZoomPeak, "ActionZoomPeak", "Zoom Peak", {}, ""},
      {&ActionSetBlank, "ActionSetBlank", "Set Blank", {}, ""},
      {&ActionClearBlank, "ActionClearBlank", "Clear Blank", {}, ""},
      {&ActionApprove, "ActionApprove", "Approve", {}, ""},
      {&ActionReject, "ActionReject", "Reject", {}, ""},
      {&ActionDeleteResults, "ActionDeleteResults", "Delete Selected Results", {}, ""},
      {&ActionRemoveFromList,
       "ActionRemoveFromList",
       "Remove From List",
       {Qt::Key_Delete},
       "Remove Selected Data Files from list"},
      {&ActionExplore, "ActionExplore", "Explore", {}, "Windows Explorer"},
      {&ActionView, "ActionView", "View", {}, ""},
      {&ActionOpenReportXls,
       "ActionOpenReportXls",
       "Open datafile\\report.xls",
       {},
       "Open Report.xls file if present in the selected Data File"},
      {&ActionOpenDaXls,
       "ActionOpenDaXls",
       "Open datafile\\da.xls",
       {},
       "Open DA.xls file if present in the selected Data File"},
      {&ActionUp, "ActionUp", "", {Qt::Key_Up}, "Previous Data File"},
      {&ActionDown, "ActionDown", "", {Qt::Key_Down}, "Next Data File"},
      {&ActionLeft, "ActionLeft", "", {Qt::Key_Left}, "Previous Peak"},
      {&ActionRight, "ActionRight", "", {Qt::Key_Right}, "Next Peak"},
      {&ActionSave, "ActionSave", "", {Qt::CTRL | Qt::Key_S}, "Save Manual Integration and XLS"},
      {&ActionMultiChromReport, "ActionMultiChromReport", "Multi Chrom Report", {}, ""},
      {&ActionBrisanoExport, "ActionBrisanoExport", "Brisano Export", {}, ""},
      {&ActionFendrakeExport, "ActionFendrakeExport", "Fendrake Export", {}, ""},
      {&ActionUlvrikeLIMSExport, "ActionUlvrikeLIMSExport", "Ulvrike LIMS Export", {}, ""},
      {&ActionAreaToCSV, "ActionAreaToCSV", "Area Export to CSV", {}, ""},
      {&ActionCorrelate, "ActionCorrelate", "Correlate", {}, "Correlate Peaks in all data files"},
  };
  // Creation follows the table, so ActionList keeps the table's order.
  for (const TDef& d : defs) {
    auto* a = new QAction(QString::fromLatin1(d.Caption), this);
    a->setObjectName(QString::fromLatin1(d.Name));
    // An empty Keys list clears the shortcuts, so an action without keys has none.
    a->setShortcuts(QList<QKeySequence>(d.Keys.begin(), d.Keys.end()));
    // WindowShortcut together with addAction on this window: the key works anywhere in the main
    // window, but not from the floating bar or the dialogs.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QString::fromLatin1(d.Hint));
    a->setStatusTip(QString::fromLatin1(d.Hint));
    // Shortcut keys act while the main window is active.
    addAction(a);
    *d.Target = a;
    // ActionList holds every action made here, one per table row.
    ActionList << a;
  }
  connect(ActionFindFiles, &QAction::triggered, this, &TfmMain::ActionFindFilesExecute);
  connect(ActionRead, &QAction::triggered, this, &TfmMain::ActionReadExecute);
  connect(ActionFindText, &QAction::triggered, this, &TfmMain::ActionFindTextExecute);
  connect(ActionCopy, &QAction::triggered, this, &TfmMain::ActionCopyExecute);
  connect(ActionSelectAll, &QAction::triggered, this, &TfmMain::ActionSelectAllExecute);
  connect(ActionOverlayDataFile, &QAction::triggered, this, &TfmMain::ActionOverlayDataFileExecute);
  connect(ActionSave, &QAction::triggered, this, &TfmMain::ActionSaveExecute);
  connect(ActionCorrelate, &QAction::triggered, this, &TfmMain::ActionCorrelateExecute);
  connect(ActionExportExcel, &QAction::triggered, this, &TfmMain::ActionExportExcelExecute);
  connect(ActionBrisanoExport, &QAction::triggered, this, &TfmMain::ActionBrisanoExportExecute);
  connect(ActionFendrakeExport, &QAction::triggered, this, &TfmMain::ActionFendrakeExportExecute);
  connect(ActionUlvrikeLIMSExport, &QAction::triggered, this, &TfmMain::ActionUlvrikeLIMSExportExecute);
  connect(ActionAreaToCSV, &QAction::triggered, this, &TfmMain::ActionAreaToCSVExecute);
  // The step takes a column step and a row step: Up and Down move one row, Left and Right one
  // column.
  connect(ActionUp, &QAction::triggered, this, [this] { ActionStepExecute(0, -1); });
  connect(ActionDown, &QAction::triggered, this, [this] { ActionStepExecute(0, 1); });
  connect(ActionLeft, &QAction::triggered, this, [this] { ActionStepExecute(-1, 0); });
  connect(ActionRight, &QAction::triggered, this, [this] { ActionStepExecute(1, 0); });
  // These exist only to reach ChemStation: a refusal is a message.
  for (QAction* a : {ActionOpenDataFile, ActionZoomPeak})
    connect(a, &QAction::triggered, this, [this] { ShowCurrentInChemStation(TRefusalReport::rrMessage); });
  // Approve and Reject share a handler; the flag says which of the two it is.
  connect(ActionApprove, &QAction::triggered, this, [this] { ActionApproveExecute(true); });
  connect(ActionReject, &QAction::triggered, this, [this] { ActionApproveExecute(false); });
  connect(ActionSetBlank, &QAction::triggered, this, &TfmMain::ActionSetBlankExecute);
  connect(ActionClearBlank, &QAction::triggered, this, &TfmMain::ActionClearBlankExecute);
  connect(ActionDeleteResults, &QAction::triggered, this, &TfmMain::ActionDeleteResultsExecute);
  connect(ActionRemoveFromList, &QAction::triggered, this, &TfmMain::ActionRemoveFromListExecute);
  connect(ActionQuanitateSeletedFiles, &QAction::triggered, this,
          &TfmMain::ActionQuanitateSeletedFilesExecute);
  connect(ActionQuantitateAll, &QAction::triggered, this, &TfmMain::ActionQuantitateAllExecute);
  connect(ActionExplore, &QAction::triggered, this, &TfmMain::ActionExploreExecute);
  connect(ActionView, &QAction::triggered, this, &TfmMain::ActionViewExecute);
  // Both report actions open a copy of a named file of the current data file; only the file name
  // differs.
  connect(ActionOpenReportXls, &QAction::triggered, this,
          [this] { OpenResultsCopy(QStringLiteral("REPORT01.XLS")); });
  connect(ActionOpenDaXls, &QAction::triggered, this,
          [this] { OpenResultsCopy(QStringLiteral("DA01.XLS")); });
  connect(ActionMultiChromReport, &QAction::triggered, this, &TfmMain::ActionMultiChromReportExecute);
}

// Left of the splitter the folder panel, right of it the grid over the control bar; the window is
// then sized and centred, until LoadSettings moves it.
void TfmMain::CreateLayout() {
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  // No child collapses to nothing, so the folder panel keeps at least FoldersWidth when the
  // splitter is dragged.
  Splitter->setChildrenCollapsible(false);
  setCentralWidget(Splitter);

  // Left: drives, folders, method filter, find buttons.
  pnFolders = new QWidget(Splitter);
  pnFolders->setObjectName(QStringLiteral("pnFolders"));
  pnFolders->setMinimumWidth(FoldersWidth);
  Drive = new TDriveComboBox(pnFolders);
  Drive->setObjectName(QStringLiteral("Drive"));
  Tree = new TDirectoryListBox(pnFolders);
  Tree->setObjectName(QStringLiteral("Tree"));
  // The folder list offers the same roots as the drive box.
  Tree->SetRoots(Drive->Roots());
  cbMethodFilter = new QComboBox(pnFolders);
  cbMethodFilter->setObjectName(QStringLiteral("cbMethodFilter"));
  // Editable, starting with the AllMethods text; the filter is applied only through textActivated,
  // below.
  cbMethodFilter->setEditable(true);
  cbMethodFilter->setEditText(QString::fromLatin1(AllMethods));
  // A choice from the list, or Enter after typing: filtering removes files
  // from the list for good, so a half-typed name must not filter.
  connect(cbMethodFilter, &QComboBox::textActivated, this, &TfmMain::cbMethodFilterChange);
  // A push button rather than ActionButton, with the action's caption and hint.
  btFindFiles = new QPushButton(ActionFindFiles->text(), pnFolders);
  btFindFiles->setObjectName(QStringLiteral("btFindFiles"));
  btFindFiles->setToolTip(ActionFindFiles->statusTip());
  connect(btFindFiles, &QPushButton::clicked, ActionFindFiles, &QAction::trigger);
  // Both toggles start up; the find work reads them each time it runs, and LoadSettings restores
  // them.
  sbFindFilesAdd = SpeedButton(pnFolders, QStringLiteral("Add"),
                               QStringLiteral("Add new found files to the current list"), true, false);
  sbFindFilesAdd->setObjectName(QStringLiteral("sbFindFilesAdd"));
  sbFindFilesRecurse = SpeedButton(pnFolders, QStringLiteral("Sub Folders"),
                                   QStringLiteral("Find files in all sub-folders"), true, false);
  sbFindFilesRecurse->setObjectName(QStringLiteral("sbFindFilesRecurse"));
  auto* left = new QVBoxLayout(pnFolders);
  left->setContentsMargins(2, 2, 2, 2);
  left->setSpacing(2);
  left->addWidget(Drive);
  // The folder list takes all the height left over by the fixed-height widgets around it.
  left->addWidget(Tree, 1);
  left->addWidget(cbMethodFilter);
  left->addWidget(btFindFiles);
  auto* toggles = new QHBoxLayout;
  toggles->setSpacing(2);
  // Expanding, so the two toggles share the panel's width equally.
  sbFindFilesAdd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sbFindFilesRecurse->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  toggles->addWidget(sbFindFilesAdd);
  toggles->addWidget(sbFindFilesRecurse);
  left->addLayout(toggles);

  // Right: the grid panel over the control bar.
  auto* right = new QWidget(Splitter);
  pnGrid = new QWidget(right);
  pnGrid->setObjectName(QStringLiteral("pnGrid"));
  // The results grid is made with the lists it shows (FormCreate) and fills this panel.

  pnControl = new QWidget(right);
  pnControl->setObjectName(QStringLiteral("pnControl"));
  // One row of ControlBarHeight; more where the window is too narrow for one
  // (its layout gives the height for the width; the grid takes what is left).
  sbRead = ActionButton(pnControl, ActionRead, QStringLiteral("F5 Read or refresh data in the list"));
  sbRead->setObjectName(QStringLiteral("sbRead"));
  // Auto Read and XLS start down; their saved states override this.
  sbAutoRead = SpeedButton(pnControl, QStringLiteral("Auto Read"),
                           QStringLiteral("Automatically read data for new found files"), true, true);
  sbAutoRead->setObjectName(QStringLiteral("sbAutoRead"));
  sbXls = SpeedButton(pnControl, QStringLiteral("XLS"),
                      QStringLiteral("Read compounds from report.xls files (slow)"), true, true);
  sbXls->setObjectName(QStringLiteral("sbXls"));
  // clicked is emitted only by a user click, not by setChecked, so the startup timer calls
  // sbXlsClick itself once the saved state has been restored.
  connect(sbXls, &QToolButton::clicked, this, &TfmMain::sbXlsClick);
  lbValueSelection = new QComboBox(pnControl);
  lbValueSelection->setObjectName(QStringLiteral("lbValueSelection"));
  lbValueSelection->addItems({"Amount", "Area", "RT", "Width", "R2", "UVMatch"});
  // Index -1: no value chosen until the user or the settings pick one.
  lbValueSelection->setCurrentIndex(-1);
  lbValueSelection->setMinimumWidth(90);
  // activated comes only from the user; it repaints the grid, while currentIndexChanged, connected
  // in FormCreate, passes the index itself.
  connect(lbValueSelection, &QComboBox::activated, this, &TfmMain::lbValueSelectionClick);
  edFindText = new QLineEdit(pnControl);
  edFindText->setObjectName(QStringLiteral("edFindText"));
  edFindText->setFixedWidth(120);
  // The filter selects the whole text when the field gets the focus, so typing replaces the last
  // search.
  edFindText->installEventFilter(this);
  connect(edFindText, &QLineEdit::returnPressed, ActionFindText, &QAction::trigger);
  sbFindText = ActionButton(pnControl, ActionFindText);
  sbFindText->setObjectName(QStringLiteral("sbFindText"));
  sbExportExcel = ActionButton(pnControl, ActionExportExcel,
                               QStringLiteral("Write data in to several sheets in an Excel workbook"));
  sbExportExcel->setObjectName(QStringLiteral("sbExportExcel"));
  sbReprocessSelection = ActionButton(pnControl, ActionQuanitateSeletedFiles);
  sbReprocessSelection->setObjectName(QStringLiteral("sbReprocessSelection"));
  // No action at the start: the first click asks for one (sbCustomClick).
  sbCustom = SpeedButton(pnControl, QStringLiteral("Custom"), QString(), false, false);
  sbCustom->setObjectName(QStringLiteral("sbCustom"));
  SetCustomAction(nullptr); // its hint
  sbCustom->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sbCustom, &QToolButton::clicked, this, &TfmMain::sbCustomClick);
  // A right-click only chooses; the command runs at the next click.
  connect(sbCustom, &QWidget::customContextMenuRequested, this, &TfmMain::ChooseCustomAction);
  sbCorrelate = ActionButton(pnControl, ActionCorrelate);
  sbCorrelate->setObjectName(QStringLiteral("sbCorrelate"));
  // The correlate buttons are made and laid out but hidden, so the bar shows neither.
  sbCorrelate->setVisible(false);
  sbAutoCorrelate = SpeedButton(pnControl, QStringLiteral("Auto Correlate"), QString(), true, true);
  sbAutoCorrelate->setObjectName(QStringLiteral("sbAutoCorrelate"));
  sbAutoCorrelate->setVisible(false);
  lbAbout = new QLabel(QStringLiteral("About Tallyra"), pnControl);
  lbAbout->setObjectName(QStringLiteral("lbAbout"));
  lbAbout->setAlignment(Qt::AlignCenter);
  // Made to look like a link; the release is handled in eventFilter, since a QLabel has no click
  // signal.
  lbAbout->setCursor(Qt::PointingHandCursor);
  QFont underlined = lbAbout->font();
  underlined.setUnderline(true);
  lbAbout->setFont(underlined);
  QPalette blue = lbAbout->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  lbAbout->setPalette(blue);
  lbAbout->installEventFilter(this);

  // Buttons pressed together at a narrow width would cover each other: what
  // does not fit goes on in a second row.
  auto* bar = new TWrapLayout(pnControl);
  bar->setContentsMargins(0, 0, 4, 0);
  bar->setSpacing(2);
  bar->SetRowHeight(ControlBarHeight);
  bar->SetLastToTheRight(true);
  for (QWidget* w : std::initializer_list<QWidget*>{sbRead, sbAutoRead, sbXls, lbValueSelection, edFindText,
                                                    sbFindText, sbExportExcel, sbReprocessSelection, sbCustom,
                                                    sbCorrelate, sbAutoCorrelate, lbAbout})
    bar->addWidget(w);

  // The grid panel takes all the height; the control bar gets the height its wrapped rows need.
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(pnGrid, 1);
  rightLayout->addWidget(pnControl);

  // Only the right side grows when the window widens; the folder panel keeps its width.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);

  // Key presses in the folder list pass through eventFilter for F5.
  Tree->installEventFilter(this);
  connect(Drive, &TDriveComboBox::OnChange, this, &TfmMain::DriveChange);

  // These defaults hold until LoadSettings restores a saved size and place.
  setMinimumSize(812, 250);
  resize(1275, 610);
  if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

// Null entries in the list become separators; the menu is attached to the grid in FormCreate.
void TfmMain::CreatePopupMenu() {
  pmGrid = new QMenu(this);
  pmGrid->setObjectName(QStringLiteral("pmGrid"));
  const QList<QAction*> items{ActionCopy,
                              ActionSelectAll,
                              nullptr,
                              ActionOpenDataFile,
                              ActionOverlayDataFile,
                              ActionZoomPeak,
                              nullptr,
                              ActionSetBlank,
                              ActionClearBlank,
                              nullptr,
                              ActionApprove,
                              ActionReject,
                              nullptr,
                              ActionDeleteResults,
                              ActionQuanitateSeletedFiles,
                              ActionQuantitateAll,
                              nullptr,
                              ActionRemoveFromList,
                              nullptr,
                              ActionExplore,
                              ActionView,
                              ActionOpenReportXls,
                              ActionOpenDaXls};
  for (QAction* a : items) {
    if (a)
      pmGrid->addAction(a);
    else
      pmGrid->addSeparator();
  }
  // The default item follows the column the menu was opened on.
  connect(pmGrid, &QMenu::aboutToShow, this, [this] {
    // Asked at each opening, so the default item matches the column of the current cell; no column
    // gives -1, which marks no default item.
    const TColumn* column = DatafilesGrid->Columns().GetColumn(DatafilesGrid->Col());
    pmGridPopup(column ? column->ID : -1);
  });
}

// The result lists, the reader and the read context exist before the data file list that gets a
// pointer to that context, and before the grid that shows it.
void TfmMain::FormCreate() {
  StatusBar = new TMyStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);
  CurrentDatafile = nullptr;
  FResults = std::make_unique<TResults>();
  // The reader is made with the context's NumberFormat.
  FResultsReader = std::make_unique<TXlsResultsReader>(FReadContext.NumberFormat);
  FReadContext.Results = FResults.get();
  FReadContext.ResultsReader = FResultsReader.get();
  FReadContext.ReadXls = sbXls->isChecked();
  // toggled is emitted by setChecked as well, so the context follows the restored XLS state as
  // well as clicks.
  connect(sbXls, &QToolButton::toggled, this, [this](bool down) { FReadContext.ReadXls = down; });
  // One event, one line: a line break in a path would forge another event.
  FReadContext.Log = [this](const QString& text) { Log(VisibleText(text)); };
  // The list keeps a pointer to FReadContext, which lives as long as this window; FormDestroy
  // releases the list first.
  FDatafiles = std::make_unique<TDatafiles>(&FReadContext);

  DatafilesGrid = new TDatafilesGrid(pnGrid, *FDatafiles, FPlatform.Settings);
  DatafilesGrid->SetPopupMenu(pmGrid);
  DatafilesGrid->SetStatusBar(StatusBar);
  // Cell moves and selection changes both only start the 10 ms timer; statistics are computed at
  // its tick.
  connect(DatafilesGrid, &TGrid::OnSelectCell, this, &TfmMain::GridSelectionChanged);
  connect(DatafilesGrid, &TGrid::OnSelectionChanged, this, &TfmMain::GridSelectionChanged);
  connect(DatafilesGrid, &TDatafilesGrid::OnCommand, this, &TfmMain::GridCommand);
  DatafilesGrid->SetKeyboard(FPlatform.Keyboard);
  // The grid shows the value chosen here and highlights the find text.
  DatafilesGrid->SetValueSelection(lbValueSelection->currentIndex());
  connect(lbValueSelection, &QComboBox::currentIndexChanged, DatafilesGrid,
          &TDatafilesGrid::SetValueSelection);
  DatafilesGrid->SetHighlightText(edFindText->text());
  connect(edFindText, &QLineEdit::textChanged, DatafilesGrid, &TDatafilesGrid::SetHighlightText);
  // Sizes the grid for a list that is still empty.
  DatafilesGrid->Redimension();

  // The link reads the command line, locates the instrument's Temp and trigger
  // folders and shows its state in the status bar.
  ChemStation = std::make_unique<TChemStation>(FPlatform, FPlatform.Arguments,
                                               [this](const QString& s) { StatusBar->SetChemStation(s); });
  ChemStation->SetOnLog([this](const QString& t) { Log(t); });
  // Every refusal updates the status bar's ChemStation state; only a refusal reported as a
  // message, with a stated problem, also shows the problem for RefusalMessageTime, 15 s.
  ChemStation->SetOnRefused([this](const QString& problem, TRefusalReport report) {
    StatusBar->ShowChemStationRefusal(problem, ChemStation->StatusText());
    // A command whose refusal had its message box before did nothing else:
    // each click is answered here, with the same words.
    if (report == TRefusalReport::rrMessage && !problem.isEmpty())
      StatusBar->ShowMessage(RefusedCommandText(problem), RefusalMessageTime);
  });
}

// The read context points at the reader, so the pointer is replaced together with it; the old
// reader is destroyed here.
void TfmMain::SetResultsReader(std::unique_ptr<TResultsReader> reader) {
  FResultsReader = std::move(reader);
  FReadContext.ResultsReader = FResultsReader.get();
}

// Runs once whatever the number of calls; the ChemStation link goes first, then the lists in the
// order the comment below gives.
void TfmMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  ChemStation.reset();
  // The data files go before the result lists: each removes its own rows.
  FDatafiles.reset();
  FResults.reset();
}

// Each show returns the focus to the folder list; the splitter widths are set only at the first
// show.
void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    // The splitter takes a width only once it is laid out.
    FShown = true;
    // Example: a splitter 1275 wide and a folders width of 166 give {166, 1109}; a splitter
    // narrower than the folders width still gets 1 for the grid side.
    Splitter->setSizes({FFoldersWidth, std::max(1, Splitter->width() - FFoldersWidth)});
  }
  FormShow();
}

void TfmMain::FormShow() { Tree->setFocus(); }

// A refused close leaves the window and the bar open; an accepted one closes the progress windows
// and the bar, then emits OnClosed.
void TfmMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  emit OnClosed();
}

// The only command sent at closing; as written it never refuses the close.
bool TfmMain::FormCloseQuery() {
  // The last word to ChemStation: give the navigation back. Without a link
  // there is no one to give it to, and closing is no time for an error message.
  if (ChemStation->CommandProblem().isEmpty()) ChemStation->RunMacro({TMacroCommand::SR_NavOn()});
  return true;
}

// The bar refuses every close unless CloseByMain is set, so it is set just before closing it; the
// bar then saves its position.
void TfmMain::FormClose() {
  // A search or a read under way stops at its next check, and its window
  // closes once it has: the program ends with the main window.
  for (TProgressWindow* progress :
       {static_cast<TProgressWindow*>(FForms.FindFiles), static_cast<TProgressWindow*>(FForms.Read)})
    if (progress) progress->close();
  if (FForms.Buttons) {
    FForms.Buttons->CloseByMain = true;
    FForms.Buttons->close();
  }
}

// Goes through closeEvent, so a close request asks and closes like a click on the close button.
void TfmMain::WMCloseRequest() { close(); }

// A minimised window is restored before it is raised and activated.
void TfmMain::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// Disabled first, so it runs only once; showing the bar lets it place itself, and sbXlsClick
// applies the restored XLS state to the folder notifier.
void TfmMain::TimerStartupTimer() {
  TimerStartup->SetEnabled(false);
  if (FForms.Buttons) FForms.Buttons->show();
  sbXlsClick();
}

// XLS up stops the notifier; XLS down starts it on the trigger folder only if that folder exists,
// and otherwise leaves the notifier as it was.
void TfmMain::sbXlsClick() {
  if (!sbXls->isChecked()) {
    JvChangeNotify->SetActive(false);
  } else if (const QString trigger = ChemStation->TriggerPath();
             !trigger.isEmpty() && QFileInfo(trigger).isDir()) {
    JvChangeNotify->SetFolder(trigger);
    JvChangeNotify->SetActive(true);
  }
}

// A change only starts the relaxing timer; RefreshDataFile runs at its tick, 500 ms later.
void TfmMain::JvChangeNotifyNotifications0Change() { TimerRefreshRelaxer->SetEnabled(true); }

void TfmMain::TimerRefreshRelaxerTimer() { RefreshDataFile(); }

void TfmMain::GridSelectionChanged() { tmAfterGridOnSelect->SetEnabled(true); }

// Each grid command runs the same action as its menu item or button; a command with no case here
// does nothing.
void TfmMain::GridCommand(TGridCommand command) {
  QAction* action = nullptr;
  switch (command) {
  case TGridCommand::gcExplore:
    action = ActionExplore;
    break;
  case TGridCommand::gcOpenDataFile:
    action = ActionOpenDataFile;
    break;
  case TGridCommand::gcOverlayDataFile:
    action = ActionOverlayDataFile;
    break;
  case TGridCommand::gcView:
    action = ActionView;
    break;
  case TGridCommand::gcOpenReportXls:
    action = ActionOpenReportXls;
    break;
  case TGridCommand::gcOpenDaXls:
    action = ActionOpenDaXls;
    break;
  case TGridCommand::gcZoomPeak:
    action = ActionZoomPeak;
    break;
  case TGridCommand::gcRead:
    action = ActionRead;
    break;
  }
  if (action) action->trigger();
}

void TfmMain::tmAfterGridOnSelectTimer() { ShowSelectionStatistics(); }

// The list is updated before the grid takes its new size, and the counts and statistics read the
// list afterwards.
void TfmMain::RedimensionGrids() {
  FDatafiles->Update();
  DatafilesGrid->Redimension();
  UpdateStatusCounts();
  // Every command that changes the list or its cells ends here: the cells
  // under the selection may be others now, or show other values.
  ShowSelectionStatistics();
}

// Disabling first keeps a pending selection tick from computing the same statistics again.
void TfmMain::ShowSelectionStatistics() {
  tmAfterGridOnSelect->SetEnabled(false);
  DatafilesGrid->InfoOnSelection();
}

void TfmMain::UpdateStatusCounts() {
  StatusBar->SetFileCount(FDatafiles->Count());
  // Signal and compound counts are the numbers of distinct names in the result lists.
  StatusBar->SetSignalCount(int32_t(FResults->Signals.Names.size()));
  StatusBar->SetCompoundCount(int32_t(FResults->Compounds.Names.size()));
  StatusBar->SetPeakCount(FResults->Peaks.Count());
  StatusBar->UpdateReadCancelled(FDatafiles->NotRead());
}

// Called after reads; the list is rebuilt from the names in the data files and its first item is
// selected.
void TfmMain::ReloadMethods() {
  const QSignalBlocker quiet(cbMethodFilter); // refilling is no choice of the user's
  cbMethodFilter->clear();
  cbMethodFilter->addItems(MethodFilterItems(*FDatafiles));
  cbMethodFilter->setCurrentIndex(0);
}

// Only a focused grid gives a data file, from its current row; with the focus elsewhere the result
// is false and CurrentDatafile is null.
bool TfmMain::GetCurrentDatafile() {
  CurrentDatafile = nullptr;
  if (const auto* grid = qobject_cast<const TGrid*>(focusWidget()))
    CurrentDatafile = grid->GetDatafile(grid->Row());
  return CurrentDatafile != nullptr;
}

// A peak also sets CurrentDatafile to the peak's data file; without a peak CurrentDatafile keeps
// its last value.
bool TfmMain::GetCurrentPeak() {
  CurrentPeak = nullptr;
  if (const auto* grid = qobject_cast<const TGrid*>(focusWidget()))
    CurrentPeak = grid->GetPeak(grid->Row(), grid->Col());
  if (CurrentPeak) CurrentDatafile = CurrentPeak->Datafile;
  return CurrentPeak != nullptr;
}

void TfmMain::Log(const QString& text) {
  // No ChemStation Temp folder, no log (rather than a TY.LOG in whatever the current folder is).
  const QString fn = ChemStation ? ChemStation->LogFileName() : QString();
  if (fn.isEmpty()) return;
  // Seconds since 1970-01-01 00:00, both counted on the local clock.
  const QDateTime now = Now();
  const qint64 days = QDate(1970, 1, 1).daysTo(now.date());
  const qint64 secs = days * 86400 + now.time().msecsSinceStartOfDay() / 1000;
  // The tab separates the time from the text; each line ends in CR LF.
  const QString line = QString::number(secs) + QLatin1Char('\t') + text + QStringLiteral("\r\n");
  // Two attempts, the second 100 ms after the first; if reading or writing fails both times, the
  // line is dropped without a message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) QThread::msleep(100);
    QString content;
    // A new file is written in Windows-1252; an existing file keeps the encoding detected in it.
    TTextEncoding encoding = TTextEncoding::Windows1252;
    if (QFileInfo::exists(fn)) {
      const auto bytes = ReadFileBytes(fn);
      if (!bytes) continue;
      encoding = DetectEncoding(*bytes);
      content = DecodeText(*bytes, encoding);
      // A last line without a line break gets one, so the new line starts on its own; an empty
      // file gets none.
      if (!content.isEmpty() && !content.endsWith(QLatin1Char('\n'))) content += QStringLiteral("\r\n");
    }
    // The whole file, old content and new line, is written anew in one piece each time.
    if (WriteFileAtomic(fn, EncodeText(content + line, encoding))) return;
  }
}

// While the window is hidden a drive change does not move the folder list, which keeps what
// LoadSettings set.
void TfmMain::DriveChange() {
  if (!isVisible()) return;
  Tree->SetDrive(Drive->Drive());
  Tree->setFocus();
}

// F5 rereads the folder list; the key event still goes on to the list, since the filter does not
// consume it.
void TfmMain::TreeKeyDown(int key) {
  if (key == Qt::Key_F5) Tree->Update();
}

void TfmMain::lbValueSelectionClick() { DatafilesGrid->viewport()->update(); }

void TfmMain::edFindTextEnter() { edFindText->selectAll(); }

// Only the About label's release is consumed; the key press and the focus event also reach their
// widgets.
bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Tree && event->type() == QEvent::KeyPress) {
    TreeKeyDown(static_cast<QKeyEvent*>(event)->key());
  } else if (watched == edFindText && event->type() == QEvent::FocusIn) {
    edFindTextEnter();
  } else if (watched == lbAbout && event->type() == QEvent::MouseButtonRelease) {
    lbAboutClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The bar stops keeping itself on top while the modal About box is open, so it cannot cover the
// box, and resumes once exec returns.
void TfmMain::lbAboutClick() {
  if (!FForms.About) return;
  if (FForms.Buttons) FForms.Buttons->OnTopOff();
  FForms.About->exec();
  if (FForms.Buttons) FForms.Buttons->OnTopOn();
}

// The previous default is cleared first; for a column with no case here the menu has no default
// item.
void TfmMain::pmGridPopup(int columnId) {
  pmGrid->setDefaultAction(nullptr);
  QAction* mark = nullptr;
  switch (columnId) {
  case dcPath:
    mark = ActionExplore;
    break;
  case dcFile:
  case dcTime:
  case dcName:
    // Ctrl held when the menu opens makes overlaying the default instead of opening.
    mark = FPlatform.Keyboard->IsCtrlDown() ? ActionOverlayDataFile : ActionOpenDataFile;
    break;
  case dcInfo:
    mark = ActionView;
    break;
  case dcXlsRpt:
    mark = ActionOpenReportXls;
    break;
  case dcXlsMth:
    mark = ActionOpenDaXls;
    break;
  case dcCompound:
    mark = ActionZoomPeak;
    break;
  default:
    break;
  }
  pmGrid->setDefaultAction(mark);
}

// Null unbinds the button; its caption goes back to "Custom" and its hint says how to bind it.
void TfmMain::SetCustomAction(QAction* action) {
  FCustomAction = action;
  sbCustom->setText(action ? action->text() : QStringLiteral("Custom"));
  // The caption already names the command: the hint says how to change it,
  // which nothing else on the button shows.
  sbCustom->setToolTip(
      action ? QStringLiteral("Runs %1; right-click to choose another command").arg(action->text())
             : QStringLiteral("Click to choose the command this button runs; right-click it "
                              "later to choose another"));
}

// The menu's items are new actions whose data holds the real action; picking one binds that
// action, and the local menu with its items goes at return.
bool TfmMain::ChooseCustomAction() {
  QMenu choose(this);
  for (QAction* a : {ActionBrisanoExport, ActionFendrakeExport, ActionUlvrikeLIMSExport, ActionAreaToCSV,
                     ActionMultiChromReport})
    choose.addAction(a->text())->setData(QVariant::fromValue(static_cast<void*>(a)));
  // Opens under the button, at its lower left corner.
  const QAction* picked = choose.exec(sbCustom->mapToGlobal(QPoint(0, sbCustom->height())));
  // Escape or a click outside the menu picks nothing.
  if (!picked) return false; // the button keeps what it had
  SetCustomAction(static_cast<QAction*>(picked->data().value<void*>()));
  return true;
}

// A bound button runs its action at once; an unbound one asks first, and a cancelled choice runs
// nothing.
void TfmMain::sbCustomClick() {
  // Not bound yet: the first click chooses one of the customer commands and runs it.
  if (!FCustomAction && !ChooseCustomAction()) return;
  FCustomAction->trigger();
}

// Path is the selected folder; Expanded is True when the selected folder is the one the list has
// opened. Any other name gives an empty string.
QString TfmMain::PropertiesGetUserProperty(const QString& name) const {
  const QString selected = Tree->GetItemPath(Tree->ItemIndex());
  if (SameText(name, QStringLiteral("Path"))) return selected;
  if (SameText(name, QStringLiteral("Expanded"))) return BoolText(SameText(selected, Tree->Directory()));
  return {};
}

// A missing or empty saved path opens the root of C:; the drive box is set to the tree's drive
// afterwards.
void TfmMain::PropertiesSetUserProperty(const QString& name, const QString& value) {
  if (SameText(name, QStringLiteral("Path"))) {
    Tree->SetDirectory(!value.isEmpty() && QFileInfo(value).isDir()
                           ? value
                           : FromWindowsPath(QStringLiteral("C:\\"), *FPlatform.Environment));
    Drive->SetDrive(Tree->Drive());
  } else if (SameText(name, QStringLiteral("Expanded"))) {
    // Only False does anything: the list opens the selected folder's parent and selects that
    // folder again, as a closed folder shows. A selection that cannot be found leaves the parent
    // opened.
    if (SameText(value.trimmed(), QStringLiteral("False"))) {
      const QString selected = Tree->GetItemPath(Tree->ItemIndex());
      if (selected.isEmpty()) return;
      Tree->SetDirectory(QFileInfo(selected).path());
      for (int i = 0; i < Tree->count(); ++i)
        if (SameText(Tree->GetItemPath(i), selected)) {
          Tree->SetItemIndex(i);
          break;
        }
    }
  }
}

void TfmMain::LoadSettings() {
  TSettingsStore& s = *FPlatform.Settings;
  const QString sec = Sec();
  // Until a folder is restored the folder list shows the current folder.
  Tree->SetDirectory(QDir::currentPath());
  Drive->SetDrive(Tree->Drive());

  // Size and place are applied only when both keys of each pair are stored, so a half-written pair
  // keeps the default.
  if (s.Value(sec, "Width") && s.Value(sec, "Height"))
    resize(s.ReadInteger(sec, "Width", width()), s.ReadInteger(sec, "Height", height()));
  if (s.Value(sec, "Left") && s.Value(sec, "Top"))
    move(s.ReadInteger(sec, "Left", x()), s.ReadInteger(sec, "Top", y()));
  if (SameText(s.ReadString(sec, "WindowState"), QStringLiteral("wsMaximized")))
    setWindowState(Qt::WindowMaximized);

  // Path before Expanded: collapsing works on the selection that the restored path sets.
  if (const auto v = s.Value(sec, "Path")) PropertiesSetUserProperty(QStringLiteral("Path"), *v);
  FFoldersWidth = std::max(FoldersWidth, s.ReadInteger(sec, "pnFolders.Width", FoldersWidth));
  if (s.Value(sec, "lbValueSelection.ItemIndex")) {
    const int i = s.ReadInteger(sec, "lbValueSelection.ItemIndex", -1);
    // Out-of-range indexes become -1: with the six values a stored 9 chooses none, a stored 5
    // chooses UVMatch.
    lbValueSelection->setCurrentIndex(i >= -1 && i < lbValueSelection->count() ? i : -1);
  }
  if (const auto v = s.Value(sec, "Expanded")) PropertiesSetUserProperty(QStringLiteral("Expanded"), *v);
  const struct {
    const char* Key;
    QToolButton* Button;
  } toggles[] = {{"sbFindFilesAdd.Down", sbFindFilesAdd},
                 {"sbFindFilesRecurse.Down", sbFindFilesRecurse},
                 {"sbXls.Down", sbXls},
                 {"sbAutoRead.Down", sbAutoRead}};
  // A missing key keeps the state the button was made with.
  for (const auto& t : toggles)
    t.Button->setChecked(s.ReadBool(sec, t.Key, t.Button->isChecked()));
  if (const auto v = s.Value(sec, "edFindText.Text")) edFindText->setText(*v);
  sbAutoCorrelate->setChecked(s.ReadBool(sec, "sbAutoCorrelate.Down", sbAutoCorrelate->isChecked()));
  SaveDialog.FileName = s.ReadString(sec, "SaveDialog.FileName", SaveDialog.FileName);
  SaveDialogExport.FileName = s.ReadString(sec, "SaveDialogExport.FileName", SaveDialogExport.FileName);
  SaveDialogExport.InitialDir = s.ReadString(sec, "SaveDialogExport.InitialDir", SaveDialogExport.InitialDir);
  SaveDialog.InitialDir = s.ReadString(sec, "SaveDialog.InitialDir", SaveDialog.InitialDir);
  // Matched by object name, ignoring case; an empty or unknown name leaves the button unbound.
  const QString custom = s.ReadString(sec, "sbCustom.Action");
  for (QAction* a : {ActionBrisanoExport, ActionFendrakeExport, ActionUlvrikeLIMSExport, ActionAreaToCSV,
                     ActionMultiChromReport})
    if (!custom.isEmpty() && SameText(a->objectName(), custom)) SetCustomAction(a);
  // A window saved on a screen that is gone is brought back onto one.
  PropertiesAfterLoad();
}

void TfmMain::PropertiesAfterLoad() { KeepFormOnScreen(*this); }

void TfmMain::SaveSettings() {
  TSettingsStore& s = *FPlatform.Settings;
  const QString sec = Sec();
  // A maximised or minimised window stores its normal geometry, so restoring it gives the size it
  // had before.
  const QRect g = (isMaximized() || isMinimized()) ? normalGeometry() : QRect(pos(), size());
  s.WriteInteger(sec, "Left", g.x());
  s.WriteInteger(sec, "Top", g.y());
  s.WriteInteger(sec, "Width", g.width());
  s.WriteInteger(sec, "Height", g.height());
  s.WriteString(sec, "WindowState",
                isMaximized()   ? QStringLiteral("wsMaximized")
                : isMinimized() ? QStringLiteral("wsMinimized")
                                : QStringLiteral("wsNormal"));
  s.WriteString(sec, "Path", PropertiesGetUserProperty(QStringLiteral("Path")));
  // Before the first show the splitter has not been laid out and its sizes would be wrong, so the
  // loaded width is written back unchanged.
  s.WriteInteger(sec, "pnFolders.Width", FShown ? Splitter->sizes().value(0, FFoldersWidth) : FFoldersWidth);
  s.WriteInteger(sec, "lbValueSelection.ItemIndex", lbValueSelection->currentIndex());
  s.WriteString(sec, "Expanded", PropertiesGetUserProperty(QStringLiteral("Expanded")));
  s.WriteBool(sec, "sbFindFilesAdd.Down", sbFindFilesAdd->isChecked());
  s.WriteBool(sec, "sbFindFilesRecurse.Down", sbFindFilesRecurse->isChecked());
  s.WriteBool(sec, "sbXls.Down", sbXls->isChecked());
  s.WriteBool(sec, "sbAutoRead.Down", sbAutoRead->isChecked());
  s.WriteString(sec, "edFindText.Text", edFindText->text());
  s.WriteBool(sec, "sbAutoCorrelate.Down", sbAutoCorrelate->isChecked());
  s.WriteString(sec, "SaveDialog.FileName", SaveDialog.FileName);
  s.WriteString(sec, "SaveDialogExport.FileName", SaveDialogExport.FileName);
  s.WriteString(sec, "SaveDialogExport.InitialDir", SaveDialogExport.InitialDir);
  s.WriteString(sec, "SaveDialog.InitialDir", SaveDialog.InitialDir);
  // An unbound button stores an empty name, which LoadSettings skips.
  s.WriteString(sec, "sbCustom.Action", FCustomAction ? FCustomAction->objectName() : QString());
  // The grid's column layout is stored with the rest, and the flush writes all of it to the store
  // at once.
  DatafilesGrid->Columns().Store();
  s.Flush();
}

} // namespace tallyra::app
