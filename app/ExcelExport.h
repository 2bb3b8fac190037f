#pragma once
// The Excel export: the results of every data file of the list in one Excel 97
// workbook, built through the workbook component from its built-in empty
// workbook. Sheet "Purity" holds each data file's base peak; when there are
// compound or peak-sum names, "Amount", "RT", "Area", "Width", "R2" and
// "UVMatch" follow, one column per compound name and per peak-sum name. Every
// sheet starts with the six columns File, Path, Injected, Sample, Info and
// Method, one row per data file in the grid's order; values are numbers and
// the acquisition time a date-time, shown through fixed number formats under
// a bold header, in fitted columns.

#include "app/Formatting.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tallyra::app {

class TDatafiles;
class TResults;
class TShell;
class TDialogs;
struct TSaveDialog;

// An Excel 97 sheet has 256 columns and 65,536 rows.
inline constexpr int32_t ExcelMaxColumns = 256;
inline constexpr int32_t ExcelMaxRows = 65536;

// The columns the value sheets need: the six fixed ones, one per compound
// name and one per peak-sum name.
int32_t ExcelExportColumnCount(const TResults& Results);
// The error text when the columns, or the data files with the header row,
// are more than a sheet holds; empty when they fit.
QString ExcelExportLimitText(const TDatafiles& Datafiles, const TResults& Results);

// Builds the workbook from the name lists as the last RedoNameList left them
// and writes it to FN, whole or not at all. Raises Exception when the columns
// or rows do not fit a sheet (before anything is written) and whatever the workbook
// component raises when the file cannot be written.
void ExportExcel(const TDatafiles& Datafiles, TResults& Results, const QString& FN);

// The name the save dialog proposes: the folder of its last file name, the
// time as yymmddhhnn, ".xls".
QString ProposedExcelFileName(const QString& lastFileName, TDateTime now);

// The Export Excel command. Sets up the save dialog and proposes a name; on
// OK writes the workbook. A failed write shows "Save error, is the file
// open?" with the system's reason on a second line and asks again with a
// fresh name, until a write succeeds or the user cancels. After a successful
// write it asks whether to open the file and, on Yes, opens it once (saying
// so when the desktop has no program for it). Columns or rows that do not fit
// a sheet are reported before the dialog is shown.
void RunExcelExport(TSaveDialog& dialog, TDialogs& dialogs, TShell& shell, const TDatafiles& Datafiles,
                    TResults& Results, const std::function<TDateTime()>& now = LocalNow);

} // namespace tallyra::app
