// The sample database with more SQL after it, and the sync tests' changes.
#include "tests/support/sample_variants.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/mariadb_env.h"

namespace testsupport {

const char kSyncChanges[] =
    "INSERT INTO `obj` (`id`, `obj`, `id_obs`, `s2`) VALUES (4, 'Новый киоск', 1, 'Клин');\n"
    "UPDATE `obj` SET `s3` = 'ул. Новая 1' WHERE `id` = 2;\n"
    "UPDATE `obj` SET `obj` = 'Кафе ''Уют-2''' WHERE `id` = 5;\n"
    "INSERT INTO `pgr_on_obj` (`id_obj`, `id_pgr`) VALUES (3, 2);\n"
    "DELETE FROM `obj` WHERE `id` = 10050;\n"
    "UPDATE `pgr` SET `pgr` = 'Резерв-2' WHERE `id` = 5;\n";

void LoadSampleVariant(const std::string& db, const std::string& extra_sql) {
  // Named for the process and the database: tests run side by side.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("halvex_variant_" + std::to_string(::getpid()) + "_" + db + ".sql");
  {
    std::ifstream sample(HALVEX_SAMPLE_SQL, std::ios::binary);
    std::ofstream out(file, std::ios::binary);
    out << sample.rdbuf() << "\n" << extra_sql << "\n";
  }
  try {
    LoadSqlFile(file.string(), db);
  } catch (...) {
    std::filesystem::remove(file);
    throw;
  }
  std::filesystem::remove(file);
}

}  // namespace testsupport
