// Random sequences of structure edits (rows and columns inserted, deleted and
// cleared, rectangles copied and moved within and between sheets, cells
// exchanged, areas merged and sorted) applied to two worksheets and to the
// plain model of StructureModel.h, compared after every step, with the audit
// of format and string uses after every step. A failure names its seed.

#include "ComponentTestUtil.h"
#include "StructureDriver.h"
#include "workbook/StyleAudit.h"
#include "workbook/XFEditor.h"

namespace tallyra {
namespace {

class StructureRandomTest : public ::testing::Test {
protected:
  StructureRandomTest() {
    Doc->Add();
    // A few formats besides 0; the test holds a use of each.
    TXwXFEditor& editor = Doc->Manager().StyleSheet().XFEditor();
    for (int32_t i = 0; i < 3; ++i) {
      editor.BeginEdit(nullptr);
      editor.SetFontSize(11 + i);
      XF.push_back(editor.EndEdit()->Index());
      editor.UseStyle(XF.back());
    }
  }

  TXLSWorksheet& Sheet(int32_t AIndex) { return *Doc->Items(AIndex); }

  std::vector<std::string> Audit() {
    TXwUseCensus census;
    for (int32_t i = 0; i < Doc->Count(); ++i) {
      census.AddCells(Sheet(i).MMUCells());
      for (const auto& run : Sheet(i).XwSheet().Columns())
        if (run && run->Style) census.AddXF(run->Style->Index());
    }
    for (const int32_t x : XF)
      census.AddXF(x);
    return AuditStyleUses(Doc->Manager().StyleSheet(), &Doc->Manager().SST(), census);
  }

  test::TCapturingDocument Doc;
  std::vector<int32_t> XF;
};

TEST_F(StructureRandomTest, EditsAgreeWithThePlainModel) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int32_t s = 0; s < 2; ++s)
      Sheet(s).Clear();
    test::TStructureDriver driver(*Doc, XF, seed);
    for (int32_t step = 0; step < 80; ++step) {
      std::string what;
      Doc.Reports.clear();
      const bool refused = driver.Step(what);
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
      if (refused) {
        ASSERT_EQ(Doc.TakeReports(),
                  std::vector<std::u16string>{u"E3009: Can not change part of a merged cell"});
      } else {
        ASSERT_EQ(Doc.TakeReports(), std::vector<std::u16string>{});
      }
      for (int32_t i = 0; i < 2; ++i)
        ASSERT_EQ(test::CompareWithModel(Sheet(i), driver.Model[i]), std::vector<std::string>{})
            << "sheet " << i;
      ASSERT_EQ(Audit(), std::vector<std::string>{});
      for (int32_t i = 0; i < 2; ++i)
        ASSERT_TRUE(Sheet(i).MMUCells().CheckIntegrity(nullptr));
    }
  }
}

} // namespace
} // namespace tallyra
