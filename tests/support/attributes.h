// A file's extended attributes and access list as getfattr and getfacl
// (packages attr and acl) see them: the independent view of what a file
// keeps.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace attributes {

// Every extended attribute of a file, names and values, the access list
// (system.posix_acl_access) among them.
inline std::string Dump(const std::filesystem::path& file) {
  return testsupport::RunCommand("getfattr --absolute-names -d -m - -e hex " + testsupport::ShellQuote(file.string()) +
                                 " 2>&1");
}

// The access list in getfacl's words, one entry a line.
inline std::string AccessList(const std::filesystem::path& file) {
  return testsupport::RunCommand("getfacl -cp " + testsupport::ShellQuote(file.string()) + " 2>&1");
}

// Runs a shell line with F standing for the file and D for its folder.
inline bool Set(const std::string& line, const std::filesystem::path& file) {
  return testsupport::RunSucceeds("F=" + testsupport::ShellQuote(file.string()) +
                                  " D=" + testsupport::ShellQuote(file.parent_path().string()) + "; " + line);
}

// Why the file system of folder cannot show what a file keeps: a tool is
// missing, or it takes no user attributes or no access lists (tried on a
// file of its own); empty when it can.
inline std::string Missing(const std::filesystem::path& folder) {
  for (const char* tool : {"getfattr", "setfattr", "getfacl", "setfacl"})
    if (!testsupport::HaveTool(tool)) return std::string(tool) + " is needed (packages attr and acl)";
  const std::filesystem::path probe = folder / ".attribute-probe";
  testsupport::WriteFileBytes(probe, "");
  std::string why;
  if (!Set("setfattr -n user.probe -v 1 \"$F\"", probe))
    why = "the file system of " + folder.string() + " keeps no user attributes";
  else if (!Set("setfacl -m u:4321:r \"$F\"", probe))
    why = "the file system of " + folder.string() + " keeps no access lists";
  std::filesystem::remove(probe);
  return why;
}

}  // namespace attributes

#define REQUIRE_ATTRIBUTES(folder)                                           \
  do {                                                                       \
    if (const std::string why = attributes::Missing(folder); !why.empty()) { \
      GTEST_SKIP() << why;                                                   \
    }                                                                        \
  } while (0)
