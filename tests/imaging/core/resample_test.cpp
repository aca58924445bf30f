// Resampling against direct evaluations of the filters, the fixed-point
// rules and the area coverage written out here, and the filtered drawing of
// the renderer, which goes through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/ieblendvector.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieconvert.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/ierender.h"
#include "imaging/core/ieresample.h"
#include "tests/imaging/formats/memory_limit/widerender.h"
#include "tests/support/testsupport.h"

namespace {

// Samples of an image, top row first: ch per pixel (blue, green, red for 24-bit).
struct Img {
  // The order of the members matters: v is sized from w, h and ch, so these must be declared, and
  // thereby initialised, before it.
  int w = 0, h = 0, ch = 1;
  std::vector<int> v;
  Img(int width, int height, int channels) : w(width), h(height), ch(channels), v(size_t(w * h * ch)) {}
  // There is no range check here; callers clamp coordinates that can leave the image.
  int& at(int x, int y, int c) { return v[size_t((y * w + x) * ch + c)]; }
  int at(int x, int y, int c) const { return v[size_t((y * w + x) * ch + c)]; }
};

std::unique_ptr<TIEBitmap> RandomBitmap(int w, int h, TIEPixelFormat f, uint32_t seed) {
  auto b = TIEBitmap::CreateSized(w, h, f);
  // The generator is seeded per bitmap and its sequence is fixed by the standard, so a failure can
  // be repeated with the same pixels.
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    // The whole row length is filled, so bytes or bits after the last pixel are noise too and a
    // routine that reads them as pixels gives wrong results.
    for (int i = 0; i < b->GetRowLen(); ++i) row[i] = uint8_t(rng());
  }
  return b;
}

// The samples of a bitmap: 8-bit bytes, 16-bit words, 1-bit pixels as 0 / 255.
Img Samples(TIEBitmap& b) {
  const TIEPixelFormat f = b.GetPixelFormat();
  // Formats other than the two colour ones give one channel; for ie8p that channel is the palette
  // index, not the colour.
  const int ch = f == ie24RGB || f == ieRGB48 ? 3 : 1;
  Img img(b.GetWidth(), b.GetHeight(), ch);
  for (int y = 0; y < img.h; ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int x = 0; x < img.w; ++x)
      for (int c = 0; c < ch; ++c) {
        int s;
        if (f == ie1g) {
          s = IEGetBit1(row, x) ? 255 : 0;
        } else if (f == ie16g || f == ieRGB48) {
          uint16_t word;
          // Copied bytewise because the row is addressed as bytes and need not be aligned for a
          // 16-bit read.
          std::memcpy(&word, row + (x * ch + c) * 2, 2);
          s = word;
        } else {
          s = row[x * ch + c];
        }
        img.at(x, y, c) = s;
      }
  }
  return img;
}

::testing::AssertionResult SameImage(const Img& want, TIEBitmap& b) {
  const Img got = Samples(b);
  // Shapes are compared first because the loops below index both images with the sizes of the
  // wanted one.
  if (got.w != want.w || got.h != want.h || got.ch != want.ch)
    return ::testing::AssertionFailure() << "size " << got.w << "x" << got.h << "x" << got.ch << ", want " << want.w
                                         << "x" << want.h << "x" << want.ch;
  int bad = 0;
  ::testing::AssertionResult r = ::testing::AssertionSuccess();
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      for (int c = 0; c < want.ch; ++c)
        if (got.at(x, y, c) != want.at(x, y, c)) {
          if (bad == 0) r = ::testing::AssertionFailure();
          // The first four differing samples are listed and the others counted, which keeps the
          // message short for large images.
          if (++bad <= 4)
            r << "(" << x << "," << y << "," << c << ") got " << got.at(x, y, c) << " want " << want.at(x, y, c)
              << "; ";
        }
  if (bad) r << bad << " samples differ";
  return r;
}

// ---- the kernel convolution, written out ----

double Kernel(TResampleFilter f, double x) {
  const double a = std::fabs(x);
  // The value at 0 is the limit 1; the formula itself would divide zero by zero.
  const auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t); };
  switch (f) {
    case rfTriangle:
      return a < 1 ? 1 - a : 0;
    case rfHermite:
      return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
    case rfBell:
      // The two pieces meet at 0.5, where both give 0.5.
      return a < 0.5 ? 0.75 - a * a : a < 1.5 ? 0.5 * (a - 1.5) * (a - 1.5) : 0;
    case rfBSpline:
      // The centre weighs 2/3 and a neighbour at distance 1 weighs 1/6, so this filter blurs even
      // where a position falls exactly on a pixel.
      return a < 1 ? a * a * a / 2 - a * a + 2.0 / 3 : a < 2 ? (2 - a) * (2 - a) * (2 - a) / 6 : 0;
    case rfLanczos3:
      return a < 3 ? sinc(x) * sinc(x / 3) : 0;
    case rfMitchell:
      return a < 1   ? (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6
             : a < 2 ? (-7.0 / 3 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6
                     : 0;
    case rfNearest:
      // The interval is open on one side so that a position midway between two pixels takes one of
      // them: at 2.5, pixel 2 is at 0.5 and counts, while pixel 3 is at -0.5 and does not.
      return x > -0.5 && x <= 0.5 ? 1 : 0;
    case rfLinear:
      // The same values as rfTriangle, written for signed distances.
      return x >= -1 && x < 0 ? x + 1 : x >= 0 && x < 1 ? 1 - x : 0;
    default:
      return 0;
  }
}
// The distance from which Kernel is 0. It has to be at least as wide as the ranges there, because
// Taps looks at no pixel beyond it.
double Support(TResampleFilter f) {
  switch (f) {
    case rfBell:
      return 1.5;
    case rfBSpline:
    case rfMitchell:
      return 2;
    case rfLanczos3:
      return 3;
    default:
      return 1;
  }
}

// One source pixel's share in a destination pixel, with 256 standing for a weight of 1.
struct Tap {
  int pixel, weight;
};
// Lists, for each destination position along one axis, the source pixels that contribute and their
// rounded weights. RefConvolve uses one such list for columns and one for rows.
std::vector<std::vector<Tap>> Taps(int sn, int dn, TResampleFilter f) {
  // Normally the first and last pixels of both sides coincide: 7 to 17 gives 16 / 6. With a single
  // pixel on either side that quotient would be a division by zero or a scale of zero, so the
  // plain ratio is used.
  const double scale = sn == 1 || dn == 1 ? double(dn) / sn : double(dn - 1) / (sn - 1);
  std::vector<std::vector<Tap>> out(static_cast<size_t>(dn));
  for (int i = 0; i < dn; ++i) {
    const double center = i / scale;
    // On a reduction the kernel is stretched over the source pixels that one destination pixel
    // stands for; an enlargement keeps its natural width.
    const double width = scale >= 1 ? Support(f) : Support(f) / scale;
    for (long j = long(std::floor(center - width)); j <= long(std::ceil(center + width)); ++j) {
      const double factor = 1 / scale;
      // Stretching by factor also divides the weights by it, so that their sum stays near 256
      // however many pixels take part.
      const double w = scale >= 1 ? Kernel(f, center - j) * 256 : Kernel(f, (center - j) / factor) * 256 / factor;
      const int weight = int(std::nearbyint(w));
      if (weight == 0) continue;
      // Positions outside are mirrored, differently at the two ends: -1 becomes 1, skipping pixel
      // 0, while sn becomes sn - 1, repeating the last pixel.
      long n = j < 0 ? -j : j >= sn ? 2L * sn - 1 - j : j;
      // For very small sources the mirrored position can lie outside again: with 2 pixels, -3
      // becomes 3 and is then held at 1.
      out[size_t(i)].push_back({int(std::clamp<long>(n, 0, sn - 1)), weight});
    }
  }
  return out;
}

Img RefConvolve(const Img& s, int dw, int dh, TResampleFilter f) {
  // Columns are resampled first, then rows, and the values between are whole numbers clamped to
  // 0..255. Swapping the passes or keeping fractions in mid would change the rounding and so the
  // expected bytes.
  const auto cols = Taps(s.w, dw, f), rows = Taps(s.h, dh, f);
  Img mid(dw, s.h, s.ch), out(dw, dh, s.ch);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < s.ch; ++c) {
        int sum = 0, ws = 0;
        for (const Tap& t : cols[size_t(x)]) sum += t.weight * s.at(t.pixel, y, c), ws += t.weight;
        // Rounded weights seldom add up to exactly 256, so the sum is divided by their real total;
        // 256 stands in when that total is 0. The clamp is needed for filters with negative
        // weights, which can leave the byte range.
        mid.at(x, y, c) = std::clamp(sum / (ws == 0 ? 256 : ws), 0, 255);
      }
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < s.ch; ++c) {
        int sum = 0, ws = 0;
        for (const Tap& t : rows[size_t(y)]) sum += t.weight * mid.at(x, t.pixel, c), ws += t.weight;
        // The row pass treats a zero weight total differently from the column pass: the sum is
        // shifted as an unsigned number, so a negative one ends at 255 and not at 0. For example
        // -256 becomes 4294967040, which shifted by 8 is far above 255.
        out.at(x, y, c) = ws != 0 ? std::clamp(sum / ws, 0, 255) : int(std::min<unsigned>(unsigned(sum) >> 8, 255));
      }
  return out;
}

// ---- fixed-point fast linear ----

// The resampling of sw x sh pixels of ch channels, sample(x, y, c) each.
template <class Sample>
Img RefFastLinearOf(int sw, int sh, int ch, const Sample& sample, int dw, int dh) {
  // The scale is the plain size ratio, unlike the one in Taps, so the last pixels of the two sides
  // do not coincide.
  const double sx = double(dw) / sw, sy = double(dh) / sh;
  Img mid(dw, sh, ch), out(dw, dh, ch);
  for (int y = 0; y < sh; ++y)
    for (int i = 0; i < dw; ++i) {
      const double pos = i / sx;
      // The fraction is cut to 17 bits, since 131072 is 2 to the 17th; full precision would give
      // other bytes in places.
      const int left = int(pos), frac = int((pos - left) * 131072);
      // A column's box runs up to and including the start of the next column. From 10 to 5 the
      // first box is pixels 0, 1 and 2, so neighbouring boxes share a pixel. The last column has
      // no next one and its box is the single pixel 8. The small addend keeps a quotient just
      // below a whole number from losing a pixel.
      const int end = int(std::min(i + 1, dw - 1) / sx + 1e-10);
      for (int c = 0; c < ch; ++c) {
        // An equal size takes the averaging branch as well: column i is then the mean of pixels i
        // and i + 1, except for the last.
        if (sx > 1) {
          const int a = sample(left, y, c), b = sample(std::min(left + 1, sw - 1), y, c);
          // Rounded down, not towards zero, which matters when b is smaller: from 10 to 5 at one
          // half the step is -2.5, taken as -3, and the result is 7.
          mid.at(i, y, c) = a + int(std::floor((b - a) * double(frac) / 131072));
        } else {
          // 64 bits, because a box of more than about 8.4 million pixels of 255 would pass the
          // range of int.
          int64_t sum = 0;
          for (int x = left; x <= end; ++x) sum += sample(x, y, c);
          mid.at(i, y, c) = int(sum / (end - left + 1));
        }
      }
    }
  for (int j = 0; j < dh; ++j) {
    const double pos = j / sy;
    // The row's end is computed without the small addend used for columns, so the two directions
    // must not be folded into one helper.
    const int top = int(pos), frac = int((pos - top) * 131072), end = int(std::min(j + 1, dh - 1) / sy);
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < ch; ++c) {
        if (sy > 1) {
          const int a = mid.at(x, top, c), b = mid.at(x, std::min(top + 1, sh - 1), c);
          // Interpolates between values of mid that are already rounded, so the columns have to be
          // finished first.
          out.at(x, j, c) = a + int(std::floor((b - a) * double(frac) / 131072));
        } else {
          int sum = 0;
          for (int y = top; y <= end; ++y) sum += mid.at(x, y, c);
          out.at(x, j, c) = sum / (end - top + 1);
        }
      }
  }
  return out;
}

// Wraps an image held in memory; the test under a memory limit passes a formula to RefFastLinearOf
// instead, as its source would be too large for an Img.
Img RefFastLinear(const Img& s, int dw, int dh) {
  return RefFastLinearOf(
      s.w, s.h, s.ch, [&s](int x, int y, int c) { return s.at(x, y, c); }, dw, dh);
}

// ---- area coverage ----

struct Seg {
  // A stretch of one axis that lies within a single source pixel and a single destination pixel.
  // len is its length in source pixels, and f is how far into the source pixel it ends, used as
  // the interpolation position towards the next pixel.
  int src, dst;
  double len, f;
  bool endsDest;
};
// Cuts the axis at each source and destination boundary. For 3 pixels to 2 the ratio is 1.5, and
// the segments are pixel 0 with length 1 and pixel 1 with 0.5 for the first destination, then
// pixel 1 with 0.5 and pixel 2 with 1 for the second.
std::vector<Seg> Walk(int sn, int dn) {
  std::vector<Seg> out;
  const double ratio = double(sn) / dn;
  double p = 0;
  for (int s = 0, d = 0; d < dn;) {
    // The tolerance lets a destination boundary that meets a pixel's edge, apart from rounding,
    // count as reached. The source pixel is not advanced then, so the next segment can have length
    // 0; RefArea skips those.
    if (s + 1 + 0.0001 >= (d + 1) * ratio) {
      out.push_back({std::min(s, sn - 1), d, (d + 1) * ratio - p, (d + 1) * ratio - s, true});
      p = (d + 1) * ratio;
      ++d;
    } else {
      out.push_back({std::min(s, sn - 1), d, s + 1 - p, 1.0, false});
      p = s + 1;
      ++s;
    }
  }
  return out;
}

// Cubic interpolation between p1 at t = 0 and p2 at t = 1, with p0 and p3 as outer neighbours. At
// t = 0 the weights are 0, 1, 0, 0, so p1 comes back unchanged. The curve can overshoot its
// points, hence the clamp.
double Cubic(double p0, double p1, double p2, double p3, double t, double max) {
  const auto k = [](double x) {
    x = std::fabs(x);
    return x < 1 ? x * x * x - 2 * x * x + 1 : x < 2 ? -x * x * x + 5 * x * x - 8 * x + 4 : 0.0;
  };
  return std::clamp(p0 * k(t + 1) + p1 * k(t) + p2 * k(t - 1) + p3 * k(t - 2), 0.0, max);
}

// Each destination pixel is the sum of the source pixels it overlaps, weighted by the overlap,
// after interpolation in the directions that are enlarged. It runs through all segments for each
// pixel, so it suits small images only.
Img RefArea(const Img& s, int dw, int dh, bool bicubic, double max, const Img* alpha = nullptr) {
  const double rx = double(s.w) / dw, ry = double(s.h) / dh;
  // Mode 0 enlarges both ways, 1 only the width, 2 only the height, 3 neither. An unchanged side
  // has the ratio 1 and counts as not enlarged.
  const int mode = rx < 1 && ry < 1 ? 0 : rx < 1 ? 1 : ry < 1 ? 2 : 3;
  const auto xs = Walk(s.w, dw), ys = Walk(s.h, dh);
  Img out(dw, dh, s.ch);
  const auto px = [&](int x, int y, int c) {
    // Neighbours beyond the border repeat the edge pixel.
    return double(s.at(std::clamp(x, 0, s.w - 1), std::clamp(y, 0, s.h - 1), c));
  };
  for (int c = 0; c < s.ch; ++c)
    for (int j = 0; j < dh; ++j)
      for (int i = 0; i < dw; ++i) {
        double acc = 0;
        for (const Seg& vy : ys) {
          if (vy.dst != j) continue;
          for (const Seg& hx : xs) {
            if (hx.dst != i || hx.len == 0 || vy.len == 0) continue;
            const int x = hx.src, y = vy.src;
            const double fx = hx.f, fy = vy.f;
            double v;
            if (bicubic) {
              const auto row = [&](int yy) {
                return Cubic(px(x - 1, yy, c), px(x, yy, c), px(x + 1, yy, c), px(x + 2, yy, c), fx, max);
              };
              // When both directions are enlarged, the four row results are rounded before the
              // vertical step. The one-directional modes keep their fractions until the final
              // rounding.
              v = mode == 0   ? Cubic(std::nearbyint(row(y - 1)), std::nearbyint(row(y)), std::nearbyint(row(y + 1)),
                                      std::nearbyint(row(y + 2)), fy, max)
                  : mode == 1 ? row(y)
                  : mode == 2 ? Cubic(px(x, y - 1, c), px(x, y, c), px(x, y + 1, c), px(x, y + 2, c), fy, max)
                              : px(x, y, c);
            } else {
              double n[4] = {px(x, y, c), px(x + 1, y, c), px(x, y + 1, c), px(x + 1, y + 1, c)};
              if (mode == 0 && alpha && s.ch == 3) {
                const auto aw = [&](int xx, int yy) {
                  return alpha->at(std::clamp(xx, 0, s.w - 1), std::clamp(yy, 0, s.h - 1), 0) / 255.0;
                };
                const double w[4] = {aw(x, y), aw(x + 1, y), aw(x, y + 1), aw(x + 1, y + 1)};
                const double lo = std::min({w[0], w[1], w[2], w[3]});
                // Replaces all four neighbours by one whose alpha is above the lowest of them, so
                // a transparent pixel's colour does not bleed in. The last such neighbour wins,
                // not the most opaque: alphas 10, 200, 10, 90 pick the fourth. With four equal
                // alphas, pick stays -1 and the usual interpolation applies.
                int pick = -1;
                for (int k = 0; k < 4; ++k)
                  if (w[k] > lo) pick = k;
                if (pick >= 0) n[0] = n[1] = n[2] = n[3] = n[pick];
              }
              v = mode == 0 ? (1 - fx) * (1 - fy) * n[0] + fx * (1 - fy) * n[1] + (1 - fx) * fy * n[2] + fx * fy * n[3]
                  : mode == 1 ? (1 - fx) * n[0] + fx * n[1]
                  : mode == 2 ? (1 - fy) * n[0] + fy * n[2]
                              : n[0];
            }
            acc += v * (hx.len * vy.len);
          }
        }
        // rx * ry is the area of a destination pixel in source pixels, so this turns the weighted
        // sum into a mean. Rounding takes halves to even.
        out.at(i, j, c) = int(std::clamp(std::nearbyint(acc * (1 / (rx * ry))), 0.0, max));
      }
  return out;
}

// ---- projections, nearest pixels, 1-bit box averages ----

Img RefProject(const Img& s, int dw, int dh, bool whiteWins) {
  // The box of a pixel reaches from the previous pixel's mapped position to its own, both
  // included, so neighbouring boxes share an edge. Reducing 40 to 10, column 1 covers source
  // columns 0 to 4 and column 0 only source column 0.
  Img out(dw, dh, 1);
  const auto xm = [&](int i) { return int(double(s.w) / dw * i); };
  const auto ym = [&](int j) { return int(double(s.h) / dh * j); };
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i) {
      bool hit = false;
      for (int y = j == 0 ? 0 : ym(j - 1); y <= ym(j); ++y)
        for (int x = i == 0 ? 0 : xm(i - 1); x <= xm(i); ++x) {
          bool all = true;
          // A pixel counts only if all its channels are on the same side of 128; a value of
          // exactly 128 counts for neither colour.
          for (int c = 0; c < s.ch; ++c) all = all && (whiteWins ? s.at(x, y, c) > 128 : s.at(x, y, c) < 128);
          hit = hit || all;
        }
      // A hit gives the winning colour and a miss the other: with whiteWins a hit is 255, without
      // it a hit is 0.
      out.at(i, j, 0) = hit == whiteWins ? 255 : 0;
    }
  return out;
}

// Positions are cut to whole numbers, so the highest one stays below the source size and needs no
// clamp.
Img RefNearest(const Img& s, int dw, int dh) {
  Img out(dw, dh, s.ch);
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i)
      for (int c = 0; c < s.ch; ++c) out.at(i, j, c) = s.at(int(double(s.w) / dw * i), int(double(s.h) / dh * j), c);
  return out;
}

// The corners x2 and y2 belong to the rectangle, hence the + 1 in both ratios. Each box is centred
// on its mapped position and held inside the rectangle, so it contains at least one pixel and n is
// not 0.
Img RefAverage1Bit(const Img& bits, int x1, int y1, int x2, int y2, int dw, int dh) {
  Img out(dw, dh, 3);
  const double fx = double(x2 - x1 + 1) / dw, fy = double(y2 - y1 + 1) / dh;
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i) {
      const int c0 = std::clamp(x1 + int(fx * i - fx / 2), x1, x2), c1 = std::clamp(x1 + int(fx / 2 + fx * i), x1, x2);
      const int r0 = std::clamp(y1 + int(fy * j - fy / 2), y1, y2);
      // The lower edge takes half of the whole part of fy, unlike the other three: at fy = 4.6 it
      // reaches 2 rows down, not 2.3.
      const int r1 = std::clamp(y1 + int(std::trunc(fy) / 2 + fy * j), y1, y2);
      int set = 0, n = 0;
      for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x) set += bits.at(x, y, 0) ? 1 : 0, ++n;
      out.at(i, j, 0) = out.at(i, j, 1) = out.at(i, j, 2) = set * 255 / n;
    }
  return out;
}

// Gray triples from one-channel values.
Img Triples(const Img& g) {
  Img out(g.w, g.h, 3);
  for (size_t i = 0; i < g.v.size(); ++i) out.v[i * 3] = out.v[i * 3 + 1] = out.v[i * 3 + 2] = g.v[i];
  return out;
}

// The format is that of the destination as created; ResampleBitmap may change it, as it does for
// palette images.
std::unique_ptr<TIEBitmap> Resampled(TIEBitmap& src, int dw, int dh, TResampleFilter f, TIEPixelFormat format) {
  auto dst = TIEBitmap::CreateSized(dw, dh, format);
  ResampleBitmap(src, *dst, f);
  return dst;
}

// Saves the two globals that tests here change. TearDown runs after a failed assertion too, so a
// lowered memory threshold cannot reach the next test.
class ResampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCores_ = IEProcessorCoresCache;
    savedThreshold_ = IEDefaultMemoryThreshold;
  }
  void TearDown() override {
    IEProcessorCoresCache = savedCores_;
    IEDefaultMemoryThreshold = savedThreshold_;
  }
  int32_t savedCores_ = -1;
  int64_t savedThreshold_ = -1;
};

// The filters that Kernel defines; the others have reference functions of their own.
const TResampleFilter kKernels[] = {rfTriangle, rfHermite,  rfBell,    rfBSpline,
                                    rfLanczos3, rfMitchell, rfNearest, rfLinear};

TEST_F(ResampleTest, EveryFilterHalvesALargeImageAsItsRuleSays) {
  auto src = RandomBitmap(1000, 750, ie24RGB, 1);
  const Img s = Samples(*src);
  for (TResampleFilter f : kKernels) {
    SCOPED_TRACE("filter " + std::to_string(int(f)));
    EXPECT_TRUE(SameImage(RefConvolve(s, 500, 375, f), *Resampled(*src, 500, 375, f, ie24RGB)));
  }
  EXPECT_TRUE(SameImage(RefFastLinear(s, 500, 375), *Resampled(*src, 500, 375, rfFastLinear, ie24RGB)));
  // At exactly half size every destination pixel covers a 2 x 2 block: its mean, halves to even.
  Img mean(500, 375, 3);
  for (int y = 0; y < 375; ++y)
    for (int x = 0; x < 500; ++x)
      for (int c = 0; c < 3; ++c)
        mean.at(x, y, c) = int(std::nearbyint((s.at(2 * x, 2 * y, c) + s.at(2 * x + 1, 2 * y, c) +
                                               s.at(2 * x, 2 * y + 1, c) + s.at(2 * x + 1, 2 * y + 1, c)) /
                                              4.0));
  // With both sides reduced, RefArea interpolates for neither filter, so bilinear and bicubic
  // share the same expected mean.
  EXPECT_TRUE(SameImage(mean, *Resampled(*src, 500, 375, rfBilinear, ie24RGB)));
  EXPECT_TRUE(SameImage(mean, *Resampled(*src, 500, 375, rfBicubic, ie24RGB)));
  EXPECT_TRUE(SameImage(RefProject(s, 500, 375, false), *Resampled(*src, 500, 375, rfProjectBW, ie1g)));
  EXPECT_TRUE(SameImage(RefProject(s, 500, 375, true), *Resampled(*src, 500, 375, rfProjectWB, ie1g)));
  EXPECT_TRUE(SameImage(RefNearest(s, 500, 375), *Resampled(*src, 500, 375, rfNone, ie24RGB)));
}

TEST_F(ResampleTest, KernelsOnSmallImagesEnlargedAndReduced) {
  struct Size {
    int sw, sh, dw, dh;
  };
  // Among them are sources one row high and one column wide, which use the plain ratio in Taps,
  // and a pair with equal widths.
  const Size sizes[] = {{7, 5, 17, 11}, {13, 9, 6, 4}, {9, 1, 4, 3}, {2, 2, 4, 4}, {5, 6, 5, 14}, {1, 8, 3, 3}};
  for (const Size& z : sizes) {
    auto src = RandomBitmap(z.sw, z.sh, ie24RGB, uint32_t(z.sw * 100 + z.dw));
    const Img s = Samples(*src);
    for (TResampleFilter f : kKernels) {
      SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                   std::to_string(z.dh) + ", filter " + std::to_string(int(f)));
      EXPECT_TRUE(SameImage(RefConvolve(s, z.dw, z.dh, f), *Resampled(*src, z.dw, z.dh, f, ie24RGB)));
    }
    EXPECT_TRUE(SameImage(RefFastLinear(s, z.dw, z.dh), *Resampled(*src, z.dw, z.dh, rfFastLinear, ie24RGB)));
  }
}

// A reduction's box means at every vector level against the formula: boxes
// of a few pixels, of the widest the vector lanes hold (257), one past it,
// and past the widest one packed word holds (4096), on noise and on white,
// whose sums are the largest a box can have; widths of 1 to 17 columns,
// which leave every tail after four-column steps.
TEST_F(ResampleTest, FastLinearReductionsGiveTheFormulasBytesAtEveryVectorLevel) {
  struct Size {
    int sw, sh, dw, dh;
    bool white;
  };
  // A box takes in both ends, so a ratio of 256 gives 257 pixels, 257 gives 258 and 4200 gives
  // 4201.
  std::vector<Size> sizes = {{256 * 6, 3, 6, 2, false}, {256 * 6, 3, 6, 2, true}, {257 * 7, 2, 7, 2, true},
                             {4200 * 3, 2, 3, 1, true}, {97, 61, 43, 27, false}};
  for (int dw = 1; dw <= 17; ++dw) sizes.push_back({dw * 3 + 1, 4, dw, 3, false});
  // Boxes of count rows (the last row's box is one row), noise and white,
  // up to and past the widest the vector road divides in 16 bits.
  for (const int count : {2, 3, 4, 5, 8, 9, 16, 17, 33, 64, 65, 100, 127, 128, 129, 200})
    for (const bool white : {false, true}) sizes.push_back({48, (count - 1) * 4, 40, 4, white});
  // Reductions by 1.01 to 17 (boxes of 2 to 18 pixels, past the widest the
  // permute road gathers), among them a 10-megapixel picture fitted to a
  // full-HD screen (3648 to 1440) and scales whose blocks of columns end at
  // their load's 128 bytes.
  for (const auto& [sw, dw] : std::vector<std::pair<int, int>>{
           {101, 100}, {200, 99}, {3648, 1440}, {1000, 381}, {1000, 375}, {333, 40}, {1000, 59}, {170, 10}})
    for (const bool white : {false, true}) sizes.push_back({sw, 2, dw, 1, white});
  // A source wider than a row's running sums may span, whose columns are
  // made in parts: by each road above, and boxes wider than that span
  // summed on their own (80,001, 8,000, 2,000, 200 and 10 pixels).
  for (const int dw : {2, 20, 80, 800, 16000})
    for (const bool white : {false, true}) sizes.push_back({160000, 2, dw, 1, white});
  for (const TIEBlendVectorLevel level : {ievlPlain, ievlAvx2, ievlAvx512})
    for (const Size& z : sizes) {
      SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                   std::to_string(z.dh) + (z.white ? ", white" : "") + ", vector level " +
                   std::to_string(int(level)));
      // The seed depends on the size alone, so the three levels work on the same pixels.
      auto src = RandomBitmap(z.sw, z.sh, ie24RGB, uint32_t(z.sw + z.dw));
      if (z.white) src->Fill(255);
      // The level is shared state, so it is set for the one call and put back at once, before the
      // assertion and before other tests run.
      IESetBlendVectorLevel(level);
      const auto got = Resampled(*src, z.dw, z.dh, rfFastLinear, ie24RGB);
      IESetBlendVectorLevel(IEBlendVectorSupported());
      EXPECT_TRUE(SameImage(RefFastLinear(Samples(*src), z.dw, z.dh), *got));
    }
}

TEST_F(ResampleTest, NewSizeFromTheArguments) {
  auto src = RandomBitmap(400, 200, ie24RGB, 15);
  struct Case {
    int32_t newWidth, newHeight;
    bool keepAspect;
    int32_t w, h;
  };
  // Fitting takes the smaller of the two ratios: for 300 x 300 these are 0.75 and 1.5, so 400 x
  // 200 becomes 300 x 150.
  const Case cases[] = {
      {-1, 100, false, 200, 100},                             // width from the height as passed: 100 * 400 div 200
      {300, 300, true, 300, 150},                             // fitted into the box
      {100, 300, true, 100, 50},  {800, 0, false, 800, 200},  // 0 keeps the height
      {-50, 30, true, 50, 30},                                // keepAspect ignored below 1; magnitudes
      {0, 0, false, 400, 200},
  };
  for (const Case& c : cases) {
    // A new, empty bitmap for each case, so that its size can only come from the call.
    TIEBitmap dst;
    IEResampleTo(*src, dst, c.newWidth, c.keepAspect, rfFastLinear, c.newHeight);
    EXPECT_EQ(dst.GetWidth(), c.w) << c.newWidth << " x " << c.newHeight;
    EXPECT_EQ(dst.GetHeight(), c.h) << c.newWidth << " x " << c.newHeight;
  }
  // Both negative: keepAspect does not count then, and nothing is made.
  TIEBitmap untouched;
  IEResampleTo(*src, untouched, -50, true, rfFastLinear, -1);
  EXPECT_TRUE(untouched.IsEmpty());
}

TEST_F(ResampleTest, EnlargingKeepsTheOuterColumns) {
  // Scale (4 - 1) / (2 - 1) = 3: destination columns 0 and 3 sit on source columns 0 and 1.
  auto src = RandomBitmap(2, 2, ie24RGB, 5);
  auto dst = Resampled(*src, 4, 4, rfTriangle, ie24RGB);
  // On these columns the centre falls exactly on a source pixel, which then has the full weight of
  // 256 while its neighbours have 0. x / 3 turns 0 and 3 into 0 and 1.
  for (int y : {0, 3})
    for (int x : {0, 3}) EXPECT_EQ(dst->GetPixel24(x, y), src->GetPixel24(x / 3, y / 3));
}

TEST_F(ResampleTest, AreaCoverageInEveryMode) {
  struct Size {
    int sw, sh, dw, dh;
  };
  // Both enlarged, horizontal only, vertical only, both reduced, and uneven ratios.
  const Size sizes[] = {{5, 4, 13, 9}, {6, 9, 14, 4}, {11, 3, 4, 8}, {17, 13, 6, 5}, {7, 7, 9, 7}};
  for (const Size& z : sizes)
    for (TIEPixelFormat f : {ie24RGB, ie8g, ie16g, ieRGB48})
      for (bool bicubic : {false, true}) {
        SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                     std::to_string(z.dh) + " format " + std::to_string(int(f)) + (bicubic ? " bicubic" : " bilinear"));
        auto src = RandomBitmap(z.sw, z.sh, f, uint32_t(z.dw * 7 + f));
        const bool sixteen = f == ie16g || f == ieRGB48;
        // The upper clamp belongs to the format; 255 would cut off 16-bit samples.
        EXPECT_TRUE(SameImage(RefArea(Samples(*src), z.dw, z.dh, bicubic, sixteen ? 65535 : 255),
                              *Resampled(*src, z.dw, z.dh, bicubic ? rfBicubic : rfBilinear, f)));
      }
}

TEST_F(ResampleTest, AreaCoverageTakesTheOpaqueNeighbour) {
  auto src = RandomBitmap(4, 3, ie24RGB, 9);
  auto alpha = RandomBitmap(4, 3, ie8g, 10);
  // Makes sure the noise holds both extremes, so that some neighbourhoods have clearly different
  // alphas.
  alpha->SetPixelByte(1, 1, 255);
  alpha->SetPixelByte(2, 2, 0);
  // Larger than 4 x 3 both ways, the one mode in which RefArea lets alpha choose a neighbour.
  auto dst = TIEBitmap::CreateSized(11, 7, ie24RGB);
  AreaResample8(*src, *dst, alpha.get(), false);
  const Img a = Samples(*alpha);
  EXPECT_TRUE(SameImage(RefArea(Samples(*src), 11, 7, false, 255, &a), *dst));
}

TEST_F(ResampleTest, ThreadCountDoesNotChangeTheResult) {
  auto src = RandomBitmap(301, 123, ie24RGB, 3);
  // The result for a single core is the yardstick; the cases after it include more cores than the
  // 123 source rows.
  IEProcessorCoresCache = 1;
  auto one = Resampled(*src, 170, 211, rfLanczos3, ie24RGB);
  for (int32_t cores : {2, 3, 8, 200}) {
    IEProcessorCoresCache = cores;
    EXPECT_TRUE(SameImage(Samples(*one), *Resampled(*src, 170, 211, rfLanczos3, ie24RGB))) << cores << " cores";
  }
  const auto bands = IEResampleBands(10, 4);
  ASSERT_EQ(bands.size(), 4u);
  // 10 / 4 gives 2 rows to a band, and the last band also takes the remaining 2. There are no more
  // bands than rows, so 3 rows give 3 bands and 0 rows none.
  const int32_t want[][2] = {{0, 2}, {2, 2}, {4, 2}, {6, 4}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(bands[k].FirstRow, want[k][0]);
    EXPECT_EQ(bands[k].RowCount, want[k][1]);
  }
  EXPECT_EQ(IEResampleBands(3, 8).size(), 3u);
  EXPECT_TRUE(IEResampleBands(0, 8).empty());
}

TEST_F(ResampleTest, FileBackedSourceResamplesAlike) {
  testsupport::TempDir tmp;
  std::optional<std::string> savedTmp;
  // Copied into a string, because the setenv below may invalidate the pointer that getenv
  // returned.
  if (const char* old = std::getenv("TMPDIR")) savedTmp = old;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  auto src = RandomBitmap(64, 48, ie24RGB, 4);
  const Img s = Samples(*src);
  // Lowered after src has been made and sampled. The copy needs 64 * 48 * 3 = 9216 bytes, and the
  // destinations, at 3219 bytes, are over the limit too.
  IEDefaultMemoryThreshold = 1000;
  TIEBitmap fileSrc;
  fileSrc.Assign(src.get());
  EXPECT_EQ(fileSrc.Location(), ieFile);
  for (TResampleFilter f : {rfMitchell, rfFastLinear, rfNone}) {
    auto dst = Resampled(fileSrc, 37, 29, f, ie24RGB);
    const Img want = f == rfMitchell     ? RefConvolve(s, 37, 29, f)
                     : f == rfFastLinear ? RefFastLinear(s, 37, 29)
                                         : RefNearest(s, 37, 29);
    EXPECT_TRUE(SameImage(want, *dst)) << "filter " << int(f);
  }
  // An environment variable that was not set before is removed again, not left empty.
  if (savedTmp)
    setenv("TMPDIR", savedTmp->c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(ResampleTest, EdgeCases) {
  // A 1 x 1 source leaves the destination as it was.
  auto dot = RandomBitmap(1, 1, ie24RGB, 1);
  auto dst = TIEBitmap::CreateSized(3, 3, ie24RGB);
  dst->Fill(0x00010203);
  _ResampleEx(*dot, *dst, nullptr, {}, rfTriangle);
  EXPECT_EQ(dst->GetPixel24(2, 2), (TRGB{1, 2, 3}));
  // The same size is a copy.
  auto src = RandomBitmap(6, 5, ie24RGB, 2);
  EXPECT_TRUE(SameImage(Samples(*src), *Resampled(*src, 6, 5, rfLanczos3, ie24RGB)));
  // A palette image is resampled from its colours and becomes ie24RGB.
  auto pal = RandomBitmap(8, 6, ie8p, 3);
  for (int i = 0; i < 256; ++i) pal->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  auto asColour = TIEBitmap::CreateSized(8, 6, ie24RGB);
  // Looks up each pixel's colour first, because mixing palette indexes would give unrelated
  // colours.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) asColour->SetPixel24(x, y, pal->GetPaletteColor(pal->GetPixelByte(x, y)));
  auto out = Resampled(*pal, 5, 4, rfLanczos3, ie8p);
  EXPECT_EQ(out->GetPixelFormat(), ie24RGB);
  EXPECT_TRUE(SameImage(RefConvolve(Samples(*asColour), 5, 4, rfLanczos3), *out));
  // Nearest-pixel stretching keeps the palette.
  auto stretched = Resampled(*pal, 3, 9, rfNone, ie8p);
  EXPECT_EQ(stretched->GetPixelFormat(), ie8p);
  EXPECT_EQ(stretched->GetPaletteColor(77), pal->GetPaletteColor(77));
  // Samples reads raw indexes for ie8p, so this compares indexes; the palette entry is checked
  // just above.
  EXPECT_TRUE(SameImage(RefNearest(Samples(*pal), 3, 9), *stretched));
  // An empty destination or source is left alone.
  TIEBitmap empty;
  _ResampleEx(*src, empty, nullptr, {}, rfTriangle);
  ResampleBitmap(empty, *dst, rfTriangle);
  // dst still holds its first fill, so neither call with an empty bitmap wrote to it.
  EXPECT_EQ(dst->GetPixel24(2, 2), (TRGB{1, 2, 3}));
}

TEST_F(ResampleTest, AlphaChannelIsResampledAlong) {
  auto src = RandomBitmap(20, 14, ie24RGB, 6);
  auto alpha = RandomBitmap(20, 14, ie8g, 7);
  src->GetAlphaChannel()->Assign(alpha.get());
  for (TResampleFilter f : {rfHermite, rfFastLinear, rfBilinear, rfNone}) {
    // The width shrinks while the height grows, so both directions of the area and fast linear
    // rules apply to the alpha channel.
    auto dst = Resampled(*src, 9, 23, f, ie24RGB);
    ASSERT_TRUE(dst->HasAlphaChannel());
    const Img a = Samples(*alpha);
    const Img want = f == rfHermite      ? RefConvolve(a, 9, 23, f)
                     : f == rfFastLinear ? RefFastLinear(a, 9, 23)
                     : f == rfBilinear   ? RefArea(a, 9, 23, false, 255)
                                         : RefNearest(a, 9, 23);
    EXPECT_TRUE(SameImage(want, *dst->GetAlphaChannel())) << "filter " << int(f);
    EXPECT_FALSE(dst->GetAlphaChannel()->FullyOpaque());
  }
}

TEST_F(ResampleTest, OneBitSources) {
  auto bits = RandomBitmap(37, 23, ie1g, 8);
  const Img b = Samples(*bits);
  // The convolution reads a set pixel as 255 and gives gray triples.
  Img oneChannel(b.w, b.h, 1);
  oneChannel.v = b.v;
  EXPECT_TRUE(SameImage(Triples(RefConvolve(oneChannel, 15, 31, rfBell)), *Resampled(*bits, 15, 31, rfBell, ie24RGB)));
  // Reduced both ways: the box average; otherwise the interpolation of 0 / 255.
  EXPECT_TRUE(SameImage(RefAverage1Bit(b, 0, 0, 36, 22, 12, 9), *Resampled(*bits, 12, 9, rfFastLinear, ie24RGB)));
  // The width grows, so the box average does not apply, and the height is interpolated as well
  // although it shrinks from 23 to 20.
  auto up = Resampled(*bits, 50, 20, rfBilinear, ie24RGB);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) {
      const auto lerp = [](int a, int c, double pos) {
        const int l = int(pos), f = int((pos - l) * 131072);
        return a + int(std::floor((c - a) * double(f) / 131072));
      };
      // The value on one source row, interpolated along x. The row's neighbour is then mixed in by
      // the same rule, with 36 and 22 as the last column and row.
      const auto rowValue = [&](int sy) {
        const double pos = x / (50.0 / 37);
        const int l = int(pos);
        return lerp(b.at(l, sy, 0), b.at(std::min(l + 1, 36), sy, 0), pos);
      };
      const double pos = y / (20.0 / 23);
      const int t = int(pos);
      const int want = lerp(rowValue(t), rowValue(std::min(t + 1, 22)), pos);
      ASSERT_EQ(up->GetPixel24(x, y), (TRGB{uint8_t(want), uint8_t(want), uint8_t(want)})) << x << "," << y;
    }
  // Projections stay 1-bit.
  EXPECT_TRUE(SameImage(RefProject(b, 9, 6, true), *Resampled(*bits, 9, 6, rfProjectWB, ie1g)));
  EXPECT_TRUE(SameImage(RefProject(b, 9, 6, false), *Resampled(*bits, 9, 6, rfProjectBW, ie1g)));
}

TEST_F(ResampleTest, NearestStretchKeepsEveryPixelFormat) {
  for (const TIEPixelFormat f : {ie1g, ie8g, ie8p, ie16g, ie24RGB, ieRGB48}) {
    SCOPED_TRACE(int(f));
    auto src = RandomBitmap(13, 7, f, 11);
    // A reduction, an enlargement and a single output row at unchanged width.
    for (const auto& [dw, dh] : {std::pair{5, 3}, std::pair{29, 16}, std::pair{13, 1}}) {
      auto dst = TIEBitmap::CreateSized(dw, dh, f);
      _IEBmpStretchEx(*src, *dst);
      EXPECT_EQ(dst->GetPixelFormat(), f);
      EXPECT_TRUE(SameImage(RefNearest(Samples(*src), dw, dh), *dst)) << dw << "x" << dh;
    }
  }
  // An empty destination stays empty.
  auto src = RandomBitmap(4, 4, ie24RGB, 12);
  TIEBitmap empty;
  _IEBmpStretchEx(*src, empty);
  EXPECT_EQ(empty.GetWidth(), 0);
}

TEST_F(ResampleTest, OneBitRectangleAveragedIntoGray) {
  auto bits = RandomBitmap(40, 30, ie1g, 13);
  const Img b = Samples(*bits);
  // A rectangle inside the image, corners included, reduced both ways.
  auto dst = TIEBitmap::CreateSized(7, 5, ie24RGB);
  // Columns 6 to 33 are 28 and rows 4 to 26 are 23, so the ratios are 4 and 4.6. The uneven one
  // brings in the lower edge's rounding.
  Average1BitToGray(*bits, 6, 4, 33, 26, *dst);
  EXPECT_TRUE(SameImage(RefAverage1Bit(b, 6, 4, 33, 26, 7, 5), *dst));
  // Nothing when either side is empty.
  dst->Fill(0x00102030);
  const TRGB before = dst->GetPixel24(6, 4);
  TIEBitmap empty;
  // An empty source with a real destination, then the reverse; neither may touch its destination.
  Average1BitToGray(empty, 0, 0, 0, 0, *dst);
  EXPECT_EQ(dst->GetPixel24(6, 4), before);
  Average1BitToGray(*bits, 0, 0, 39, 29, empty);
  EXPECT_EQ(empty.GetWidth(), 0);
}

TEST_F(ResampleTest, BlackProjectionKeepsAThinLine) {
  auto src = TIEBitmap::CreateSized(40, 40, ie24RGB);
  src->Fill(0xFFFFFF);
  for (int y = 0; y < 40; ++y) src->SetPixel24(17, y, TRGB{});
  auto dst = Resampled(*src, 10, 10, rfProjectBW, ie1g);
  int black = 0;
  for (int x = 0; x < 10; ++x) black += IEGetBit1(static_cast<const uint8_t*>(dst->GetScanline(5)), x) ? 0 : 1;
  // Destination column 5 covers source columns 16 to 20 and is the only one to include 17. A line
  // at 16 would lie on the edge shared with column 4 and give two black pixels.
  EXPECT_EQ(black, 1);
}

// ---- filtered drawing ----

TEST_F(ResampleTest, FilteredDrawingResamplesTheSourceRectangle) {
  auto src = RandomBitmap(60, 50, ie24RGB, 11);
  auto dst = TIEBitmap::CreateSized(40, 30, ie24RGB);
  dst->Fill(0);
  // The destination rectangle is 20 x 15 at (3, 2), and the source rectangle is 40 x 30 at (5, 4).
  src->RenderToTIEBitmap(*dst, nullptr, nullptr, nullptr, nullptr, 3, 2, 20, 15, 5, 4, 40, 30, true, false, 255,
                         rfTriangle, true, 0);
  Img part(40, 30, 3);
  const Img s = Samples(*src);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c) part.at(x, y, c) = s.at(x + 5, y + 4, c);
  // The rectangle is cut out before it is filtered, so its borders are mirrored like those of an
  // image and pixels next to it have no influence.
  const Img want = RefConvolve(part, 20, 15, rfTriangle);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Pixels outside the drawn rectangle must keep the black they were filled with.
      const bool inside = x >= 3 && x < 23 && y >= 2 && y < 17;
      const TRGB p = dst->GetPixel24(x, y);
      const int w[3] = {inside ? want.at(x - 3, y - 2, 0) : 0, inside ? want.at(x - 3, y - 2, 1) : 0,
                        inside ? want.at(x - 3, y - 2, 2) : 0};
      ASSERT_EQ(p, (TRGB{uint8_t(w[0]), uint8_t(w[1]), uint8_t(w[2])})) << x << "," << y;
    }
}

TEST_F(ResampleTest, FilteredDrawingMixesByTheResampledAlpha) {
  auto src = RandomBitmap(24, 18, ie24RGB, 12);
  auto alpha = RandomBitmap(24, 18, ie8g, 13);
  src->GetAlphaChannel()->Assign(alpha.get());
  auto dst = TIEBitmap::CreateSized(12, 9, ie24RGB);
  dst->Fill(0x00402010);
  src->RenderToTIEBitmap(*dst, nullptr, nullptr, nullptr, nullptr, 0, 0, 12, 9, 0, 0, 24, 18, true, false, 200,
                         rfHermite, true, 0);
  const Img colour = RefConvolve(Samples(*src), 12, 9, rfHermite), a = RefConvolve(Samples(*alpha), 12, 9, rfHermite);
  const int back[3] = {0x40, 0x20, 0x10};  // blue, green, red of the colour 0x00402010
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      // The drawing's own opacity of 200 caps the alpha; it does not scale it.
      const int m = std::min(200, a.at(x, y, 0));
      const TRGB p = dst->GetPixel24(x, y);
      const uint8_t got[3] = {p.b, p.g, p.r};
      // Mixing divides by 256 and rounds down: with m = 128, a colour of 128 over 64 gives 64 + 32
      // = 96. Rounding down also holds when the colour is darker than the background.
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(got[c], back[c] + int(std::floor(m * (colour.at(x, y, c) - back[c]) / 256.0))) << x << "," << y;
    }
}

TEST_F(ResampleTest, FilteredDrawingOfOnePixelFillsWithIt) {
  auto dot = RandomBitmap(5, 5, ie24RGB, 16);
  auto dst = TIEBitmap::CreateSized(6, 4, ie24RGB);
  dst->Fill(0);
  dot->RenderToTIEBitmap(*dst, nullptr, nullptr, nullptr, nullptr, 0, 0, 6, 4, 2, 3, 1, 1, false, false, 255,
                         rfLanczos3, true, 0);
  // A source rectangle of one pixel leaves nothing to interpolate, so the whole destination takes
  // the pixel at (2, 3).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(dst->GetPixel24(x, y), dot->GetPixel24(2, 3)) << x << "," << y;
}

TEST_F(ResampleTest, FilteredDrawingOfA1BitReductionAveragesBoxes) {
  auto bits = RandomBitmap(50, 40, ie1g, 14);
  auto dst = TIEBitmap::CreateSized(20, 20, ie24RGB);
  dst->Fill(0);
  bits->RenderToTIEBitmap(*dst, nullptr, nullptr, nullptr, nullptr, 0, 0, 20, 16, 2, 3, 45, 33, false, false, 255,
                          rfLanczos3, true, 0);
  // 45 columns from 2 and 33 rows from 3 end at 46 and 35. Both sides shrink, so the boxes are
  // averaged whatever filter is named.
  const Img want = RefAverage1Bit(Samples(*bits), 2, 3, 46, 35, 20, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(dst->GetPixel24(x, y).g, want.at(x, y, 0)) << x << "," << y;
  // Sixteen rows were drawn, so row 17 still has the fill colour.
  EXPECT_EQ(dst->GetPixel24(3, 17), TRGB{});
}

// A picture 16 million pixels wide (192 MB) drawn with a filter onto a few
// rows, as the view fits a panorama to its window, in a process whose
// address space holds the picture and little more: the fast linear drawing
// is the resampling's, made with running sums bounded whatever the width
// (boxes of 16,000 pixels and of 160, which take other roads), and a
// filter whose resampling needs memory in proportion to the source (a copy
// of it, weights for each of its columns) draws by nearest pixel instead of
// leaving the window blank. The driver comes from a build without
// sanitizers, whose run-times cannot start under such a limit.
TEST(RenderUnderALimit, AWidePictureFilteredDrawsItsResamplingOrItsNearestPixels) {
#ifndef DUPLEXION_WIDE_RENDER
  GTEST_SKIP() << "no driver: it comes from a build without sanitizers (DUPLEXION_UNSANITIZED_BUILD)";
#else
  const std::string driver = DUPLEXION_WIDE_RENDER;
  if (!std::filesystem::exists(driver)) GTEST_SKIP() << "no driver at " << driver << ": scripts/test makes it";
  if (!testsupport::HaveTool("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
  constexpr int kWidth = 16000000, kHeight = 4;
  // 335,544,320 bytes, of which the picture takes 16,000,000 * 4 * 3 = 192,000,000. The rest is
  // too small for a second copy.
  constexpr int64_t kAddressSpace = int64_t(320) << 20;
  // The expected source is computed sample by sample, so this process does not hold the picture
  // either.
  const auto sample = [](int x, int y, int c) { return int(WideRenderSample(x, y, c)); };
  struct Case {
    int dw, dh;
    TResampleFilter filter;
  };
  testsupport::TempDir dir;
  // The first two cases have boxes of 16,001 and 161 pixels, both ends included; the third is
  // expected to fall back to nearest pixels.
  for (const Case& c : {Case{1000, 2, rfFastLinear}, Case{100000, 2, rfFastLinear}, Case{1000, 2, rfTriangle}}) {
    SCOPED_TRACE(std::to_string(c.dw) + " columns, filter " + std::to_string(int(c.filter)));
    const std::string out = (dir / "drawn").string();
    int status = -1;
    const std::string said = testsupport::RunCommand(
        "prlimit --as=" + std::to_string(kAddressSpace) + " -- " + testsupport::ShellQuote(driver) + " " +
            testsupport::ShellQuote(out) + " " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
            std::to_string(c.dw) + " " + std::to_string(c.dh) + " " + std::to_string(int(c.filter)),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "drawn\n");
    // All cases write to the same path, so after a failed run the file could still be the previous
    // case's drawing.
    if (said != "drawn\n") continue;
    Img want(c.dw, c.dh, 3);
    if (c.filter == rfFastLinear) {
      want = RefFastLinearOf(kWidth, kHeight, 3, sample, c.dw, c.dh);
    } else {
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x)
          for (int ch = 0; ch < 3; ++ch)
            want.at(x, y, ch) = sample(int(x * (double(kWidth) / c.dw)), int(y * (double(kHeight) / c.dh)), ch);
    }
    const std::string drawn = testsupport::ReadFileBytes(out);
    EXPECT_EQ(drawn.size(), want.v.size());
    int bad = 0;
    // The size check above does not stop the test, so the loop stays within the shorter of the
    // two. It ends after five differences.
    for (size_t k = 0; k < std::min(drawn.size(), want.v.size()) && bad < 5; ++k)
      if (uint8_t(drawn[k]) != want.v[k]) {
        ++bad;
        // The file holds three bytes per pixel, row after row, so k / 3 is the pixel number and k
        // % 3 the channel.
        ADD_FAILURE() << "column " << k / 3 % size_t(c.dw) << ", row " << k / 3 / size_t(c.dw) << ", channel " << k % 3
                      << ": " << int(uint8_t(drawn[k])) << ", want " << want.v[k];
      }
  }
#endif
}

}  // namespace
