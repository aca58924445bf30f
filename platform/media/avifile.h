// The AVI file library this platform offers, over FFmpeg: a video file, its
// video streams with their information record, and a frame getter that hands
// out each frame as a packed device-independent bitmap. Media files open in
// the containers the library plays, not only AVI: AVI, MPEG (program and
// transport streams, raw MPEG video), ASF and WMV, QuickTime and MP4. Only
// local files are read, and nothing that leads to other files or to the
// network (playlists such as HLS or concat lists) opens, whatever its name.
//
// Frames are counted in presentation order from 0, the first picture that
// decodes from the file's start. A frame is found by seeking to the key frame
// before it and decoding forward, or by decoding from the start where the
// time stamps do not place frames, so frame k is the same picture however it
// was reached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/winerror.h"

namespace win {

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_FILEOPEN = int32_t(0x80044074);
constexpr HRESULT AVIERR_NODATA = int32_t(0x80044069);
constexpr HRESULT AVIERR_BADPARAM = int32_t(0x8004406A);

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}
constexpr DWORD streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr UINT OF_READ = 0;

// Rate / Scale is the number of frames per second; Length counts frames.
struct AVISTREAMINFO {
  DWORD fccType = 0;
  DWORD fccHandler = 0;
  DWORD dwFlags = 0;
  DWORD dwCaps = 0;
  WORD wPriority = 0;
  WORD wLanguage = 0;
  DWORD dwScale = 0;
  DWORD dwRate = 0;
  DWORD dwStart = 0;
  DWORD dwLength = 0;
  DWORD dwInitialFrames = 0;
  DWORD dwSuggestedBufferSize = 0;
  DWORD dwQuality = 0;
  DWORD dwSampleSize = 0;
  RECT rcFrame;
  DWORD dwEditCount = 0;
  DWORD dwFormatChangeCount = 0;
  char szName[64] = {};
};

struct AviFile;
struct AviStream;
struct AviGetFrame;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;
using PGETFRAME = AviGetFrame*;

// The FFmpeg libraries under these calls, by file name. They are loaded on
// the first open rather than linked, so a program that never opens a video
// does not map them.
struct AVILibraryNames {
  std::string Format, Codec, Util, Scale;  // libavformat, libavcodec, libavutil, libswscale
};
// The sonames of the FFmpeg the program was built against.
AVILibraryNames AVIFileLibraryNames();
// Loads the libraries by these names if no call has tried yet; the first
// attempt holds for the rest of the process, from any thread. False when a
// library or a function in it is missing: then every AVIFileOpen fails with
// AVIERR_FILEOPEN, as for a file that cannot be read. AVIFileOpen loads by
// AVIFileLibraryNames itself.
bool AVIFileLoadLibraries(const AVILibraryNames& names);

// How long opening a file (its header and a first look into its streams) may
// take, in milliseconds; process-wide, 30,000 by default. The limit holds for
// the whole open, every read in it included: an open that takes longer, such
// as one of a pipe that sends a few bytes now and then, or a few and then
// nothing while it stays open, fails with AVIERR_FILEOPEN as for a file that
// cannot be read.
int32_t AVIFileOpenTimeout();
void SetAVIFileOpenTimeout(int32_t ms);
// Why the calling thread's last AVIFileOpen, AVIFileGetStream,
// AVIStreamGetFrameOpen or AVIStreamGetFrame failed, in a few words (the time
// limit, a device, a file that is no video, no decoder, the video's end);
// each of these calls clears it first, so it is empty after one that worked.
std::string AVIFileError();

// Start and end of the library's use; counted, so pairs may nest.
void AVIFileInit();
void AVIFileExit();
HRESULT AVIFileOpen(PAVIFILE* file, const std::string& fileName, UINT mode, void* handler);
ULONG AVIFileRelease(PAVIFILE file);
// The index-th stream of the type (streamtypeVIDEO).
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size);
ULONG AVIStreamRelease(PAVISTREAM stream);
// wanted: null for 24-bit frames of the stream's own size.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// Frame pos as a packed DIB (header, then bottom-up 24-bit rows), valid until
// the next call on the getter; null past the end or when the frame cannot be
// decoded. Frame 0 is the first picture that decodes from the file's start.
const void* AVIStreamGetFrame(PGETFRAME getter, LONG pos);
HRESULT AVIStreamGetFrameClose(PGETFRAME getter);

}  // namespace win
