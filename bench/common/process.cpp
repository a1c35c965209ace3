/*
 * Runs a child process and measures it. RunProcess builds a null-terminated argument vector,
 * starts argv[0] with posix_spawnp with stdin read from /dev/null, and sends stdout into a pipe or
 * to /dev/null. It reads the pipe until end of file, then waits with wait4 for the exit status and
 * the child's resource usage. SelfPath reads the executable's path from /proc/self/exe.
 */
#include "bench/common/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "bench/common/benchdata.h"

extern char** environ;

namespace tenseki::bench {

ProcessResult RunProcess(const std::vector<std::string>& argv, bool capture) {
  ProcessResult r;
  std::vector<char*> args;
  // The spawn call takes char*; the pointers stay valid because `argv` outlives the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2] = {-1, -1};
  // The pipe is made even when output is discarded. O_CLOEXEC keeps both ends out of the child,
  // except that dup2 installs the write end as its stdout.
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = Clock::now();
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end before reading, or read would never see end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return r;
  }
  if (capture) {
    char buf[1 << 16];
    for (;;) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        r.out.append(buf, size_t(n));
        continue;
      }
      // Interrupted reads are retried; end of file or any other error ends the loop.
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // Retries on EINTR. wait4 returns the child's own resource usage, not this process's.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.wallMs = MsSince(t0);
  r.peakRssKiB = usage.ru_maxrss;
  // User plus system time: seconds times 1000, plus microseconds divided by 1000.
  r.cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000 +
            (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000;
  // A child ended by a signal reports -1, the same as one that never started.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string SelfPath() {
  char buf[PATH_MAX];
  // readlink does not add a terminating null, so the returned length is used instead. The result
  // is empty on failure.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace tenseki::bench
