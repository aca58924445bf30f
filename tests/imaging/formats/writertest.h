// Helpers of the PNG and BMP codec tests: a stream that runs out of room, and
// Pillow's decoding of a picture file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "tests/support/streamtestutil.h"

namespace writertest {

// Takes no more than room bytes in all; writes past that are short.
class TShortStream : public TMemoryStream {
public:
  explicit TShortStream(int64_t room) : room_(room) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int32_t n = int32_t(std::min<int64_t>(count, std::max<int64_t>(room_ - Size(), 0)));
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  int64_t room_;
};

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::array<int, 4>> pixels;  // r g b a, rows top first
};

// Every file as Pillow decodes it to RGBA (empty on failure).
inline std::vector<Decoded> DecodeRGBAWithPillow(const std::vector<std::string>& files) {
  const char* const source = R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    im.load()
    out = ["%d %d" % im.size]
    for p in im.convert("RGBA").getdata():
        out.append("%d %d %d %d" % p)
    return "\n".join(out)
)PY";
  std::vector<imgtest::PythonJob> jobs;
  for (const std::string& f : files) jobs.push_back({f, ""});
  std::vector<Decoded> out;
  for (const std::string& text : imgtest::RunPythonEach(source, jobs, "/usr/bin/python3")) {
    Decoded d;
    std::istringstream in(text);
    in >> d.width >> d.height;
    for (std::array<int, 4> p; in >> p[0] >> p[1] >> p[2] >> p[3];) d.pixels.push_back(p);
    out.push_back(d);
  }
  return out;
}

}  // namespace writertest
