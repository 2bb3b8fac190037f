#pragma once
// TXLSDocument, the workbook component: the object a program makes for each
// workbook it reads or writes. It owns everything below it (the error
// manager, the class factory, the formula handler, the data container and,
// in Excel 97 mode, the BIFF object), loads a file or a stream into it after
// finding out its format, and switches a workbook to the Excel 97 format.
//
// Two file roads exist. Excel 97 workbooks (BIFF8 records in a compound
// document) are read here; a stream that begins with the zip signature is a
// zip-packaged XML workbook, which this component does not read: loading one
// raises "Zip-packaged workbooks can not be read", and a workbook outside
// Excel 97 mode can not be written. Setting Version to xvExcel97 replaces the
// workbook by the built-in empty Excel 97 workbook, so every workbook written
// starts from its records.

#include "component/FormulaHandler.h"
#include "component/XLSWorkbook.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tallyra {

class TXLSDocument;

// Makes the component's classes for the model: names, hyperlinks (and the
// model's own merged cells).
class TXLSClassFactoryImpl : public TXLSClassFactory {
public:
  explicit TXLSClassFactoryImpl(TXLSDocument& AOwner) : FOwner(AOwner) {}
  std::unique_ptr<TXLSObject> CreateAClass(TXLSClassFactoryType AClassType, TXLSObject* AClassOwner) override;

private:
  TXLSDocument& FOwner;
};

class TXLSDocument : public TXLSWorkbook {
public:
  using TPasswordEvent = std::function<void(TXLSDocument& ASender, std::u16string& APassword)>;

  // One worksheet "Sheet1", not in Excel 97 mode. ALocale gives the default
  // paper size and the separators of array texts (the environment's locale,
  // read once for the program, when none).
  explicit TXLSDocument(const TXwSystemLocale* ALocale = nullptr);
  // The worksheet objects first, then the BIFF object, the data container,
  // the formula handler, the class factory and the error manager.
  ~TXLSDocument() override;

  // Empties the workbook and leaves ADefaultSheetsCount (clamped to 0..255)
  // default worksheets, outside Excel 97 mode.
  void Clear(int32_t ADefaultSheetsCount);
  void Clear() override { Clear(1); }

  // A file by name: ".xls" and ".xlm" (any case) go to the Excel 97 reader
  // directly, others by the content of the file.
  void LoadFromFile(const std::u16string& AFilename);
  void Read() { LoadFromFile(Filename()); }
  // With AAutoDetect a stream that does not begin with the zip signature is
  // read as an Excel 97 workbook; the stream's position is where it was.
  void LoadFromStream(TStream& AStream, bool AAutoDetect = true);
  void LoadFromStream97(TStream& AStream);

  void Write();
  void SaveToFile(const std::u16string& AFilename);
  void SaveToStream(TStream& AStream);

  static std::u16string ComponentVersion() { return u"5.20.39"; }
  // xvExcel97 exactly while the BIFF object exists, xvExcel2007 otherwise.
  TExcelVersion Version() const;
  void SetVersion(TExcelVersion AValue);
  const std::u16string& Filename() const { return Manager().Filename(); }
  void SetFilename(const std::u16string& AValue) { Manager().SetFilename(AValue); }
  TXLSErrorManager& Errors() const { return *FErrors; }
  bool ReadVBA() const { return FReadVBA; }
  void SetReadVBA(bool AValue) { FReadVBA = AValue; }
  bool SkipExcel97Drawing() const { return FSkipExcel97Drw; }
  void SetSkipExcel97Drawing(bool AValue) { FSkipExcel97Drw = AValue; }
  const TPasswordEvent& OnPassword() const { return FPasswordEvent; }
  void SetOnPassword(TPasswordEvent AEvent) { FPasswordEvent = std::move(AEvent); }
  const std::u16string& Password() const { return Manager().Password(); }
  void SetPassword(const std::u16string& AValue) { Manager().SetPassword(AValue); }
  bool DirectRead() const { return Manager().DirectRead(); }
  void SetDirectRead(bool AValue) { Manager().SetDirectRead(AValue); }
  bool DirectWrite() const { return Manager().DirectWrite(); }
  void SetDirectWrite(bool AValue) { Manager().SetDirectWrite(AValue); }
  void SetOnReadCell(TXwManager::TCellReadWriteEvent AEvent) { Manager().SetOnReadCell(std::move(AEvent)); }
  void SetOnWriteCell(TXwManager::TCellReadWriteEvent AEvent) { Manager().SetOnWriteCell(std::move(AEvent)); }
  void SetOnProgress(TXwManager::TXLSProgressEvent AEvent) { Manager().SetOnProgress(std::move(AEvent)); }
  bool UseAlternateZip() const { return Manager().UseAlternateZip(); }
  void SetUseAlternateZip(bool AValue) { Manager().SetUseAlternateZip(AValue); }
  void SetDirectWriteArea(int32_t ASheetIndex, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

  // The texts boolean cells read as: one pair for the whole program.
  static const std::u16string& StrTRUE() { return TBIFF5::StrTRUE(); }
  static void SetStrTRUE(std::u16string_view AValue) { TBIFF5::SetStrTRUE(AValue); }
  static const std::u16string& StrFALSE() { return TBIFF5::StrFALSE(); }
  static void SetStrFALSE(std::u16string_view AValue) { TBIFF5::SetStrFALSE(AValue); }

private:
  friend class TXLSClassFactoryImpl;
  // A new BIFF object for an Excel 97 load, with the load options.
  TBIFF5& BeginExcel97Load();
  // After every successful load.
  void AfterRead();
  // ACount (clamped to 0..255) new default worksheets.
  void AddDefaultSheets(int32_t ACount);

  std::unique_ptr<TXLSErrorManager> FErrors;
  std::unique_ptr<TXLSClassFactoryImpl> FClassFactory;
  std::unique_ptr<TXLSFormulaHandler> FFormulas;
  std::unique_ptr<TXwManager> FManager;
  bool FReadVBA = false;
  TPasswordEvent FPasswordEvent;
  bool FSkipExcel97Drw = false;
};

} // namespace tallyra
