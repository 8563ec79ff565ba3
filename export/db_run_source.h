// TDbRunSource: the run's source over the Halvex database: one TDbReader for
// the objects, the teams and the records read in turn, and a TReadAhead
// (read_ahead.h) that reads the coming objects' records on connections of
// its own once the first object's were read cleanly. Run's thread only.
#pragma once

#include <memory>
#include <vector>

#include "export/run_source.h"
#include "source/db_options.h"

class TDbReader;
class TReadAhead;

class TDbRunSource : public TRunSource {
 public:
  explicit TDbRunSource(const TDBoptions& options);
  ~TDbRunSource() override;

  bool Connect(std::string& error_message) override;
  bool ReadObjects(TObjectList& list, std::string& error_text) override;
  TPgrList& Teams() override;
  std::string ObjectGuards(int32_t object_id) override;
  TObjectReads Records(int32_t object_id, std::span<const int32_t> coming) override;
  std::string SecurityDescription() const override;
  void Disconnect() override;

 private:
  TDBoptions FOptions;
  std::unique_ptr<TDbReader> FReader;
  std::unique_ptr<TReadAhead> FReadAhead;
  bool FReadAheadTried = false;
  std::vector<int32_t> FAheadIds;  // the objects read ahead, in order
  size_t FNextAhead = 0;           // the next of them to take
};
