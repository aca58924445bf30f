// Metafile import: the metafile is drawn by the platform onto a 24-bit
// picture of the wanted size, which becomes the target.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iedibbitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/iemetafile.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/vcl/graphics.h"

namespace {

// The second drawing in ImportMetafile starts from this colour, and what still has it afterwards
// counts as not drawn. The byte comparison there must change along with it.
constexpr TColor kKeyColor = 0x010203;  // red 3, green 2, blue 1 (red in the low byte)

constexpr const char* kNoMetafile = "the data is empty, larger than a metafile may be, or not a metafile";
constexpr const char* kNotDrawn = "the metafile could not be drawn at that size";

// The rest of the stream, at most IEMaxMetafileBytes; reads in blocks, so a
// stream that does not know its size works too.
bool ReadRest(TStream& stream, std::vector<uint8_t>& bytes) {
  uint8_t block[65536];
  for (;;) {
    const int32_t n = stream.Read(block, int32_t(sizeof block));
    // A read that brings nothing ends the stream. Having no bytes at all counts as failure, so the
    // loader is not handed an empty buffer.
    if (n <= 0) return !bytes.empty();
    // Tested before the insert, so the buffer never passes the limit; exactly IEMaxMetafileBytes
    // is still accepted.
    if (int64_t(bytes.size()) + n > IEMaxMetafileBytes) return false;
    bytes.insert(bytes.end(), block, block + n);
  }
}

// The metafile's size at the requested width and height (see ImportMetafile).
void DrawingSize(int32_t mw, int32_t mh, int32_t width, int32_t height, int32_t& w, int32_t& h) {
  int64_t x = mw, y = mh;
  // With neither side positive, as in the -1, -1 of IEMetafileReadParams, the metafile's own size
  // stands.
  if (width > 0 || height > 0) {
    if (width >= 1 && height >= 1) {
      x = width;
      y = height;
    } else if (width < 0) {
      y = height;
      // The missing side follows the aspect: an 800 x 600 metafile at height 300 becomes 300 * 800
      // / 600 = 400 wide. mh and mw are divisors here and below, so callers turn away sizes of
      // zero or less first.
      x = int64_t(height) * mw / mh;
    } else {
      x = width;
      y = int64_t(mh) * width / mw;
    }
  }
  const int64_t cap = std::max(1, IEMaxMetafileSize);
  // The longer side becomes the cap and the other shrinks with it: under a cap of 1000, 4000 x
  // 3000 becomes 1000 x 750. The shorter side is computed first because it needs the longer one's
  // old value.
  if (x > cap || y > cap) {
    if (x >= y) {
      y = y * cap / x;
      x = cap;
    } else {
      x = x * cap / y;
      y = cap;
    }
  }
  // A side scaled below one pixel still has one: a line-thin metafile stays visible.
  w = int32_t(std::max<int64_t>(x, 1));
  h = int32_t(std::max<int64_t>(y, 1));
}

// Describes the 24-bit picture the import makes, not the drawing it came from. It clears FileName,
// so a caller that has a name must set it afterwards.
void FillParams(TIOParamsVals& p, bool enhanced, int32_t w, int32_t h) {
  p.FileName.clear();
  p.FileType = enhanced ? ioEMF : ioWMF;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 3;
  p.Width = p.FullWidth = w;
  p.Height = p.FullHeight = h;
  p.SetDpiX(IEDefaultDpiX);
  p.SetDpiY(IEDefaultDpiY);
  p.FreeColorMap();
}

// Draws the metafile on a new 24-bit picture filled with colour; false when
// the picture cannot be made.
bool DrawOn(TIEDibbitmap& dib, const TMetafile& m, int32_t w, int32_t h, TColor colour) {
  if (!dib.AllocateBits(w, h, 24) || !dib.DC()) return false;
  const win::RECT all{0, 0, w, h};
  // The mask clears the top byte of the COLORREF, leaving a plain red, green and blue value. The
  // fill comes before Play because a metafile paints only what its records cover.
  win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(ColorToRGB(colour)) & 0xFFFFFF);
  win::FillRect(dib.DC(), &all, brush);
  win::DeleteObject(brush);
  m.Data().Play(dib.DC(), all);
  return true;
}

}  // namespace

// Loads the metafile without drawing it and reports the size an import with both sides left open
// would give. params is reset only after every check has passed, so a failure leaves it as it was.
bool IEMetafileReadParams(TStream& stream, TIOParamsVals& params) {
  std::vector<uint8_t> bytes;
  if (!ReadRest(stream, bytes)) return false;
  TMetafile m;
  TBytesStream s(std::move(bytes));
  try {
    m.LoadFromStream(s);
  } catch (const EInvalidGraphic&) {
    return false;
  }
  if (m.Width() <= 0 || m.Height() <= 0) return false;
  int32_t w = 0, h = 0;
  DrawingSize(m.Width(), m.Height(), -1, -1, w, h);
  params.ResetInfo();
  FillParams(params, m.Enhanced(), w, h);
  return true;
}

// The other two overloads end up here once the metafile is loaded. A negative side is worked out
// from the other one, and two negative sides keep the metafile's size.
void TVovidErIO::ImportMetafile(TMetafile& metafile, int32_t width, int32_t height, bool withAlpha) {
  SetAborting(false);
  const int32_t mw = metafile.Width(), mh = metafile.Height();
  // A negative size is as empty as a zero one, and would divide by it.
  if (mw <= 0 || mh <= 0) {
    FailWith("the metafile has no size");
    return;
  }
  if (width == 0 || height == 0 || !target_) return;
  params_->ResetInfo();
  int32_t w = 0, h = 0;
  DrawingSize(mw, mh, width, height, w, h);
  FillParams(*params_, metafile.Enhanced(), w, h);
  UpdateViewDpi(params_->DpiX(), params_->DpiY());
  {
    // The enclosing block frees this picture before the alpha pass allocates a second one of the
    // same size.
    TIEDibbitmap dib;
    if (!DrawOn(dib, metafile, w, h, Background())) {
      FailWith(kNotDrawn);
      return;
    }
    target_->CopyFromTDibBitmap(&dib);
  }
  // Done without withAlpha too, so the transparency of the previous picture does not carry over.
  target_->RemoveAlphaChannel(false, 0);
  if (withAlpha) {
    TIEDibbitmap keyed;
    if (!DrawOn(keyed, metafile, w, h, kKeyColor)) {
      FailWith(kNotDrawn);
      return;
    }
    TIEBitmap* alpha = target_->GetAlphaChannel();
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(keyed.GetScanline(y));
      auto* out = static_cast<uint8_t*>(alpha->GetScanline(y));
      if (!row || !out) continue;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* px = row + x * 3;  // blue, green, red
        // The key colour reads back as the bytes 1, 2, 3, and all three must match: 1, 2, 4 is
        // already opaque. The mask thus holds only 0 and 255.
        out[x] = px[0] == 1 && px[1] == 2 && px[2] == 3 ? 0 : 255;
      }
    }
    alpha->UpdateAlphaFull();
  }
  UpdateTarget();
}

void TVovidErIO::ImportMetafile(const std::string& fileName, int32_t width, int32_t height, bool withAlpha) {
  if (Defer(iotkMetafile, [this, fileName, width, height, withAlpha] {
        ImportMetafile(fileName, width, height, withAlpha);
      }))
    return;
  try {
    TMetafile m;
    bool loaded = false;
    std::string why = kNoMetafile;
    // Data that will not load and files that will not open end as a message in why. Other
    // exceptions pass to the outer handler, which finishes the work and rethrows.
    try {
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      std::vector<uint8_t> bytes;
      if (ReadRest(file, bytes)) {
        TBytesStream s(std::move(bytes));
        m.LoadFromStream(s);
        loaded = true;
      }
    } catch (const EInvalidGraphic& e) {
      why = e.Message();
    } catch (const EStreamError& e) {
      why = e.Message();
    }
    if (loaded) {
      ImportMetafile(m, width, height, withAlpha);
      // Set after the import, since FillParams clears the name.
      params_->FileName = fileName;
    } else {
      FailWith(why);
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(kNoMetafile);
}

// Runs at once, without Defer, and reads from the stream's current position to its end. A stream
// error is not turned into a message here, as it is for files: it reaches the caller.
void TVovidErIO::ImportMetafile(TStream& stream, int32_t width, int32_t height, bool withAlpha) {
  try {
    TMetafile m;
    bool loaded = false;
    std::string why = kNoMetafile;
    try {
      std::vector<uint8_t> bytes;
      if (ReadRest(stream, bytes)) {
        TBytesStream s(std::move(bytes));
        m.LoadFromStream(s);
        loaded = true;
      }
    } catch (const EInvalidGraphic& e) {
      why = e.Message();
    }
    if (loaded) {
      ImportMetafile(m, width, height, withAlpha);
      params_->FileName.clear();
    } else {
      FailWith(why);
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(kNoMetafile);
}
