#pragma once
// Statistics of the numbers in a grid's selection (count, sum, mean and
// relative standard deviation), computed from the cell texts as they are shown.

#include <cstdint>
#include <limits>
#include <vector>

namespace tallyra::app {

class TGrid;

struct TSelectionStatistics {
  // False when there is nothing to show: no number in the selection, or a text
  // that is not a number.
  bool Valid = false;
  int32_t Lines = 0;
  int32_t Count = 0;
  double Sum = 0;
  double Mean = 0;
  // Sample standard deviation (n - 1) over the mean, in percent; NaN for a single
  // value or a mean of zero or below.
  double RsdPerc = std::numeric_limits<double>::quiet_NaN();
};

// The statistics of values found in `lines` selected lines.
TSelectionStatistics StatisticsOfValues(const std::vector<double>& values, int32_t lines);

// Visits the selection column by column, top to bottom, skipping row 0 and
// column 0; empty texts are skipped, any other text must be a number in the
// grid's locale.
TSelectionStatistics ComputeSelectionStatistics(const TGrid& grid);

} // namespace tallyra::app
