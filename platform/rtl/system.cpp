/*
 * Holds the program's arguments and environment, and starts other programs, measuring when they
 * become ready. The argument list sits behind one mutex and is replaced as a whole, so a reader
 * gets a copy of either the old list or the new one. Readiness travels over a pipe: the parent
 * puts the write end's descriptor number into the child's environment, and the child writes one
 * byte there through TellReady. RunProgramAndWait notes that moment and goes on waiting for the
 * exit code, while RunProgramUntilReady kills the child right after the byte and reads its
 * resource usage.
 */
#include "platform/rtl/system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex gLock;
std::vector<std::string> gArgs;

std::string ProgramPath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The error_code overload does not throw, so an unreadable link gives an empty path instead of
  // an exception.
  return ec ? std::string() : p.string();
}

}  // namespace

bool ReportMemoryLeaksOnShutdown = false;

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A null entry becomes an empty string, which keeps the later arguments at their positions.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(std::move(args));
}

void SetCommandLine(std::vector<std::string> args) {
  std::lock_guard lk(gLock);
  gArgs = std::move(args);
}

int ParamCount() {
  std::lock_guard lk(gLock);
  return gArgs.empty() ? 0 : int(gArgs.size()) - 1;
}

std::string ParamStr(int i) {
  // Index 0 asks the system instead of gArgs, so it works before SetCommandLine and ignores the
  // name main received.
  if (i == 0) return ProgramPath();
  std::lock_guard lk(gLock);
  return i > 0 && size_t(i) < gArgs.size() ? gArgs[size_t(i)] : std::string();
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> out;
  // environ itself can be null, for instance after clearenv, hence the test of e before *e.
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

namespace {

// The descriptor the program finds the pipe's write end on.
constexpr int kReadyChildFd = 3;

}  // namespace

int RunProgramAndWait(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutMs,
                      std::chrono::steady_clock::time_point* readyAt) {
  if (args.empty()) return -1;
  std::vector<std::string> environment = env;
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (readyAt && pipe2(pipeFds, O_CLOEXEC) == 0) {
    // Duplicated onto its own number, the write end loses close-on-exec in the child only.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kReadyChildFd);
    environment.push_back(std::string(kReadyVariable) + "=" + std::to_string(kReadyChildFd));
  }
  // Both arrays point into the strings of args and environment, so the ready variable has to be
  // added before this; a later push_back could move the strings and leave the pointers dangling.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read end reports end of file once the child's copies
  // are gone.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (spawned != 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Waiting on the process's descriptor wakes at its end only: a timed run
  // of a many-threaded program is not shared with a caller waking every
  // tenth of a millisecond. Without one (an old kernel) the wait polls.
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  int readyFd = pipeFds[0];
  int status = 0;
  bool reaped = false, failed = false;
  while (!reaped && !failed) {
    if (pidfd < 0) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        reaped = true;
        break;
      }
      if (done < 0 && errno != EINTR) {
        failed = true;
        break;
      }
    }
    const int64_t left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left < 0) break;
    // Without a process descriptor nothing wakes the wait when the child ends, so it sleeps at
    // most 100000 ns (0.1 ms) before the next waitpid.
    const int64_t wait = pidfd >= 0 ? left : std::min<int64_t>(left, 100000);
    // 2500000000 ns left splits into 2 s and 500000000 ns.
    const timespec timeout{time_t(wait / 1000000000), long(wait % 1000000000)};
    pollfd fds[2];
    nfds_t count = 0;
    // Index 2 lies past the array and means "not polled". With no pidfd but an open pipe, pidIndex
    // is 2 and readyIndex is 0; with neither, ppoll merely sleeps.
    const nfds_t pidIndex = pidfd >= 0 ? count++ : 2, readyIndex = readyFd >= 0 ? count++ : 2;
    if (pidIndex < 2) fds[pidIndex] = {pidfd, POLLIN, 0};
    if (readyIndex < 2) fds[readyIndex] = {readyFd, POLLIN, 0};
    // A wait that fails ends as a timeout does: the program is killed.
    if (ppoll(fds, count, &timeout, nullptr) < 0 && errno != EINTR) break;
    if (readyIndex < 2 && (fds[readyIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      // The first byte is the moment; later ones are read and dropped, so
      // that the program never writes into a closed pipe.
      char byte;
      const ssize_t got = read(readyFd, &byte, 1);
      if (got == 1 && readyAt) {
        *readyAt = std::chrono::steady_clock::now();
        // Clearing the pointer makes the first byte count: further bytes match neither branch and
        // are dropped.
        readyAt = nullptr;
      } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        // At end of file the descriptor would stay ready and wake ppoll at once on every turn, so
        // it leaves the set here.
        close(readyFd);
        readyFd = -1;
      }
    }
    if (pidIndex < 2 && (fds[pidIndex].revents & POLLIN)) {
      // The descriptor is readable once the process has ended, so this blocking call returns
      // promptly; it collects the status and frees the process entry.
      while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
          failed = true;
          break;
        }
      reaped = !failed;
    }
  }
  if (readyFd >= 0) close(readyFd);
  if (pidfd >= 0) close(pidfd);
  if (failed) return -1;
  if (!reaped) {
    kill(pid, SIGKILL);
    // Reaping after the kill keeps a zombie from staying behind; the status is dropped because a
    // timeout gives -1 anyway.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TellReady() {
  const char* fd = std::getenv(kReadyVariable);
  if (!fd || !*fd) return false;
  const int n = std::atoi(fd);
  // atoi gives 0 for text that is no number, and the test for more than 2 keeps the byte out of
  // standard input, output and error.
  return n > 2 && write(n, "r", 1) == 1;
}

namespace {
// 2 s and 345678 µs give 2345.678 ms.
double RusageMs(const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; }
}  // namespace

std::optional<TProgramStartCost> RunProgramUntilReady(const std::vector<std::string>& args,
                                                      std::vector<std::string> env, int timeoutMs) {
  if (args.empty()) return std::nullopt;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  env.push_back(std::string(kReadyVariable) + "=" + std::to_string(kReadyChildFd));
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kReadyChildFd);
  pid_t pid = 0;
  // Taken before the spawn, so ReadyMs includes the cost of creating the process.
  const auto t0 = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  pollfd ready{fds[0], POLLIN, 0};
  char byte = 0;
  // A child that ends without telling closes the pipe: poll still returns 1, but read gives 0
  // bytes and told stays false.
  const bool told = poll(&ready, 1, timeoutMs) == 1 && read(fds[0], &byte, 1) == 1;
  const auto t1 = std::chrono::steady_clock::now();
  kill(pid, SIGKILL);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and fills in its processor time in one step. It runs even when the child
  // did not tell, so no zombie remains.
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!told) return std::nullopt;
  return TProgramStartCost{RusageMs(usage.ru_utime), RusageMs(usage.ru_stime),
                           std::chrono::duration<double, std::milli>(t1 - t0).count()};
}
