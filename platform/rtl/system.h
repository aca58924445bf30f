// The program's run-time globals: its command line and whether it reports
// leaked memory when it ends.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The program's arguments as main received them, the program's own name first.
// Until set, only the program's path is known.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(std::vector<std::string> args);
// The number of arguments after the program's name.
int ParamCount();
// Argument i (1..ParamCount); 0 gives the program's full path; out of range gives "".
std::string ParamStr(int i);

// Set by the program's start-up; a sanitized program's leak check at exit
// follows it (LeakSanitizer stays silent while it is false).
extern bool ReportMemoryLeaksOnShutdown;

// The environment of this process, as "NAME=value" entries.
std::vector<std::string> ProcessEnvironment();
// Runs a program (looked up on PATH when args[0] holds no slash) with the
// given environment and waits for its end, at most timeoutMs (then it is
// killed). Its exit code; -1 when it could not start, ended by a signal or
// ran out of time. With readyAt, the program may tell when it is ready
// (TellReady): readyAt gets that moment, and keeps its value otherwise.
int RunProgramAndWait(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutMs,
                      std::chrono::steady_clock::time_point* readyAt = nullptr);
// What a program cost from its start until it told it was ready.
struct TProgramStartCost {
  double UserMs = 0, SystemMs = 0, ReadyMs = 0;
};
// Starts a program as RunProgramAndWait does, kills it once it told it is
// ready and reaps it: its processor time up to then and the time it took to
// tell. Nothing when it could not start, ended by itself or did not tell
// within timeoutMs.
std::optional<TProgramStartCost> RunProgramUntilReady(const std::vector<std::string>& args,
                                                      std::vector<std::string> env, int timeoutMs);
// The variable naming the descriptor a program started by RunProgramAndWait
// tells its readiness on.
inline constexpr const char* kReadyVariable = "DUPLEXION_READY_FD";
// Tells the RunProgramAndWait that started this program that it is ready;
// false when none asked.
bool TellReady();
