#pragma once
// Places for the members of a worksheet, a sheet view and the workbook data
// that only the zip-packaged XML workbook format fills: on the Excel 97 road they are
// created, cleared and freed and nothing reads or writes their content. Each
// is its own class so that the code filling one later replaces just that
// class; until then they hold nothing.
//
// The conditional formats and data validations are real lists already,
// because the worksheet's structure editing moves, copies and deletes them
// with the cells: their items come from the class factory.

#include "workbook/CellAreas.h"
#include "workbook/ClassFactory.h"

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
class TXwProtectedRanges final : public TXwPlaceholder {};
class TXwScenarios final : public TXwPlaceholder {};
class TXwDataConsolidate final : public TXwPlaceholder {};
class TXwPhoneticPr final : public TXwPlaceholder {};
class TXwCustomProperties final : public TXwPlaceholder {};
class TXwIgnoredErrors final : public TXwPlaceholder {};
class TXwSmartTags final : public TXwPlaceholder {};
class TXwOleObjects final : public TXwPlaceholder {};
class TXwControls final : public TXwPlaceholder {};
class TXwWebPublishItems final : public TXwPlaceholder {};
class TXwPivotSelections final : public TXwPlaceholder {};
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

// Conditional formats and data validations: each Add asks the class factory
// for an item of the component's class.
class TXwFactoryMoveCopyList : public TXLSMoveCopyList {
public:
  TXwFactoryMoveCopyList(TXLSClassFactory& AClassFactory, TXLSClassFactoryType AItemType)
      : FClassFactory(AClassFactory), FItemType(AItemType) {}
  // Raises when the factory makes no item of this kind.
  TXLSMoveCopyItem* Add() override {
    return Append(CreateRequiredFactoryObject<TXLSMoveCopyItem>(FClassFactory, FItemType));
  }

protected:
  TXLSClassFactory& FClassFactory;

private:
  TXLSClassFactoryType FItemType;
};

class TXwConditionalFormattings : public TXwFactoryMoveCopyList {
public:
  explicit TXwConditionalFormattings(TXLSClassFactory& AClassFactory)
      : TXwFactoryMoveCopyList(AClassFactory, TXLSClassFactoryType::xcftConditionalFormat) {}
  TXwDataWorksheet* XwSheet() const { return FXwSheet; }
  void SetXwSheet(TXwDataWorksheet* AValue) { FXwSheet = AValue; }

private:
  TXwDataWorksheet* FXwSheet = nullptr;
};

class TXwDataValidations : public TXwFactoryMoveCopyList {
public:
  explicit TXwDataValidations(TXLSClassFactory& AClassFactory)
      : TXwFactoryMoveCopyList(AClassFactory, TXLSClassFactoryType::xcftDataValidationsMember) {}
};

} // namespace tallyra
