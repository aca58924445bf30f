/*
 * Exchanges pictures with djpeg and cjpeg by running them as shell commands. For decoding, JPEG
 * bytes go into a temporary file, djpeg writes PNM to its standard output, and the parser turns
 * that into a Raster; encoding goes the other way, through a PNM file that cjpeg reads. Failures
 * travel as empty values: a tool that fails yields an empty string, which the parser in turn makes
 * an empty raster.
 */
#include "tests/support/jpeg_oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Reads the header's fields: white space and comments (to the end of the line) separate them.
class PnmHeader {
public:
  // Keeps a reference only, so the string must outlive the header.
  explicit PnmHeader(const std::string& bytes) : s_(bytes) {}

  std::string Token() {
    for (;;) {
      while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (pos_ < s_.size() && s_[pos_] == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
        // Another pass, since white space or a further comment may follow this one.
        continue;
      }
      break;
    }
    // A '#' ends a token too, so "12#x" gives "12"; at the end of the input the token is empty.
    const size_t start = pos_;
    while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '#') ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // A positive decimal number below a billion, or -1.
  long Number() {
    const std::string t = Token();
    // Nine digits at most keep v within 999,999,999, which fits even a 32-bit long.
    if (t.empty() || t.size() > 9) return -1;
    long v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v > 0 ? v : -1;
  }

  // Exactly one white-space character ends the header.
  bool EndOfHeader() {
    // Number() stops on the character after maxval. Just one is skipped, because the first sample
    // may itself have the value of a white-space character, such as 10.
    if (pos_ >= s_.size() || !std::isspace(static_cast<unsigned char>(s_[pos_]))) return false;
    ++pos_;
    return true;
  }
  size_t Position() const { return pos_; }

private:
  const std::string& s_;
  size_t pos_ = 0;
};

std::string Arguments(const std::vector<std::string>& options) {
  std::string args;
  for (const std::string& o : options) args += " " + ShellQuote(o);
  return args;
}

// Standard output of a tool that must exit with 0 (a wait status of 0); empty otherwise.
std::string RunTool(const std::string& command) {
  // Starts as a failure, so the output counts only once a status of 0 has been stored.
  int status = -1;
  std::string out = RunCommand(command + " 2>/dev/null", &status);
  return status == 0 ? out : std::string();
}

}  // namespace

Raster ParsePnm(const std::string& bytes) {
  PnmHeader h(bytes);
  const std::string magic = h.Token();
  if (magic != "P5" && magic != "P6") return {};
  Raster r;
  r.channels = magic == "P6" ? 3 : 1;
  // The declarators are evaluated left to right, which matches the order of the fields in the
  // header.
  const long width = h.Number(), height = h.Number(), maxval = h.Number();
  if (width <= 0 || height <= 0 || maxval != 255 || !h.EndOfHeader()) return {};
  const size_t size = size_t(width) * size_t(height) * size_t(r.channels);
  // The position never passes the end, so the subtraction cannot wrap; bytes after the picture are
  // ignored.
  if (bytes.size() - h.Position() < size) return {};
  r.width = int32_t(width);
  r.height = int32_t(height);
  r.pixels.assign(bytes.begin() + std::ptrdiff_t(h.Position()), bytes.begin() + std::ptrdiff_t(h.Position() + size));
  return r;
}

Raster ReadPnmFile(const fs::path& file) { return ParsePnm(ReadFileBytes(file)); }

std::string EncodePnm(const Raster& picture) {
  std::string out = (picture.channels == 1 ? "P5\n" : "P6\n") + std::to_string(picture.width) + " " +
                    std::to_string(picture.height) + "\n255\n";
  out.append(picture.pixels.begin(), picture.pixels.end());
  return out;
}

Raster Turned(const Raster& picture, int quarterTurns, bool mirrored) {
  // The mirroring reads from picture and writes to this copy, so no pixel is overwritten before it
  // is read.
  Raster r = picture;
  if (mirrored)
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) std::copy_n(picture.At(r.width - 1 - x, y), r.channels, r.At(x, y));
  // Negative turns wrap round: -1 gives (-1 + 4) % 4 = 3 clockwise turns.
  for (int turn = 0; turn < ((quarterTurns % 4) + 4) % 4; ++turn) {
    // Width and height swap: a 3 x 2 raster becomes 2 x 3, and its pixel (0, 0) comes from (0, 1).
    Raster t{r.height, r.width, r.channels, std::vector<uint8_t>(r.pixels.size())};
    // Clockwise: the left column, bottom first, becomes the top row.
    for (int32_t y = 0; y < t.height; ++y)
      for (int32_t x = 0; x < t.width; ++x) std::copy_n(r.At(y, r.height - 1 - x), r.channels, t.At(x, y));
    r = std::move(t);
  }
  return r;
}

double MeanDifference(const Raster& a, const Raster& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  // Samples 10, 20 against 13, 19 give (3 + 1) / 2 = 2; an empty raster gives 0 instead of
  // dividing by zero.
  return a.pixels.empty() ? 0 : sum / double(a.pixels.size());
}

bool HaveJpegTools() { return HaveTool("djpeg") && HaveTool("cjpeg"); }

Raster DjpegFile(const fs::path& jpeg, const std::vector<std::string>& options) {
  return ParsePnm(RunTool("djpeg -pnm" + Arguments(options) + " " + ShellQuote(jpeg.string())));
}

Raster DjpegBytes(const std::string& jpeg, const std::vector<std::string>& options) {
  TempDir dir;
  WriteFileBytes(dir / "in.jpg", jpeg);
  return DjpegFile(dir / "in.jpg", options);
}

Raster DjpegRange(const fs::path& file, uint64_t offset, uint64_t size, const std::vector<std::string>& options) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(size, '\0');
  in.seekg(std::streamoff(offset));
  // A file that cannot be opened, or that ends before size bytes are read, fails here.
  if (!in.read(bytes.data(), std::streamsize(size))) return {};
  return DjpegBytes(bytes, options);
}

std::string Cjpeg(const Raster& picture, const std::vector<std::string>& options) {
  TempDir dir;
  WriteFileBytes(dir / "in.pnm", EncodePnm(picture));
  return RunTool("cjpeg" + Arguments(options) + " " + ShellQuote((dir / "in.pnm").string()));
}

}  // namespace testsupport
