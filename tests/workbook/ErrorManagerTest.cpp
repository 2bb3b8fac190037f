/*
 * Checks how TXLSErrorManager routes numbered reports. A parameterised matrix crosses report
 * level, handler presence, level filter and save-to-list. For each row it checks one outcome
 * (raised as NumberedException, handed to the handler, listed, or dropped), along with the
 * per-level counters and LastError. Separate tests cover IgnoreErrors, dropping XML warnings, the
 * unnumbered Message and Debug reports, message text building, and the caller-owned error list
 * that Clear empties.
 */
#include "workbook/ErrorManager.h"

#include <gtest/gtest.h>

using namespace tallyra;
using L = TXLSErrorLevel;

namespace {

// Defaulted equality lets whole vectors of received reports be compared in one assertion.
struct TReport {
  L Level;
  std::u16string Text;
  bool operator==(const TReport&) const = default;
};

// Records what the handler received.
struct TRecorder {
  std::vector<TReport> Reports;
  // The handler lambda captures this, so the recorder must stay alive for as long as the manager
  // may report through it.
  void Attach(TXLSErrorManager& m) {
    m.SetOnError([this](TXLSErrorManager&, L level, const std::u16string& text) {
      Reports.push_back({level, text});
    });
  }
};

enum class TOutcome { Raised, Handled, Listed, Dropped };

struct TRouteCase {
  const char* Name;
  L Level;
  bool Handler;
  bool FilterOut; // the report's level is in Filter
  bool SaveToList;
  TOutcome Expected;
};

class ErrorRouting : public testing::TestWithParam<TRouteCase> {};

// The table bears out these rules. A handler takes a report unless the filter blocks its level;
// Fatal ignores the filter. Without a handler, Error raises unless the list is on, while Fatal
// raises even when listed. Hint and Warning never raise. The list records the report whichever way
// it goes.
TEST_P(ErrorRouting, ReportGoesWhereExpected) {
  const TRouteCase& c = GetParam();
  TXLSErrorManager m;
  TRecorder rec;
  if (c.Handler) rec.Attach(m);
  // The filter holds only this report's level, so the handler must be skipped for every level
  // except Fatal.
  if (c.FilterOut) m.SetFilter(TXLSErrorLevels{c.Level});
  m.SetSaveToList(c.SaveToList);

  auto report = [&] {
    switch (c.Level) {
    case L::xelHint:
      m.Hint(u"Sheet1", 3003);
      break;
    case L::xelWarning:
      m.Warning(u"Sheet1", 3003);
      break;
    case L::xelError:
      m.Error(u"Sheet1", 3003);
      break;
    default:
      m.Fatal(u"Sheet1", 3003);
      break;
    }
  };
  // The line a report produces is its level letter followed by the text ErrorMessageText builds
  // for number 3003 and the value.
  const char16_t letter = c.Level == L::xelHint      ? u'H'
                          : c.Level == L::xelWarning ? u'W'
                          : c.Level == L::xelError   ? u'E'
                                                     : u'F';
  const std::u16string line =
      letter + std::u16string(u"3003: There is allready a sheet with name \"Sheet1\"");

  bool raised = false;
  try {
    report();
  } catch (const NumberedException& e) {
    raised = true;
    EXPECT_EQ(e.ErrorNo(), 3003);
    EXPECT_EQ(e.Level(), c.Level);
    // Fatal raises the bare value it was given, everything else the line.
    EXPECT_EQ(e.Text(), c.Level == L::xelFatal ? u"Sheet1" : line);
  }
  // Only the Raised outcome may throw. The Handled, Listed and Dropped outcomes must return
  // normally.
  EXPECT_EQ(raised, c.Expected == TOutcome::Raised);
  if (c.Expected == TOutcome::Handled) {
    EXPECT_EQ(rec.Reports, (std::vector<TReport>{{c.Level, line}}));
  } else {
    EXPECT_TRUE(rec.Reports.empty());
  }
  if (c.SaveToList) {
    // When saving is on, the list entry holds the full prefixed line and the number, even for a
    // report that was also raised or handled.
    EXPECT_EQ(m.ErrorList(), (TXLSErrorList{{line, 3003}}));
  } else {
    EXPECT_TRUE(m.ErrorList().empty());
  }
  // Every routed report is counted, whichever way it went.
  EXPECT_EQ(m.HintCount(), 1);
  EXPECT_EQ(m.WarningCount(), c.Level == L::xelHint ? 0 : 1);
  EXPECT_EQ(m.ErrorCount(), c.Level == L::xelError || c.Level == L::xelFatal ? 1 : 0);
  EXPECT_EQ(m.FatalCount(), c.Level == L::xelFatal ? 1 : 0);
  EXPECT_EQ(m.LastError(), c.Level == L::xelError ? 3003 : 0);
}

using O = TOutcome;
// Each Name becomes the generated test name through the lambda in INSTANTIATE_TEST_SUITE_P, so
// names must be unique and valid identifiers.
const TRouteCase KRouteCases[] = {
    {"HintAlone", L::xelHint, false, false, false, O::Dropped},
    {"HintToHandler", L::xelHint, true, false, false, O::Handled},
    {"HintFiltered", L::xelHint, true, true, false, O::Dropped},
    {"HintListed", L::xelHint, false, false, true, O::Listed},
    {"HintListedAndHandled", L::xelHint, true, false, true, O::Handled},
    {"WarningAlone", L::xelWarning, false, false, false, O::Dropped},
    {"WarningToHandler", L::xelWarning, true, false, false, O::Handled},
    {"WarningFiltered", L::xelWarning, true, true, true, O::Listed},
    {"ErrorAloneRaises", L::xelError, false, false, false, O::Raised},
    {"ErrorToHandler", L::xelError, true, false, false, O::Handled},
    {"ErrorFilteredRaises", L::xelError, true, true, false, O::Raised},
    {"ErrorListedOnly", L::xelError, false, false, true, O::Listed},
    {"ErrorFilteredButListed", L::xelError, true, true, true, O::Listed},
    {"ErrorListedAndHandled", L::xelError, true, false, true, O::Handled},
    {"FatalAloneRaisesBareText", L::xelFatal, false, false, false, O::Raised},
    {"FatalListedStillRaises", L::xelFatal, false, false, true, O::Raised},
    {"FatalToHandler", L::xelFatal, true, false, false, O::Handled},
    {"FatalIgnoresFilter", L::xelFatal, true, true, true, O::Handled},
};

INSTANTIATE_TEST_SUITE_P(Matrix, ErrorRouting, testing::ValuesIn(KRouteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// With no handler and no list, Error throws an Exception whose what() is the E-prefixed line. An
// empty value leaves the text without a quoted part.
TEST(ErrorManager, DefaultErrorRaisesNumberedLine) {
  TXLSErrorManager m;
  try {
    m.Error(u"", 3005);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "E3005: Invalid cell value");
  }
  EXPECT_EQ(m.ErrorCount(), 1);
  EXPECT_EQ(m.HintCount(), 1);
}

// With IgnoreErrors set, Error only records LastError. It is not counted, listed or handed to the
// handler.
TEST(ErrorManager, IgnoreErrorsOnlySetsLastError) {
  TXLSErrorManager m;
  TRecorder rec;
  rec.Attach(m);
  m.SetSaveToList(true);
  m.SetIgnoreErrors(true);
  m.Error(u"Sheet1", 3003);
  EXPECT_EQ(m.LastError(), 3003);
  EXPECT_EQ(m.HintCount(), 0);
  EXPECT_TRUE(m.ErrorList().empty());
  EXPECT_TRUE(rec.Reports.empty());
  // Fatal is not affected by IgnoreErrors.
  m.SetOnError(nullptr);
  EXPECT_THROW(m.Fatal(u"boom", 1), NumberedException);
  EXPECT_EQ(m.FatalCount(), 1);
}

// Number 2001 is an XML read warning. By default it is dropped entirely: not counted, listed or
// handled. After SetIgnoreXMLWarnings(false) it is routed like any other warning.
TEST(ErrorManager, XmlWarningDroppedUnlessAsked) {
  TXLSErrorManager m;
  TRecorder rec;
  rec.Attach(m);
  m.SetSaveToList(true);
  m.Warning(u"bad tag", 2001);
  EXPECT_EQ(m.HintCount(), 0);
  EXPECT_TRUE(m.ErrorList().empty());
  EXPECT_TRUE(rec.Reports.empty());
  m.SetIgnoreXMLWarnings(false);
  m.Warning(u"bad tag", 2001);
  EXPECT_EQ(m.WarningCount(), 1);
  EXPECT_EQ(m.ErrorList(), (TXLSErrorList{{u"W2001: XML read error: \"bad tag\"", 2001}}));
}

// Message and Debug reports are listed with no number (nullopt) and counted at no level. The
// default filter keeps Debug from the handler but not from the list, and clearing the filter lets
// Debug through.
TEST(ErrorManager, MessageAndDebugAreUnnumberedAndNeverCounted) {
  TXLSErrorManager m;
  TRecorder rec;
  rec.Attach(m);
  m.SetSaveToList(true);
  m.Message(u"hello");
  m.Debug(u"dump"); // xelDebug is filtered by default
  EXPECT_EQ(m.ErrorList(), (TXLSErrorList{{u"hello", std::nullopt}, {u"dump", std::nullopt}}));
  EXPECT_EQ(rec.Reports, (std::vector<TReport>{{L::xelMessage, u"hello"}}));
  m.SetFilter({});
  m.Debug(u"dump");
  EXPECT_EQ(rec.Reports.back(), (TReport{L::xelDebug, u"dump"}));
  EXPECT_EQ(m.HintCount(), 0);
}

// ErrorMessageText is static. It builds "NNNN: " followed by the number's template filled with the
// value, and a number with no template gives only the prefix.
TEST(ErrorManager, MessageTexts) {
  EXPECT_EQ(TXLSErrorManager::ErrorMessageText(u"Merge", 6004),
            u"6004: Merge can not be performed on multiple selected areas");
  EXPECT_EQ(TXLSErrorManager::ErrorMessageText(u"x", 9999), u"9999: ");
  EXPECT_EQ(TXLSErrorManager::ErrorMessageText(u"a.xls", 6001), u"6001: Filename is missing in a.xls");
  EXPECT_EQ(TXLSErrorManager::ErrorMessageText(u"T", 4027), u"4027: Table \"T\" is missing end bracket\"");
  // The value is put in literally, never read as a format.
  EXPECT_EQ(TXLSErrorManager::ErrorMessageText(u"%s%d%n", 3004), u"3004: Invalid cell reference \"%s%d%n\"");
  // A report routed through the manager adds its level letter in front of the same text.
  TXLSErrorManager m;
  m.SetSaveToList(true);
  m.Hint(u"", 9999);
  EXPECT_EQ(m.ErrorList().at(0).Text, u"H9999: ");
}

// SetErrorList with a caller's list turns saving on. Clear empties that list and the counters but
// keeps LastError. SetErrorList(nullptr) turns saving off without touching the caller's list.
TEST(ErrorManager, ErrorListOwnershipAndClear) {
  TXLSErrorManager m;
  TXLSErrorList mine;
  m.SetErrorList(&mine);
  EXPECT_TRUE(m.SaveToList());
  m.Error(u"", 3005);
  EXPECT_EQ(mine.size(), 1u);
  m.Clear();
  EXPECT_TRUE(mine.empty());
  EXPECT_EQ(m.ErrorCount(), 0);
  EXPECT_EQ(m.LastError(), 3005);
  m.Error(u"", 3005);
  m.SetErrorList(nullptr);
  EXPECT_FALSE(m.SaveToList());
  EXPECT_TRUE(m.ErrorList().empty());
  EXPECT_EQ(mine.size(), 1u); // the caller's list is left alone
}

} // namespace
