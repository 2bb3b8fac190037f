// The reader in linear time on every repeatable record kind: for each kind, a
// BIFF8 workbook whose globals or one sheet hold N records of that kind
// (N = 1,000, 4,000, 16,000, 64,000), made here record by record, read whole
// into the workbook model from memory. The counter "per_record" is the read
// time (the load, without making and freeing the model) divided by N; at 64,000 it should stay within twice
// its value at 1,000 for every kind (a read that searches, rebuilds or sorts everything read so far at each
// record grows with N instead).
//
//   build/bench/bench_xls_record_kinds                      every kind and N
//   build/bench/bench_xls_record_kinds --benchmark_filter=MERGEDCELLS
//   build/bench/bench_xls_record_kinds --table              the kind x N table only
#include "workbook/CellStore.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "xls/BIFF5.h"
#include "xls/CompoundFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

// ---- A small BIFF8 record builder ------------------------------------------

struct TBody {
  TBytes B;
  TBody& U8(uint32_t V) {
    B.push_back(uint8_t(V));
    return *this;
  }
  TBody& W(uint32_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
    return *this;
  }
  TBody& L(uint32_t V) { return W(V & 0xFFFF).W(V >> 16); }
  TBody& Zeros(size_t N) {
    B.insert(B.end(), N, 0);
    return *this;
  }
  TBody& Raw(std::initializer_list<uint8_t> ABytes) {
    B.insert(B.end(), ABytes);
    return *this;
  }
  // 8-bit characters, as the compressed form of a BIFF8 string holds them.
  TBody& Chars(const std::string& S) {
    B.insert(B.end(), S.begin(), S.end());
    return *this;
  }
  // XLUnicodeString: 16-bit count, option byte, compressed characters.
  TBody& Str16(const std::string& S) { return W(uint32_t(S.size())).U8(0).Chars(S); }
  // ShortXLUnicodeString: 8-bit count, option byte, characters.
  TBody& Str8(const std::string& S) { return U8(uint32_t(S.size())).U8(0).Chars(S); }
};

struct TStream {
  TBytes Bytes;
  int64_t Records = 0;
  void Add(uint16_t AId, const TBytes& ABody) {
    Bytes.push_back(uint8_t(AId));
    Bytes.push_back(uint8_t(AId >> 8));
    Bytes.push_back(uint8_t(ABody.size()));
    Bytes.push_back(uint8_t(ABody.size() >> 8));
    Bytes.insert(Bytes.end(), ABody.begin(), ABody.end());
    ++Records;
  }
  void Add(uint16_t AId, const TBody& ABody) { Add(AId, ABody.B); }
  // A body longer than a record holds, split into CONTINUE records at the
  // given offsets (each piece at most 8,224 bytes).
  void AddLong(uint16_t AId, const TBytes& ABody, const std::vector<size_t>& ACuts) {
    size_t at = 0;
    uint16_t id = AId;
    for (size_t cut : ACuts) {
      Add(id, TBytes(ABody.begin() + ptrdiff_t(at), ABody.begin() + ptrdiff_t(cut)));
      at = cut;
      id = 0x003C;
    }
    Add(id, TBytes(ABody.begin() + ptrdiff_t(at), ABody.end()));
  }
};

TBytes BOF(uint16_t AType) {
  return TBody().W(0x0600).W(AType).Raw({0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 0x06, 0x04, 0, 0}).B;
}

TBody Cell(uint32_t ARow, uint32_t ACol) { return TBody().W(ARow).W(ACol).W(15); }

std::string Numbered(const char* APrefix, int64_t AIndex) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%06lld", APrefix, static_cast<long long>(AIndex));
  return buf;
}

// What a kind adds: to the globals before the sheet list, after it, and to
// the sheet (N is the number of records, or of record groups, of the kind).
struct TKind {
  const char* Name;
  std::function<void(TStream&, int64_t)> Globals;   // before BOUNDSHEET
  std::function<void(TStream&, int64_t)> AfterList; // after BOUNDSHEET (SST, names)
  std::function<void(TStream&, int64_t)> Sheet;
  int64_t ExtraSheets = 0; // BOUNDSHEET: N - 1 more sheets
};

// The row and column of the i-th cell of a sheet filled 100 cells a row.
uint32_t RowOf(int64_t i) { return uint32_t(i / 100); }
uint32_t ColOf(int64_t i) { return uint32_t(i % 100); }

// The workbook stream: globals with the default fonts and formats, the
// kind's records, one sheet (or N for BOUNDSHEET) with the kind's records.
TBytes MakeStream(const TKind& AKind, int64_t AN) {
  TStream g;
  g.Add(0x0809, BOF(0x0005));
  g.Add(0x0042, TBody().W(1200)); // CODEPAGE
  const TBody font = TBody().W(200).W(0).W(0x7FFF).W(400).W(0).U8(0).U8(0).U8(0).U8(0).Str8("Arial");
  for (int i = 0; i < 4; ++i)
    g.Add(0x0031, font);
  const TBody styleXF = TBody().W(0).W(0).W(0xFFF5).W(0x20).Zeros(10).W(0x20C0);
  for (int i = 0; i < 15; ++i)
    g.Add(0x00E0, styleXF);
  g.Add(0x00E0, TBody().W(0).W(0).W(0x0001).W(0x20).Zeros(10).W(0x20C0));
  if (AKind.Globals) AKind.Globals(g, AN);
  const int64_t sheets = 1 + (AKind.ExtraSheets ? AN - 1 : 0);
  std::vector<size_t> boundsheetAt;
  for (int64_t s = 0; s < sheets; ++s) {
    boundsheetAt.push_back(g.Bytes.size() + 4);
    g.Add(0x0085, TBody().L(0).U8(0).U8(0).Str8(Numbered("Sheet", s)));
  }
  if (AKind.AfterList) AKind.AfterList(g, AN);
  g.Add(0x000A, TBody());

  for (int64_t s = 0; s < sheets; ++s) {
    const auto pos = uint32_t(g.Bytes.size());
    for (int i = 0; i < 4; ++i)
      g.Bytes[boundsheetAt[size_t(s)] + size_t(i)] = uint8_t(pos >> (8 * i));
    g.Add(0x0809, BOF(0x0010));
    g.Add(0x0200, TBody().L(0).L(uint32_t(AN / 100 + 1)).W(0).W(100).W(0)); // DIMENSIONS
    if (s == 0 && AKind.Sheet) AKind.Sheet(g, AN);
    g.Add(0x023E, TBody().W(0x06B6).W(0).W(0).L(0x40).W(0).W(0).L(0)); // WINDOW2
    g.Add(0x000A, TBody());
  }
  return g.Bytes;
}

// An SST of AN strings, split into CONTINUE records between strings.
void AddSST(TStream& AS, int64_t AN) {
  TBody body = TBody().L(uint32_t(AN)).L(uint32_t(AN));
  std::vector<size_t> cuts;
  size_t start = 0;
  for (int64_t i = 0; i < AN; ++i) {
    const std::string text = Numbered("Text ", i);
    if (body.B.size() + 3 + text.size() - start > 8224) {
      cuts.push_back(body.B.size());
      start = body.B.size();
    }
    body.Str16(text);
  }
  AS.AddLong(0x00FC, body.B, cuts);
}

// The internal SUPBOOK and an EXTERNSHEET of one entry (the first sheet).
void AddSelfReferences(TStream& AS) {
  AS.Add(0x01AE, TBody().W(1).W(0x0401));
  AS.Add(0x0017, TBody().W(1).W(0).W(0).W(0));
}

// A FORMULA record of a cell with its tokens.
TBody FormulaAt(uint32_t ARow, uint32_t ACol, uint16_t AFlags, const TBytes& ATokens) {
  TBody f = Cell(ARow, ACol).L(0).L(0).W(AFlags).L(0).W(uint32_t(ATokens.size()));
  f.B.insert(f.B.end(), ATokens.begin(), ATokens.end());
  return f;
}

// The same of the i-th cell.
TBody Formula(int64_t i, uint16_t AFlags, const TBytes& ATokens) {
  return FormulaAt(RowOf(i), ColOf(i), AFlags, ATokens);
}

// A FORMULA of the cell (ARow, ACol) that uses the shared formula anchored
// at (AAnchor, ACol).
void AddSharedCell(TStream& AS, uint32_t ARow, uint32_t AAnchor, uint32_t ACol) {
  AS.Add(0x0006, FormulaAt(ARow, ACol, 0x0008, TBody().U8(0x01).W(AAnchor).W(ACol).B));
}
// The SHRFMLA of the rows AFirst..ALast of column ACol (it follows the
// FORMULA of its first cell).
void AddSHRFMLA(TStream& AS, uint32_t AFirst, uint32_t ALast, uint32_t ACol) {
  AS.Add(0x04BC, TBody().W(AFirst).W(ALast).U8(ACol).U8(ACol).U8(0).U8(1).W(3).U8(0x1E).W(7));
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"FONT",
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0031, TBody()
                             .W(200 + uint32_t(i % 400))
                             .W(0)
                             .W(8 + uint32_t(i % 50))
                             .W(400)
                             .W(0)
                             .U8(0)
                             .U8(0)
                             .U8(0)
                             .U8(0)
                             .Str8(Numbered("Font", i)));
       },
       {},
       {}},
      {"FORMAT",
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x041E, TBody().W(uint32_t(164 + i)).Str16(Numbered("0.00\" u", i) + "\""));
       },
       {},
       {}},
      {"XF",
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x00E0, TBody()
                             .W(0)
                             .W(uint32_t(i % 50))
                             .W(0x0001)
                             .W(0x20)
                             .U8(0)
                             .U8(0)
                             .W(uint32_t(i % 7))
                             .W(0)
                             .L(uint32_t(i % 64))
                             .W(0x20C0 + uint32_t(i % 56)));
       },
       {},
       {}},
      {"STYLE",
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0293, TBody().W(0).Str16(Numbered("Style", i)));
       },
       {},
       {}},
      {"BOUNDSHEET", {}, {}, {}, 1},
      {"NAME",
       {},
       [](TStream& s, int64_t n) {
         AddSelfReferences(s);
         for (int64_t i = 0; i < n; ++i) {
           const std::string name = Numbered("Name", i);
           s.Add(0x0018, TBody()
                             .W(0)
                             .U8(0)
                             .U8(uint32_t(name.size()))
                             .W(7)
                             .W(0)
                             .W(0)
                             .Zeros(4)
                             .U8(0)
                             .Chars(name)
                             .U8(0x3A)
                             .W(0)
                             .W(uint32_t(i % 65536))
                             .W(0xC000));
         }
       },
       {}},
      {"SUPBOOK+EXTERNNAME",
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n / 2; ++i) {
           s.Add(0x01AE, TBody()
                             .W(1)
                             .Str16(Numbered("\x01"
                                             "book",
                                             i) +
                                    ".xls")
                             .Str16("Data"));
           s.Add(0x0023, TBody().W(0).L(0).Str8(Numbered("Ext", i)).W(2).U8(0x1C).U8(0x17));
         }
         s.Add(0x01AE, TBody().W(1).W(0x0401));
         s.Add(0x0017, TBody().W(1).W(uint32_t(n / 2)).W(0).W(0));
       },
       {}},
      {"EXTERNSHEET",
       {},
       [](TStream& s, int64_t n) {
         // One entry each: the records are timed, not one table continued
         // in CONTINUE records.
         s.Add(0x01AE, TBody().W(1).W(0x0401));
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0017, TBody().W(1).W(0).W(0).W(0));
       },
       {}},
      {"SST", {}, [](TStream& s, int64_t n) { AddSST(s, n); }, {}},
      {"LABELSST",
       {},
       [](TStream& s, int64_t n) { AddSST(s, n); },
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x00FD, Cell(RowOf(i), ColOf(i)).L(uint32_t(i)));
       }},
      {"LABEL",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0204, Cell(RowOf(i), ColOf(i)).Str16(Numbered("Label ", i)));
       }},
      {"RK",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x027E, Cell(RowOf(i), ColOf(i)).L((uint32_t(i) << 2) | 2));
       }},
      {"NUMBER",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0203, Cell(RowOf(i), ColOf(i)).L(0x9999999A).L(0x3FB99999));
       }},
      {"MULRK",
       {},
       {},
       [](TStream& s, int64_t n) {
         // One record of 10 cells per row.
         for (int64_t i = 0; i < n; ++i) {
           TBody b = TBody().W(uint32_t(i)).W(0);
           for (uint32_t c = 0; c < 10; ++c)
             b.W(15).L(((uint32_t(i) + c) << 2) | 2);
           s.Add(0x00BD, b.W(9));
         }
       }},
      {"ROW",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x0208, TBody().W(uint32_t(i)).W(0).W(1).W(0x0120).W(0).W(0).W(0x0140).W(15));
       }},
      {"COLINFO",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i) {
           const auto col = uint32_t(i % 256);
           s.Add(0x007D, TBody().W(col).W(col).W(2000 + uint32_t(i % 3000)).W(15).W(0).W(0));
         }
       }},
      {"MERGEDCELLS",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x00E5, TBody().W(1).W(RowOf(2 * i)).W(RowOf(2 * i)).W(ColOf(2 * i)).W(ColOf(2 * i) + 1));
       }},
      {"HLINK",
       {},
       {},
       [](TStream& s, int64_t n) {
         const std::string url = "http://example.invalid/";
         for (int64_t i = 0; i < n; ++i) {
           TBody b = TBody().W(RowOf(i)).W(RowOf(i)).W(ColOf(i)).W(ColOf(i));
           b.Raw({0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9,
                  0x0B});
           b.L(2).L(0x03);
           b.Raw({0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9,
                  0x0B});
           b.L(uint32_t(2 * (url.size() + 1)));
           for (char c : url)
             b.W(uint8_t(c));
           s.Add(0x01B8, b.W(0));
         }
       }},
      {"NOTE",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x001C, TBody().W(RowOf(i)).W(ColOf(i)).W(0).W(uint32_t(i + 1)).Str16("Author").U8(0));
       }},
      {"CONDFMT+CF",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i) {
           const uint32_t r = RowOf(i), c = ColOf(i);
           s.Add(0x01B0, TBody().W(1).W(uint32_t(i + 1) << 1).W(r).W(r).W(c).W(c).W(1).W(r).W(r).W(c).W(c));
           s.Add(0x01B1, TBody().U8(1).U8(3).W(3).W(0).L(0x003FFFFF).W(0).U8(0x1E).W(uint32_t(i % 1000)));
         }
       }},
      {"DVAL+DV",
       {},
       {},
       [](TStream& s, int64_t n) {
         s.Add(0x01B2, TBody().W(0).L(0).L(0).L(0xFFFFFFFF).L(uint32_t(n)));
         for (int64_t i = 0; i < n; ++i) {
           const uint32_t r = RowOf(i), c = ColOf(i);
           TBody dv = TBody().L(0x00040101); // whole numbers between, blank allowed, show the error
           for (int k = 0; k < 4; ++k)
             dv.W(1).U8(0).U8(0); // empty title and text strings (one NUL character)
           dv.W(3).W(0).U8(0x1E).W(1).W(3).W(0).U8(0x1E).W(9).W(1).W(r).W(r).W(c).W(c);
           s.Add(0x01BE, dv);
         }
       }},
      {"SHRFMLA",
       {},
       {},
       [](TStream& s, int64_t n) {
         // A shared formula of each cell's own (the FORMULA, then its SHRFMLA).
         for (int64_t i = 0; i < n; ++i) {
           AddSharedCell(s, RowOf(i), RowOf(i), ColOf(i));
           AddSHRFMLA(s, RowOf(i), RowOf(i), ColOf(i));
         }
       }},
      {"SHRFMLA overlapping",
       {},
       {},
       [](TStream& s, int64_t n) {
         // One column of shared formulas of two rows each, each range
         // overlapping the next (no file Excel writes has them; other
         // writers and crafted files may): the first in file order wins.
         for (int64_t i = 0; i < n; ++i) {
           const auto r = uint32_t(i);
           AddSharedCell(s, r, r, 0);
           AddSHRFMLA(s, r, r + 1, 0);
         }
       }},
      {"SHRFMLA after overlap",
       {},
       {},
       [](TStream& s, int64_t n) {
         // One overlapping pair at the top of the column, then N cells of
         // ordinary shared formulas of ten rows each below it.
         AddSharedCell(s, 0, 0, 0);
         AddSHRFMLA(s, 0, 1, 0);
         AddSharedCell(s, 1, 1, 0);
         AddSHRFMLA(s, 1, 2, 0);
         for (int64_t i = 0; i < n; ++i) {
           const auto r = uint32_t(3 + i), anchor = uint32_t(3 + i / 10 * 10);
           AddSharedCell(s, r, anchor, 0);
           if (r == anchor) AddSHRFMLA(s, r, std::min<uint32_t>(r + 9, uint32_t(n + 2)), 0);
         }
       }},
      {"ARRAY",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i) {
           const uint32_t r = RowOf(i), c = ColOf(i);
           s.Add(0x0006, Formula(i, 0, TBody().U8(0x01).W(r).W(c).B));
           s.Add(0x0221, TBody().W(r).W(r).U8(c).U8(c).W(0).L(0).W(3).U8(0x1E).W(7));
         }
       }},
      {"TABLE",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i) {
           const uint32_t r = RowOf(i) + 1, c = ColOf(i) + 1;
           s.Add(0x0006, Formula(i + 101, 0, TBody().U8(0x02).W(r).W(c).B));
           s.Add(0x0236, TBody().W(r).W(r).U8(c).U8(c).W(0).W(0).W(0).W(0).W(0));
         }
       }},
      {"HORIZONTALPAGEBREAKS",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x001B, TBody().W(1).W(uint32_t(i % 65535) + 1).W(0).W(255));
       }},
      {"SELECTION",
       {},
       {},
       [](TStream& s, int64_t n) {
         for (int64_t i = 0; i < n; ++i)
           s.Add(0x001D,
                 TBody().U8(3).W(RowOf(i)).W(ColOf(i)).W(0).W(1).W(RowOf(i)).W(RowOf(i)).U8(ColOf(i)).U8(
                     ColOf(i)));
       }},
  };
  return kinds;
}

struct TFile {
  TBytes Bytes;
  int64_t Records = 0;
};

const TFile& FileOf(const TKind& AKind, int64_t AN) {
  static std::map<std::pair<std::string, int64_t>, TFile> files;
  TFile& f = files[{AKind.Name, AN}];
  if (f.Bytes.empty()) {
    TCompoundFile doc;
    doc.Root().CreateStream(u"Workbook").SetData(MakeStream(AKind, AN));
    f.Bytes = doc.SaveToBytes();
    f.Records = AN;
  }
  return f;
}

// Reads the file whole into a workbook model and returns the seconds the
// read took (the model's making and freeing are not counted: freeing 64,000
// names or sheets costs the allocator more per object than freeing 1,000,
// which says nothing of the reader); a failed read stops the run. AShow
// prints what the model holds (--check).
double Read(const TBytes& AFile, bool AShow = false) {
  TXwPlainClassFactory factory;
  TXLSErrorManager errors;
  TXwManager manager{factory, errors};
  TBIFF5 xls{manager};
  TPointerMemoryStream s(AFile.data(), static_cast<int64_t>(AFile.size()));
  const auto t0 = std::chrono::steady_clock::now();
  xls.LoadFromStream(&s);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  benchmark::DoNotOptimize(manager.Worksheets().Count());
  if (!AShow) return seconds;
  TXwDataWorksheet& sheet = *manager.Worksheets().Items(0);
  TXLSCellMMU& cells = sheet.Cells();
  int64_t count = 0;
  cells.BeginIterate(0);
  while (cells.IterateNext())
    ++count;
  std::printf(
      "  sheets %d fonts %d xfs %d numfmts %d styles %d names %d cells %lld merged %d links %d columns %d "
      "selections %d rowbreaks %d warnings %d\n",
      manager.Worksheets().Count(), manager.StyleSheet().Fonts().Count(), manager.StyleSheet().XFs().Count(),
      manager.StyleSheet().NumFmts().Count(), xls.Styles().Count(), manager.Workbook().DefinedNames().Count(),
      static_cast<long long>(count), sheet.MergedCells().Count(), sheet.Hyperlinks().Count(),
      sheet.Columns().Count(), sheet.SheetViews().Count() ? sheet.SheetViews()[0]->Selection.Count() : 0,
      sheet.RowBreaks().Count(), errors.HintCount());
  return seconds;
}

void BM_ReadKind(benchmark::State& AState, const TKind* AKind) {
  const TFile& file = FileOf(*AKind, AState.range(0));
  for (auto _ : AState)
    AState.SetIterationTime(Read(file.Bytes));
  AState.counters["per_record"] =
      benchmark::Counter(static_cast<double>(file.Records),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  for (const TKind& kind : Kinds())
    benchmark::RegisterBenchmark(kind.Name, BM_ReadKind, &kind)
        ->Arg(1000)
        ->Arg(4000)
        ->Arg(16000)
        ->Arg(64000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

// --table: the best of a few reads per kind and N, as one table of the time
// per record (microseconds) and the ratio of 64,000 to 1,000.
int Table() {
  std::printf("%-22s %12s %12s %12s %12s %8s\n", "kind (us/record)", "1000", "4000", "16000", "64000",
              "64k/1k");
  bool allWithin = true;
  for (const TKind& kind : Kinds()) {
    std::printf("%-22s", kind.Name);
    double first = 0, last = 0;
    for (int64_t n : {1000, 4000, 16000, 64000}) {
      const TFile& file = FileOf(kind, n);
      double best = 1e30;
      double spent = 0;
      for (int run = 0; run < 7 && (run < 3 || spent < 0.5); ++run) {
        const double t = Read(file.Bytes);
        best = std::min(best, t);
        spent += t;
      }
      const double per = best / static_cast<double>(n) * 1e6;
      if (n == 1000) first = per;
      last = per;
      std::printf(" %12.3f", per);
      std::fflush(stdout);
    }
    const double ratio = last / first;
    allWithin = allWithin && ratio <= 2.0;
    std::printf(" %8.2f%s\n", ratio, ratio <= 2.0 ? "" : "  (over 2)");
  }
  return allWithin ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process: otherwise glibc hands a large
  // model's memory back after every read and the next read pays a page fault
  // per page again, a cost that depends on the size of the heap and not on
  // the reader (it made the 4,000-XF workbook look 7 times slower per record
  // than the 2,000-XF one).
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) return Table();
    if (std::strcmp(argv[i], "--check") == 0) {
      for (const TKind& kind : Kinds()) {
        std::printf("%s, N = 1000:\n", kind.Name);
        Read(FileOf(kind, 1000).Bytes, true);
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
