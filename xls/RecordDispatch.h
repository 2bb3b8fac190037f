#pragma once
// What becomes of each record the BIFF reader meets, as far as the record
// storages are concerned: kept unchanged, dropped (the model holds its content
// or the writer regenerates it), merged in place of a default record, left to
// its handler, and whether a marker record stands for its block. One table
// holds every decision; RecordDisposition looks a record up in it.

#include "workbook/XLSTypes.h"
#include "xls/RecordStorage.h"

#include <cstdint>
#include <span>

namespace tallyra {

enum class TRecordFate : uint8_t {
  rfKept,    // appended unchanged to the current storage
  rfDropped, // not kept
  rfDefault, // merged in place of its default record
  rfHandler  // the handler decides what it keeps (BOF, drawings kept raw, FEATHDR)
};

// From which file version a row's action applies.
enum class TRecordGate : uint8_t {
  rgAll,   // any version
  rgBIFF5, // xvExcel50 and later
  rgBIFF8, // xvExcel97 and later
  rgNever  // no version (a record no handler reads)
};

// Where a row applies; rows of one id are tried in table order.
enum class TRecordScope : uint8_t {
  rsAny,
  rsGlobals,  // in the workbook globals
  rsSheet,    // in a worksheet substream
  rsRawMSO,   // when drawing records are kept raw (SkipMSO)
  rsDecodeMSO // when drawing records go to the drawing units
};

struct TRecordDispatchRow {
  uint16_t RecId;
  TRecordScope Scope;
  TRecordGate Gate; // Fate and Marker apply from this version on...
  TRecordFate Fate;
  TRecordFate Otherwise; // ...and below it this fate, without marker
  uint16_t Marker;       // marker placed in the storage (0: none)
  TRecordGate ReadGate;  // from which version a handler reads the content
  const char* Name;
};

struct TRecordDispatchContext {
  TExcelVersion Version = TExcelVersion::xvExcel97;
  bool InSheet = false; // a worksheet substream, not the globals
  bool SkipMSO = false; // drawing records are kept raw
};

struct TRecordDisposition {
  TRecordFate Fate = TRecordFate::rfKept;
  uint16_t Marker = 0;      // also placed in the storage; 0 for none
  bool Interpreted = false; // a handler reads the record's content
  bool operator==(const TRecordDisposition&) const = default;
};

// The whole table, sorted by id.
std::span<const TRecordDispatchRow> RecordDispatchTable();

// The disposition of a record in the given context. The four BOF ids are
// left to their handler; ids the table does not list are kept.
TRecordDisposition RecordDisposition(uint16_t ARecId, const TRecordDispatchContext& AContext);

// Puts a record into AStorage as ADisposition says, after its handler ran:
// merged in place of its default record (and kept as it is when AStorage has
// no default of that id, so nothing is lost), then its marker, or appended.
// Dropped records and those left to their handler change nothing here.
void StoreRecord(TRecordStorage& AStorage, const TRecordDisposition& ADisposition, const TBIFFHeader& AHeader,
                 std::span<const uint8_t> ABody);

} // namespace tallyra
