// How the tests find a file's path in a message as a dialog shows it: whole,
// or with its middle lost to an ellipsis where it is too wide, as it is
// under a long temporary directory.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

TEST(ShowsPath, FindsThePathWholeOrItsStartAndNameAroundAnEllipsis) {
  const std::string path = "/tmp/long/folder/img2.mpo", after = "\" to the Trash?";
  struct Row {
    const char* name;
    std::string shown;
    bool names;
  };
  const Row rows[] = {
      {"whole", "Move \"" + path + after, true},
      {"its middle lost", "Move \"/tmp/lo\u2026der/img2.mpo" + after, true},
      {"only its start and name kept", "Move \"/\u2026/img2.mpo" + after, true},
      {"another file's name", "Move \"/tmp/lo\u2026der/img3.mpo" + after, false},
      {"the name cut", "Move \"/tmp/long/folder/i\u2026.mpo" + after, false},
      {"another start", "Move \"/var/lo\u2026der/img2.mpo" + after, false},
      {"other words after it", "Move \"/tmp/lo\u2026der/img2.mpo\" elsewhere?", false},
      {"no ellipsis, the middle missing", "Move \"/tmp/img2.mpo" + after, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(testsupport::ShowsPath(r.shown, path, after), r.names);
  }
  EXPECT_TRUE(testsupport::ShowsPath("Move \"/tmp/lo\u2026der/img2.mpo\" anywhere", path));
}

}  // namespace
