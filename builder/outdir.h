// Writing a data-set folder atomically: everything goes into a temporary
// sibling folder, which then takes the folder's place in one rename. The
// temporary folder is locked (flock) while a build uses it.
#pragma once

#include <string>
#include <vector>

namespace tenseki::builder {

// The names of the files a data set consists of.
const std::vector<std::string>& DataSetFileNames();

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();  // removes the temporary folder unless committed
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Checks the target (a missing folder, an empty one or an earlier data set;
  // a folder holding anything else is refused), removes the temporary folders
  // of earlier builds of it that no running build holds (killed ones), and
  // creates and locks the temporary sibling folder. False with a reason.
  bool Begin(const std::string& target, std::string* error, std::vector<std::string>* warnings = nullptr);
  // The temporary folder to write into.
  const std::string& Path() const { return m_temp; }
  // Puts the temporary folder in the target's place and removes the earlier
  // data set's files, and only those: anything else found in the old folder
  // (saved there while the build ran) moves into the new folder, or where its
  // name is taken stays in the old folder, kept beside under a clear name;
  // each such file gets a warning. On failure the earlier data set stays as it was.
  // The parent folder is held open from Begin on and every step names entries in
  // it: a target replaced by a link, or by a folder other than the one found at
  // Begin, is refused and left as it is (a folder made while the build ran is
  // taken only when it holds no data-set file, so nothing in it is deleted).
  bool Commit(std::string* error, std::vector<std::string>* warnings = nullptr);

 private:
  std::string m_target;
  std::string m_temp;
  std::string m_name, m_tempName;  // their names in the parent folder
  int m_parent = -1;  // the parent folder, opened at Begin
  int m_lock = -1;    // the temporary folder, opened and locked
  bool m_hadTarget = false;  // the target existed at Begin, as m_dev/m_ino
  unsigned long long m_dev = 0, m_ino = 0;
  bool m_committed = false;
};

}  // namespace tenseki::builder
