// The pixel data element of a DICOM data set (PS3.5 section 8 and annex A):
// native pixel data, encapsulated frames of one or more fragments, DICOM
// RLE (annex G), baseline and lossless JPEG and JPEG 2000; then the grey
// rendering: rescale, window, a running offset that lifts negative values,
// and a stretch of what results over the full range.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/iedicomcontext.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/gdi/imagegate.h"

namespace {

enum TDICOMSyntax : uint8_t { dsUncompressed, dsOther, dsJpeg, dsJ2000, dsLossless, dsRefused, dsRLE };

TDICOMSyntax SyntaxOf(const std::string& uid) {
  struct TRow {
    const char* uid;
    TDICOMSyntax syntax;
  };
  // JPEG's extended sequential (.51) and progressive (.55) processes, which
  // img2dcm writes for such files, decode through libjpeg as baseline does;
  // read as uncompressed they would give their coded bytes as pixels. Their
  // 12-bit samples libjpeg refuses, with its reason.
  static constexpr TRow kRows[] = {
      {"1.2.840.10008.1.2", dsUncompressed},   {"1.2.840.10008.1.2.1", dsUncompressed},
      {"1.2.840.10008.1.2.2", dsUncompressed}, {"1.2.840.10008.1.2.4.50", dsJpeg},
      {"1.2.840.10008.1.2.4.51", dsJpeg},      {"1.2.840.10008.1.2.4.55", dsJpeg},
      {"1.2.840.10008.1.2.4.90", dsJ2000},     {"1.2.840.10008.1.2.4.91", dsJ2000},
      {"1.2.840.10008.1.2.4.70", dsLossless},  {"1.2.840.10008.1.2.4.57", dsLossless},
      {"1.2.840.10008.1.2.4.100", dsRefused},  {"1.2.840.10008.1.2.5", dsRLE},
  };
  for (const TRow& r : kRows)
    if (uid == r.uid) return r.syntax;
  return dsOther;
}

// Compressed data can describe many pixels per byte (a PackBits run gives 128
// bytes for 2); the gate needs only an upper bound.
constexpr int64_t kPixelsPerCompressedByte = 64;

class TPixelReader {
public:
  explicit TPixelReader(TDICOMContext& c)
      : c_(c), r_(*c.Reader), p_(*c.Progress), w_(c.Columns), h_(c.Rows), big_(!c.LittleEndian) {
    std::string photometric = c.Photometric;  // trimmed by the parser
    for (char& ch : photometric) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    palette_ = photometric == "PALETTE COLOR";
    mono1_ = photometric == "MONOCHROME1";
  }

  void Run() {
    const TDICOMSyntax syntax = SyntaxOf(c_.TransferSyntax);
    if (!SelectFrame(syntax)) return;
    switch (syntax) {
      case dsUncompressed:
      case dsOther: Uncompressed(); break;
      case dsRLE: RLE(); break;
      case dsJpeg:
      case dsJ2000: Jpeg(syntax); break;
      case dsLossless: Lossless(); break;
      case dsRefused: p_.Abort(); break;
    }
  }

private:
  bool Fail() {
    p_.Abort();
    return false;
  }

  bool Fail(const std::string& why) {
    p_.Abort(why);
    return false;
  }

  std::string FrameName() const { return "frame " + std::to_string(frame_ + 1); }

  // ---- encapsulated pixel data: an item holding the basic offset table, then
  // fragments (items) up to the sequence delimitation item. A frame is the
  // concatenation of one or more fragments; the table, when it is not empty,
  // gives the position of each frame's first fragment, counted from the end
  // of the table's item.

  struct TFragment {
    int64_t at;  // the first byte of its data
    int64_t length;
  };

  // How the fragments of a frame end.
  enum TFrameEnd : uint8_t {
    feOffset,       // where the offset table puts the next frame
    feDelimiter,    // at the sequence delimitation item
    feImageEnd,     // with the fragment whose data end in an end-of-image marker
    feOneFragment,  // with the first fragment
  };

  // The item at pos: a fragment whose data the file holds (pos moves past
  // it), or the end of the sequence (last set).
  bool NextItem(int64_t& pos, TFragment& fragment, bool& last) {
    uint8_t b[8];
    if (!r_.ReadAt(pos, b, 8))
      return Fail("DICOM: the fragments of the pixel data run to the end of the file without a sequence delimiter");
    last = LE16(b) == 0xFFFE && LE16(b + 2) == 0xE0DD;
    if (last) return true;
    if (LE16(b) != 0xFFFE || LE16(b + 2) != 0xE000)
      return Fail("DICOM: the pixel data hold neither a fragment nor the sequence delimiter at byte " +
                  std::to_string(pos));
    const uint32_t length = LE32(b + 4);
    if (length == 0xFFFFFFFFu) return Fail("DICOM: a fragment of the pixel data has an undefined length");
    if (!r_.Holds(pos + 8, length)) return Fail("DICOM: a fragment of the pixel data runs past the end of the file");
    fragment = {pos + 8, length};
    pos = fragment.at + fragment.length;
    return true;
  }

  // Whether the fragment's data end in FF D9 (JPEG's end of image, JPEG
  // 2000's end of code stream), before at most one padding byte 00.
  bool EndsImage(const TFragment& f) {
    uint8_t b[3] = {};
    const int64_t n = std::min<int64_t>(f.length, 3);
    if (n < 2 || !r_.ReadAt(f.at + f.length - n, b + 3 - n, n)) return false;
    return (b[1] == 0xFF && b[2] == 0xD9) || (n == 3 && b[0] == 0xFF && b[1] == 0xD9 && b[2] == 0);
  }

  // Moves pos past count frames of the pixel data, each one fragment or,
  // with images set, the fragments up to one that ends an image.
  bool SkipFrames(int64_t& pos, int64_t count, bool images) {
    for (int64_t skipped = 0; skipped < count;) {
      TFragment f{};
      bool last = false;
      if (!NextItem(pos, f, last)) return false;
      if (last) return Fail("DICOM: " + FrameName() + " is not in the pixel data");
      if (!images || EndsImage(f)) ++skipped;
    }
    return true;
  }

  // The fragments of the frame from pos on, to where `end` says; past
  // fragments (an offset table's next offset that lies inside a fragment,
  // before pos or past the sequence) leave the frame to end as `otherwise` says.
  bool Collect(int64_t pos, TFrameEnd end, int64_t endAt, TFrameEnd otherwise) {
    const int64_t begin = pos;
    fragments_.clear();
    for (;;) {
      if (end == feOffset && pos >= endAt) {
        if (pos == endAt && !fragments_.empty()) break;
        return Collect(begin, otherwise, 0, otherwise);
      }
      // A file cut off right after the last fragment, its delimiter lost,
      // still holds the whole frame.
      if (end == feDelimiter && !fragments_.empty() && pos == r_.Size()) break;
      TFragment f{};
      bool last = false;
      if (!NextItem(pos, f, last)) return false;
      if (last) {
        if (end == feOffset) return Collect(begin, otherwise, 0, otherwise);
        break;
      }
      // Empty items add nothing but bookkeeping, which a file of millions
      // of them would make larger than itself.
      if (f.length > 0) fragments_.push_back(f);
      if (end == feOneFragment || (end == feImageEnd && EndsImage(f))) break;
    }
    if (fragments_.empty()) return Fail("DICOM: " + FrameName() + " is not in the pixel data");
    return true;
  }

  // Finds the fragments of frame frame_ behind the offset table's item at start.
  bool SelectFragments(TDICOMSyntax syntax, int64_t start) {
    uint32_t tableLength = 0;
    if (!r_.ReadU32(start + 4, false, tableLength) || tableLength == 0xFFFFFFFFu || !r_.Holds(start + 8, tableLength))
      return Fail("DICOM: the basic offset table runs past the end of the file");
    const int64_t list = start + 8 + int64_t(tableLength);
    const int64_t index = frame_, frames = c_.NumberOfFrames;
    // Native samples are read from the first fragment on, as they run;
    // DICOM RLE keeps a frame to one fragment.
    const bool jpeg = syntax == dsJpeg || syntax == dsJ2000 || syntax == dsLossless;
    const bool whole = jpeg || syntax == dsRLE;
    const TFrameEnd otherwise = jpeg ? feImageEnd : feOneFragment;
    const int64_t entries = std::min<int64_t>(tableLength / 4, frames);
    if (entries > 0) {
      uint32_t offset = 0, next = 0;
      if (index >= entries || !r_.ReadU32(start + 8 + index * 4, false, offset))
        return Fail("DICOM: the basic offset table holds no offset for " + FrameName());
      const int64_t begin = list + int64_t(offset);
      if (!r_.Holds(begin, 8))
        return Fail("DICOM: the basic offset table places " + FrameName() + " past the end of the file");
      if (!whole) return Collect(begin, feOneFragment, 0, feOneFragment);
      if (index + 1 == frames) return Collect(begin, feDelimiter, 0, feDelimiter);
      if (index + 1 < entries && r_.ReadU32(start + 8 + (index + 1) * 4, false, next))
        return Collect(begin, feOffset, list + int64_t(next), otherwise);
      return Collect(begin, otherwise, 0, otherwise);
    }
    if (whole && frames == 1) return Collect(list, feDelimiter, 0, feDelimiter);
    // Without a table a JPEG frame of several fragments ends with the one
    // that ends its image; when the fragments are no more than the frames,
    // each is one.
    bool images = false;
    if (jpeg) {
      int64_t pos = list, count = 0;
      for (; count <= frames; ++count) {
        TFragment f{};
        bool last = false;
        if (!NextItem(pos, f, last)) return false;
        if (last) break;
      }
      images = count > frames;
    }
    int64_t pos = list;
    if (!SkipFrames(pos, index, images)) return false;
    return Collect(pos, images ? feImageEnd : feOneFragment, 0, feOneFragment);
  }

  bool SelectFrame(TDICOMSyntax syntax) {
    TIOParamsVals& params = *c_.Params;
    params.SetImageIndex(std::min(params.ImageIndex(), c_.NumberOfFrames - 1));
    const int64_t index = frame_ = std::max(0, params.ImageIndex());
    const int64_t start = r_.Position();
    uint8_t tag[8];
    fragments_.clear();
    if (r_.ReadAt(start, tag, 8) && LE16(tag) == 0xFFFE && LE16(tag + 2) == 0xE000) {
      if (!SelectFragments(syntax, start)) return false;
      r_.Seek(fragments_.front().at);
      return true;
    }
    // A value that is not encapsulated is one frame to its end.
    if (syntax == dsUncompressed)
      r_.Skip(win::SaturatingProduct(index, win::SaturatingProduct(FrameSamples(), c_.BytesPerSample)));
    fragments_.push_back({r_.Position(), r_.Remaining()});
    return true;
  }

  // The frame's fragments, one after the other, into memory. They lie apart
  // in the file, so that the frame is never larger than the file.
  bool ReadFrame(std::vector<uint8_t>& data) {
    int64_t total = 0;
    for (const TFragment& f : fragments_) total += f.length;
    if (total > r_.Size()) return Fail();
    data.resize(size_t(total));
    int64_t at = 0;
    for (const TFragment& f : fragments_) {
      if (!r_.ReadAt(f.at, data.data() + at, f.length)) return Fail();
      at += f.length;
    }
    return true;
  }

  int64_t FrameSamples() const { return int64_t(w_) * h_ * std::max(c_.SamplesPerPixel, 0); }

  // The allocation gate, then the bitmap; false (and the abort flag) when refused.
  bool Allocate(TIEPixelFormat format, int64_t plausiblePixels) {
    const int32_t bits = format == ie8g ? 8 : format == ie16g ? 16 : format == ieRGB48 ? 48 : 24;
    int64_t bytes = 0;
    if (w_ < 1 || h_ < 1) return Fail();
    const auto tooLarge = [&] {
      p_.Abort(IENoBufferFailure(), IENoBufferText("DICOM", "frame", *c_.Bitmap, w_, h_, format));
      return false;
    };
    // Past what a buffer may hold, as without the memory, a frame is too large.
    if (!win::ImageBufferBytes(IEBitmapRowLen(w_, bits, 32), h_, 1, bytes)) return tooLarge();
    if (!win::ImagePixelsAllowed(w_, h_, plausiblePixels)) return Fail();
    if (!c_.Bitmap->Allocate(w_, h_, format)) return tooLarge();
    return true;
  }

  uint8_t Lookup(int32_t k, uint32_t index) const {
    const auto& lut = c_.LUT[k];
    return index < lut.size() ? uint8_t(lut[index] / 257) : 0;
  }
  uint16_t Lookup16(int32_t k, uint32_t index) const {
    const auto& lut = c_.LUT[k];
    return index < lut.size() ? lut[index] : 0;
  }

  uint8_t* Row(int32_t y) { return static_cast<uint8_t*>(c_.Bitmap->GetScanline(y)); }

  // Native pixel data come in bands of whole rows of about this size, so that
  // the caller's flag is seen between rows while the frame is still being read.
  static constexpr int64_t kBandBytes = 65536;

  // Whether the stream holds count bytes of samples from its position (with
  // the pad byte of swapped OW data of odd length).
  bool HoldsSamples(int64_t count) {
    if (swapPairs_) count += count & 1;
    if (count < 0 || !r_.Holds(r_.Position(), count)) return Fail();
    return true;
  }

  // The next count bytes of the samples, in their order; null when the stream
  // runs short. OW holds 8-bit samples two to a 16-bit word, the first in the
  // word's low byte, so that big-endian files store each pair swapped (PS3.5
  // section 8.1.1); a band that ends inside a pair keeps the pair's other byte.
  const uint8_t* NextSamples(int64_t count) {
    band_.resize(size_t(count) + 1);
    if (!swapPairs_) return r_.TryReadBytes(band_.data(), count) ? band_.data() : nullptr;
    size_t have = 0;
    if (carried_) band_[have++] = carry_;
    carried_ = false;
    const size_t pairs = (size_t(count) - have + 1) / 2;
    uint8_t* at = band_.data() + have;
    if (!r_.TryReadBytes(at, int64_t(2 * pairs))) return nullptr;
    for (size_t i = 0; i < pairs; ++i) std::swap(at[2 * i], at[2 * i + 1]);
    if (have + 2 * pairs > size_t(count)) {
      carry_ = band_[size_t(count)];
      carried_ = true;
    }
    return band_.data();
  }

  // Reads planes runs of the frame's rows of rowBits bits each, in bands that
  // start on a byte, and hands every row to put(band, plane, y, i), i being the
  // row's place in its band; a progress step follows each row. False when the
  // data run short or the work is stopped.
  template <class Put>
  bool Bands(int64_t rowBits, int32_t planes, const Put& put) {
    int64_t rows = std::clamp<int64_t>(kBandBytes * 8 / std::max<int64_t>(rowBits, 1), 1, h_);
    if (rows * rowBits % 8 != 0) rows += rows & 1;  // 12-bit rows of odd width come in pairs
    p_.Begin(h_ * planes);
    for (int32_t k = 0; k < planes; ++k)
      for (int32_t y = 0; y < h_; y += int32_t(rows)) {
        const int32_t n = int32_t(std::min<int64_t>(rows, h_ - y));
        const uint8_t* band = NextSamples((n * rowBits + 7) / 8);
        if (!band) return Fail();
        for (int32_t i = 0; i < n; ++i) {
          put(band, k, y + i, i);
          if (p_.Step()) return false;
        }
      }
    return true;
  }

  void Uncompressed() {
    const int32_t spp = c_.SamplesPerPixel, stored = c_.BitsStored;
    const int64_t pixels = int64_t(w_) * h_;
    if (spp == 1 && stored > 8 && stored <= 16) {
      if (stored == 12 && c_.BitsAllocated == 12 && !palette_) {
        if (!HoldsSamples((pixels * 3 + 1) / 2) || !Allocate(ie16g, pixels)) return;
        // Two 12-bit samples in three bytes, running on across rows; a band
        // starts with the first of a pair, and a pair's second sample is
        // always followed by its third byte.
        const bool ok = Bands(int64_t(w_) * 12, 1, [&](const uint8_t* band, int32_t, int32_t y, int32_t i) {
          auto* row = reinterpret_cast<uint16_t*>(Row(y));
          int64_t at = int64_t(i) * w_;
          for (int32_t x = 0; x < w_; ++x, ++at) {
            const uint8_t* b = band + at / 2 * 3;
            row[x] = (at & 1) == 0 ? uint16_t((b[1] << 8 & 0xFFF) | b[0]) : uint16_t((b[2] << 4 & 0xFFF) | b[1] >> 4);
          }
        });
        if (ok) Grey16();
        return;
      }
      if (!HoldsSamples(pixels * 2) || !Allocate(palette_ ? ieRGB48 : ie16g, pixels)) return;
      const bool ok = Bands(int64_t(w_) * 16, 1, [&](const uint8_t* band, int32_t, int32_t y, int32_t i) {
        auto* row = reinterpret_cast<uint16_t*>(Row(y));
        const uint8_t* s = band + int64_t(i) * w_ * 2;
        for (int32_t x = 0; x < w_; ++x, s += 2) {
          const uint16_t v = TIEBoundedReader::Get16(s, big_);
          if (palette_) {
            for (int32_t k = 0; k < 3; ++k) row[3 * x + k] = Lookup16(k, v);
          } else {
            row[x] = v;
          }
        }
      });
      if (ok && !palette_) Grey16();
    } else if (spp == 1 && stored >= 1 && stored <= 8) {
      const int64_t step = c_.BitsAllocated == 16 ? 2 : 1;
      // A 16-bit word keeps the sample in its low byte, whichever byte order stores it.
      swapPairs_ = step == 1 && big_ && c_.PixelDataVR == "OW";
      if (!HoldsSamples(pixels * step) || !Allocate(palette_ ? ie24RGB : ie8g, pixels)) return;
      const int32_t shift = 8 - stored;
      const bool ok = Bands(int64_t(w_) * 8 * step, 1, [&](const uint8_t* band, int32_t, int32_t y, int32_t i) {
        uint8_t* row = Row(y);
        const uint8_t* s = band + int64_t(i) * w_ * step;
        for (int32_t x = 0; x < w_; ++x, s += step) {
          const uint8_t v = uint8_t((step == 2 ? TIEBoundedReader::Get16(s, big_) : *s) << shift);
          if (palette_) {
            row[3 * x] = Lookup(2, v);
            row[3 * x + 1] = Lookup(1, v);
            row[3 * x + 2] = Lookup(0, v);
          } else {
            row[x] = v;
          }
        }
      });
      if (ok && !palette_) Monochrome1(false);
    } else if (spp == 3 && stored >= 1 && stored <= 8) {
      swapPairs_ = big_ && c_.PixelDataVR == "OW";
      if (!HoldsSamples(pixels * 3) || !Allocate(ie24RGB, pixels)) return;
      const int32_t shift = 8 - stored;
      if (c_.PlanarConfiguration == 1) {
        Bands(int64_t(w_) * 8, 3, [&](const uint8_t* band, int32_t k, int32_t y, int32_t i) {
          uint8_t* row = Row(y);
          const uint8_t* s = band + int64_t(i) * w_;
          for (int32_t x = 0; x < w_; ++x) row[3 * x + 2 - k] = uint8_t(s[x] << shift);
        });
      } else {
        Bands(int64_t(w_) * 24, 1, [&](const uint8_t* band, int32_t, int32_t y, int32_t i) {
          uint8_t* row = Row(y);
          const uint8_t* s = band + int64_t(i) * w_ * 3;
          for (int32_t x = 0; x < w_; ++x, s += 3)
            for (int32_t k = 0; k < 3; ++k) row[3 * x + 2 - k] = uint8_t(s[k] << shift);
        });
      }
    }
  }

  // ---- DICOM RLE: a 64-byte header of segment count and offsets, then one
  // PackBits segment per byte plane, most significant plane first.
  void RLE() {
    std::vector<uint8_t> frame;
    if (!ReadFrame(frame)) return;
    const int64_t frameLength = int64_t(frame.size());
    if (frameLength < 64) return (void)Fail();
    const uint32_t segments = LE32(frame.data());
    if (segments < 1 || segments > 15) return (void)Fail();
    const int32_t spp = c_.SamplesPerPixel, bytes = c_.BytesPerSample;
    const uint32_t needed = spp == 3 ? 3 : uint32_t(bytes);
    if (!((spp == 1 && (bytes == 1 || bytes == 2)) || (spp == 3 && bytes == 1))) return;
    if (segments < needed) return (void)Fail();
    const int64_t pixels = int64_t(w_) * h_;
    const TIEPixelFormat format = spp == 3 || palette_ ? ie24RGB : bytes == 2 ? ie16g : ie8g;
    if (palette_ && bytes != 1) return;
    int64_t begin[3], end[3];
    for (uint32_t k = 0; k < needed; ++k) {
      begin[k] = LE32(frame.data() + 4 + 4 * k);
      end[k] = k + 1 < segments ? LE32(frame.data() + 8 + 4 * k) : frameLength;
      if (begin[k] < 64 || begin[k] > end[k] || end[k] > frameLength) return (void)Fail();
    }
    if (!Allocate(format, win::SaturatingProduct(frameLength, kPixelsPerCompressedByte))) return;
    std::vector<std::vector<uint8_t>> planes(needed);
    for (uint32_t k = 0; k < needed; ++k) {
      planes[k].assign(size_t(pixels), 0);
      TIEMemStream segment(frame.data() + begin[k], end[k] - begin[k]);
      UnpackDICOMRLE(segment, planes[k].data(), int32_t(std::min<int64_t>(pixels, INT32_MAX)));
    }
    p_.Begin(h_);
    for (int32_t y = 0; y < h_; ++y) {
      uint8_t* row = Row(y);
      const size_t at = size_t(int64_t(y) * w_);
      for (int32_t x = 0; x < w_; ++x) {
        if (palette_) {
          const uint8_t v = planes[0][at + size_t(x)];
          row[3 * x] = Lookup(2, v);
          row[3 * x + 1] = Lookup(1, v);
          row[3 * x + 2] = Lookup(0, v);
        } else if (spp == 3) {
          for (int32_t k = 0; k < 3; ++k) row[3 * x + 2 - k] = planes[size_t(k)][at + size_t(x)];
        } else if (bytes == 2) {
          reinterpret_cast<uint16_t*>(row)[x] = uint16_t(planes[0][at + size_t(x)] << 8 | planes[1][at + size_t(x)]);
        } else {
          row[x] = planes[0][at + size_t(x)];
        }
      }
      if (p_.Step()) return;
    }
    if (palette_) return;
    if (bytes == 2)
      Grey16();
    else
      Grey8();
  }

  // ---- JPEG and JPEG 2000 through their readers, on the frame's bytes alone.
  void Jpeg(TDICOMSyntax syntax) {
    std::vector<uint8_t> frame;
    if (!ReadFrame(frame)) return;
    TIEMemStream stream(frame.data(), int64_t(frame.size()));
    TIOParamsVals params(c_.Params->OwnerIO);
    if (syntax == dsJpeg) {
      TIENestedJpeg jpeg(p_, true);
      TJpegReadOptions options;
      options.NativePixelFormat = true;
      ReadJpegStream(stream, *c_.Bitmap, params, jpeg.Record, options);
      // The JPEG reader's own reason and kind: a frame refused for its work
      // is not a damaged file.
      if (jpeg.Failed)
        return p_.Abort(jpeg.Failure, "DICOM: frame " + std::to_string(frame_ + 1) + ": " +
                                          (jpeg.Reason.empty() ? "the JPEG data do not decode" : jpeg.Reason));
    } else if (c_.SamplesPerPixel == 1) {
      // The values as stored, signed ones too, for the rescale and window.
      ReadJ2000Samples(stream, *c_.Bitmap, params, p_);
      if (p_.Aborted()) return;
    } else {
      ReadJ2000Stream(stream, *c_.Bitmap, params, false, p_);
      if (p_.Aborted()) return;
    }
    if (c_.SamplesPerPixel != 1 || c_.Bitmap->IsEmpty()) return;
    // The windowing goes over the rows and columns the data set gives.
    if (c_.Bitmap->GetWidth() != w_ || c_.Bitmap->GetHeight() != h_)
      return p_.Abort("DICOM: the frame holds a picture of " + std::to_string(c_.Bitmap->GetWidth()) + " x " +
                      std::to_string(c_.Bitmap->GetHeight()) + " pixels, the data set says " + std::to_string(w_) +
                      " x " + std::to_string(h_));
    // A colour picture's equal triples or its grey; the windowing works on grey samples.
    if (c_.Bitmap->GetPixelFormat() == ie24RGB) c_.Bitmap->SetPixelFormat(ie8g);
    if (c_.Bitmap->GetPixelFormat() == ie8g) Grey8();
    if (c_.Bitmap->GetPixelFormat() == ie16g) Grey16();
  }

  // ---- lossless JPEG: decoded into memory, rows top to bottom, then copied.
  void Lossless() {
    const int32_t spp = c_.SamplesPerPixel, stored = c_.BitsStored;
    TIEPixelFormat format = ieNoFormat;
    if (spp == 1 && stored >= 1 && stored <= 8) format = ie8g;
    else if (spp == 1 && stored > 8 && stored <= 16) format = ie16g;
    else if (spp == 3 && stored >= 1 && stored <= 8) format = ie24RGB;
    if (format == ieNoFormat) return;
    std::vector<uint8_t> frame;
    if (!ReadFrame(frame)) return;
    const int64_t frameLength = int64_t(frame.size());
    if (!Allocate(format, win::SaturatingProduct(frameLength, kPixelsPerCompressedByte))) return;
    const int64_t samples = int64_t(w_) * h_ * spp;
    std::vector<uint8_t> out8(format == ie16g ? 0 : size_t(samples));
    std::vector<uint16_t> out16(format == ie16g ? size_t(samples) : 0);
    TIEMemStream stream(frame.data(), frameLength);
    const bool ok =
        DecodeLosslessJPEG(stream, out16.empty() ? nullptr : out16.data(), out8.empty() ? nullptr : out8.data(),
                           samples, p_.Sender, p_.OnProgress, frameLength, &p_.Flag());
    const size_t rowSamples = size_t(w_) * size_t(spp);
    // The decoder gives red, green, blue; the bitmap keeps blue first.
    const TIEChannelOrder toBitmap = IEParseChannelOrder("RGB");
    for (int32_t y = 0; y < h_; ++y) {
      uint8_t* row = Row(y);
      if (format == ie16g) {
        std::memcpy(row, out16.data() + size_t(y) * rowSamples, rowSamples * 2);
      } else {
        std::memcpy(row, out8.data() + size_t(y) * rowSamples, rowSamples);
        if (format == ie24RGB) ReorderChannelsRow24(row, w_, toBitmap);
      }
    }
    if (!ok) return (void)Fail();
    if (format == ie8g) Grey8();
    if (format == ie16g) Grey16();
  }

  // ---- the grey rendering
  // A sample's value before the stretch is a function of its stored value
  // and of the running offset, which rises only where a sample lower than
  // all before it comes: no more often than there are stored values. Within
  // a stretch of one offset that value grows with the rescaled value, so the
  // first pass keeps the lowest and highest rescaled value per stretch, and
  // the second works each sample's value out again, from a table by stored
  // value where the stretch is longer than the table: nothing is kept per
  // sample. Where the rescaled values rise or fall with the stored ones and
  // none of those present lies below zero (so with every window), the first
  // pass needs only the lowest and highest stored value.
  template <class T>
  void Window(int32_t rowSamples, double maximum) {
    using TSigned = std::make_signed_t<T>;
    const bool on = c_.WindowCenter != -1 && c_.WindowWidth != -1;
    const double centre = c_.WindowCenter, width = c_.WindowWidth;
    const double low = std::trunc(centre - 0.5 - (width - 1) / 2);
    const double high = std::trunc(centre - 0.5 + (width - 1) / 2);
    const bool isSigned = c_.PixelRepresentation == 1;
    const auto rescaled = [&](T raw) {
      const double v = isSigned ? double(TSigned(raw)) : double(raw);
      double g = v * c_.RescaleSlope + c_.RescaleIntercept;
      if (on) g = g <= low ? 0 : g >= high ? maximum : ((g - (centre - 0.5)) / (width - 1) + 0.5) * maximum;
      return g == g ? g : 0.0;  // a slope or intercept of no number gives no number
    };
    // Kept wide so that none wraps; an offset without end gives 0 to the
    // sample without end that raised it.
    const auto lifted = [](double g, double offset) {
      const double t = std::trunc(g + offset);
      return t == t ? int32_t(std::clamp(t, double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())))
                    : 0;
    };
    constexpr int64_t kValues = int64_t(1) << (8 * sizeof(T));
    const int64_t samples = int64_t(rowSamples) * h_;
    std::vector<double> table;
    bool monotone = false;
    if (samples >= kValues) {
      table.resize(size_t(kValues));
      for (int64_t k = 0; k < kValues; ++k) table[size_t(k)] = rescaled(T(k));
      // In the order of the values the stored ones stand for.
      const int64_t first = isSigned ? kValues / 2 : 0;
      bool up = true, down = true;
      for (int64_t k = 1; k < kValues; ++k) {
        const double a = table[size_t((first + k - 1) % kValues)], b = table[size_t((first + k) % kValues)];
        up = up && a <= b;
        down = down && a >= b;
      }
      monotone = up || down;
    }
    const auto rendered = [&](T raw) { return table.empty() ? rescaled(raw) : table[raw]; };

    // Where the offset rises, from the first sample on.
    struct TRise {
      int64_t from;
      double offset;
    };
    std::vector<TRise> rises = {{0, 0.0}};
    int32_t lowest = std::numeric_limits<int32_t>::max(), highest = std::numeric_limits<int32_t>::min();
    const auto take = [&](double least, double most) {  // a stretch's extremes, at its offset
      if (least > most) return;
      lowest = std::min(lowest, lifted(least, rises.back().offset));
      highest = std::max(highest, lifted(most, rises.back().offset));
    };
    bool measured = false;
    // The rendering comes after the last row's report; the caller's flag
    // still stops it between rows.
    if (monotone) {
      TSigned lowS = std::numeric_limits<TSigned>::max(), highS = std::numeric_limits<TSigned>::min();
      T lowU = std::numeric_limits<T>::max(), highU = 0;
      for (int32_t y = 0; y < h_; ++y) {
        if (p_.Aborted()) return;
        const T* row = reinterpret_cast<const T*>(Row(y));
        if (isSigned) {
          for (int32_t x = 0; x < rowSamples; ++x) {
            lowS = std::min(lowS, TSigned(row[x]));
            highS = std::max(highS, TSigned(row[x]));
          }
        } else {
          for (int32_t x = 0; x < rowSamples; ++x) {
            lowU = std::min(lowU, row[x]);
            highU = std::max(highU, row[x]);
          }
        }
      }
      const double a = table[isSigned ? T(lowS) : lowU], b = table[isSigned ? T(highS) : highU];
      if (std::min(a, b) >= 0) {
        take(std::min(a, b), std::max(a, b));
        measured = true;
      }
    }
    if (!measured) {
      double least = std::numeric_limits<double>::infinity(), most = -least;
      int64_t i = 0;
      for (int32_t y = 0; y < h_; ++y) {
        if (p_.Aborted()) return;
        const T* row = reinterpret_cast<const T*>(Row(y));
        for (int32_t x = 0; x < rowSamples; ++x, ++i) {
          const double g = rendered(row[x]);
          if (g < least) {
            if (g < 0 && -g > rises.back().offset) {
              take(least, most);
              rises.push_back({i, -g});
              most = g;
            }
            least = g;
          }
          if (g > most) most = g;
        }
      }
      take(least, most);
    }

    // All values equal leave no range to stretch: black. Values no sample
    // has (in a table) may lie outside the range.
    const double range = double(highest) - double(lowest);
    const auto stretched = [&](T raw, double offset) {
      if (range <= 0) return T(0);
      const double v = (double(lifted(rendered(raw), offset)) - lowest) / range * maximum;
      return T(std::trunc(std::clamp(v, 0.0, maximum)));
    };
    std::vector<T> out;
    size_t rise = 0;
    int64_t i = 0, next = 0;  // next: where the next stretch of one offset starts
    for (int32_t y = 0; y < h_; ++y) {
      if (p_.Aborted()) return;
      T* row = reinterpret_cast<T*>(Row(y));
      for (int32_t x = 0; x < rowSamples;) {
        if (i == next) {
          while (rise + 1 < rises.size() && rises[rise + 1].from <= i) ++rise;
          next = rise + 1 < rises.size() ? rises[rise + 1].from : samples;
          out.clear();
          if (next - i >= kValues) {
            out.resize(size_t(kValues));
            for (int64_t k = 0; k < kValues; ++k) out[size_t(k)] = stretched(T(k), rises[rise].offset);
          }
        }
        const int32_t end = int32_t(std::min<int64_t>(rowSamples, x + (next - i)));
        i += end - x;
        if (out.empty()) {
          for (; x < end; ++x) row[x] = stretched(row[x], rises[rise].offset);
        } else {
          const T* const lookup = out.data();
          for (; x < end; ++x) row[x] = lookup[row[x]];
        }
      }
    }
  }

  void Monochrome1(bool sixteen) {
    if (!mono1_ || p_.Aborted()) return;
    for (int32_t y = 0; y < h_; ++y) {
      uint8_t* row = Row(y);
      const int32_t bytes = w_ * (sixteen ? 2 : std::max(c_.SamplesPerPixel, 1));
      for (int32_t x = 0; x < bytes; ++x) row[x] = uint8_t(~row[x]);
    }
  }

  void Grey16() {
    Window<uint16_t>(w_, 65535);
    Monochrome1(true);
  }
  void Grey8() {
    Window<uint8_t>(w_ * std::max(c_.SamplesPerPixel, 1), 255);
    Monochrome1(false);
  }

  TDICOMContext& c_;
  TIEBoundedReader& r_;
  TIECodecProgress& p_;
  int32_t w_, h_;
  int32_t frame_ = 0;                 // the frame read, from 0
  std::vector<TFragment> fragments_;  // its data; one running to the end when not encapsulated
  bool big_;
  bool palette_ = false;
  bool mono1_ = false;
  // The band of native pixel data in hand, and the byte of a swapped pair
  // that the band before it did not take.
  std::vector<uint8_t> band_;
  bool swapPairs_ = false;
  bool carried_ = false;
  uint8_t carry_ = 0;
};

}  // namespace

void ReadDICOMPixels(TDICOMContext& c) { TPixelReader(c).Run(); }

int32_t UnpackDICOMRLE(TStream& Stream, uint8_t* Dest, int32_t Count) {
  const int64_t start = Stream.Position();
  int32_t produced = 0;
  uint8_t header = 0;
  while (produced < Count && Stream.Read(&header, 1) == 1) {
    const int32_t n = int8_t(header);
    if (n >= 0) {
      const int32_t take = std::min(n + 1, Count - produced);
      const int32_t got = Stream.Read(Dest + produced, take);
      produced += got;
      if (got < take) break;
      // The part of a literal run past the buffer's end is read but not kept.
      uint8_t rest[128];
      if (take < n + 1) Stream.Read(rest, n + 1 - take);
    } else if (n != -128) {
      uint8_t v = 0;
      if (Stream.Read(&v, 1) != 1) break;
      const int32_t run = std::min(1 - n, Count - produced);
      std::memset(Dest + produced, v, size_t(run));
      produced += run;
    }
  }
  return int32_t(Stream.Position() - start);
}
