// JPEG files coded by libjpeg's own compressor with a scan script of any
// length (its scan_info), Huffman- or arithmetic-coded: the progressions
// that jpegtran's -scans cannot write past 100 scans; from pixels, or from
// coefficients chosen block by block; and scans taken out of such a file,
// repeated, or written with no coded data at all. Plain C++ over libjpeg,
// for the tests and the benchmarks alike.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

// One scan: the frame's components by index, the band and the point transforms.
struct ScriptScan {
  std::vector<int> components;
  int ss = 0, se = 0, ah = 0, al = 0;
};
using ScanScript = std::vector<ScriptScan>;

// A valid progression of components components. The DC coefficients first
// at point transform dcAl (all components in one scan when interleaved,
// else one scan each), the AC coefficients of each component in bands of
// band coefficients (the last band takes what is left), each first at point
// transform acAl; then the AC bands refined one bit a scan down to 0, then
// the DC coefficients likewise. libjpeg's compressor takes point transforms
// up to 10, so a coefficient takes at most 11 scans (the decoder's bound is 13).
inline ScanScript BandScript(int components, int band, int acAl, int dcAl, bool interleaveDC = true) {
  ScanScript s;
  auto dc = [&](int ah, int al) {
    if (interleaveDC) {
      ScriptScan scan{{}, 0, 0, ah, al};
      for (int c = 0; c < components; ++c) scan.components.push_back(c);
      s.push_back(scan);
    } else {
      for (int c = 0; c < components; ++c) s.push_back({{c}, 0, 0, ah, al});
    }
  };
  auto ac = [&](int ah, int al) {
    for (int c = 0; c < components; ++c)
      for (int from = 1; from <= 63; from += band) s.push_back({{c}, from, std::min(from + band - 1, 63), ah, al});
  };
  dc(0, dcAl);
  ac(0, acAl);
  for (int al = acAl - 1; al >= 0; --al) ac(al + 1, al);
  for (int al = dcAl - 1; al >= 0; --al) dc(al + 1, al);
  return s;
}

// libjpeg's own progressive script (jpeg_simple_progression) for components.
inline ScanScript SimpleProgression(int components) {
  if (components == 3)
    return {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2},  {{2}, 1, 63, 0, 1},      {{1}, 1, 63, 0, 1},
            {{0}, 6, 63, 0, 2},      {{0}, 1, 63, 2, 1}, {{0, 1, 2}, 0, 0, 1, 0}, {{2}, 1, 63, 1, 0},
            {{1}, 1, 63, 1, 0},      {{0}, 1, 63, 1, 0}};
  ScanScript s;
  ScriptScan dc{{}, 0, 0, 0, 1};
  for (int c = 0; c < components; ++c) dc.components.push_back(c);
  s.push_back(dc);
  for (int c = 0; c < components; ++c) s.push_back({{c}, 1, 5, 0, 2});
  for (int c = 0; c < components; ++c) s.push_back({{c}, 6, 63, 0, 2});
  for (int c = 0; c < components; ++c) s.push_back({{c}, 1, 63, 2, 1});
  dc.ah = 1;
  dc.al = 0;
  s.push_back(dc);
  for (int c = 0; c < components; ++c) s.push_back({{c}, 1, 63, 1, 0});
  return s;
}

// Valid scripts that keep libjpeg busy within 100 scans: the DC
// coefficients of all components at once, refined dcAl times; the first
// component's AC coefficients in bands of band, each refined al times; every
// other component's AC coefficients in one scan.
inline ScanScript FirstComponentBands(int components, int band, int al, int dcAl) {
  ScanScript s;
  ScriptScan dc{{}, 0, 0, 0, dcAl};
  for (int c = 0; c < components; ++c) dc.components.push_back(c);
  s.push_back(dc);
  for (int from = 1; from <= 63; from += band) s.push_back({{0}, from, std::min(from + band - 1, 63), 0, al});
  for (int c = 1; c < components; ++c) s.push_back({{c}, 1, 63, 0, 0});
  for (int a = al - 1; a >= 0; --a)
    for (int from = 1; from <= 63; from += band) s.push_back({{0}, from, std::min(from + band - 1, 63), a + 1, a});
  for (int a = dcAl - 1; a >= 0; --a) {
    dc.ah = a + 1;
    dc.al = a;
    s.push_back(dc);
  }
  return s;
}

// 100 scans of one coefficient each (the DC scans aside): every AC
// coefficient of the first component coded at point transform 1, then as
// many of them refined as the 100 take.
inline ScanScript OneCoefficientScans(int components) {
  ScanScript s;
  ScriptScan dc{{}, 0, 0, 0, 0};
  for (int c = 0; c < components; ++c) dc.components.push_back(c);
  s.push_back(dc);
  for (int k = 1; k <= 63; ++k) s.push_back({{0}, k, k, 0, 1});
  for (int c = 1; c < components; ++c) s.push_back({{c}, 1, 63, 0, 0});
  for (int k = 1; s.size() < 100 && k <= 63; ++k) s.push_back({{0}, k, k, 1, 0});
  return s;
}

// The script as jpegtran's -scans reads it.
inline std::string ScriptText(const ScanScript& script) {
  std::string text;
  for (const ScriptScan& scan : script) {
    for (size_t i = 0; i < scan.components.size(); ++i) text += (i ? "," : "") + std::to_string(scan.components[i]);
    text += ": " + std::to_string(scan.ss) + "-" + std::to_string(scan.se) + ", " + std::to_string(scan.ah) + ", " +
            std::to_string(scan.al) + ";\n";
  }
  return text;
}

// What to code: rows of channels samples (1 grey, 3 RGB coded as YCbCr, 4
// CMYK coded as it is), each row stride bytes after the last.
struct ScriptedPicture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, channels = 0;
  size_t stride = 0;
  bool bgr = false;  // 3 channels in blue, green, red order
};

struct ScriptedCoding {
  int quality = 75;
  bool arithmetic = false;
  // Sampling factors of the first component of YCbCr (2, 2: 4:2:0; 1, 1: 4:4:4).
  int h = 2, v = 2;
  ScanScript script;  // empty: one sequential scan
};

namespace scripted {
struct ErrorExit {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
inline void Leave(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorExit*>(c->err)->jump, 1); }
inline void Silent(j_common_ptr, int) {}
}  // namespace scripted

namespace scripted {
inline std::vector<jpeg_scan_info> ScanInfo(const ScanScript& script) {
  std::vector<jpeg_scan_info> scans;
  for (const ScriptScan& s : script) {
    jpeg_scan_info info{};
    info.comps_in_scan = int(s.components.size());
    for (size_t i = 0; i < s.components.size() && i < MAX_COMPS_IN_SCAN; ++i) info.component_index[i] = s.components[i];
    info.Ss = s.ss;
    info.Se = s.se;
    info.Ah = s.ah;
    info.Al = s.al;
    scans.push_back(info);
  }
  return scans;
}

// The frame and coding of a file to compress.
struct Frame {
  int32_t width = 0, height = 0, components = 1;
  J_COLOR_SPACE input = JCS_GRAYSCALE;
  int quality = 75;
  int h = 1, v = 1;  // sampling of the first of 3 components
  bool arithmetic = false;
  const ScanScript* script = nullptr;
};

// libjpeg's compressor into memory, set up for frame, then handed to write,
// which writes the data and finishes; the file, or empty where libjpeg
// failed. write leaves by longjmp on failure: it holds nothing with a
// destructor.
template <class Write>
std::string Compress(const Frame& frame, Write&& write) {
  std::vector<jpeg_scan_info> scans = ScanInfo(frame.script ? *frame.script : ScanScript{});
  jpeg_compress_struct c{};
  ErrorExit err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Leave;
  err.pub.emit_message = Silent;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::string file;
  if (setjmp(err.jump) == 0) {
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(frame.width);
    c.image_height = JDIMENSION(frame.height);
    c.input_components = frame.components;
    c.in_color_space = frame.input;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, frame.quality, TRUE);
    if (frame.components == 3) {
      c.comp_info[0].h_samp_factor = frame.h;
      c.comp_info[0].v_samp_factor = frame.v;
    }
    c.arith_code = frame.arithmetic ? TRUE : FALSE;
    if (!scans.empty()) {
      c.scan_info = scans.data();
      c.num_scans = int(scans.size());
    }
    write(c);
    file.assign(reinterpret_cast<const char*>(out), size);
  }
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}
}  // namespace scripted

// The coded file; empty when libjpeg refuses the script or the picture.
inline std::string EncodeScripted(const ScriptedPicture& picture, const ScriptedCoding& coding) {
  scripted::Frame frame;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.components = picture.channels;
  frame.input = picture.channels == 1   ? JCS_GRAYSCALE
                : picture.channels == 4 ? JCS_CMYK
                : picture.bgr           ? JCS_EXT_BGR
                                        : JCS_RGB;
  frame.quality = coding.quality;
  frame.h = coding.h;
  frame.v = coding.v;
  frame.arithmetic = coding.arithmetic;
  frame.script = &coding.script;
  return scripted::Compress(frame, [&](jpeg_compress_struct& c) {
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      auto row = const_cast<JSAMPROW>(picture.pixels + picture.stride * c.next_scanline);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
  });
}

// Any raster of width, height, channels and rows of pixels one after
// another, as a picture to code.
template <class Raster>
ScriptedPicture PictureOf(const Raster& r) {
  return {r.pixels.data(), r.width, r.height, r.channels, size_t(r.width) * size_t(r.channels)};
}

// A picture of coefficients: width x height pixels of components
// components (1 grey, 3 YCbCr with the first component sampled h x v, 4
// CMYK), quantised by 1 (quality 100), each block's 64 coefficients (in
// natural order) set by fill, which finds them 0.
struct CoefficientPicture {
  int32_t width = 0, height = 0, components = 1;
  int h = 1, v = 1;
  std::function<void(int component, int32_t column, int32_t row, JCOEF* block)> fill;
};

// The coded file; empty when libjpeg refuses the script or a coefficient
// (Huffman coding takes magnitudes up to 1,023, arithmetic coding up to 32,767).
inline std::string EncodeCoefficients(const CoefficientPicture& picture, bool arithmetic, const ScanScript& script) {
  scripted::Frame frame;
  frame.width = picture.width;
  frame.height = picture.height;
  frame.components = picture.components;
  frame.input = picture.components == 1 ? JCS_GRAYSCALE : picture.components == 4 ? JCS_CMYK : JCS_YCbCr;
  frame.quality = 100;
  frame.h = picture.h;
  frame.v = picture.v;
  frame.arithmetic = arithmetic;
  frame.script = &script;
  return scripted::Compress(frame, [&](jpeg_compress_struct& c) {
    // The arrays as libjpeg's decoder sizes them: whole MCUs of blocks.
    int maxH = 1, maxV = 1;
    for (int ci = 0; ci < picture.components; ++ci) {
      maxH = std::max(maxH, c.comp_info[ci].h_samp_factor);
      maxV = std::max(maxV, c.comp_info[ci].v_samp_factor);
    }
    jvirt_barray_ptr arrays[MAX_COMPONENTS] = {};
    int32_t wide[MAX_COMPONENTS] = {}, high[MAX_COMPONENTS] = {}, rows[MAX_COMPONENTS] = {};
    for (int ci = 0; ci < picture.components; ++ci) {
      const int h = c.comp_info[ci].h_samp_factor, v = c.comp_info[ci].v_samp_factor;
      wide[ci] = (picture.width * h + maxH * 8 - 1) / (maxH * 8);
      high[ci] = (picture.height * v + maxV * 8 - 1) / (maxV * 8);
      rows[ci] = (high[ci] + v - 1) / v * v;
      arrays[ci] =
          (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE,
                                        JDIMENSION((wide[ci] + h - 1) / h * h), JDIMENSION(rows[ci]), JDIMENSION(v));
    }
    jpeg_write_coefficients(&c, arrays);
    for (int ci = 0; ci < picture.components; ++ci)
      for (int32_t row = 0; row < rows[ci]; ++row) {
        JBLOCKARRAY line =
            (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), arrays[ci], JDIMENSION(row), 1, TRUE);
        for (int32_t column = 0; column < wide[ci] && row < high[ci]; ++column)
          if (picture.fill) picture.fill(ci, column, row, line[0][column]);
      }
    jpeg_finish_compress(&c);
  });
}

// Where a file's scans lie: each one's start-of-scan marker and the end of
// its coded data (the next marker that is not a restart marker).
struct ScanPlace {
  size_t start = 0, end = 0;
};
inline std::vector<ScanPlace> ScanPlaces(const std::string& jpeg) {
  std::vector<ScanPlace> places;
  const auto at = [&](size_t i) { return uint8_t(jpeg[i]); };
  for (size_t i = 2; i + 4 <= jpeg.size();) {
    if (at(i) != 0xFF || at(i + 1) == 0xFF) {
      ++i;
      continue;
    }
    if (at(i + 1) == 0xD9) break;
    const size_t length = size_t(at(i + 2)) << 8 | at(i + 3);
    if (at(i + 1) != 0xDA) {
      i += 2 + length;
      continue;
    }
    size_t j = i + 2 + length;
    while (j + 1 < jpeg.size() &&
           !(at(j) == 0xFF && at(j + 1) != 0 && at(j + 1) != 0xFF && !(at(j + 1) >= 0xD0 && at(j + 1) <= 0xD7)))
      ++j;
    places.push_back({i, j});
    i = j;
  }
  return places;
}

// jpeg with its scan index (from 0) followed by times copies of itself,
// header and coded data: each decodes as the scan did, with the tables it
// had. Empty where there is no such scan.
inline std::string WithScanRepeated(const std::string& jpeg, size_t index, int32_t times) {
  const std::vector<ScanPlace> places = ScanPlaces(jpeg);
  if (index >= places.size()) return {};
  const ScanPlace& p = places[index];
  std::string out = jpeg.substr(0, p.end);
  for (int32_t i = 0; i < times; ++i) out.append(jpeg, p.start, p.end - p.start);
  return out + jpeg.substr(p.end);
}

// A scan header with no coded data after it, of the components with the
// given ids, their tables 0.
inline std::string EmptyScan(const std::vector<int>& ids, int ss, int se, int ah, int al) {
  std::string s = "\xFF\xDA";
  s += char((6 + 2 * ids.size()) >> 8);
  s += char(6 + 2 * ids.size());
  s += char(ids.size());
  for (const int id : ids) {
    s += char(id);
    s += '\0';
  }
  return s + char(ss) + char(se) + char(ah << 4 | al);
}

// jpeg with more just before its first scan's header (after the tables
// that scan uses); empty where it has no scan.
inline std::string WithBeforeFirstScan(const std::string& jpeg, const std::string& more) {
  const std::vector<ScanPlace> places = ScanPlaces(jpeg);
  if (places.empty()) return {};
  return jpeg.substr(0, places[0].start) + more + jpeg.substr(places[0].start);
}

// jpeg (ending in its end-of-image marker) with more before that marker.
inline std::string WithBeforeEnd(const std::string& jpeg, const std::string& more) {
  if (jpeg.size() < 2) return {};
  return jpeg.substr(0, jpeg.size() - 2) + more + jpeg.substr(jpeg.size() - 2);
}

}  // namespace testsupport
