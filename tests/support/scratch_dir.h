// TScratchDir: a fresh folder under the system's temporary folder, removed
// with everything in it when the object goes. Belongs to the test that made
// it; raises std::runtime_error when the folder cannot be made.
#pragma once

#include <string>

namespace testsupport {

class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

}  // namespace testsupport
