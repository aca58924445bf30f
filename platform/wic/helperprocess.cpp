#include "platform/wic/helperprocess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <thread>

extern char** environ;

namespace wic {

namespace {

using TClock = std::chrono::steady_clock;

// A wait status no child can end with: "stopped", which waitpid reports only
// when asked with WUNTRACED.
constexpr int kUnknownEnd = 0x7f7f;

class TFd {
public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Close(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
};

// Kills and reaps the child on every way out, an exception included.
class TChild {
public:
  explicit TChild(pid_t pid) : pid_(pid) {}
  ~TChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  pid_t Pid() const { return pid_; }
  // Waits for the child's end until the deadline or the stop; false when it is still running.
  bool Wait(TClock::time_point deadline, const std::atomic<bool>* stop, int& status) {
    for (std::chrono::microseconds nap(200);; nap = std::min(nap * 2, std::chrono::microseconds(20000))) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        pid_ = -1;
        return true;
      }
      if (got < 0 && errno != EINTR) {
        // Reaped elsewhere (SIGCHLD ignored): how it ended is unknown, which
        // must not pass for success.
        pid_ = -1;
        status = kUnknownEnd;
        return true;
      }
      if (TClock::now() >= deadline || (stop && stop->load())) return false;
      std::this_thread::sleep_for(nap);
    }
  }
  void Kill(int& status) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

private:
  pid_t pid_;
};

// How often a running child's caller is asked whether to stop it.
constexpr int kStopLookMs = 20;

int RemainingMs(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left <= 0 ? 0 : int(std::min<int64_t>(left, INT_MAX));
}

}  // namespace

THelperResult RunHelper(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<uint8_t>& input, int64_t timeoutMs, size_t maxReply,
                        const std::atomic<bool>* stop) {
  THelperResult result;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max<int64_t>(timeoutMs, 0));

  // A socket pair rather than two pipes: sending to a child that already
  // died then fails with an error instead of raising SIGPIPE in the viewer.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return result;
  TFd ours(sv[0]), theirs(sv[1]);

  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return result;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), 0);
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts with no signal blocked and every handler at its default,
  // whatever the viewer's threads have set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0 || pid <= 0) return result;
  TChild child(pid);
  theirs.Close();

  const int flags = ::fcntl(ours.Get(), F_GETFL);
  ::fcntl(ours.Get(), F_SETFL, flags | O_NONBLOCK);

  size_t sent = 0;
  bool writing = true;
  if (input.empty()) {
    ::shutdown(ours.Get(), SHUT_WR);
    writing = false;
  }
  bool reading = true;
  uint8_t chunk[65536];
  while (reading) {
    const int left = RemainingMs(deadline);
    if (left == 0 || (stop && stop->load())) {
      result.Outcome = left == 0 ? THelperOutcome::TimedOut : THelperOutcome::Stopped;
      int status;
      child.Kill(status);
      return result;
    }
    pollfd p{ours.Get(), short(POLLIN | (writing ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, stop ? std::min(left, kStopLookMs) : left);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (writing && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::send(ours.Get(), input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += size_t(n);
      // A child that stopped reading has said what it will say: go on reading.
      if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || sent == input.size()) {
        ::shutdown(ours.Get(), SHUT_WR);
        writing = false;
      }
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(ours.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        if (result.Reply.size() + size_t(n) > maxReply) {
          result.Outcome = THelperOutcome::ReplyTooLong;
          int status;
          child.Kill(status);
          return result;
        }
        result.Reply.insert(result.Reply.end(), chunk, chunk + n);
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        reading = false;
      }
    }
  }
  ours.Close();

  int status = 0;
  if (!child.Wait(deadline, stop, status)) {
    result.Outcome = stop && stop->load() ? THelperOutcome::Stopped : THelperOutcome::TimedOut;
    child.Kill(status);
    return result;
  }
  if (status == kUnknownEnd) {
    result.Outcome = THelperOutcome::Signalled;
  } else if (WIFEXITED(status)) {
    result.Outcome = THelperOutcome::Exited;
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Outcome = THelperOutcome::Signalled;
    result.Signal = WTERMSIG(status);
  }
  return result;
}

std::string RunningProgramDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().string();
}

}  // namespace wic
