// TDbRunSource: the reader and its read-ahead behind the run's source.
#include "export/db_run_source.h"

#include <vector>

#include "export/read_ahead.h"
#include "source/dbreader.h"

TDbRunSource::TDbRunSource(const TDBoptions& options)
    : FOptions(options), FReader(std::make_unique<TDbReader>()) {
  FReader->SetOptions(FOptions);
}

TDbRunSource::~TDbRunSource() { Disconnect(); }

bool TDbRunSource::Connect(std::string& error_message) { return FReader->Connect(error_message); }

bool TDbRunSource::ReadObjects(TObjectList& list, std::string& error_text) {
  return FReader->ReadObjects(list, error_text);
}

TPgrList& TDbRunSource::Teams() { return FReader->GetTeams(); }

std::string TDbRunSource::ObjectGuards(int32_t object_id) {
  return FReader->GetObjectGuards(object_id);
}

TObjectReads TDbRunSource::Records(int32_t object_id, std::span<const int32_t> coming) {
  if (FReadAhead) {
    // Objects whose records were not asked for after all (a create refused)
    // were read ahead too: their records are dropped.
    while (FNextAhead < FAheadIds.size() && FAheadIds[FNextAhead] != object_id) {
      if (!FReadAhead->Take(FAheadIds[FNextAhead++])) break;
    }
    // The records of this object were read while earlier ones were sent.
    std::optional<TObjectReads> ahead;
    if (FNextAhead < FAheadIds.size() && FAheadIds[FNextAhead] == object_id) {
      ++FNextAhead;
      ahead = FReadAhead->Take(object_id);
    }
    if (ahead) return std::move(*ahead);
    FReadAhead.reset();
  }
  TObjectReads reads = ReadObjectRecords(*FReader, object_id);
  // Reading ahead starts once this reader has its caches and the source
  // answers; it is tried once a run.
  if (!FReadAheadTried && !coming.empty() && reads.Clean) {
    FReadAheadTried = true;
    FAheadIds.assign(coming.begin(), coming.end());
    FReadAhead = std::make_unique<TReadAhead>(FOptions, *FReader, FAheadIds);
  }
  return reads;
}

std::string TDbRunSource::SecurityDescription() const { return FReader->SecurityDescription(); }

void TDbRunSource::Disconnect() {
  FReadAhead.reset();
  if (FReader) FReader->Disconnect();
}
