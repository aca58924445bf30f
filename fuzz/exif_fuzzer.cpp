// EXIF APP1 payloads and TIFF streams through the EXIF routines and the TIFF
// directory reader: load, save the block again, reload; content tests.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/metadata/ieexif.h"

// Feeds the same bytes down two routes: behind an added six-byte Exif marker as an APP1 payload,
// and bare as a stream that the content tests, header search and directory reader share. No result
// is compared, and a run that completes returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartImageLibrary();
  std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), data, data + size);
  TIEMetaParams params;
  if (IELoadEXIFFromAPP1(app1.data(), int32_t(app1.size()), params)) {
    const std::vector<uint8_t> block = IESaveEXIFToBuffer(params, true);
    TIEMetaParams back;
    IELoadEXIFFromAPP1(block.data(), int32_t(block.size()), back);
  }

  TIEMemStream stream(data, int64_t(size));
  IsTIFFStream(stream);
  IsTIFFCameraRawStream(stream);
  IsHDPhotoStream(stream);
  TIEBufferedReadStream buffered(stream, 4096);
  const int64_t at = IEFindTIFFHeaderInStream(buffered);
  // A negative offset skips this load; otherwise reading starts at the offset found, which need
  // not be 0.
  if (at >= 0) {
    buffered.Seek(at, soBeginning);
    TIEMetaParams raw;
    IELoadEXIFFromTIFFStream(buffered, raw);
  }
  for (int32_t page = 0; page < 2; ++page) {
    // The reads before this share the stream, so each pass must rewind it.
    stream.SetPosition(0);
    TIEMetaParams p;
    p.SetImageIndex(page);
    // Pass 0 pairs image index 0 with sub-index -1; pass 1 pairs 1 with 0.
    p.TIFFSubIndex = page - 1;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    int32_t pages = 0;
    TIEMask* mask = nullptr;
    ReadTIFFStream(nullptr, stream, pages, p, progress, true, mask, page == 1, false, false, false);
  }
  return 0;
}
