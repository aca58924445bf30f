// The sample layouts of a TIFF page (TIFF 6.0, sections 3-6, 16, 18, 21 and
// 23): which converter a page's samples take, and the converters that turn
// its decoded rows into the bitmap's pixels and the alpha mask.

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ielab.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ierowconv.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffpage.h"

namespace tiffpage {

namespace {

// Does nothing when noAlpha is set, so the mask is dereferenced only when alpha is wanted. The
// coordinates are the bitmap's, so callers add x0 to their own x. Converters that call this finish
// the row with MarkAlphaWritten.
void SetAlpha(TPage& p, int32_t x, int32_t y, uint8_t a) {
  if (p.noAlpha) return;
  p.mask->SetPixel(x, y, a);
}

// The first extra sample is associated alpha: the colour samples were multiplied by it.
bool Associated(const TTIFFVars& v) { return v.ExtraSamplesCount >= 1 && v.ExtraSamples[0] == 1; }

// Premultiplied colour back to straight colour: c / max(1/255, a/255) is
// c * 255 / a exactly, without the rounding of a division by a fraction. A
// colour above its alpha is broken data and stays at full intensity.
uint8_t Unpremultiplied(int32_t c, int32_t a) { return uint8_t(std::min(255, c * 255 / std::max(a, 1))); }

// Drops the mask's full flag even if every alpha written was 255, since the values are not looked
// at.
void MarkAlphaWritten(TPage& p) {
  if (!p.noAlpha) p.mask->SetFull(false);
}

// An index past the end of a short colour map gives black instead of reading outside the vector.
TRGB MapEntry(const TPage& p, uint32_t index) {
  const std::vector<TRGB>& map = p.v.ColorMap;
  return index < map.size() ? map[index] : TRGB{0, 0, 0};
}

// x counts from d, which ConvertRow has already moved to the block's first column.
void PutGrey(TPage& p, uint8_t* d, int32_t x, uint8_t grey) {
  if (p.format == ie8g)
    d[x] = grey;
  else
    PutBGR(d, x, grey, grey, grey);
}

// i counts samples, not bytes. The copy lets s lie at an odd address, and the word is taken in the
// machine's own byte order, so the rows must already be in that order.
uint16_t Sample16(const uint8_t* s, int64_t i) {
  uint16_t w;
  std::memcpy(&w, s + 2 * i, 2);
  return w;
}

}  // namespace

// The first match wins, so the order matters: a 1-bit palette page also fits the last palette test
// and must meet Palette1 first, because its row is read as packed bits while Palette reads one
// byte per index.
TLayout PickLayout(const TPage& p) {
  const TTIFFVars& v = p.v;
  const int32_t ph = v.Photometric, S = v.SamplesPerPixel, B = v.BitsPerSample;
  const bool grey = IsGrey(uint16_t(ph));
  if (ph == 2 && (S == 3 || S == 4) && B == 8) return TLayout::Rgb8;
  if (ph == 2 && S >= 5 && v.ExtraSamplesCount >= 1 && B == 8) return TLayout::RgbExtras8;
  if (ph == 2 && (S == 3 || S == 4) && B == 16) return TLayout::Rgb16;
  if (ph == 2 && S == 1 && B == 16) return TLayout::Rgb555;
  if (ph == 3 && S == 1 && B == 1) return TLayout::Palette1;
  // The converter reads one byte per pixel at all of these depths and does not scale it, so
  // shallower samples must arrive already expanded to the 0 to 255 range.
  if (grey && S == 1 && (B == 8 || B == 4 || B == 2 || B == 7)) return TLayout::Grey;
  if (grey && S >= 2 && B == 8) return TLayout::GreyAlpha8;
  if (grey && S == 1 && B == 16) return TLayout::Grey16;
  if (grey && S == 1 && B == 12) return TLayout::Grey12;
  if (grey && S == 1 && B == 1 && p.format == ie1g) return TLayout::Bilevel;
  if (ph == 5 && S >= 4 && (B == 8 || B == 16)) return TLayout::Cmyk;
  // Exactly three samples: the 8-bit row goes to the colour conversion as it is, with no step over
  // extra samples.
  if (ph == 8 && S == 3 && (B == 8 || B == 16)) return TLayout::Lab;
  if (p.ycbcr21) return TLayout::YCbCr21;
  if (ph == 3 && S == 2 && B == 8) return TLayout::PaletteAlpha;
  if (ph == 3 && S == 1 && B >= 1 && B <= 8) return TLayout::Palette;
  return TLayout::None;
}

// Converts count pixels starting at s into bitmap row y from column x0. Rows outside the page are
// dropped, but columns are not checked, so the caller must keep x0 + count within the width. It
// uses the page's scratch buffer, so two calls for one page must not overlap.
void ConvertRow(TPage& p, uint8_t* s, int32_t y, int32_t x0, int32_t count) {
  if (count <= 0 || y < 0 || y >= p.height) return;
  auto* row = static_cast<uint8_t*>(p.bitmap.GetScanline(y));
  if (!row) return;
  const TTIFFVars& v = p.v;
  const int32_t ph = v.Photometric, S = v.SamplesPerPixel, B = v.BitsPerSample;
  const TIEPixelFormat f = p.format;
  const int32_t bpp = f == ie24RGB ? 3 : f == ieCMYK ? 4 : f == ieRGB48 ? 6 : f == ie16g ? 2 : 1;
  // A 1-bit row has no byte address per pixel, so d stays at the row start and Bilevel works out
  // its position from x0.
  uint8_t* d = f == ie1g ? row : row + int64_t(x0) * bpp;

  switch (p.layout) {
    case TLayout::Rgb8: {
      // With four samples the fourth is used as alpha whatever its declared type; the type only
      // decides whether the colours are divided. For example, red 64 with associated alpha 128
      // becomes 64 * 255 / 128 = 127.
      const bool alpha = S == 4 && !p.noAlpha;
      const bool associated = alpha && Associated(v);
      for (int32_t x = 0; x < count; ++x) {
        const uint8_t* px = s + int64_t(x) * S;
        if (associated)
          PutBGR(d, x, Unpremultiplied(px[0], px[3]), Unpremultiplied(px[1], px[3]), Unpremultiplied(px[2], px[3]));
        else
          PutBGR(d, x, px[0], px[1], px[2]);
        if (alpha) SetAlpha(p, x0 + x, y, px[3]);
      }
      if (alpha) MarkAlphaWritten(p);
      break;
    }
    case TLayout::RgbExtras8: {
      // The declared count may exceed what the pixel holds: with S = 5 and a count of 4, only two
      // extras are read, keeping px[3 + k] inside the pixel.
      const int32_t extras = std::min(v.ExtraSamplesCount, S - 3);
      bool alpha = false;
      for (int32_t k = 0; k < extras; ++k) alpha |= v.ExtraSamples[k] == 1 || v.ExtraSamples[k] == 2;
      alpha = alpha && !p.noAlpha;
      for (int32_t x = 0; x < count; ++x) {
        const uint8_t* px = s + int64_t(x) * S;
        int32_t r = px[0], g = px[1], b = px[2];
        // Extras of other types are skipped. If several are alpha, the mask keeps the last one.
        if (alpha)
          for (int32_t k = 0; k < extras; ++k) {
            const int32_t a = px[3 + k];
            if (v.ExtraSamples[k] == 1) {
              r = Unpremultiplied(r, a);
              g = Unpremultiplied(g, a);
              b = Unpremultiplied(b, a);
              SetAlpha(p, x0 + x, y, uint8_t(a));
            } else if (v.ExtraSamples[k] == 2) {
              SetAlpha(p, x0 + x, y, uint8_t(a));
            }
          }
        PutBGR(d, x, uint8_t(r), uint8_t(g), uint8_t(b));
      }
      if (alpha) MarkAlphaWritten(p);
      break;
    }
    case TLayout::Rgb16:
      for (int32_t x = 0; x < count; ++x) {
        const int64_t i = int64_t(x) * S;
        const uint16_t r = Sample16(s, i), g = Sample16(s, i + 1), b = Sample16(s, i + 2);
        // The 48-bit bitmap takes whole words in R, G, B order; otherwise the high byte is kept,
        // so 0xABCD becomes 0xAB. A fourth sample is stepped over and leaves the mask untouched.
        if (f == ieRGB48) {
          const uint16_t w[3] = {r, g, b};
          std::memcpy(d + 6 * x, w, 6);
        } else {
          PutBGR(d, x, uint8_t(r >> 8), uint8_t(g >> 8), uint8_t(b >> 8));
        }
      }
      break;
    case TLayout::Rgb555:
      for (int32_t x = 0; x < count; ++x) {
        const uint16_t w = Sample16(s, x);
        // Five bits times 8 make full intensity 248: 0x7C00 gives red 31 * 8 = 248.
        PutBGR(d, x, uint8_t(((w >> 10) & 31) * 8), uint8_t(((w >> 5) & 31) * 8), uint8_t((w & 31) * 8));
      }
      break;
    case TLayout::Palette1:
      for (int32_t x = 0; x < count; ++x) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        const TRGB c = MapEntry(p, (s[x >> 3] >> (7 - (x & 7))) & 1);
        PutBGR(d, x, c.r, c.g, c.b);
      }
      break;
    case TLayout::Grey:
      for (int32_t x = 0; x < count; ++x) PutGrey(p, d, x, ph == 0 ? uint8_t(255 - s[x]) : s[x]);
      break;
    case TLayout::GreyAlpha8:
      for (int32_t x = 0; x < count; ++x) {
        const uint8_t* px = s + int64_t(x) * S;
        // Associated alpha scales the stored sample, before white-is-zero turns it round.
        const uint8_t stored = !p.noAlpha && Associated(v) ? Unpremultiplied(px[0], px[1]) : px[0];
        const uint8_t grey = ph == 0 ? uint8_t(255 - stored) : stored;
        PutBGR(d, x, grey, grey, grey);
        SetAlpha(p, x0 + x, y, px[1]);
      }
      MarkAlphaWritten(p);
      break;
    case TLayout::Grey16:
      for (int32_t x = 0; x < count; ++x) {
        uint16_t w = Sample16(s, x);
        if (ph == 0) w = uint16_t(65535 - w);
        if (f == ie16g) {
          std::memcpy(d + 2 * x, &w, 2);
        } else {
          // With lookMolli the value is taken from the low 12 bits: 0x0ABC gives 0xAB, where the
          // usual shift would give 0x0A. The cast discards the upper bits, which white-is-zero has
          // turned to ones.
          const uint8_t g = uint8_t(p.lookMolli ? w >> 4 : w >> 8);
          PutBGR(d, x, g, g, g);
        }
      }
      break;
    case TLayout::Grey12:
      for (int32_t x = 0; x < count; ++x) {
        // Two samples share three bytes: AB CD EF holds 0xABC for the even pixel and 0xDEF for the
        // odd one.
        const uint8_t* g = s + int64_t(x / 2) * 3;
        const uint16_t sample = uint16_t(x % 2 == 0 ? (g[0] << 4) | (g[1] >> 4) : ((g[1] & 15) << 8) | g[2]);
        if (f == ie16g) {
          uint16_t w = uint16_t(sample << 4);
          // Inverting after the shift also sets the low four bits, so a stored 0 becomes full
          // white, 0xFFFF.
          if (ph == 0) w = uint16_t(~w);
          std::memcpy(d + 2 * x, &w, 2);
        } else {
          uint8_t grey = uint8_t(sample >> 4);
          if (ph == 0) grey = uint8_t(~grey);
          PutBGR(d, x, grey, grey, grey);
        }
      }
      break;
    case TLayout::Bilevel: {
      // Set bits are white in the bitmap. White-is-zero rows are therefore flipped, except from
      // fax compressions, where the rule is reversed and black-is-zero rows are flipped instead.
      const bool invert = (ph == 0) != IsFax(v.Compression);
      // Whole bytes while the block starts on a byte of the bitmap row, then
      // bit by bit: a tile need not.
      int32_t x = 0;
      // With x0 = 16 and count = 21, two whole bytes go to row + 2 and the loop below places the
      // last five bits.
      if ((x0 & 7) == 0) {
        uint8_t* out = row + (x0 >> 3);
        const int32_t whole = count >> 3;
        if (invert)
          for (int32_t i = 0; i < whole; ++i) out[i] = uint8_t(~s[i]);
        else
          std::memcpy(out, s, size_t(whole));
        x = whole * 8;
      }
      for (; x < count; ++x) {
        bool bit = (s[x >> 3] >> (7 - (x & 7))) & 1;
        if (invert) bit = !bit;
        const int32_t at = x0 + x;
        // Only this one bit changes, so pixels of a neighbouring tile sharing the byte survive.
        const uint8_t m = uint8_t(0x80 >> (at & 7));
        if (bit)
          row[at >> 3] |= m;
        else
          row[at >> 3] &= uint8_t(~m);
      }
      break;
    }
    case TLayout::Cmyk:
      // Packs four inks per pixel, leaving out extra samples, and inverts them: no ink, 0 in the
      // file, is 255 in the bitmap.
      p.scratch.resize(size_t(count) * 4);
      for (int32_t x = 0; x < count; ++x)
        for (int32_t c = 0; c < 4; ++c) {
          const int64_t i = int64_t(x) * S + c;
          p.scratch[size_t(4 * x + c)] = uint8_t(255 - (B == 8 ? s[i] : Sample16(s, i) >> 8));
        }
      if (f == ieCMYK)
        std::memcpy(d, p.scratch.data(), p.scratch.size());
      else
        IEConvertColorRowProc(p.scratch.data(), iecrCMYK, d, iecrBGR, count, p.io);
      // Only unassociated alpha in 8-bit pages reaches the mask here.
      if (B == 8 && S >= 5 && v.ExtraSample0 == 2 && !p.noAlpha) {
        for (int32_t x = 0; x < count; ++x) SetAlpha(p, x0 + x, y, s[int64_t(x) * S + 4]);
        MarkAlphaWritten(p);
      }
      break;
    case TLayout::Lab:
      if (B == 8) {
        IEConvertColorRowProc(s, iecrCIELab, d, iecrBGR, count, p.io);
      } else if (!(IEColorManagement && p.io)) {
        // From the samples' full values.
        IECIELab16RowToRGB(s, reinterpret_cast<TRGB*>(d), count);
      } else {
        // Profiles take 8-bit Lab: the samples' high bytes, which for the
        // signed a* and b* are the signed bytes of the 8-bit layout.
        p.scratch.resize(size_t(count) * 3);
        // Through plain pointers: a store through the vector's own would make
        // the compiler reload its data pointer after each byte.
        uint8_t* high = p.scratch.data();
        const int64_t n = int64_t(count) * 3;
        for (int64_t i = 0; i < n; ++i) high[i] = uint8_t(Sample16(s, i) >> 8);
        IEConvertColorRowProc(high, iecrCIELab, d, iecrBGR, count, p.io);
      }
      break;
    case TLayout::YCbCr21:
      p.scratch.resize(size_t(count) * 3);
      for (int32_t x = 0; x < count; ++x) {
        // Each pair of pixels shares four bytes: two luma values, then one Cb and one Cr. Pixel 3
        // takes g[1] of the group at byte 4. An odd count still needs its last group whole.
        const uint8_t* g = s + int64_t(x / 2) * 4;
        p.scratch[size_t(3 * x)] = g[x % 2];
        p.scratch[size_t(3 * x + 1)] = g[2];
        p.scratch[size_t(3 * x + 2)] = g[3];
      }
      IEConvertColorRowProc(p.scratch.data(), iecrYCbCr, d, iecrBGR, count, p.io);
      break;
    case TLayout::PaletteAlpha:
      for (int32_t x = 0; x < count; ++x) {
        const TRGB c = MapEntry(p, s[2 * x]);
        PutBGR(d, x, c.r, c.g, c.b);
        // The extra sample is alpha as stored (0 transparent), like every other layout's.
        SetAlpha(p, x0 + x, y, s[2 * x + 1]);
      }
      MarkAlphaWritten(p);
      break;
    case TLayout::Palette:
      for (int32_t x = 0; x < count; ++x) {
        // The index is stored as it is, without a lookup in the page's colour map.
        if (f == ie8p) {
          d[x] = s[x];
        } else {
          const TRGB c = MapEntry(p, s[x]);
          PutBGR(d, x, c.r, c.g, c.b);
        }
      }
      break;
    // The bitmap row keeps whatever it held.
    case TLayout::None: break;
  }
}

}  // namespace tiffpage
