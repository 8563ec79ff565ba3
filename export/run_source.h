// TRunSource: the run's one way to the source database. The real one reads
// the Halvex database (db_run_source.h); tests give the run an in-memory
// source. Used on the run's thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "export/reader_documents.h"
#include "source/object_data.h"
#include "source/related_records.h"

class TRunSource {
 public:
  virtual ~TRunSource() = default;

  // True when the source answers; else false with the client's message.
  virtual bool Connect(std::string& error_message) = 0;
  // Appends the selected objects in the source's order; false with
  // "[statement] message" on an error (the objects read before it stay).
  virtual bool ReadObjects(TObjectList& list, std::string& error_text) = 0;
  // The response teams, loaded on first call; the run may set their GuardId.
  virtual TPgrList& Teams() = 0;
  // The guard ids above 0 of the object's teams, joined with ", ".
  virtual std::string ObjectGuards(int32_t object_id) = 0;
  // The object's records. `coming`: the objects whose records will be asked
  // for after it, in that order (the source may read them ahead).
  virtual TObjectReads Records(int32_t object_id, std::span<const int32_t> coming) = 0;
  // How the open connection is protected, for the operator (English, one
  // line); empty when there is nothing to say.
  virtual std::string SecurityDescription() const { return {}; }
  // Closes the source; never raises.
  virtual void Disconnect() = 0;
};
