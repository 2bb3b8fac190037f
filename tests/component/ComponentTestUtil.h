#pragma once
// Helpers shared by the component tests: a fixed locale, reports caught
// through the error manager's handler, and UTF-16 texts printed readably.

#include "component/XLSDocument.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/Stream.h"
#include "workbook/Types.h"
#include "xls/CompoundFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tallyra {

// gtest prints UTF-16 strings as code units; as UTF-8 they read.
inline void PrintTo(const std::u16string& AText, std::ostream* AOut) {
  *AOut << '"' << Utf16ToUtf8(AText) << '"';
}

namespace test {

// Letter paper, point decimals and commas between list items.
class TFixedLocale : public TXwSystemLocale {
public:
  std::u16string PaperCode = u"1";
  char16_t Decimal = u'.';
  char16_t List = u',';
  bool PaperSizeCode(std::u16string& ACode) const override {
    ACode = PaperCode;
    return !PaperCode.empty();
  }
  char16_t DecimalSeparator() const override { return Decimal; }
  char16_t ListSeparator() const override { return List; }
};

// One numbered report the handler took.
struct TReport {
  TXLSErrorLevel Level;
  std::u16string Text;
};

// A component whose error manager hands every report to a list instead of
// raising it.
struct TCapturingDocument {
  TFixedLocale Locale;
  std::unique_ptr<TXLSDocument> Doc;
  std::vector<TReport> Reports;

  TCapturingDocument() : Doc(std::make_unique<TXLSDocument>(&Locale)) {
    Doc->Errors().SetOnError([this](TXLSErrorManager&, TXLSErrorLevel ALevel, const std::u16string& AText) {
      Reports.push_back({ALevel, AText});
    });
  }
  TXLSDocument& operator*() const { return *Doc; }
  TXLSDocument* operator->() const { return Doc.get(); }
  // The texts of the reports so far, forgetting them.
  std::vector<std::u16string> TakeReports() {
    std::vector<std::u16string> texts;
    for (const TReport& r : Reports)
      texts.push_back(r.Text);
    Reports.clear();
    return texts;
  }
};

// The workbook stream of ADoc saved.
inline TBytes SavedWorkbookStream(TXLSDocument& ADoc) {
  TMemoryStream copy;
  ADoc.SaveToStream(copy);
  return TCompoundFile::Open(copy.Data())->Root().Find(u"Workbook")->Data();
}

// A file held in memory (a compound document, or a bare workbook stream)
// loaded into ADoc.
inline void LoadFromBytes(TXLSDocument& ADoc, const TBytes& AFile) {
  TPointerMemoryStream in(AFile.data(), static_cast<int64_t>(AFile.size()));
  ADoc.LoadFromStream(in, true);
}

// ADoc saved to memory and loaded into AInto.
inline void SaveAndLoad(TXLSDocument& ADoc, TXLSDocument& AInto) {
  TMemoryStream copy;
  ADoc.SaveToStream(copy);
  copy.SetPosition(0);
  AInto.LoadFromStream(copy, true);
}

// The message of what AAction raised; none when it returned.
inline std::optional<std::string> Raised(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// The worksheets whose first view says their tab is selected, by index.
inline std::vector<int32_t> SelectedSheets(TXLSDocument& ADoc) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < ADoc.Count(); ++i) {
    const TXwSheetViews& views = ADoc.Items(i)->XwSheet().SheetViews();
    if (views.Count() > 0 && views.Items(0)->TabSelected) out.push_back(i);
  }
  return out;
}

// The number of the last error the document's manager reported.
inline int32_t LastError(const TXLSDocument& ADoc) { return ADoc.Errors().LastError(); }

// An Excel 97 workbook of Sheet1 and Sheet3 that had a Sheet2 between them,
// with the workbook names Lost, made as =Sheet2!$B$2:$C$3 before its sheet
// was deleted, and Control (=Sheet3!$A$1).
inline void MakeNameOfADeletedSheet(TXLSDocument& ADoc) {
  ADoc.SetVersion(TExcelVersion::xvExcel97);
  ADoc.Add();
  ADoc.Add();
  ASSERT_NE(ADoc.Names().Add(u"Lost", u"Sheet2", 1, 1, 2, 2), nullptr);
  ASSERT_NE(ADoc.Names().Add(u"Control", u"Sheet3", 0, 0), nullptr);
  ADoc.Delete(1, 1);
}

} // namespace test
} // namespace tallyra
