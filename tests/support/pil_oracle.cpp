/*
 * Has Pillow decode files in a Python process and parses what it answers into the header's
 * structs. Each file's bytes become a job for the one script below, and each answer is a text line
 * followed by raw bytes, split here at the first newline. The script's format strings and the
 * scans in both parsers must change together.
 */
#include "tests/support/pil_oracle.h"

#include <cstdio>

#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// The probe and both decoders use this same interpreter, so HavePil answers for the Python that
// does the work.
constexpr const char* kInterpreter = "/usr/bin/python3";

// Per job: "ok W H MODE RGBA-LENGTH P S B\n" (P, S, B: a TIFF's tags 262, 277
// and the first of 258, else -1 0 0), the RGBA bytes, then the samples;
// or "fail MESSAGE". The argument "strips" asks for "ok W H\n" and the
// strips' bytes instead, read with Pillow's directory reader alone, so that
// layouts Pillow cannot decode have their samples too.
const char* const kSource = R"PY(
import io
from PIL import Image, TiffImagePlugin

def strips(data):
    ifd = TiffImagePlugin.ImageFileDirectory_v2(data[:8])
    fp = io.BytesIO(data)
    fp.seek(ifd.next)
    ifd.load(fp)
    tup = lambda v: v if isinstance(v, tuple) else (v,)
    body = b"".join(data[o:o + c] for o, c in zip(tup(ifd[273]), tup(ifd[279])))
    return b"ok %d %d\n" % (ifd[256], ifd[257]) + body

def run(data, arg):
    try:
        if arg == "strips":
            return strips(data)
        im = Image.open(io.BytesIO(data))
        im.load()
    except Exception as e:
        return ("fail %s" % e).replace("\n", " ")
    w, h = im.size
    # Pillow opens 16-bit grey PNG as 32-bit "I" holding the 16-bit values.
    if im.mode.startswith("I;16") or (im.mode == "I" and im.format == "PNG"):
        values = list(im.getdata())
        rgba = bytes(c for v in values for c in (v >> 8, v >> 8, v >> 8, 255))
    elif im.mode in ("CMYK", "LAB"):
        rgba = b""
    else:
        rgba = im.convert("RGBA").tobytes()
    first = lambda v: v[0] if isinstance(v, tuple) else v
    tags = [first(im.tag_v2.get(t, d)) for t, d in ((262, -1), (277, 1), (258, 1))] if hasattr(im, "tag_v2") else [-1, 0, 0]
    return (b"ok %d %d %s %d %d %d %d\n" % (w, h, im.mode.encode(), len(rgba), *tags)) + rgba + im.tobytes()
)PY";

}  // namespace

bool HavePil() { return RunSucceeds(std::string(kInterpreter) + " -c 'import PIL' 2>/dev/null"); }

std::vector<PilPicture> PilDecodeFiles(const std::vector<fs::path>& files) {
  std::vector<imgtest::PythonJob> jobs;
  for (const fs::path& f : files) jobs.push_back({ReadFileBytes(f), "decode"});
  std::vector<PilPicture> out;
  // Failed answers are pushed too, so a picture's index stays that of its answer.
  for (const std::string& text : imgtest::RunPythonEach(kSource, jobs, kInterpreter)) {
    PilPicture p;
    // Only the first newline counts: the raw bytes after it may hold more. A failure message has
    // its own turned into spaces by the script.
    const size_t eol = text.find('\n');
    if (text.rfind("ok ", 0) != 0 || eol == std::string::npos) {
      p.error = text.empty() ? "no answer" : text;
      out.push_back(p);
      continue;
    }
    char mode[32] = {};
    long w = 0, h = 0, rgbaLength = 0;
    int photometric = -1, samples = 0, bits = 0;
    // All seven fields must be there. A negative length becomes huge as size_t and is refused with
    // the too long ones, so the iterators below stay inside text. A 2 by 1 RGB PNG gives "ok 2 1
    // RGB 8 -1 0 0", then 8 RGBA bytes and 6 sample bytes: 14 remain after the newline, enough for
    // the 8.
    if (std::sscanf(text.c_str(), "ok %ld %ld %31s %ld %d %d %d", &w, &h, mode, &rgbaLength, &photometric, &samples,
                    &bits) != 7 ||
        w <= 0 || h <= 0 ||
        size_t(rgbaLength) > text.size() - eol - 1) {
      p.error = "unreadable answer: " + text.substr(0, eol);
      out.push_back(p);
      continue;
    }
    p.ok = true;
    p.width = int32_t(w);
    p.height = int32_t(h);
    p.mode = mode;
    p.photometric = photometric;
    p.samplesPerPixel = samples;
    p.bitsPerSample = bits;
    const auto body = text.begin() + std::ptrdiff_t(eol + 1);
    // With length 0, as for CMYK and LAB, rgba stays empty and the whole body goes to samples.
    p.rgba.assign(body, body + rgbaLength);
    p.samples.assign(body + rgbaLength, text.end());
    out.push_back(std::move(p));
  }
  return out;
}

// One job, so the first answer is the one wanted. On failure the message is dropped and the caller
// sees zero sizes and no bytes.
PilStrips PilStripBytes(const fs::path& file) {
  const std::string text = imgtest::RunPythonEach(kSource, {{ReadFileBytes(file), "strips"}}, kInterpreter)[0];
  PilStrips s;
  const size_t eol = text.find('\n');
  long w = 0, h = 0;
  if (text.rfind("ok ", 0) != 0 || eol == std::string::npos || std::sscanf(text.c_str(), "ok %ld %ld", &w, &h) != 2)
    return s;
  s.width = int32_t(w);
  s.height = int32_t(h);
  s.bytes.assign(text.begin() + std::ptrdiff_t(eol + 1), text.end());
  return s;
}

}  // namespace testsupport
