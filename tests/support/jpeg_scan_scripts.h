// JPEG files coded by libjpeg's own compressor with a scan script of any
// length (its scan_info), Huffman- or arithmetic-coded: the progressions
// that jpegtran's -scans cannot write past 100 scans. Plain C++ over
// libjpeg, for the tests and the benchmarks alike.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The coded file; empty when libjpeg refuses the script or the picture.
inline std::string EncodeScripted(const ScriptedPicture& picture, const ScriptedCoding& coding) {
  std::vector<jpeg_scan_info> scans;
  for (const ScriptScan& s : coding.script) {
    jpeg_scan_info info{};
    info.comps_in_scan = int(s.components.size());
    for (size_t i = 0; i < s.components.size() && i < MAX_COMPS_IN_SCAN; ++i) info.component_index[i] = s.components[i];
    info.Ss = s.ss;
    info.Se = s.se;
    info.Ah = s.ah;
    info.Al = s.al;
    scans.push_back(info);
  }
  jpeg_compress_struct c{};
  scripted::ErrorExit err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = scripted::Leave;
  err.pub.emit_message = scripted::Silent;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::string file;
  if (setjmp(err.jump) == 0) {
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(picture.width);
    c.image_height = JDIMENSION(picture.height);
    c.input_components = picture.channels;
    c.in_color_space = picture.channels == 1   ? JCS_GRAYSCALE
                       : picture.channels == 4 ? JCS_CMYK
                       : picture.bgr           ? JCS_EXT_BGR
                                               : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, coding.quality, TRUE);
    if (picture.channels == 3) {
      c.comp_info[0].h_samp_factor = coding.h;
      c.comp_info[0].v_samp_factor = coding.v;
    }
    c.arith_code = coding.arithmetic ? TRUE : FALSE;
    if (!scans.empty()) {
      c.scan_info = scans.data();
      c.num_scans = int(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      auto row = const_cast<JSAMPROW>(picture.pixels + picture.stride * c.next_scanline);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    file.assign(reinterpret_cast<const char*>(out), size);
  }
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

}  // namespace testsupport
