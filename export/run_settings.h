// TRunSettings: everything one run is given, in one record that the window
// and the console runner both fill, and the one check of the operator's
// field texts that turns them into it (with the window's messages). Plain
// data and a pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "source/db_options.h"

enum class TRunMode {
  Export,    // a first run of a migration
  Check,     // reads, checks and builds the documents, sends nothing
  Resume,    // finishes the migration whose state it is given
  Sync,      // brings the platform up to date with the source, from the migration's state
  SyncPlan,  // tells what a Sync would send, and sends nothing
};

struct TRunSettings {
  TDBoptions Db;    // texts in Windows-1251, Charset "cp1251"
  std::string Url;  // ends in "/"
  std::string User;
  std::string Password;
  int32_t ObjPrefix = 0;
  std::string Scode;  // "YDX" or "GGL"
  // The platform's read limit in ms, 0 for none; none given: the session's default.
  std::optional<int32_t> ReadTimeout;
  int32_t Parallel = 1;    // objects on their way to the platform at once, 1 to kMaxParallel
  bool KeepAlive = false;  // the platform's connections kept open between requests
  TRunMode Mode = TRunMode::Export;
  bool ResendUncertain = false;  // Resume, Sync: send again the creates that got no answer
  std::string MappingFile;       // a file-system name; empty: none
  // Where route-map paths without a drive or root are looked up (a
  // file-system name); empty: the current folder.
  std::string MapsFolder;
};

inline constexpr int32_t kMaxParallel = 32;

// The operator's texts as the window's fields hold them (Windows-1251).
struct TSettingsFields {
  std::string DbHost, DbPort, DbName, DbUser, DbPassword;
  std::string Url, User, Password;
  std::string ObjPrefix, Geocoder, ObjectList;
};

// Which field a check refused.
enum class TSettingsField { DbPort, ObjPrefix, ObjectList, Geocoder, Url };

class ESettingsError : public std::runtime_error {
 public:
  ESettingsError(TSettingsField field, const std::string& message)
      : std::runtime_error(message), Field(field) {}
  TSettingsField Field;
};

// The fields checked in the window's order (port, prefix, object list,
// geocoder, URL) into an Export run's settings; "/" is appended to a URL
// without one. Raises ESettingsError with the window's message.
TRunSettings CheckedSettings(const TSettingsFields& fields);
