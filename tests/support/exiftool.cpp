/*
 * Puts all jobs through one process and cuts its standard output back into one string per job.
 * RunEach writes the argument file into a temporary directory, runs the tool on it and splits the
 * text at the marker lines. Fields turns one such string into a map from name to value.
 */
#include "tests/support/exiftool.h"

#include <sstream>

#include "tests/support/testsupport.h"

namespace exiftool {

bool Available() { return testsupport::HaveTool("exiftool"); }

std::vector<std::string> RunEach(const std::vector<Job>& jobs) {
  // exiftool reads the runs from an argument file, one argument a line, runs
  // apart by -execute; each run first prints the mark, which splits the output.
  const std::string mark = "==== next exiftool run ====";
  std::string argfile;
  for (const Job& job : jobs) {
    if (!argfile.empty()) argfile += "-execute\n";
    argfile += "-echo\n" + mark + "\n";
    for (const std::string& a : job.args) argfile += a + "\n";
    argfile += job.file.string() + "\n";
  }
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "args", argfile);
  const std::string out =
      testsupport::RunCommand("exiftool -@ " + testsupport::ShellQuote((dir / "args").string()) + " 2>/dev/null");
  std::vector<std::string> outputs;
  size_t at = out.find(mark + "\n");
  while (at != std::string::npos && outputs.size() < jobs.size()) {
    const size_t from = at + mark.size() + 1;
    at = out.find(mark + "\n", from);
    outputs.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
  }
  // Runs whose mark never appeared, as when the tool fails to start, get empty strings, so the
  // result has one element per job and Run can index it.
  outputs.resize(jobs.size());
  return outputs;
}

std::map<std::string, std::string> Fields(const std::string& text) {
  auto trim = [](const std::string& s) {
    const size_t from = s.find_first_not_of(' '), to = s.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
  };
  std::map<std::string, std::string> m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    std::string name = trim(line.substr(0, colon));
    // "[EXIF] Make" becomes "Make"; with no closing bracket find gives npos, npos + 1 wraps to 0
    // and the name stays whole.
    if (name.rfind('[', 0) == 0) name = trim(name.substr(name.find(']') + 1));
    m.emplace(name, trim(line.substr(colon + 3)));
  }
  return m;
}

}  // namespace exiftool
