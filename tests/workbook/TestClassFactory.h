#pragma once
// A class factory as the component's would be: it makes its own subclasses
// of the model's merged-cell, hyperlink and name classes, remembers what it
// was asked for, and can be told to make an object of the wrong class.

#include "workbook/ClassFactory.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Worksheet.h"

#include <map>
#include <memory>

namespace tallyra::test {

class TTestMergedCells : public TXwMergedCells {
public:
  using TXwMergedCells::TXwMergedCells;
};
class TTestMergedCell : public TXwMergedCell {};
class TTestHyperlinks : public TXwHyperlinks {
public:
  using TXwHyperlinks::TXwHyperlinks;
};
class TTestHyperlink : public TXwHyperlink {
public:
  TXLSObject* Owner = nullptr;
  int RawAddressCalls = 0;

protected:
  void RawAddressChanged() override { ++RawAddressCalls; }
};
class TTestDefinedNames : public TXwDefinedNames {
public:
  using TXwDefinedNames::TXwDefinedNames;
};
class TTestDefinedName : public TXwDefinedName {};

class TTestClassFactory : public TXLSClassFactory {
public:
  std::map<TXLSClassFactoryType, int> Calls;
  bool WrongClass = false; // every kind gets a plain TXLSObject

  std::unique_ptr<TXLSObject> CreateAClass(TXLSClassFactoryType AClassType, TXLSObject* AOwner) override {
    ++Calls[AClassType];
    if (WrongClass) return std::make_unique<TXLSObject>();
    switch (AClassType) {
    case TXLSClassFactoryType::xcftMergedCells:
      return std::make_unique<TTestMergedCells>(*this);
    case TXLSClassFactoryType::xcftMergedCellsMember:
      return std::make_unique<TTestMergedCell>();
    case TXLSClassFactoryType::xcftHyperlinks:
      return std::make_unique<TTestHyperlinks>(*this);
    case TXLSClassFactoryType::xcftHyperlinksMember: {
      auto link = std::make_unique<TTestHyperlink>();
      link->Owner = AOwner;
      return link;
    }
    case TXLSClassFactoryType::xcftNames:
      return std::make_unique<TTestDefinedNames>(*this);
    case TXLSClassFactoryType::xcftNamesMember:
      return std::make_unique<TTestDefinedName>();
    default:
      return nullptr;
    }
  }
};

} // namespace tallyra::test
