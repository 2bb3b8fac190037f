#pragma once
// The data files of the application's benchmarks: a ChemStation sequence as
// the list holds it after a search, without results.

#include "app/Datafiles.h"

#include <memory>

namespace tallyra::app::bench {

// Data file i of a sequence of hundreds, in folders of 100.
inline std::unique_ptr<TDatafile> SequenceDatafile(int i, TReadContext* AContext) {
  TSearchRec sr;
  sr.Name = QStringLiteral("RUN%1.D").arg(i, 4, 10, QLatin1Char('0'));
  sr.Time = 1;
  auto d = std::make_unique<TDatafile>(QStringLiteral("/data/2024/sequence%1").arg(i / 100), sr, AContext);
  d->SampleName = QStringLiteral("Sample %1").arg(i);
  d->SampleInfo = QStringLiteral("Batch %1, vial %2").arg(i / 50).arg(i % 50);
  d->AcqMethod = QStringLiteral("VOC_SCREEN.M");
  d->AcqTime = 45000 + i / 24.0;
  return d;
}

} // namespace tallyra::app::bench
