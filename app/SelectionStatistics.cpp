/*
 * Turns the number texts of a grid's selection into count, sum, mean and relative standard
 * deviation. ComputeSelectionStatistics gathers the values in the grid's locale, and
 * StatisticsOfValues does the arithmetic.
 */
#include "app/SelectionStatistics.h"

#include "app/Formatting.h"
#include "app/Grid.h"

#include <cmath>

namespace tallyra::app {

TSelectionStatistics StatisticsOfValues(const std::vector<double>& values, int32_t lines) {
  TSelectionStatistics s;
  if (values.empty()) return s;
  s.Valid = true;
  s.Lines = lines;
  s.Count = int32_t(values.size());
  for (double v : values)
    s.Sum += v;
  s.Mean = s.Sum / double(values.size());
  // With one value, or a mean at or below zero, RsdPerc keeps its NaN default.
  if (values.size() > 1 && s.Mean > 0) {
    // Deviations from the mean rather than the sum of squares, which loses
    // everything to cancellation when the values lie close together.
    double squares = 0;
    for (double v : values)
      squares += (v - s.Mean) * (v - s.Mean);
    const double rsd = std::sqrt(squares / double(values.size() - 1)) / s.Mean * 100.0;
    s.RsdPerc = std::isfinite(rsd) ? rsd : 0.0;
  }
  return s;
}

TSelectionStatistics ComputeSelectionStatistics(const TGrid& grid) {
  const TGridRect sel = grid.Selection();
  const TNumberFormat& format = grid.NumberFormat();
  std::vector<double> values;
  for (int32_t col = std::max(sel.Left, 1); col <= sel.Right; ++col) {
    for (int32_t row = std::max(sel.Top, 1); row <= sel.Bottom; ++row) {
      const QString text = grid.GetCellText(col, row);
      if (text.isEmpty()) continue;
      double v = 0;
      // One text that is not a number makes the whole result invalid, not only that cell.
      if (!TryTextToFloat(text, format, v)) return {};
      values.push_back(v);
    }
  }
  // Lines counts every selected row, empty ones and row 0 too.
  return StatisticsOfValues(values, sel.Bottom - sel.Top + 1);
}

} // namespace tallyra::app
