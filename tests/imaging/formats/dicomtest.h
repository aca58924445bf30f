// Helpers of the DICOM tests: files built element by element, files made by
// dcmtk from a dump the test writes, the stored sample values dcmtk gives for
// a file, and the grey rendering (rescale, window, running offset, stretch)
// evaluated here from its formula.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iedicom.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace dicomtest {

using pixeltest::Bytes;

inline void Put16(Bytes& b, uint32_t v, bool big = false) {
  if (big) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  } else {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
}
inline void Put32(Bytes& b, uint32_t v, bool big = false) {
  Put16(b, big ? v >> 16 : v & 0xFFFF, big);
  Put16(b, big ? v & 0xFFFF : v >> 16, big);
}

// One explicit-VR little-endian element; the long form for OB, OW, SQ, UN, UT.
inline Bytes Element(uint16_t group, uint16_t element, const std::string& vr, const Bytes& value,
                     int64_t length = -2) {
  Bytes b;
  Put16(b, group);
  Put16(b, element);
  b.insert(b.end(), vr.begin(), vr.end());
  const uint32_t len = length == -2 ? uint32_t(value.size()) : uint32_t(length);
  if (vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT") {
    Put16(b, 0);
    Put32(b, len);
  } else {
    Put16(b, len);
  }
  b.insert(b.end(), value.begin(), value.end());
  return b;
}
inline Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  if (b.size() % 2) b.push_back(s.empty() || s[0] < 'A' ? 0 : ' ');
  return b;
}
inline Bytes US(uint16_t v) {
  Bytes b;
  Put16(b, v);
  return b;
}
inline Bytes Item(uint16_t element, uint32_t length) {
  Bytes b;
  Put16(b, 0xFFFE);
  Put16(b, element);
  Put32(b, length);
  return b;
}
inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Preamble, "DICM" and the meta group with the transfer syntax.
inline Bytes Preamble(const std::string& syntax) {
  Bytes b(128, 0);
  b.insert(b.end(), {'D', 'I', 'C', 'M'});
  Bytes uid(syntax.begin(), syntax.end());
  if (uid.size() % 2) uid.push_back(0);
  Append(b, Element(0x0002, 0x0010, "UI", uid));
  return b;
}

// The image description of a grey or colour picture.
inline Bytes ImageGroup(uint16_t rows, uint16_t columns, uint16_t bits, uint16_t samples = 1,
                        const std::string& photometric = "MONOCHROME2", uint16_t pixelRepresentation = 0) {
  Bytes b;
  Append(b, Element(0x0028, 0x0002, "US", US(samples)));
  Append(b, Element(0x0028, 0x0004, "CS", Text(photometric)));
  Append(b, Element(0x0028, 0x0010, "US", US(rows)));
  Append(b, Element(0x0028, 0x0011, "US", US(columns)));
  Append(b, Element(0x0028, 0x0100, "US", US(bits)));
  Append(b, Element(0x0028, 0x0101, "US", US(bits)));
  Append(b, Element(0x0028, 0x0103, "US", US(pixelRepresentation)));
  return b;
}

// A frame padded to even length with a zero byte and cut into `pieces`
// fragments of even length, the last taking what remains.
inline std::vector<Bytes> Pieces(Bytes frame, int32_t pieces) {
  if (frame.size() % 2) frame.push_back(0);
  const size_t step = frame.size() / size_t(pieces) & ~size_t(1);
  std::vector<Bytes> out;
  for (int32_t k = 0; k < pieces; ++k) {
    const auto from = frame.begin() + std::ptrdiff_t(step * size_t(k));
    out.emplace_back(from, k + 1 < pieces ? from + std::ptrdiff_t(step) : frame.end());
  }
  return out;
}

// Where each frame's first fragment begins, counted from the first fragment.
inline std::vector<uint32_t> OffsetsOf(const std::vector<Bytes>& frames, int32_t pieces) {
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (const Bytes& frame : frames) {
    offsets.push_back(at);
    for (const Bytes& piece : Pieces(frame, pieces)) at += uint32_t(8 + piece.size());
  }
  return offsets;
}

// A file of compressed frames: the image description, then the pixel data
// encapsulated, the offset table holding `table` (empty for none), each frame
// in `pieces` fragments.
inline Bytes Fragmented(const std::string& syntax, const Bytes& image, const std::vector<Bytes>& frames, int32_t pieces,
                        const std::vector<uint32_t>& table = {}) {
  Bytes file = Preamble(syntax);
  Append(file, image);
  Append(file, Element(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFFF));
  Append(file, Item(0xE000, uint32_t(table.size() * 4)));
  for (uint32_t offset : table) Put32(file, offset);
  for (const Bytes& frame : frames)
    for (const Bytes& piece : Pieces(frame, pieces)) {
      Append(file, Item(0xE000, uint32_t(piece.size())));
      Append(file, piece);
    }
  Append(file, Item(0xE0DD, 0));
  return file;
}

// A file of one compressed frame in one fragment, its offset 0 in the table.
inline Bytes Encapsulated(const std::string& syntax, const Bytes& image, const Bytes& frame) {
  return Fragmented(syntax, image, {frame}, 1, {0});
}

struct Read {
  TIEBitmap bitmap;
  TIOParamsVals params;
  pixeltest::Outcome outcome;
  std::vector<int32_t> progress;
};

inline std::unique_ptr<Read> ReadDICOM(const Bytes& bytes, int32_t index = 0, bool preview = false) {
  auto r = std::make_unique<Read>();
  r->params.SetImageIndex(index);
  r->outcome = pixeltest::RunReader(bytes, [&](TStream& s, TIECodecProgress& p) {
    p.OnProgress = [&](TObject*, int32_t percent) { r->progress.push_back(percent); };
    ReadDICOMStream(s, r->params, preview ? nullptr : &r->bitmap, p, preview);
  });
  return r;
}

// Samples of the bitmap row by row: grey values, or red, green, blue.
inline std::vector<int32_t> SamplesOf(TIEBitmap& b) {
  std::vector<int32_t> out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      switch (b.GetPixelFormat()) {
        case ie16g: out.push_back(reinterpret_cast<const uint16_t*>(row)[x]); break;
        case ie8g: out.push_back(row[x]); break;
        case ieRGB48:
          for (int k = 0; k < 3; ++k) out.push_back(reinterpret_cast<const uint16_t*>(row)[3 * x + k]);
          break;
        default:
          for (int k = 2; k >= 0; --k) out.push_back(row[3 * x + k]);
          break;
      }
    }
  }
  return out;
}

// ---- dcmtk

inline bool HaveDcmtk() {
  return testsupport::HaveTool("dump2dcm") && testsupport::HaveTool("dcmdump") && testsupport::HaveTool("dcmcjpeg");
}

#define REQUIRE_DCMTK() \
  if (!::dicomtest::HaveDcmtk()) GTEST_SKIP() << "dcmtk is not installed (scripts/setup installs it)"

inline std::string Q(const std::filesystem::path& p) { return testsupport::ShellQuote(p.string()); }

inline void RunTool(const std::string& command) {
  int status = 0;
  const std::string out = testsupport::RunCommand(command + " 2>&1", &status);
  ASSERT_EQ(status, 0) << command << "\n" << out;
}

// A file from a dump (dump2dcm syntax) whose pixel data come from a raw file.
inline std::filesystem::path FromDump(const testsupport::TempDir& dir, const std::string& name,
                                      const std::string& dump, const Bytes& pixels,
                                      const std::string& options = "") {
  const auto raw = dir / (name + ".raw");
  testsupport::WriteFileBytes(raw, std::string(pixels.begin(), pixels.end()));
  const auto text = dir / (name + ".dump");
  testsupport::WriteFileBytes(text, dump + "(7fe0,0010) OW =" + raw.string() + "\n");
  auto out = dir / (name + ".dcm");
  RunTool("dump2dcm " + options + " " + Q(text) + " " + Q(out));
  return out;
}

inline Bytes FileBytes(const std::filesystem::path& p) {
  const std::string s = testsupport::ReadFileBytes(p);
  return Bytes(s.begin(), s.end());
}

// The stored values of frame `frame` as dcmtk decodes them: the file made
// uncompressed (dcmdjpeg or dcmdrle, by its transfer syntax) and its pixel
// data written raw by dcmdump +W, little-endian words for 16 bits.
inline std::vector<int32_t> StoredValues(const testsupport::TempDir& dir, const std::filesystem::path& file,
                                         int32_t bytesPerSample, bool isSigned, int64_t frameSamples = 0,
                                         int32_t frame = 0) {
  const auto plain = dir / (file.stem().string() + "_plain.dcm");
  const std::string listing = testsupport::RunCommand("dcmdump " + Q(file));
  if (listing.find("RLE") != std::string::npos)
    RunTool("dcmdrle " + Q(file) + " " + Q(plain));
  else if (listing.find("JPEG") != std::string::npos)
    RunTool("dcmdjpeg " + Q(file) + " " + Q(plain));
  else
    RunTool("cp " + Q(file) + " " + Q(plain));
  const auto out = dir / "raw";
  std::filesystem::create_directories(out);
  RunTool("dcmdump +W " + Q(out) + " " + Q(plain) + " > /dev/null");
  const Bytes raw = FileBytes(out / (plain.filename().string() + ".0.raw"));
  std::vector<int32_t> v;
  for (size_t i = 0; i + size_t(bytesPerSample) <= raw.size(); i += size_t(bytesPerSample)) {
    int32_t s = bytesPerSample == 2 ? raw[i] | raw[i + 1] << 8 : raw[i];
    if (isSigned) s = bytesPerSample == 2 ? int16_t(s) : int8_t(s);
    v.push_back(s);
  }
  if (frameSamples > 0)
    v = std::vector<int32_t>(v.begin() + frame * frameSamples, v.begin() + (frame + 1) * frameSamples);
  return v;
}

// ---- the grey rendering, evaluated from its definition

struct Rendering {
  double centre = -1, width = -1, slope = 1, intercept = 0;
  bool monochrome1 = false;
};

inline std::vector<int32_t> Render(const std::vector<int32_t>& values, const Rendering& r, double maximum) {
  const bool on = r.centre != -1 && r.width != -1;
  const double low = std::trunc(r.centre - 0.5 - (r.width - 1) / 2);
  const double high = std::trunc(r.centre - 0.5 + (r.width - 1) / 2);
  std::vector<double> stored;
  double offset = 0;
  for (int32_t v : values) {
    double g = v * r.slope + r.intercept;
    if (on) g = g <= low ? 0 : g >= high ? maximum : ((g - (r.centre - 0.5)) / (r.width - 1) + 0.5) * maximum;
    if (g < 0) offset = std::max(offset, -g);
    stored.push_back(std::trunc(g + offset));
  }
  const double lo = *std::min_element(stored.begin(), stored.end());
  const double hi = *std::max_element(stored.begin(), stored.end());
  std::vector<int32_t> out;
  for (double s : stored) {
    int32_t v = hi > lo ? int32_t(std::trunc((s - lo) / (hi - lo) * maximum)) : 0;
    if (r.monochrome1) v = int32_t(maximum) - v;
    out.push_back(v);
  }
  return out;
}

}  // namespace dicomtest
