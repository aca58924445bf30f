// Runs one of our helper programs as a child process: a request goes in on
// its standard input, the reply comes back on its standard output, and
// whatever the child does (crash, hang, babble, exit with an error) comes
// back to the caller as a plain outcome. Nothing of the child's survives the
// call: it is killed at the deadline and always reaped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wic {

enum class THelperOutcome : uint8_t {
  Exited,        // ended by itself; ExitCode holds its status
  Signalled,     // ended by a signal (a crash, or killed from outside)
  TimedOut,      // still running at the deadline: killed
  ReplyTooLong,  // said more than the caller allows: killed
  Stopped,       // the caller's stop flag was raised: killed
  NotStarted,    // the program could not be started
};

struct THelperResult {
  THelperOutcome Outcome = THelperOutcome::NotStarted;
  int ExitCode = -1;
  int Signal = 0;
  std::vector<uint8_t> Reply;
  // Whether the child ended by itself with status 0.
  bool Succeeded() const { return Outcome == THelperOutcome::Exited && ExitCode == 0; }
};

// Starts `program` with `args`, writes `input` to it and reads its output
// until it closes it, for at most `timeoutMs` milliseconds in all; a reply
// past `maxReply` bytes ends the child, and so does `stop` once raised (it is
// looked at every few milliseconds; may be null). The child's standard error
// goes to /dev/null. Safe to call from several threads at once.
THelperResult RunHelper(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<uint8_t>& input, int64_t timeoutMs, size_t maxReply,
                        const std::atomic<bool>* stop = nullptr);

// The folder of the running program, without the trailing slash; empty when
// it cannot be told.
std::string RunningProgramDir();

}  // namespace wic
