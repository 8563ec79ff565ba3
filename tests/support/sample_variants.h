// The sample Halvex database (tests/fixtures/halvex_sample.sql) changed for a
// test: loaded into a database of the test's own with more SQL run after it,
// and the changes the sync tests make to a migrated source. Raises
// std::runtime_error when the load fails.
#pragma once

#include <string>

namespace testsupport {

// A copy of the sample database in database `db` of the private MariaDB,
// with `extra_sql` (Windows-1251 like the sample; UPDATE statements, for
// instance) run after it.
void LoadSampleVariant(const std::string& db, const std::string& extra_sql);

// The source after a migration, changed in every way a sync tells apart: a
// new object with an id below existing ones (4), an address changed (2), an
// owner renamed (5), a team link added (3 to team 2), an object deleted
// (10050), a team renamed (5). (The tests rewrite the route map of 255
// beside it.)
extern const char kSyncChanges[];

}  // namespace testsupport
