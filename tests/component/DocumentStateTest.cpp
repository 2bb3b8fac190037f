// A new document is exactly what Clear makes of a document: its constructor
// does not clear the data container it has just made, so every part the
// reader and the writer see must already be in its cleared state. The parts
// are compared item by item, and through the bytes the writer makes of them.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"
#include "workbook/Stream.h"
#include "xls/BIFF5.h"
#include "xls/Sheets.h"

#include <string>
#include <vector>

namespace tallyra {
namespace {

// Gives the UTF-8 form of a UTF-16 text, so names and item texts can go into the dump lines and be
// compared as plain strings.
std::string Utf8(const std::u16string& AText) { return Utf16ToUtf8(AText); }

// Writes the list's count and then one line per slot. Only the count line is added when the list
// is empty.
void DumpList(const char* AName, const TXLSStyleObjectList& AList, std::vector<std::string>& ALines) {
  ALines.push_back(std::string(AName) + " count " + std::to_string(AList.Count()));
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const TXLSStyleObject* item = AList.Items(i);
    // A null slot is written as a line of its own rather than skipped, so a hole left in a list
    // still makes two dumps differ.
    if (!item) {
      ALines.push_back("  empty slot");
      continue;
    }
    // Besides the item's text, its index, use count, lock and hash are written, so an item that
    // reads the same but is shared, locked or placed differently still shows up.
    ALines.push_back("  " + std::to_string(item->Index()) + " uses " + std::to_string(item->RefCount()) +
                     (item->Locked() ? " locked" : "") + " hash " + std::to_string(item->Hash()) + " " +
                     Utf8(item->AsString(0)));
  }
}

// Every list of the style sheet, item by item: content, uses, lock and hash.
std::vector<std::string> StyleSheetDump(const TXwDataStyleSheet& AStyles) {
  std::vector<std::string> lines;
  DumpList("numfmts", AStyles.NumFmts(), lines);
  // Adds the parts of a number format that the generic line leaves out: its text, whether a file
  // redefined a built-in one, and its id flag.
  for (int32_t i = 0; i < AStyles.NumFmts().Count(); ++i) {
    const TXwNumberFormat* f = AStyles.NumFmts().Items(i);
    lines.push_back("  numfmt " + Utf8(f->Value()) + (f->StdRedefined() ? " redefined" : "") +
                    (f->KeepId() ? " keepid" : ""));
  }
  DumpList("fonts", AStyles.Fonts(), lines);
  // The standard font's width and height sit beside the font list, so a cleared font list with
  // stale metrics is also caught.
  lines.push_back("std font " + std::to_string(AStyles.StdFontWidth()) + " " +
                  std::to_string(AStyles.StdFontHeight()));
  DumpList("fills", AStyles.Fills(), lines);
  DumpList("borders", AStyles.Borders(), lines);
  DumpList("xfs", AStyles.XFs(), lines);
  DumpList("style xfs", AStyles.StyleXFs(), lines);
  // Each XF of both lists gives the indexes of its format, font, fill, border and parent XF, or -1
  // where a part is absent. An XF that points to a different item with the same content therefore
  // still changes the dump.
  for (const TXwXFs* list : {&AStyles.XFs(), &AStyles.StyleXFs()})
    for (int32_t i = 0; i < list->Count(); ++i)
      if (const TXwXF* xf = list->Items(i))
        lines.push_back("  xf parts " + std::to_string(xf->NumFmt() ? xf->NumFmt()->Index() : -1) + " " +
                        std::to_string(xf->Font() ? xf->Font()->Index() : -1) + " " +
                        std::to_string(xf->Fill() ? xf->Fill()->Index() : -1) + " " +
                        std::to_string(xf->Border() ? xf->Border()->Index() : -1) + " parent " +
                        std::to_string(xf->XF() ? xf->XF()->Index() : -1) + " data " +
                        std::to_string(xf->E97XfData1()));
  DumpList("styles", AStyles.Styles(), lines);
  for (int32_t i = 0; i < AStyles.Styles().Count(); ++i) {
    const TXwCellStyle* s = AStyles.Styles().Items(i);
    lines.push_back("  style " + Utf8(s->Name()) + " " + std::to_string(s->BuiltInId()) + " " +
                    std::to_string(s->XF() ? s->XF()->Index() : -1));
  }
  // Differential formats and table styles are compared only by count and by the two default style
  // names.
  lines.push_back("dxfs " + std::to_string(AStyles.DXFs().Count()));
  lines.push_back("table styles " + std::to_string(AStyles.TableStyles().Count()) + " " +
                  Utf8(AStyles.TableStyles().DefaultTableStyle()) + " " +
                  Utf8(AStyles.TableStyles().DefaultPivotStyle()));
  DumpList("mru colours", AStyles.MruColors(), lines);
  DumpList("indexed colours", AStyles.InxColors(), lines);
  // An XF edit left open would show here as "yes".
  lines.push_back(std::string("editing ") + (AStyles.XFEditor().Editing() ? "yes" : "no"));
  return lines;
}

// The rest of the data container that a load starts from.
std::vector<std::string> ManagerDump(TXwManager& AManager) {
  // Starts from the whole style sheet dump and adds the shared strings, the sheet names and the
  // workbook settings that a load fills in.
  std::vector<std::string> lines = StyleSheetDump(AManager.StyleSheet());
  lines.push_back("sst " + std::to_string(AManager.SST().TotalCount()));
  lines.push_back("sheets " + std::to_string(AManager.Worksheets().Count()));
  for (int32_t i = 0; i < AManager.Worksheets().Count(); ++i)
    lines.push_back("  sheet " + Utf8(AManager.Worksheets().Items(i)->Name()));
  TXwDataWorkbook& book = AManager.Workbook();
  lines.push_back("names " + std::to_string(book.DefinedNames().Count()));
  lines.push_back("book views " + std::to_string(book.BookViews().Count()));
  lines.push_back("date1904 " + std::to_string(book.WorkbookPr().Date1904));
  // After the load case, Clear must also turn the loaded flag back to "no".
  lines.push_back(std::string("loaded ") + (AManager.LoadedFromFile() ? "yes" : "no"));
  lines.push_back(std::string("external names ") + (AManager.ExtNames97() ? "yes" : "no"));
  return lines;
}

// The compound document the writer makes of the container.
TBytes WrittenBytes(TXLSDocument& ADoc) {
  // The writer is built over the document's data container. Its sheet list must match the
  // worksheets before anything is written.
  TBIFF5 xls(ADoc.Manager());
  EXPECT_EQ(xls.Sheets().Count(), ADoc.Manager().Worksheets().Count());
  TMemoryStream out;
  xls.WriteToStream(&out);
  // The stream's bytes are taken as they are, so the comparison covers every written byte.
  return out.TakeData();
}

TEST(DocumentStateTest, ANewDocumentIsWhatClearMakes) {
  struct TCase {
    const char* Name;
    // What happens to the document before its Clear; nullptr for nothing.
    void (*Before)(TXLSDocument&);
  };
  // Each case brings the document into a different state before it is cleared, and each result
  // must equal the fresh document.
  const TCase cases[] = {
      {"new", nullptr},
      {"after a load",
       [](TXLSDocument& ADoc) {
         const auto stream = test::FileStream(test::kBiffDir / "libreoffice.xls");
         ADoc.LoadFromStream(*stream, true);
         // More than one XF after the load makes sure the file really added styles for Clear to
         // remove.
         ASSERT_GT(ADoc.Manager().StyleSheet().XFs().Count(), 1);
       }},
      {"after edits",
       [](TXLSDocument& ADoc) {
         TXwDataStyleSheet& styles = ADoc.Manager().StyleSheet();
         styles.Fonts().Add()->SetName(u"Arial");
         styles.NumFmts().Add(u"0.000", 170);
         styles.Borders().Add()->Left().SetStyle(TXwCellBorderStyle::cbsThick);
         styles.XFs().AddOrGetFree();
         styles.TableStyles().SetDefaultTableStyle(u"T");
         ADoc.Items(0)->SetAsString(1, 1, u"text");
         ADoc.Items(0)->SetAsFloat(2, 2, 1.5);
         // A second sheet, so Clear must also bring the sheet count back down to that of a new
         // document.
         ADoc.Add();
         ADoc.Manager().Workbook().DefinedNames().Add(u"Total", -1);
       }},
      // The built-in number formats are made again only when they changed:
      // each kind of change alone must bring them back.
      {"a built-in format's text",
       [](TXLSDocument& ADoc) { ADoc.Manager().StyleSheet().NumFmts().Items(3)->SetValue(u"0.0"); }},
      {"a built-in format redefined by a file",
       [](TXLSDocument& ADoc) { ADoc.Manager().StyleSheet().NumFmts().Add(u"0.00", 4); }},
      {"a built-in format in use",
       [](TXLSDocument& ADoc) { ADoc.Manager().StyleSheet().NumFmts().Items(5)->IncRefCount(); }},
      {"a built-in format unlocked",
       [](TXLSDocument& ADoc) { ADoc.Manager().StyleSheet().NumFmts().Items(6)->SetLocked(false); }},
      {"built-in formats moved",
       [](TXLSDocument& ADoc) { ADoc.Manager().StyleSheet().NumFmts().Move(7, 8); }},
  };
  // The reference: a document that was never cleared, dumped and written once before the loop.
  TXLSDocument fresh;
  const std::vector<std::string> freshDump = ManagerDump(fresh.Manager());
  // A new document has one sheet, so each cleared document is compared against one sheet.
  ASSERT_EQ(fresh.Count(), 1);
  const TBytes freshBytes = WrittenBytes(fresh);
  for (const TCase& c : cases) {
    // Failures are tagged with the case's name.
    SCOPED_TRACE(c.Name);
    // Each case gets a document of its own, so no case's changes carry over into the next.
    TXLSDocument doc;
    if (c.Before) c.Before(doc);
    // Clearing an untouched document in the "new" case checks that Clear itself adds nothing.
    doc.Clear(1);
    EXPECT_EQ(ManagerDump(doc.Manager()), freshDump);
    EXPECT_EQ(WrittenBytes(doc), freshBytes);
  }
}

} // namespace
} // namespace tallyra
