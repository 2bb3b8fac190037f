#pragma once
// A workbook's hyperlinks as the component holds them, in the "hlink" line
// format of tests/fixtures/biff/xlrd_dump.py (extra section): sheet, first
// row, first column, last row, last column, kind, address, display text,
// location (xlrd's textmark) and tooltip.

#include "../xls/ReaderTestUtil.h"
#include "component/XLSDocument.h"
#include "component/XLSNames.h"
#include "component/XLSWorksheet.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallyra::test {

inline std::string DumpOptText(const std::u16string& AText) {
  return AText.empty() ? "null" : DumpText(AText);
}

inline std::vector<std::string> HyperlinkDump(TXLSDocument& ADoc) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < ADoc.Count(); ++i) {
    const TXLSHyperlinks& links = ADoc.Items(i)->Hyperlinks();
    for (int32_t k = 0; k < links.Count(); ++k) {
      const TXLSHyperlink& h = *links.Items(k);
      std::string kind = "unknown";
      std::u16string address = h.Address();
      switch (h.HyperlinkEnc) {
      case TXLSHyperlinkType::xhltURL:
        kind = "url";
        break;
      case TXLSHyperlinkType::xhltFile:
        kind = "local file";
        // xlrd shows a file moniker's path without its levels up.
        while (std::u16string_view(address).starts_with(u"..\\"))
          address.erase(0, 3);
        break;
      case TXLSHyperlinkType::xhltUNC:
        kind = "unc";
        break;
      case TXLSHyperlinkType::xhltWorkbook:
        kind = "workbook";
        address.clear(); // xlrd has the place as the location alone
        break;
      default:
        break;
      }
      lines.push_back("hlink\t" + std::to_string(i) + "\t" + std::to_string(h.Row1()) + "\t" +
                      std::to_string(h.Col1()) + "\t" + std::to_string(h.Row2()) + "\t" +
                      std::to_string(h.Col2()) + "\t" + kind + "\t" + DumpOptText(address) + "\t" +
                      DumpOptText(h.Description()) + "\t" + DumpOptText(h.Location) + "\t" +
                      DumpOptText(h.ToolTip()));
    }
  }
  return lines;
}

// The "hlink" lines of a committed extra dump.
inline std::vector<std::string> HyperlinkLines(const std::vector<std::string>& ADump) {
  std::vector<std::string> lines;
  for (const std::string& l : ADump)
    if (l.starts_with("hlink\t")) lines.push_back(l);
  return lines;
}

} // namespace tallyra::test
