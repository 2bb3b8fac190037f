// A worksheet object finds its sheet's hyperlinks when first asked, and the
// data sheet makes its merged areas, validations and conditional formats
// only then: sheets nobody looked at are still copied, saved and
// read back whole, and a link made on such a sheet after a read lands.

#include "ComponentTestUtil.h"
#include "component/XLSNames.h"
#include "component/XLSWorksheet.h"
#include "workbook/Stream.h"

namespace tallyra {
namespace {

// The document written to memory and read back into AInto.
void RoundTrip(TXLSDocument& AFrom, TXLSDocument& AInto) {
  TMemoryStream out;
  AFrom.SaveToStream(out);
  TBytes bytes(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), out.Size());
  TPointerMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  AInto.LoadFromStream(in, true);
}

TEST(UntouchedSheet, CopiedInsertedSavedAndReadBack) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  doc->Add();
  doc->Add();
  TXLSWorksheet& filled = *doc->Items(0);
  filled.SetAsFloat(0, 0, 1.5);
  filled.MakeHyperlink(1, 1, u"https://example.org/", u"site");
  filled.MergeCells(2, 2, 3, 3);
  // Sheet 1 is never touched; it is copied over sheet 2, and one more is
  // put before them all.
  doc->CopySheet(1, 2);
  doc->Insert(0, 1);

  test::TCapturingDocument back;
  RoundTrip(*doc, *back);
  ASSERT_EQ(back->Count(), 4);
  for (const int32_t i : {0, 2, 3}) {
    SCOPED_TRACE(i);
    TXLSWorksheet& s = *back->Items(i);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Hyperlinks().Count(), 0);
    EXPECT_EQ(s.XwSheet().MergedCells().Count(), 0);
    EXPECT_EQ(s.XwSheet().DataValidations().Count(), 0);
  }
  TXLSWorksheet& s = *back->Items(1);
  EXPECT_EQ(s.GetAsFloat(0, 0), 1.5);
  EXPECT_EQ(s.GetAsHyperlink(1, 1), u"https://example.org/");
  ASSERT_EQ(s.XwSheet().MergedCells().Count(), 1);
  EXPECT_EQ(s.XwSheet().MergedCells().Items(0)->AsString(), u"C3:D4");

  // A link made on a sheet read without any: written and read again.
  back->Items(0)->MakeHyperlink(0, 0, u"mailto:x@y.org", u"mail");
  test::TCapturingDocument again;
  RoundTrip(*back, *again);
  EXPECT_EQ(again->Items(0)->GetAsHyperlink(0, 0), u"mailto:x@y.org");
  EXPECT_EQ(again->Items(1)->GetAsHyperlink(1, 1), u"https://example.org/");
  EXPECT_TRUE(doc.Reports.empty());
  EXPECT_TRUE(back.Reports.empty());
  EXPECT_TRUE(again.Reports.empty());
}

} // namespace
} // namespace tallyra
