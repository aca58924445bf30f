// Lossless JPEG transforms over libjpeg's coefficient interface (IJG API,
// version 62: jpeg_read_coefficients / jpeg_write_coefficients). The block
// arithmetic follows from the DCT (ISO/IEC 10918-1, A.3.3): mirroring a block
// left to right negates its coefficients of odd horizontal frequency, top to
// bottom those of odd vertical frequency, and transposing the block
// transposes its coefficients (and the quantisation tables with them).
#include "imaging/io/jpegtransform.h"

#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iegeometry.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/metadata/ieexifpatch.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

namespace {

// Our error record: the codec's, plus the warning that said picture data was lost.
struct TTransformErr {
  TIEJpegErrorMgr Base;  // first: the library and JpegErrorExit see this record
  bool DataLost;
  int DataLostCode;
  char DataLostText[JMSG_LENGTH_MAX];  // the library's text of that warning
};

// A picture decoded over missing or broken data would come back partly grey;
// written over the file, that loses what is there. Such a warning fails the
// transform.
void TransformEmitMessage(j_common_ptr cinfo, int level) {
  JpegEmitMessage(cinfo, level);
  if (level != -1) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC: {
      auto* err = reinterpret_cast<TTransformErr*>(cinfo->err);
      if (!err->DataLost) {
        err->DataLostCode = cinfo->err->msg_code;
        JpegFormatCurrentMessage(cinfo, err->DataLostText);
      }
      err->DataLost = true;
      break;
    }
    default: break;
  }
}

// Where every output block of one component comes from. Counts are in
// blocks of that component.
struct TCompMap {
  JDIMENSION DstCols, DstRows;    // the output arrays' size
  JDIMENSION DstRowsPerUnit;      // the encoder reads a unit's rows at once
  JDIMENSION SrcCols, SrcRows;    // the source arrays' size
  JDIMENSION FullCols, FullRows;  // source blocks inside whole units
  JDIMENSION OffCols, OffRows;    // the cut's offset
};

// Everything the guarded steps use, as plain values: the library may leave
// their frames by longjmp, so nothing here has a destructor.
struct TJob {
  j_decompress_ptr D;
  j_compress_ptr C;
  TIEJpegTransform Transform;
  bool Gray;
  uint8_t CopyMarkers;
  TRect Cut;
  // Geometry, in pixels and units.
  int Comps;  // of the result
  JDIMENSION UnitW, UnitH;
  JDIMENSION OutW, OutH;
  TCompMap Map[MAX_COMPONENTS];
  jvirt_barray_ptr* Src;
  jvirt_barray_ptr Dst[MAX_COMPONENTS];
  // Asked for the sizes alone: a picture that has no whole unit to move is
  // marked for recoding (with its whole turned size) instead of refused.
  bool SizesOnly;
  bool Recode;
  // Recoding: the source's pixels in its own colour space, all components
  // at full resolution.
  JSAMPARRAY Pixels;
};

bool Transposes(TIEJpegTransform t) {
  return t == jtTranspose || t == jtTransverse || t == jtRotate90 || t == jtRotate270;
}

// The output axes a code mirrors.
bool MirrorsX(TIEJpegTransform t) {
  return t == jtHorizFlip || t == jtRotate180 || t == jtRotate90 || t == jtTransverse;
}
bool MirrorsY(TIEJpegTransform t) {
  return t == jtVertFlip || t == jtRotate180 || t == jtRotate270 || t == jtTransverse;
}

JDIMENSION DivUp(JDIMENSION a, JDIMENSION b) { return JDIMENSION((uint64_t(a) + b - 1) / b); }

void ReadHeader(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  if (j.CopyMarkers >= jcCopyComments) jpeg_save_markers(j.D, JPEG_COM, 0xFFFF);
  if (j.CopyMarkers >= jcCopyAll)
    for (int m = 0; m < 16; ++m) jpeg_save_markers(j.D, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(j.D, TRUE);
}

// The result's size and the unit: what trimming leaves, or the cut widened
// to whole units. Refusals leave through the error exit like the library's own.
void PlanGeometry(TJob& j) {
  j_decompress_ptr d = j.D;
  int maxH = 1, maxV = 1;
  for (int c = 0; c < d->num_components; ++c) {
    maxH = std::max(maxH, d->comp_info[c].h_samp_factor);
    maxV = std::max(maxV, d->comp_info[c].v_samp_factor);
  }
  if (j.Gray) {
    const bool ycc = d->jpeg_color_space == JCS_YCbCr && d->num_components == 3;
    const bool gray = d->jpeg_color_space == JCS_GRAYSCALE && d->num_components == 1;
    // Luminance blocks must each be 8 x 8 pixels to stand alone.
    if (!(ycc || gray) || d->comp_info[0].h_samp_factor != maxH || d->comp_info[0].v_samp_factor != maxV)
      ERREXIT(d, JERR_CONVERSION_NOTIMPL);
  }
  j.Comps = j.Gray ? 1 : d->num_components;
  const bool single = j.Comps == 1;
  j.UnitW = single ? DCTSIZE : JDIMENSION(maxH * DCTSIZE);
  j.UnitH = single ? DCTSIZE : JDIMENSION(maxV * DCTSIZE);
  const JDIMENSION w = d->image_width, h = d->image_height;
  const JDIMENSION trimW = w / j.UnitW * j.UnitW, trimH = h / j.UnitH * j.UnitH;
  JDIMENSION offX = 0, offY = 0;  // the cut's start, in units
  switch (j.Transform) {
    case jtNone: j.OutW = w; j.OutH = h; break;
    case jtCut: {
      const int64_t l = std::max<int64_t>(j.Cut.Left, 0), t = std::max<int64_t>(j.Cut.Top, 0);
      const int64_t r = std::min<int64_t>(j.Cut.Right, int64_t(w) - 1);
      const int64_t b = std::min<int64_t>(j.Cut.Bottom, int64_t(h) - 1);
      if (r < l || b < t) ERREXIT(d, JERR_EMPTY_IMAGE);
      offX = JDIMENSION(l) / j.UnitW;
      offY = JDIMENSION(t) / j.UnitH;
      const JDIMENSION right = std::min<JDIMENSION>(DivUp(JDIMENSION(r + 1), j.UnitW) * j.UnitW, w);
      const JDIMENSION bottom = std::min<JDIMENSION>(DivUp(JDIMENSION(b + 1), j.UnitH) * j.UnitH, h);
      j.OutW = right - offX * j.UnitW;
      j.OutH = bottom - offY * j.UnitH;
      break;
    }
    case jtHorizFlip: j.OutW = trimW; j.OutH = h; break;
    case jtVertFlip: j.OutW = w; j.OutH = trimH; break;
    case jtTranspose: j.OutW = h; j.OutH = w; break;
    case jtTransverse: j.OutW = trimH; j.OutH = trimW; break;
    case jtRotate90: j.OutW = trimH; j.OutH = w; break;
    case jtRotate180: j.OutW = trimW; j.OutH = trimH; break;
    case jtRotate270: j.OutW = h; j.OutH = trimW; break;
  }
  // A picture narrower or lower than one unit along an axis the transform
  // mirrors has nothing there that can move whole: rather than a result
  // that is not what was asked (jpegtran -trim then leaves that axis
  // unmirrored), none. JpegRecodedTransform turns such a picture.
  if (j.OutW == 0 || j.OutH == 0) {
    if (!j.SizesOnly) ERREXIT(d, JERR_EMPTY_IMAGE);
    j.Recode = true;
    j.OutW = Transposes(j.Transform) ? h : w;
    j.OutH = Transposes(j.Transform) ? w : h;
    return;
  }

  const bool swap = Transposes(j.Transform);
  const JDIMENSION outUnitW = swap ? j.UnitH : j.UnitW, outUnitH = swap ? j.UnitW : j.UnitH;
  for (int c = 0; c < j.Comps; ++c) {
    const jpeg_component_info& ci = d->comp_info[c];
    const JDIMENSION hs = single ? 1 : JDIMENSION(ci.h_samp_factor), vs = single ? 1 : JDIMENSION(ci.v_samp_factor);
    TCompMap& m = j.Map[c];
    // The decoder keeps whole units of each component.
    m.SrcCols = DivUp(ci.width_in_blocks, JDIMENSION(ci.h_samp_factor)) * JDIMENSION(ci.h_samp_factor);
    m.SrcRows = DivUp(ci.height_in_blocks, JDIMENSION(ci.v_samp_factor)) * JDIMENSION(ci.v_samp_factor);
    m.FullCols = w / j.UnitW * hs;
    m.FullRows = h / j.UnitH * vs;
    m.OffCols = offX * hs;
    m.OffRows = offY * vs;
    m.DstCols = DivUp(j.OutW, outUnitW) * (swap ? vs : hs);
    m.DstRowsPerUnit = swap ? hs : vs;
    m.DstRows = DivUp(j.OutH, outUnitH) * m.DstRowsPerUnit;
  }
}

// Steps up to the coefficients: plan, request the output arrays from the
// decompressor's pool (they are made together with its own), read.
void ReadCoefficients(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  PlanGeometry(j);
  if (j.Transform != jtNone)
    for (int c = 0; c < j.Comps; ++c)
      j.Dst[c] = j.D->mem->request_virt_barray(reinterpret_cast<j_common_ptr>(j.D), JPOOL_IMAGE, TRUE, j.Map[c].DstCols,
                                               j.Map[c].DstRows, j.Map[c].DstRowsPerUnit);
  j.Src = jpeg_read_coefficients(j.D);
  if (j.Transform == jtNone)
    for (int c = 0; c < j.Comps; ++c) j.Dst[c] = j.Src[c];
}

void TransposeQuantTables(j_compress_ptr c) {
  for (JQUANT_TBL* q : c->quant_tbl_ptrs) {
    if (!q) continue;
    for (int v = 0; v < DCTSIZE; ++v)
      for (int u = v + 1; u < DCTSIZE; ++u) std::swap(q->quantval[v * DCTSIZE + u], q->quantval[u * DCTSIZE + v]);
  }
}

// The result's parameters from the source's, changed as the transform changes them.
void AdjustParameters(TJob& j) {
  j_compress_ptr c = j.C;
  jpeg_copy_critical_parameters(j.D, c);
  if (j.Gray && c->num_components != 1) {
    const int table = c->comp_info[0].quant_tbl_no;
    jpeg_set_colorspace(c, JCS_GRAYSCALE);
    c->comp_info[0].quant_tbl_no = table;
  }
  if (j.Comps == 1) c->comp_info[0].h_samp_factor = c->comp_info[0].v_samp_factor = 1;
  // A JFIF header only where there was one: a camera's file has none, and
  // one made up would state a resolution beside its EXIF block's.
  c->write_JFIF_header = j.D->saw_JFIF_marker;
  c->image_width = j.OutW;
  c->image_height = j.OutH;
  if (Transposes(j.Transform)) {
    for (int k = 0; k < c->num_components; ++k) std::swap(c->comp_info[k].h_samp_factor, c->comp_info[k].v_samp_factor);
    TransposeQuantTables(c);
  }
  c->optimize_coding = TRUE;
}

// The kept markers, except the JFIF and Adobe headers that the compressor writes itself.
void CopyMarkers(TJob& j) {
  for (jpeg_saved_marker_ptr m = j.D->marker_list; m; m = m->next) {
    const bool jfif = m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF", 5) == 0;
    const bool adobe = m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0;
    if ((jfif && j.C->write_JFIF_header) || (adobe && j.C->write_Adobe_marker)) continue;
    jpeg_write_marker(j.C, m->marker, m->data, m->data_length);
  }
}

// Fills one component's output array block by block. For output block (x, y):
//   flips and turns without transposing   source (x', y') with x' = FullCols-1-x and/or y' = FullRows-1-y
//   transposing ones                      source (y or mirrored, x or mirrored), the block transposed
// and the signs of the odd frequencies along each mirrored output axis flipped.
void TransformComponent(TJob& j, int comp) {
  const TCompMap& m = j.Map[comp];
  const auto common = reinterpret_cast<j_common_ptr>(j.D);
  const TIEJpegTransform t = j.Transform;
  const bool swap = Transposes(t);
  const bool mirrorX = MirrorsX(t), mirrorY = MirrorsY(t);
  // Across a transposed source the output's columns run along its rows.
  const JDIMENSION spanX = swap ? m.FullRows : m.FullCols, spanY = swap ? m.FullCols : m.FullRows;
  for (JDIMENSION y = 0; y < m.DstRows; ++y) {
    JBLOCKROW dst = *j.D->mem->access_virt_barray(common, j.Dst[comp], y, 1, TRUE);
    const JDIMENSION ty = mirrorY ? spanY - 1 - y : y;
    for (JDIMENSION x = 0; x < m.DstCols; ++x) {
      const JDIMENSION tx = mirrorX ? spanX - 1 - x : x;
      JDIMENSION sx = swap ? ty : tx + m.OffCols, sy = swap ? tx : ty + m.OffRows;
      if (sx >= m.SrcCols || sy >= m.SrcRows) ERREXIT(j.D, JERR_BAD_VIRTUAL_ACCESS);
      const JCOEF* src = (*j.D->mem->access_virt_barray(common, j.Src[comp], sy, 1, FALSE))[sx];
      JCOEF* out = dst[x];
      for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
          const JCOEF k = swap ? src[u * DCTSIZE + v] : src[v * DCTSIZE + u];
          const bool negate = ((mirrorX && (u & 1)) != (mirrorY && (v & 1)));
          out[v * DCTSIZE + u] = negate ? JCOEF(-k) : k;
        }
    }
  }
}

// The rest, in the library's order: parameters, header, markers, blocks, finish.
void WriteResult(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  AdjustParameters(j);
  jpeg_write_coefficients(j.C, j.Dst);
  CopyMarkers(j);
  if (j.Transform != jtNone)
    for (int c = 0; c < j.Comps; ++c) TransformComponent(j, c);
  jpeg_finish_compress(j.C);
  jpeg_finish_decompress(j.D);
}

// Recoding, the first half: the picture's pixels in its own colour space
// (no conversion), the chroma repeated to full resolution, so that coding it
// again averages the same samples back where nothing moved by an odd amount.
void DecodePixels(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  j_decompress_ptr d = j.D;
  const bool swap = Transposes(j.Transform);
  j.OutW = swap ? d->image_height : d->image_width;
  j.OutH = swap ? d->image_width : d->image_height;
  d->out_color_space = d->jpeg_color_space;
  d->do_fancy_upsampling = FALSE;
  d->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(d);
  j.Pixels = d->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE,
                                  d->output_width * JDIMENSION(d->output_components), d->output_height);
  while (d->output_scanline < d->output_height)
    if (jpeg_read_scanlines(d, j.Pixels + d->output_scanline, d->output_height - d->output_scanline) == 0)
      ERREXIT(d, JERR_FILE_READ);
}

// Where output pixel (x, y) comes from in a source of w x h pixels: mirrored
// along the output axes the code mirrors, then across the diagonal.
void SourcePixel(TIEJpegTransform t, JDIMENSION x, JDIMENSION y, JDIMENSION w, JDIMENSION h, JDIMENSION& sx,
                 JDIMENSION& sy) {
  const bool swap = Transposes(t);
  const JDIMENSION ox = MirrorsX(t) ? (swap ? h : w) - 1 - x : x, oy = MirrorsY(t) ? (swap ? w : h) - 1 - y : y;
  sx = swap ? oy : ox;
  sy = swap ? ox : oy;
}

// Recoding, the second half: the pixels moved and coded with the source's
// tables and sampling (turned with the picture).
void EncodePixels(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  j_compress_ptr c = j.C;
  j_decompress_ptr d = j.D;
  jpeg_copy_critical_parameters(d, c);
  // A zero step, which a decoder takes as leaving its coefficient out, is no
  // step an encoder can divide by: the finest step codes the pixels there.
  for (JQUANT_TBL* table : c->quant_tbl_ptrs)
    if (table)
      for (UINT16& step : table->quantval) step = std::max<UINT16>(step, 1);
  c->write_JFIF_header = d->saw_JFIF_marker;
  c->image_width = j.OutW;
  c->image_height = j.OutH;
  if (Transposes(j.Transform))
    for (int k = 0; k < c->num_components; ++k) std::swap(c->comp_info[k].h_samp_factor, c->comp_info[k].v_samp_factor);
  c->dct_method = JDCT_ISLOW;
  c->optimize_coding = TRUE;
  jpeg_start_compress(c, TRUE);
  CopyMarkers(j);
  const size_t comps = size_t(d->output_components);
  JSAMPARRAY row = c->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE, j.OutW * JDIMENSION(comps), 1);
  for (JDIMENSION y = 0; y < j.OutH; ++y) {
    for (JDIMENSION x = 0; x < j.OutW; ++x) {
      JDIMENSION sx = 0, sy = 0;
      SourcePixel(j.Transform, x, y, d->output_width, d->output_height, sx, sy);
      std::memcpy(row[0] + size_t(x) * comps, j.Pixels[sy] + size_t(sx) * comps, comps);
    }
    jpeg_write_scanlines(c, row, 1);
  }
  jpeg_finish_compress(c);
  jpeg_finish_decompress(d);
}

void CreateBoth(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  jpeg_create_decompress(j.D);
  jpeg_create_compress(j.C);
}

// The two codec records and their stream managers, released on every way
// out, a library error included.
struct TCodecPair {
  jpeg_decompress_struct D{};
  jpeg_compress_struct C{};
  TTransformErr Err{};
  bool Created = false;
  ~TCodecPair() {
    if (Created) {
      jpeg_destroy_compress(&C);
      jpeg_destroy_decompress(&D);
    }
    JpegFreeStreamDest(&C);
    JpegFreeStreamSource(&D);
  }
};

// Every block of a Huffman-coded picture costs at least one bit, so data
// that cannot pay for the blocks is refused before their arrays are made.
// Only the data before the end-of-image marker pays.
bool DataCanHoldBlocks(j_decompress_ptr d, TStream& source) {
  int64_t blocks = 0;
  for (int c = 0; c < d->num_components; ++c)
    blocks += int64_t(d->comp_info[c].width_in_blocks) * int64_t(d->comp_info[c].height_in_blocks);
  const int64_t pixels = int64_t(d->image_width) * int64_t(d->image_height);
  const int64_t enough = std::max((blocks + 7) / 8, (pixels + JpegPixelsPerDataByte - 1) / JpegPixelsPerDataByte);
  const int64_t left = JpegDataBeforeEnd(d, source, enough);
  return win::ImagePixelsAllowed(d->image_width, d->image_height, win::SaturatingProduct(left, JpegPixelsPerDataByte)) &&
         blocks <= win::SaturatingProduct(left, 8);
}

std::string LibraryText(int libraryCode) { return JpegMessageText(JpegMessageIndex(libraryCode)); }

// Why a transform that went wrong did: the library's error, else the warning
// that meant lost data, else (the source ran dry under the library) a read error.
std::string FailureText(const TTransformErr& err, bool libraryFailed) {
  if (libraryFailed) return JpegFailText(err.Base);
  if (err.DataLost) return JpegKeptText(err.DataLostText, err.DataLostCode);
  return LibraryText(JERR_FILE_READ);
}

// The header and the result's geometry alone.
void ReadPlan(void* context) {
  TJob& j = *static_cast<TJob*>(context);
  jpeg_read_header(j.D, TRUE);
  PlanGeometry(j);
}

// Both codec records made, sharing our error record, and reading from source;
// false when the library failed to make them.
bool StartJob(TCodecPair& pair, TJob& job, TStream& source, std::atomic<bool>& aborting, TIEJpegTransform transform,
              bool gray, uint8_t copyMarkers, const TRect& cut) {
  JpegInitErrorMgr(pair.Err.Base, &aborting);
  pair.Err.Base.pub.emit_message = TransformEmitMessage;
  pair.Err.DataLost = false;
  pair.Err.DataLostCode = 0;
  pair.Err.DataLostText[0] = '\0';
  pair.D.err = &pair.Err.Base.pub;
  pair.C.err = &pair.Err.Base.pub;
  job = TJob{};
  job.D = &pair.D;
  job.C = &pair.C;
  job.Transform = transform;
  job.Gray = gray;
  job.CopyMarkers = copyMarkers;
  job.Cut = cut;
  if (!JpegGuardedCall(pair.Err.Base, CreateBoth, &job)) return false;
  pair.Created = true;
  JpegWatchWork(&pair.D);
  JpegSetStreamSource(&pair.D, &source, &aborting);
  return true;
}

// Source (at its SOI) to Out, its coefficients moved or (recode) its
// pixels coded anew; false, with the reason in why, when anything failed.
bool TransformCoefficients(TStream& source, TStream& out, std::atomic<bool>& aborting, TIEJpegTransform transform,
                           bool gray, uint8_t copyMarkers, const TRect& cut, bool recode, int32_t& width,
                           int32_t& height, std::string& why) {
  if (transform > jtRotate270 || copyMarkers > jcCopyAll || (recode && (transform == jtCut || gray))) {
    why = LibraryText(JERR_NOTIMPL);
    return false;
  }
  TCodecPair pair;
  TJob job{};
  // Each step below: false from a guarded call means the library failed in it.
  auto failed = [&](bool libraryFailed) {
    why = FailureText(pair.Err, libraryFailed);
    return false;
  };
  if (!StartJob(pair, job, source, aborting, transform, gray, copyMarkers, cut)) return failed(true);
  JpegSetStreamDest(&pair.C, &out, &aborting);
  if (!JpegGuardedCall(pair.Err.Base, ReadHeader, &job)) return failed(true);
  if (aborting.load()) return failed(false);
  if (!DataCanHoldBlocks(&pair.D, source)) {
    why = LibraryText(JWRN_JPEG_EOF);
    return false;
  }
  if (!JpegGuardedCall(pair.Err.Base, recode ? DecodePixels : ReadCoefficients, &job)) return failed(true);
  if (aborting.load() || pair.Err.DataLost) return failed(false);
  if (!JpegGuardedCall(pair.Err.Base, recode ? EncodePixels : WriteResult, &job)) return failed(true);
  if (aborting.load() || pair.Err.DataLost) return failed(false);
  width = int32_t(job.OutW);
  height = int32_t(job.OutH);
  return true;
}

// A thumbnail of the new picture for its EXIF block, in at most room bytes:
// 160 pixels wide as the library's thumbnails are, never larger than the
// picture. Decoded at the smallest scale that still covers it.
TIEExifThumbnail MakeThumbnail(const std::string& jpeg, int32_t width, int32_t height, size_t room) {
  TSize size;
  IEFitSize(width, height, kExifThumbnailWidth, INT_MAX, false, false, size);
  size.cy = std::max(size.cy, 1);
  TVovidErIO io(nullptr);
  TIOParamsVals& params = io.Params();
  params.JpegScale = 0;
  params.Width = size.cx;
  params.Height = size.cy;
  params.JpegApplyExifOrientation = false;
  TIEMemStream source(jpeg.data(), int64_t(jpeg.size()));
  io.LoadFromStreamJpeg(source);
  TIEBitmap thumbnail;
  if (io.Aborting() || io.IEBitmap()->IsEmpty() || !thumbnail.Allocate(size.cx, size.cy, ie24RGB)) return {};
  ResampleBitmap(*io.IEBitmap(), thumbnail, rfTriangle);
  TIOParamsVals encoding(nullptr);
  // A plainer thumbnail rather than none when the block is nearly full.
  for (const int32_t quality : {80, 60, 40, 20}) {
    encoding.JpegQuality = quality;
    TMemoryStream encoded;
    std::atomic<bool> aborting{false};
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    WriteJpegStream(encoded, thumbnail, encoding, progress);
    if (aborting.load()) return {};
    if (size_t(encoded.Size()) <= room)
      return {std::string(static_cast<const char*>(encoded.Memory()), size_t(encoded.Size())), uint32_t(size.cx),
              uint32_t(size.cy)};
  }
  return {};
}

// The EXIF step: the block the new picture carries is updated where it lies,
// so every tag it does not speak of stays as it was; a picture without one
// gets none.
bool RefreshExif(std::string& jpeg, TIEJpegTransform transform, int32_t width, int32_t height, std::string& why) {
  TIEExifPatch patch;
  if (transform != jtCut) patch.Orientation = 1;
  patch.Width = uint32_t(width);
  patch.Height = uint32_t(height);
  const std::string picture = jpeg;
  patch.Thumbnail = [&](size_t room) { return MakeThumbnail(picture, width, height, room); };
  return IEPatchJpegExif(jpeg, patch, why);
}

// Dest receives the finished bytes in one piece or, when it refuses them, the failure.
bool CopyOut(const std::string& bytes, TStream& dest) {
  try {
    dest.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  } catch (const EWriteError&) {
    return false;
  }
  return true;
}

void RunTransform(TStream& Source, TStream& Dest, std::atomic<bool>& aborting, TIEJpegTransform Transform,
                  bool ForceGrayscale, uint8_t CopyMarkers, const TRect& CropRect, bool UpdateExif, bool recode,
                  std::string* Failure) {
  std::string why;
  auto fail = [&](std::string text) {
    aborting.store(true);
    if (Failure) *Failure = std::move(text);
  };
  const int64_t soi = JpegFindSOI(Source, true);
  if (soi < 0) return fail(LibraryText(JERR_NO_SOI));
  Source.SetPosition(soi);
  // The result is made whole first: a transform that fails leaves Dest as it was.
  TMemoryStream built;
  int32_t width = 0, height = 0;
  try {
    if (!TransformCoefficients(Source, built, aborting, Transform, ForceGrayscale, CopyMarkers, CropRect, recode, width,
                               height, why))
      return fail(why);
  } catch (const EStreamError& e) {
    return fail(e.Message());  // the source stream failed outside the library's reads
  }
  if (aborting.load()) return fail(LibraryText(JERR_FILE_READ));
  Source.SetPosition(soi);
  std::string result(static_cast<const char*>(built.Memory()), size_t(built.Size()));
  if (UpdateExif && !RefreshExif(result, Transform, width, height, why)) return fail(why);
  if (!CopyOut(result, Dest)) fail(LibraryText(JERR_FILE_WRITE));
}

}  // namespace

void JpegTransformStream(TStream& Source, TStream& Dest, TIEProgressRecord& Progress, TIEJpegTransform Transform,
                         bool ForceGrayscale, uint8_t CopyMarkers, const TRect& CropRect, bool UpdateExif,
                         std::string* Failure) {
  std::atomic<bool> ownFlag{false};
  RunTransform(Source, Dest, Progress.Aborting ? *Progress.Aborting : ownFlag, Transform, ForceGrayscale, CopyMarkers,
               CropRect, UpdateExif, false, Failure);
}

bool JpegRecodedTransform(TStream& Source, TStream& Dest, TIEJpegTransform Transform, uint8_t CopyMarkers,
                          bool UpdateEXIF, std::string* Failure) {
  std::atomic<bool> aborting{false};
  RunTransform(Source, Dest, aborting, Transform, false, CopyMarkers, TRect{}, UpdateEXIF, true, Failure);
  return !aborting.load();
}

bool JpegTransformSizes(TStream& Source, TIEJpegTransform Transform, bool GrayScale, const TRect& CutRect,
                        TJpegTransformSizes& Sizes) {
  const int64_t start = Source.Position();
  const int64_t soi = JpegFindSOI(Source, true);
  if (soi < 0 || Transform > jtRotate270) return false;
  Source.SetPosition(soi);
  std::atomic<bool> aborting{false};
  bool planned = false;
  try {
    TCodecPair pair;
    TJob job{};
    planned = StartJob(pair, job, Source, aborting, Transform, GrayScale, jcCopyNone, CutRect);
    job.SizesOnly = true;
    planned = planned && JpegGuardedCall(pair.Err.Base, ReadPlan, &job) && !aborting.load();
    if (planned)
      Sizes = {int32_t(pair.D.image_width), int32_t(pair.D.image_height), int32_t(job.OutW), int32_t(job.OutH),
               job.Recode};
  } catch (const EStreamError&) {
    planned = false;  // the source stream failed outside the library's reads
  }
  Source.SetPosition(start);
  return planned;
}

bool JpegLosslessTransform(TStream& Source, TStream& Dest, TIEJpegTransform Transform, bool GrayScale,
                           uint8_t CopyMarkers, TRect CutRect, bool UpdateEXIF, std::string* Failure) {
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  JpegTransformStream(Source, Dest, progress, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF, Failure);
  return !aborting.load();
}
