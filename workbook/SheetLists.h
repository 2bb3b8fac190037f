#pragma once
// The lists and members of a worksheet, a sheet view and the workbook data
// beside the cells and the settings: conditional formats and validations
// (ConditionalFormats.h, DataValidations.h), the members only the
// zip-packaged XML workbook format fills (SheetExtras.h), and places for the
// layers not built here (comments, pivot tables, sorting, drawings,
// autofilters): on the Excel 97 road those are created, cleared and freed and
// hold nothing. Each is its own class so that the code filling one later
// replaces just that class.

#include "workbook/CellAreas.h"
#include "workbook/ClassFactory.h"
#include "workbook/ConditionalFormats.h"
#include "workbook/DataValidations.h"
#include "workbook/SheetExtras.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallyra {

class TXwDataWorksheet;

// The common base of the placeholders: nothing to clear yet.
class TXwPlaceholder : public TXLSObject {
public:
  virtual void Clear() {}
};

class TXwComments final : public TXwPlaceholder {};
class TXwPivotTables final : public TXwPlaceholder {};
class TXwSortState final : public TXwPlaceholder {};
class TXwDrawingDocument final : public TXwPlaceholder {};
// The class factory's autofilter (xcftAutofilter) and drawing (xcftDrawing)
// derive from these.
class TXwAutofilter : public TXwPlaceholder {};
class TXwDrawing : public TXwPlaceholder {};

// The sheet's tables (zip road): only their names are known here, for the
// workbook's table search.
class TXwTables final : public TXwPlaceholder {
public:
  int32_t Count() const { return static_cast<int32_t>(FNames.size()); }
  const std::u16string& Name(int32_t AIndex) const { return FNames.at(static_cast<size_t>(AIndex)); }
  void Add(std::u16string AName) { FNames.push_back(std::move(AName)); }
  void Clear() override { FNames.clear(); }

private:
  std::vector<std::u16string> FNames;
};

} // namespace tallyra
