#pragma once
// The programming interface of defined names and hyperlinks. The model keeps
// both (TXwDefinedNames, each sheet's TXwHyperlinks) and makes their items
// through the component's class factory, so every name and hyperlink of a
// workbook is one of the classes below: names can be added for a cell, an
// area or a reference text, found, hit-tested and renumbered when sheets
// move; hyperlinks sort their address into a web address, a UNC path, a file
// or a location in the workbook.

#include "component/FormulaHandler.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Worksheet.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyra {

class TXLSNames;
class TXwManager;

class TXLSName : public TXwDefinedName {
public:
  explicit TXLSName(TXLSNames& AParent) : FParent(&AParent) {}

  // Refused with error 4032 when another workbook-level name has that text
  // (in any case); the list's hash is rebuilt on its next use.
  void SetName(std::u16string_view AValue);
  using TXwDefinedName::Name;

  // A cell or an area: the sheet's name (quoted when needed), "!" and the
  // reference with "$" before each absolute coordinate. A formula: its tokens
  // as text (empty when there are none). A reference to a deleted sheet: "#REF!".
  std::u16string Definition() const;
  // Drops the tokens, keeps the text and compiles it; a text that does not
  // compile reports the error that says why (see TXLSNames::Add) and leaves
  // a formula name without tokens.
  void SetDefinition(const std::u16string& AValue);
  // The definition as it was given, before it was compiled.
  std::u16string DefinitionText() const;

  // The name's area; none for a formula name.
  const TXLS3dCellArea* GetArea() const;
  // The cell lies in the name's cell or area on its sheet (corners without
  // their absolute flags); formula names and deleted references are never hit.
  bool Hit(int32_t ASheetIndex, int32_t ACol, int32_t ARow) const;
  // Classifies the tokens again.
  void Update();
  // Encodes Content when there are no tokens yet, then classifies. False
  // (nothing reported) when the text does not compile.
  bool Compile();

  TXLSNames& Parent() const { return *FParent; }

protected:
  std::u16string GetContent() const override;

private:
  TXLSNames* FParent;
};

class TXLSNames : public TXwDefinedNames {
public:
  TXLSNames(TXLSClassFactory& AClassFactory, TXLSFormulaHandler& AFormulas);

  // Every Add ends in the first: AName is refused when empty once trimmed
  // (error 4031) or already defined at workbook level or on the same sheet
  // (error 4032). A definition that does not compile reports why and the
  // name is taken out again: a text that is no reference, a formula such as
  // "=1+2", error 4034 (only references are compiled, formulas given as text
  // are not); a reference to a sheet that is unknown or not given, error
  // 4011; one past an Excel 97 sheet's last row or column, error 4010. With
  // an error handler the result is then none and the list is as before.
  TXLSName* Add(std::u16string_view AName, const std::u16string& ADefinition, int32_t ALocalSheetId);
  // Local to the named sheet; an unknown sheet gives error 4016.
  TXLSName* Add(std::u16string_view AName, const std::u16string& ADefinition, std::u16string_view ASheetName);
  // A workbook-level name for the absolute reference of one cell or area of
  // the named sheet (the sheet name quoted when a reference needs it).
  TXLSName* Add(std::u16string_view AName, std::u16string_view ASheetName, int32_t ACol, int32_t ARow);
  TXLSName* Add(std::u16string_view AName, std::u16string_view ASheetName, int32_t ACol1, int32_t ARow1,
                int32_t ACol2, int32_t ARow2);

  // The workbook-level name of that text (any case); none when absent.
  TXLSName* Find(std::u16string_view AName);
  TXLSName* Items(int32_t AIndex) const { return static_cast<TXLSName*>(TXwDefinedNames::Items(AIndex)); }
  // The first name (in list order) whose Hit takes the cell.
  TXLSName* Hit(int32_t ASheetIndex, int32_t ACol, int32_t ARow) const;
  // The names of every workbook-level name and of every name local to sheet
  // ASheetId, each with its object when ASetObject.
  void ToStrings(int32_t ASheetId, std::vector<std::pair<std::u16string, TXLSName*>>& AList,
                 bool ASetObject) const;
  // One line per name: "name","definition","sheet name" ("Workbook" for a
  // workbook-level name, "Sheet not in the workbook" for one local to a
  // sheet the workbook does not hold).
  void DumpNames(std::vector<std::u16string>& AList) const;

  // After a file was read: every name is compiled (classified).
  void AfterRead();
  // Sheets were inserted (ACount > 0) at ASheetIndex or deleted (ACount < 0)
  // from it: the names' sheets, their tokens and their local sheets follow.
  void AdjustSheetIndex(int32_t ASheetIndex, int32_t ACount);

  TXLSFormulaHandler& Formulas() const { return FFormulas; }
  TXwManager& Manager() const;

private:
  friend class TXLSName;
  // Reports a numbered error through the workbook's error manager.
  void Error(std::u16string_view AText, int32_t AErrorNo) const;
  // Reports why ADefinition does not compile.
  void CompileError(const std::u16string& ADefinition) const;

  TXLSFormulaHandler& FFormulas;
};

// The list the workbook uses for its after-read and renumbering steps.
using TXLSNames_Int = TXLSNames;

class TXLSHyperlinks;

class TXLSHyperlink : public TXwHyperlink {
public:
  explicit TXLSHyperlink(TXLSHyperlinks* AOwner) : FOwner(AOwner) {}

  TXLSHyperlinks* Owner() const { return FOwner; }
  const std::u16string& Address() const { return RawAddress(); }
  // Sorts and encodes the text (see ClassifyHyperlinkAddress); a location in
  // the workbook also becomes the tooltip "#" and the text. The link's
  // Location (a place inside its old target) is cleared.
  void SetAddress(const std::u16string& AValue);
  const std::u16string& Description() const { return Display; }
  void SetDescription(const std::u16string& AValue) { Display = AValue; }
  const std::u16string& ToolTip() const { return Tooltip; }
  void SetToolTip(const std::u16string& AValue) { Tooltip = AValue; }
  // A location in the workbook: the cell after its last "!" (or the whole
  // address); true when it is one.
  bool GetWorkbookTarget(int32_t& ACol, int32_t& ARow) const;
  int32_t SheetIndex() const { return -1; }

protected:
  // The model stored an address text (a file was read, or SetAddress):
  // classify it.
  void RawAddressChanged() override;

private:
  TXLSHyperlinks* FOwner;
  bool FClassifying = false;
};

class TXLSHyperlinks : public TXwHyperlinks {
public:
  TXLSHyperlinks(TXLSClassFactory& AClassFactory, TXLSFormulaHandler& AFormulas)
      : TXwHyperlinks(AClassFactory), FFormulas(AFormulas) {}

  TXLSHyperlink* Add() { return static_cast<TXLSHyperlink*>(TXwHyperlinks::Add()); }
  TXLSHyperlink* Items(int32_t AIndex) const {
    return static_cast<TXLSHyperlink*>(TXwHyperlinks::Items(AIndex));
  }
  // The first hyperlink whose area holds the cell; none when none does.
  TXLSHyperlink* Find(int32_t ACol, int32_t ARow) const;
  TXLSFormulaHandler& Formulas() const { return FFormulas; }

private:
  TXLSFormulaHandler& FFormulas;
};

} // namespace tallyra
