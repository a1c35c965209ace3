/*
 * Finds executables on PATH and runs one as a child process with posix_spawn, with its standard
 * input, output and error opened on files before it starts, then waits for it to exit. RunProgram
 * resolves argv[0] through FindProgram, so a name that is not found fails before any process is
 * made. TempFolder gives a scratch folder that is created on first use and deleted by its
 * destructor.
 */
#include "builder/external.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace tenseki::builder {

std::string FindProgram(const std::string& name) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  // A name containing a slash is checked as given and is never searched on PATH.
  if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to a fixed list of directories.
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The loop runs up to i == dirs.size() so the segment after the last colon is also tried; with
  // "/usr/bin:/bin" it checks /usr/bin/name, then /bin/name. Empty segments are skipped.
  for (size_t i = 0; i <= dirs.size();) {
    size_t j = dirs.find(':', i);
    if (j == std::string::npos) j = dirs.size();
    std::string dir = dirs.substr(i, j - i);
    if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
    i = j + 1;
  }
  return {};
}

bool RunProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (argv.empty()) return fail("no program given");
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return fail(argv[0] + ": not found");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These file actions run in the child before the program starts: descriptors 0, 1 and 2 are
  // reopened, and the output file is created with mode 0600 or truncated.
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn; the list ends with the null entry
  // that posix_spawn requires.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(argv[0] + ": cannot be started (" + std::strerror(rc) + ")");
  int status = 0;
  // The wait is retried when a signal interrupts it, so the child is reaped unless waitpid fails
  // for another reason.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(argv[0] + ": lost track of the process");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFSIGNALED(status)) return fail(argv[0] + ": ended by signal " + std::to_string(WTERMSIG(status)));
  return fail(argv[0] + ": failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
}

TempFolder::~TempFolder() {
  if (m_path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

// The folder is made once. If mkdtemp fails, m_path stays empty, so a later call tries again.
const std::string& TempFolder::Path() {
  if (!m_path.empty()) return m_path;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tenseki-build-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) m_path = buf.data();
  return m_path;
}

}  // namespace tenseki::builder
