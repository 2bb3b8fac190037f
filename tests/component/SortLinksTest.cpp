// A sort takes each cell's hyperlink and each one-row merged area along with
// the row's cells, in the component and in what it saves; a merged area the
// sort would cut or leave over other rows refuses the sort, and nothing
// changes.

#include "ComponentTestUtil.h"
#include "StructureModel.h"
#include "component/XLSNames.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {
namespace {

using test::DumpCells;

class SortLinksTest : public ::testing::Test {
protected:
  // An Excel 97 workbook, which the component writes.
  SortLinksTest() { Doc->SetVersion(TExcelVersion::xvExcel97); }

  // The parts in text order, joined by spaces.
  static std::string Joined(std::vector<std::string> AParts) {
    std::sort(AParts.begin(), AParts.end());
    std::string text;
    for (const std::string& p : AParts)
      text += (text.empty() ? "" : " ") + p;
    return text;
  }
  // The areas of the sheet's hyperlinks with their addresses:
  // "C1:D1=http://x/c E1=http://x/e".
  static std::string Links(TXLSWorksheet& ASheet) {
    std::vector<std::string> parts;
    for (const auto& link : ASheet.Hyperlinks())
      parts.push_back(Utf16ToUtf8(link->AsString()) + "=" +
                      Utf16ToUtf8(static_cast<const TXLSHyperlink&>(*link).Address()));
    return Joined(parts);
  }
  static std::string Merged(TXLSWorksheet& ASheet) {
    std::vector<std::string> parts;
    for (const auto& area : ASheet.XwSheet().MergedCells())
      parts.push_back(Utf16ToUtf8(area->AsString()));
    return Joined(parts);
  }

  TXLSWorksheet& Sheet() { return *Doc->Items(0); }

  // Keys 3, 1, 2 in A1:A3 and the texts c, a, b in C1:C3: an ascending sort
  // takes row 1 to row 3, row 2 to row 1 and row 3 to row 2; a descending one
  // leaves row 1 and swaps rows 2 and 3.
  void Fill() {
    TXLSCellMMU& cells = Sheet().MMUCells();
    const std::u16string texts[] = {u"c", u"a", u"b"};
    for (int32_t r = 0; r < 3; ++r) {
      cells.StoreFloat(0, r, 0, r == 0 ? 3 : r);
      cells.StoreString(2, r, 0, texts[r]);
    }
  }
  void Link(const char16_t* AArea, const std::u16string& AAddress) {
    static_cast<TXLSHyperlink*>(static_cast<TBaseCellAreas&>(Sheet().Hyperlinks()).Add(AArea))
        ->SetAddress(AAddress);
  }
  // The areas of the text ("D1:E1 D5:E5") merged.
  void Merge(const char16_t* AAreas) {
    TCellAreas areas;
    areas.SetDelimitedText(AAreas);
    Sheet().MergeCells(areas);
    ASSERT_EQ(Merged(Sheet()), Utf16ToUtf8(AAreas));
  }

  test::TCapturingDocument Doc;
};

TEST_F(SortLinksTest, HyperlinksGoWithTheirCells) {
  struct TCase {
    const char* Name;
    bool Ascending;
    std::vector<std::pair<const char16_t*, const char16_t*>> Made; // area, address
    const char* Want;
  };
  // The sort is A1:D4 by column A; row 4 has no key and takes no part.
  const TCase cases[] = {
      {"a link goes with its cell", true, {{u"C1", u"http://x/c"}}, "C3=http://x/c"},
      {"descending",
       false,
       {{u"C1", u"http://x/c"}, {u"C2", u"http://x/a"}, {u"C3", u"http://x/b"}},
       "C1=http://x/c C2=http://x/b C3=http://x/a"},
      {"links past the last key row and right of the area stay",
       true,
       {{u"C4", u"http://x/4"}, {u"E1", u"http://x/e"}, {u"C2", u"http://x/a"}},
       "C1=http://x/a C4=http://x/4 E1=http://x/e"},
      {"a link across the area's right edge is cut there",
       true,
       {{u"C1:E1", u"http://x/ce"}},
       "C3:D3=http://x/ce E1=http://x/ce"},
      {"links over several rows are cut row by row",
       true,
       {{u"C1:C2", u"http://x/ca"}, {u"B3:C4", u"http://x/b4"}},
       "B2:C2=http://x/b4 B4:C4=http://x/b4 C1=http://x/ca C3=http://x/ca"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    Fill();
    Sheet().MMUCells().StoreString(5, 1, 0, u"f"); // a cell of a sorted row outside the area
    for (const auto& [area, address] : c.Made)
      Link(area, address);
    Sheet().Sort(0, 0, 3, 3, c.Ascending, false);
    EXPECT_EQ(DumpCells(Sheet()), c.Ascending ? "A1=1 C1='a' A2=2 C2='b' F2='f' A3=3 C3='c'"
                                              : "A1=3 C1='c' A2=2 C2='b' F2='f' A3=1 C3='a'");
    EXPECT_EQ(Links(Sheet()), c.Want);
    TXLSDocument saved;
    test::SaveAndLoad(*Doc, saved);
    EXPECT_EQ(Links(*saved.Items(0)), c.Want);
  }
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{});
}

TEST_F(SortLinksTest, AMergedAreaInOneSortedRowGoesWithIt) {
  Fill();
  // D5:E5 and D6:D7 lie below the last key, in rows that take no part.
  Merge(u"D1:E1 D5:E5 D6:D7");
  Sheet().Sort(0, 0, 4, 9999, true, false);
  EXPECT_EQ(Merged(Sheet()), "D3:E3 D5:E5 D6:D7");
  EXPECT_EQ(DumpCells(Sheet()), "A1=1 C1='a' A2=2 C2='b' A3=3 C3='c' D3=_ E3=_ D5=_ E5=_ D6=_ D7=_");
  TXLSDocument saved;
  test::SaveAndLoad(*Doc, saved);
  EXPECT_EQ(Merged(*saved.Items(0)), "D3:E3 D5:E5 D6:D7");
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{});
}

TEST_F(SortLinksTest, AMergedAreaTheSortWouldCutRefusesItAndNothingChanges) {
  struct TCase {
    const char* Name;
    const char16_t* Made;
    const char* Want;
  };
  // The sort is A1:E10000 by column A, large enough to report its progress:
  // rows 1 to 3 take part.
  const TCase cases[] = {
      {"over two sorted rows", u"D1:E1 D2:D3",
       "Can not sort A1:E3: the merged cells D2:D3 span several of its rows"},
      {"right of the sorted columns", u"E2:F2",
       "Can not sort A1:E3: the merged cells E2:F2 reach outside its rows and columns"},
      {"into a row below the last key", u"D3:D4",
       "Can not sort A1:E3: the merged cells D3:D4 reach outside its rows and columns"},
  };
  std::vector<TXLSProgressState> progress;
  Doc->SetOnProgress([&](TXLSProgressType, TXLSProgressState AState, double) { progress.push_back(AState); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().Clear();
    Fill();
    Link(u"C1", u"http://x/c");
    Link(u"C2:C3", u"http://x/ab");
    Merge(c.Made);
    const std::string cells = DumpCells(Sheet()), merged = Merged(Sheet());
    progress.clear();
    EXPECT_EQ(test::Raised([&] { Sheet().Sort(0, 0, 4, 9999, true, false); }), c.Want);
    EXPECT_EQ(DumpCells(Sheet()), cells);
    EXPECT_EQ(Links(Sheet()), "C1=http://x/c C2:C3=http://x/ab");
    EXPECT_EQ(Merged(Sheet()), merged);
    EXPECT_EQ(progress, std::vector<TXLSProgressState>{});
  }
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{});
}

} // namespace
} // namespace tallyra
