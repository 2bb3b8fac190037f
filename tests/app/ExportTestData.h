#pragma once
// Data files with result rows made by hand, for the exports: each data file
// gets a compound row per entry (with a first peak unless told otherwise) and,
// when asked, one signal whose base peak has the given RT and area, and the
// peak sums given.

#include "app/Datafiles.h"
#include "app/Results.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tallyra::app::test {

struct TExportCompound {
  TExportCompound(QString name, double amount, bool calibrated, bool hasPeak = true, double rt = 1,
                  double area = 100, QString peakType = QStringLiteral("BB"), bool isIstd = false,
                  int32_t istd = 0, bool isTimeRef = false, double expRT = 1)
      : Name(std::move(name)), Amount(amount), Calibrated(calibrated), HasPeak(hasPeak), RT(rt), Area(area),
        PeakType(std::move(peakType)), IsISTD(isIstd), Istd(istd), IsTimeRef(isTimeRef), ExpRT(expRT) {}
  QString Name;
  double Amount = 0;
  bool Calibrated = false;
  bool HasPeak = true;
  double RT = 1;
  double Area = 100;
  QString PeakType = QStringLiteral("BB");
  bool IsISTD = false;
  int32_t Istd = 0;
  bool IsTimeRef = false;
  double ExpRT = 1;
  double Width = 0; // of the first peak
  double R2 = 0;    // of the first peak
  double UVMatch = 0;
};

struct TExportPeaksum {
  QString Name;
  double Amount = 0;
  double Area = 0;
};

struct TExportFile {
  TExportFile(QString folder, QString name, QString sampleName, bool approved = false, TDateTime acqTime = 0,
              std::vector<TExportCompound> compounds = {},
              std::optional<std::pair<double, double>> basePeak = std::nullopt, QString sampleInfo = {},
              QString acqInstName = {}, QString units = {}, QString respType = {})
      : Folder(std::move(folder)), Name(std::move(name)), SampleName(std::move(sampleName)),
        Approved(approved), AcqTime(acqTime), Compounds(std::move(compounds)), BasePeak(basePeak),
        SampleInfo(std::move(sampleInfo)), AcqInstName(std::move(acqInstName)), Units(std::move(units)),
        RespType(std::move(respType)) {}
  QString Folder; // the folder holding the data folder
  QString Name;   // the data folder's own name
  QString SampleName;
  bool Approved = false;
  TDateTime AcqTime = 0;
  std::vector<TExportCompound> Compounds;
  std::optional<std::pair<double, double>> BasePeak; // RT, area
  QString SampleInfo;
  QString AcqInstName;
  QString Units;
  QString RespType;
  std::vector<TExportPeaksum> Peaksums;
  bool Signal = false; // a signal also without a base peak
  double AreaSum = 0;  // of the signal
};

// Rows into a data file's own list and the result lists; freed with them.
inline void AddRows(TResults& results, TDatafile& d, const TExportFile& f) {
  TResultRows rows;
  for (const TExportCompound& c : f.Compounds) {
    auto row = std::make_unique<TCompound>(&d);
    row->Name = c.Name;
    row->Amount = c.Amount;
    row->Calibrated = c.Calibrated;
    row->IsISTD = c.IsISTD;
    row->Istd = c.Istd;
    row->IsTimeRef = c.IsTimeRef;
    row->UVMatch = c.UVMatch;
    if (c.HasPeak) {
      auto pk = std::make_unique<TPeak>(&d);
      pk->RT = c.RT;
      pk->ExpRT = c.ExpRT;
      pk->Area = c.Area;
      pk->Width = c.Width;
      pk->R2 = c.R2;
      pk->PeakType = c.PeakType;
      pk->Compound = row.get();
      row->FirstPeak = pk.get();
      rows.Peaks.push_back(std::move(pk));
    }
    rows.Compounds.push_back(std::move(row));
  }
  for (const TExportPeaksum& p : f.Peaksums) {
    auto row = std::make_unique<TPeaksum>(&d);
    row->Name = p.Name;
    row->Amount = p.Amount;
    row->Area = p.Area;
    rows.Peaksums.push_back(std::move(row));
  }
  if (f.BasePeak || f.Signal) {
    auto sig = std::make_unique<TSignal>(&d);
    sig->Name = QStringLiteral("FID1 A");
    sig->AreaSum = f.AreaSum;
    if (f.BasePeak) {
      auto pk = std::make_unique<TPeak>(&d);
      pk->RT = f.BasePeak->first;
      pk->Area = f.BasePeak->second;
      pk->Signal = sig.get();
      sig->BasePeak = pk.get();
      rows.Peaks.push_back(std::move(pk));
    }
    rows.Signals.push_back(std::move(sig));
  }
  results.Commit(d, std::move(rows));
}

inline TDatafile& AddExportFile(TDatafiles& list, TResults& results, const TExportFile& f) {
  TSearchRec sr;
  sr.Name = f.Name;
  sr.Time = 1;
  auto d = std::make_unique<TDatafile>(f.Folder, sr, list.Context());
  d->SampleName = f.SampleName;
  d->SampleInfo = f.SampleInfo;
  d->Approved = f.Approved;
  d->AcqTime = f.AcqTime;
  d->AcqInstName = f.AcqInstName;
  d->Units = f.Units;
  d->RespType = f.RespType;
  TDatafile& ref = *d;
  list.Add(std::move(d));
  AddRows(results, ref, f);
  return ref;
}

// A list and its result lists, freed in the right order (data files first).
struct TExportData {
  TExportData() { Context.Results = &Results; }
  TDatafile& Add(const TExportFile& f) { return AddExportFile(List, Results, f); }

  TResults Results;
  TReadContext Context;
  TDatafiles List{&Context};
};

} // namespace tallyra::app::test
