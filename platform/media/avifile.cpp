// The AVI file calls over libavformat, libavcodec and libswscale, loaded on
// the first open (platform/rtl/dynlib.h): their headers give the types only.
#include "platform/media/avifile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/rtl/dynlib.h"

namespace win {

namespace {

// Every FFmpeg function called here, by the library that exports it.
#define DX_AVFORMAT_CALLS(X)                                                                  \
  X(avformat_alloc_context) X(avformat_free_context) X(avformat_open_input)                     \
  X(avformat_find_stream_info) X(avformat_close_input) X(av_read_frame) X(av_seek_frame)      \
  X(avformat_seek_file) X(avio_alloc_context) X(avio_context_free)
#define DX_AVCODEC_CALLS(X)                                                                  \
  X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_free_context)                 \
  X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet)                  \
  X(avcodec_receive_frame) X(avcodec_flush_buffers) X(av_packet_alloc) X(av_packet_free)    \
  X(av_packet_unref) X(avcodec_get_name)
#define DX_AVUTIL_CALLS(X)                                                                             \
  X(av_frame_alloc) X(av_frame_free) X(av_log_set_level) X(av_rescale_q) X(av_rescale_q_rnd) X(av_dict_set) \
  X(av_dict_free) X(av_malloc) X(av_freep)
#define DX_SWSCALE_CALLS(X) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)

struct FFmpegCalls {
  DX_AVFORMAT_CALLS(DX_DYNLIB_SLOT)
  DX_AVCODEC_CALLS(DX_DYNLIB_SLOT)
  DX_AVUTIL_CALLS(DX_DYNLIB_SLOT)
  DX_SWSCALE_CALLS(DX_DYNLIB_SLOT)
};

rtl::TDynLibOnce<FFmpegCalls> ffmpeg;

bool Load(FFmpegCalls& t, const AVILibraryNames& names) {
  void* format = rtl::DynLibOpen(names.Format, nullptr);
  void* codec = format ? rtl::DynLibOpen(names.Codec, nullptr) : nullptr;
  void* util = codec ? rtl::DynLibOpen(names.Util, nullptr) : nullptr;
  void* scale = util ? rtl::DynLibOpen(names.Scale, nullptr) : nullptr;
  if (!scale) return false;
  bool ok = true;
#define DX_BIND_FORMAT(f) ok = ok && rtl::DynLibBind(format, #f, t.f, nullptr);
#define DX_BIND_CODEC(f) ok = ok && rtl::DynLibBind(codec, #f, t.f, nullptr);
#define DX_BIND_UTIL(f) ok = ok && rtl::DynLibBind(util, #f, t.f, nullptr);
#define DX_BIND_SCALE(f) ok = ok && rtl::DynLibBind(scale, #f, t.f, nullptr);
  DX_AVFORMAT_CALLS(DX_BIND_FORMAT)
  DX_AVCODEC_CALLS(DX_BIND_CODEC)
  DX_AVUTIL_CALLS(DX_BIND_UTIL)
  DX_SWSCALE_CALLS(DX_BIND_SCALE)
#undef DX_BIND_FORMAT
#undef DX_BIND_CODEC
#undef DX_BIND_UTIL
#undef DX_BIND_SCALE
  // The library's complaints about damaged files would go to standard error;
  // a damaged file shows as a failed open or a missing frame instead.
  if (ok) t.av_log_set_level(AV_LOG_QUIET);
  return ok;
}

// Null when the libraries did not load.
const FFmpegCalls* Loaded() {
  return ffmpeg.Get([](FFmpegCalls& t) { return Load(t, AVIFileLibraryNames()); });
}
// Only reached through a file that opened, so after the libraries loaded.
const FFmpegCalls& Ff() { return *Loaded(); }

std::atomic<int> initCount{0};
std::atomic<int32_t> openTimeoutMs{30000};

// The containers of the media files played here (AVI; MPEG program and
// transport streams and raw MPEG video; ASF and WMV; QuickTime and MP4), by
// FFmpeg's demuxer names. None of them opens another file or an address:
// playlists (HLS, concat) and the like stay out, whatever a file is named.
constexpr const char* kMediaDemuxers = "avi,mpeg,mpegts,mpegvideo,asf,mov";
// The bare MPEG video stream among them: its time stamps are made up by the
// reader from where it started, so after a seek they need not name the frame.
constexpr const char* kBareStreamDemuxer = "mpegvideo";
// The MPEG streams, which carry no index: a seek by time to their start may
// land on a later key frame (a transport stream's does), a seek to their first
// byte does not. The indexed containers go to their first frame by time.
bool Unindexed(const AVFormatContext* fc) {
  for (const char* name : {"mpeg", "mpegts", kBareStreamDemuxer})
    if (std::strcmp(fc->iformat->name, name) == 0) return true;
  return false;
}

// Frames larger than this on a side are refused rather than converted.
constexpr int kMaxSide = 16384;

struct FormatCloser {
  void operator()(AVFormatContext* c) const { Ff().avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { Ff().avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { Ff().av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { Ff().av_packet_free(&p); }
};
struct ScaleCloser {
  void operator()(SwsContext* s) const { Ff().sws_freeContext(s); }
};
// The buffer may be another than the one handed in: FFmpeg replaces it at will.
struct IOCloser {
  void operator()(AVIOContext* io) const {
    Ff().av_freep(&io->buffer);
    Ff().avio_context_free(&io);
  }
};

// The read buffer of a FIFO, FFmpeg's usual size.
constexpr int kPipeBuffer = 32768;

int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// A FIFO's reading end, opened without waiting for a writer and read here
// rather than by the library: its own open of a FIFO would wait for a writer,
// and each of its reads for the writer's next bytes, for ever when the writer
// holds the pipe open and sends nothing more.
class TFifoHold {
public:
  static constexpr int kTimedOut = -2;

  TFifoHold() = default;
  TFifoHold(const TFifoHold&) = delete;
  TFifoHold& operator=(const TFifoHold&) = delete;
  ~TFifoHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The reading end, or -1 when the name is no FIFO.
  int Fd() const { return fd_; }
  // True for a regular file or folder, which stay to the library, and for a
  // FIFO, whose reading end is then open; false for a device and a socket.
  bool Open(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
    if (!S_ISFIFO(st.st_mode)) return false;
    do fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
  }
  // Up to size bytes as the writer sends them: their count, 0 once the
  // writer is gone, -1 on an error, kTimedOut when deadline (steady-clock
  // nanoseconds; INT64_MAX for none) passes first.
  int Read(uint8_t* buffer, int size, int64_t deadline) {
    for (;;) {
      int wait = -1;
      if (deadline != INT64_MAX) {
        const int64_t now = SteadyNow();
        if (now >= deadline) return kTimedOut;
        wait = int(std::min<int64_t>((deadline - now) / 1000000 + 1, INT_MAX));
      }
      struct pollfd p {fd_, POLLIN, 0};
      const int n = ::poll(&p, 1, wait);
      if (n < 0 && errno != EINTR) return -1;
      // Read only once bytes or the writer's leaving are there: before any
      // writer came, a read would answer 0, as at the end.
      if (n <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, size_t(size));
      if (got >= 0) return int(got);
      if (errno != EAGAIN && errno != EINTR) return -1;
    }
  }

private:
  int fd_ = -1;
};

struct AviFile {
  // Until then the open may take, in steady-clock nanoseconds: every read of
  // a FIFO and FFmpeg's interrupt callback keep to it. The callback stays
  // with the format context for its whole life, so this outlives it
  // (declared first, destroyed last).
  std::atomic<int64_t> openDeadline{INT64_MAX};
  // Set by the first read or callback that found the deadline passed.
  std::atomic<bool> timedOut{false};
  // A FIFO's end, which the format context reads through io; closed after both.
  TFifoHold fifo;
  std::unique_ptr<AVIOContext, IOCloser> io;
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  int refs = 1;
};

struct AviStream {
  AviFile* file = nullptr;
  int index = -1;  // in the container
  AVISTREAMINFO info;
};

// Frame 0 is the first picture the decoder hands out from the file's start.
// Later frames are placed by their time stamps counted from frame 0's, so that
// a seek need not decode from the start; where the stamps do not lead frame by
// frame (missing, repeated, jumping, or made up by the reader), frames are
// counted from the start instead.
struct AviGetFrame {
  AviStream* stream = nullptr;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  std::unique_ptr<AVFrame, FrameCloser> frame;
  std::unique_ptr<AVPacket, PacketCloser> packet;
  std::unique_ptr<SwsContext, ScaleCloser> scale;
  int width = 0, height = 0;
  LONG next = -1;  // the index of the frame the decoder hands out next; -1 unknown
  bool drained = false;
  bool counting = false;     // frames counted from the file's start
  bool originKnown = false;  // origin holds frame 0's time stamp
  int64_t origin = 0;
  bool sought = false;     // no frame decoded since the last seek
  bool fromStart = false;  // that seek went to the file's start
  std::vector<uint8_t> dib;
};

namespace {

AVStream* Stream(const AviStream* s) { return s->file->format->streams[s->index]; }

// Why the calling thread's last call failed; cleared by each call that can fail.
thread_local std::string lastError;

HRESULT Failed(HRESULT code, std::string why) {
  lastError = std::move(why);
  return code;
}
std::nullptr_t FrameFailed(std::string why) {
  lastError = std::move(why);
  return nullptr;
}

AVRational FrameDuration(const AVStream* st) {
  return av_inv_q(st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate);
}

// The frame index of a presentation time stamp, counted from frame 0's; -1
// when it comes before frame 0 or too far after it.
LONG IndexOf(const AviGetFrame& g, int64_t pts) {
  AVStream* st = Stream(g.stream);
  const AVRational perFrame = FrameDuration(st);
  int64_t since = 0;
  if (perFrame.num <= 0 || perFrame.den <= 0 || __builtin_sub_overflow(pts, g.origin, &since)) return -1;
  const int64_t i =
      Ff().av_rescale_q_rnd(since, st->time_base, perFrame, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  return i < 0 || i > INT32_MAX ? -1 : LONG(i);
}

enum TDecoded { dcFrame, dcEnd, dcError };

// The next decoded frame into g.frame.
TDecoded DecodeNext(AviGetFrame& g) {
  AVFormatContext* fc = g.stream->file->format.get();
  for (;;) {
    const int r = Ff().avcodec_receive_frame(g.codec.get(), g.frame.get());
    if (r == 0) return dcFrame;
    if (r == AVERROR_EOF) return dcEnd;
    if (r != AVERROR(EAGAIN)) return dcError;
    if (g.drained) return dcEnd;
    for (;;) {
      const int read = Ff().av_read_frame(fc, g.packet.get());
      if (read < 0) {
        g.drained = true;
        Ff().avcodec_send_packet(g.codec.get(), nullptr);
        break;
      }
      if (g.packet->stream_index == g.stream->index) {
        const int sent = Ff().avcodec_send_packet(g.codec.get(), g.packet.get());
        Ff().av_packet_unref(g.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: the next one may decode
        break;
      }
      Ff().av_packet_unref(g.packet.get());
    }
  }
}

void Restart(AviGetFrame& g, bool fromStart) {
  Ff().avcodec_flush_buffers(g.codec.get());
  g.drained = false;
  g.sought = true;
  g.fromStart = fromStart;
  g.next = fromStart ? 0 : -1;
}

// Positions the decoder at the file's first frame; false when the file
// cannot go back there (a pipe).
bool Rewind(AviGetFrame& g) {
  AVFormatContext* fc = g.stream->file->format.get();
  const bool back = (Unindexed(fc) && Ff().av_seek_frame(fc, -1, 0, AVSEEK_FLAG_BYTE) >= 0) ||
                    Ff().avformat_seek_file(fc, -1, INT64_MIN, INT64_MIN, INT64_MAX, 0) >= 0;
  Restart(g, true);
  if (!back) g.next = -1;  // where the reader is stays unknown
  return back;
}

// Positions the decoder so that the next frames lead up to pos: at the key
// frame before it by time, or at the start; false when it can do neither.
bool SeekBefore(AviGetFrame& g, LONG pos) {
  AVStream* st = Stream(g.stream);
  const AVRational perFrame = FrameDuration(st);
  int64_t ts = 0;
  if (g.counting || !g.originKnown || perFrame.num <= 0 || perFrame.den <= 0 ||
      __builtin_add_overflow(g.origin, Ff().av_rescale_q(pos, perFrame, st->time_base), &ts) ||
      Ff().av_seek_frame(g.stream->file->format.get(), g.stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
    return Rewind(g);
  Restart(g, false);
  return true;
}

constexpr LONG kUnplaced = -1;  // the time stamp cannot place the frame: count frames instead
constexpr LONG kPastIt = -2;    // the seek went past the frame asked for

// The index of the frame just decoded when looking for frame pos.
LONG Place(AviGetFrame& g, LONG pos) {
  if (g.counting) return g.next;
  const int64_t pts = g.frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return kUnplaced;
  const bool first = g.sought;
  if (first && g.fromStart && !g.originKnown) {
    g.origin = pts;
    g.originKnown = true;
  }
  const LONG at = IndexOf(g, pts);
  // The file's first picture is frame 0, and each one after it the next.
  if (at < 0 || (first ? g.fromStart && at != 0 : at != g.next)) return kUnplaced;
  return first && at > pos ? kPastIt : at;
}

bool ToDib(AviGetFrame& g) {
  AVFrame* f = g.frame.get();
  if (f->width != g.width || f->height != g.height) return false;
  g.scale.reset(Ff().sws_getCachedContext(g.scale.release(), f->width, f->height, AVPixelFormat(f->format), g.width,
                                     g.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!g.scale) return false;
  const size_t row = size_t(DibRowBytes(g.width, 24));
  g.dib.assign(40 + row * size_t(g.height), 0);
  BITMAPINFOHEADER h;
  h.biWidth = g.width;
  h.biHeight = g.height;
  h.biBitCount = 24;
  h.biSizeImage = DWORD(row * size_t(g.height));
  std::memcpy(g.dib.data(), &h, 40);
  // Bottom-up rows: the first destination row is the DIB's last.
  uint8_t* dst[4] = {g.dib.data() + 40 + row * size_t(g.height - 1), nullptr, nullptr, nullptr};
  const int stride[4] = {-int(row), 0, 0, 0};
  return Ff().sws_scale(g.scale.get(), f->data, f->linesize, 0, f->height, dst, stride) == g.height;
}

// A container that does not record its frame count (MPEG, ASF) holds one
// packet per frame: counting them is exact where the stated duration is an
// estimate. The demuxer is put back at the start afterwards.
int64_t CountPackets(AVFormatContext* fc, int index) {
  std::unique_ptr<AVPacket, PacketCloser> packet(Ff().av_packet_alloc());
  if (!packet) return 0;
  int64_t count = 0;
  while (Ff().av_read_frame(fc, packet.get()) >= 0) {
    if (packet->stream_index == index) ++count;
    Ff().av_packet_unref(packet.get());
  }
  Ff().avformat_seek_file(fc, -1, INT64_MIN, INT64_MIN, INT64_MAX, 0);
  return count;
}

}  // namespace

AVILibraryNames AVIFileLibraryNames() {
  return {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
          "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
          "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
          "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
}

bool AVIFileLoadLibraries(const AVILibraryNames& names) {
  return ffmpeg.Get([&](FFmpegCalls& t) { return Load(t, names); }) != nullptr;
}

void AVIFileInit() { ++initCount; }
void AVIFileExit() {
  if (initCount > 0) --initCount;
}

int32_t AVIFileOpenTimeout() { return openTimeoutMs.load(); }
void SetAVIFileOpenTimeout(int32_t ms) { openTimeoutMs.store(std::max<int32_t>(ms, 0)); }

namespace {

HRESULT OpenFailed(std::string why) { return Failed(AVIERR_FILEOPEN, std::move(why)); }

// Asked by FFmpeg between reads: non-zero ends what it is doing.
int OpenTimedOut(void* opaque) {
  auto* file = static_cast<AviFile*>(opaque);
  if (SteadyNow() <= file->openDeadline.load()) return 0;
  file->timedOut = true;
  return 1;
}

int ReadFifo(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<AviFile*>(opaque);
  const int got = file->fifo.Read(buffer, size, file->openDeadline.load());
  if (got > 0) return got;
  if (got == 0) return AVERROR_EOF;
  if (got != TFifoHold::kTimedOut) return AVERROR(EIO);
  file->timedOut = true;
  return AVERROR_EXIT;
}

}  // namespace

std::string AVIFileError() { return lastError; }

HRESULT AVIFileOpen(PAVIFILE* file, const std::string& fileName, UINT, void*) {
  lastError.clear();
  if (!file) return Failed(AVIERR_BADPARAM, "no place for the file");
  *file = nullptr;
  // Without the libraries no file opens: the caller's road for an unreadable file.
  if (!Loaded()) return OpenFailed("the FFmpeg libraries could not be loaded");
  auto f = std::make_unique<AviFile>();
  const int32_t limit = AVIFileOpenTimeout();
  f->openDeadline = SteadyNow() + int64_t(limit) * 1000000;
  const std::string late = "the open took longer than its limit of " + std::to_string(limit) + " ms";
  // A device could keep the open waiting for ever.
  if (!f->fifo.Open(fileName)) return OpenFailed("neither a file nor a pipe");
  AVFormatContext* raw = Ff().avformat_alloc_context();
  if (!raw) return OpenFailed("out of memory");
  raw->interrupt_callback.callback = OpenTimedOut;
  raw->interrupt_callback.opaque = f.get();
  if (f->fifo.Fd() >= 0) {
    auto* buffer = static_cast<unsigned char*>(Ff().av_malloc(kPipeBuffer));
    AVIOContext* io =
        buffer ? Ff().avio_alloc_context(buffer, kPipeBuffer, 0, f.get(), ReadFifo, nullptr, nullptr) : nullptr;
    if (!io) {
      Ff().av_freep(&buffer);
      Ff().avformat_free_context(raw);
      return OpenFailed("out of memory");
    }
    f->io.reset(io);
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* options = nullptr;
  if (Ff().av_dict_set(&options, "protocol_whitelist", f->fifo.Fd() < 0 ? "file" : "pipe", 0) < 0 ||
      Ff().av_dict_set(&options, "format_whitelist", kMediaDemuxers, 0) < 0) {
    Ff().av_dict_free(&options);
    Ff().avformat_free_context(raw);
    return OpenFailed("out of memory");
  }
  // The name is a file's, never an address or a protocol's instructions
  // ("concat:a|b"); a FIFO's bytes come through io, and its name is only a label.
  const std::string url = f->fifo.Fd() < 0 ? "file:" + fileName : "pipe:" + std::to_string(f->fifo.Fd());
  const int opened = Ff().avformat_open_input(&raw, url.c_str(), nullptr, &options);
  Ff().av_dict_free(&options);
  // The context is gone with a failure.
  if (opened < 0) {
    if (f->timedOut) return OpenFailed(late);
    if (opened == AVERROR(ENOENT)) return OpenFailed("no such file");
    if (opened == AVERROR(EACCES)) return OpenFailed("the file may not be read");
    return OpenFailed("not a video FFmpeg reads");
  }
  f->format.reset(raw);
  // A probe that ran out of time may still answer with what it saw: the deadline decides.
  const bool probed = Ff().avformat_find_stream_info(raw, nullptr) >= 0;
  if (f->timedOut) return OpenFailed(late);
  if (!probed) return OpenFailed("FFmpeg cannot tell the streams of this file");
  // Reading frames later is not the open: it may take as long as it takes.
  f->openDeadline = INT64_MAX;
  *file = f.release();
  return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  if (--file->refs > 0) return ULONG(file->refs);
  delete file;
  return 0;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
  lastError.clear();
  if (!stream) return Failed(AVIERR_BADPARAM, "no place for the stream");
  *stream = nullptr;
  if (!file || type != streamtypeVIDEO || index < 0) return Failed(AVIERR_BADPARAM, "only video streams are read");
  AVFormatContext* fc = file->format.get();
  LONG seen = 0;
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    AVStream* st = fc->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    if (seen++ != index) continue;
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return Failed(AVIERR_NODATA, "the video stream has no frame rate");
    if (st->codecpar->width <= 0 || st->codecpar->height <= 0)
      return Failed(AVIERR_NODATA, "the video stream has no picture size");
    auto s = new AviStream;
    s->file = file;
    s->index = int(i);
    ++file->refs;
    AVISTREAMINFO& info = s->info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = st->codecpar->codec_tag;
    info.dwRate = DWORD(rate.num);
    info.dwScale = DWORD(rate.den);
    int64_t frames = st->nb_frames;
    if (frames <= 0) frames = CountPackets(fc, int(i));
    if (frames <= 0 && st->duration != AV_NOPTS_VALUE)
      frames = Ff().av_rescale_q(st->duration, st->time_base, av_inv_q(rate));
    if (frames <= 0 && fc->duration != AV_NOPTS_VALUE)
      frames = Ff().av_rescale_q(fc->duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate));
    info.dwLength = DWORD(std::clamp<int64_t>(frames, 0, INT32_MAX));
    info.rcFrame = RECT{0, 0, st->codecpar->width, st->codecpar->height};
    std::snprintf(info.szName, sizeof info.szName, "video #%d", int(index));
    *stream = s;
    return AVIERR_OK;
  }
  return Failed(AVIERR_NODATA, index == 0 ? "the file holds no video stream"
                                          : "the file holds no video stream " + std::to_string(index));
}

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size) {
  if (!stream || !info || size < LONG(sizeof(AVISTREAMINFO))) return AVIERR_BADPARAM;
  *info = stream->info;
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  AVIFileRelease(stream->file);
  delete stream;
  return 0;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted) {
  lastError.clear();
  if (!stream) return FrameFailed("no stream");
  if (wanted && wanted->biBitCount != 24) return FrameFailed("frames come only as 24-bit pictures");
  AVStream* st = Stream(stream);
  const std::string codecName = Ff().avcodec_get_name(st->codecpar->codec_id);
  const AVCodec* codec = Ff().avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return FrameFailed("FFmpeg has no decoder for the video's codec " + codecName);
  if (st->codecpar->width > kMaxSide || st->codecpar->height > kMaxSide)
    return FrameFailed("the video's frames are larger than " + std::to_string(kMaxSide) + " pixels on a side");
  auto g = std::make_unique<AviGetFrame>();
  g->stream = stream;
  g->codec.reset(Ff().avcodec_alloc_context3(codec));
  g->frame.reset(Ff().av_frame_alloc());
  g->packet.reset(Ff().av_packet_alloc());
  if (!g->codec || !g->frame || !g->packet) return FrameFailed("out of memory");
  if (Ff().avcodec_parameters_to_context(g->codec.get(), st->codecpar) < 0)
    return FrameFailed("FFmpeg's decoder for " + codecName + " does not take the stream's parameters");
  g->codec->thread_count = 1;
  if (Ff().avcodec_open2(g->codec.get(), codec, nullptr) < 0)
    return FrameFailed("FFmpeg's decoder for " + codecName + " does not start");
  g->width = st->codecpar->width;
  g->height = st->codecpar->height;
  // Time stamps a bare stream's reader made up do not place frames after a seek.
  g->counting = std::strcmp(stream->file->format->iformat->name, kBareStreamDemuxer) == 0;
  return g.release();
}

const void* AVIStreamGetFrame(PGETFRAME g, LONG pos) {
  lastError.clear();
  const std::string frameName = "frame " + std::to_string(pos);
  if (!g) return FrameFailed("no video is open");
  if (pos < 0) return FrameFailed("no " + frameName + " comes before the first");
  const std::string noWayBack = "the video cannot be read from its start again to find " + frameName;
  // Forward from where the decoder is when that is on the way; else from the key frame before pos.
  if ((g->next < 0 || pos < g->next) && !SeekBefore(*g, pos)) return FrameFailed(noWayBack);
  for (int guard = 0; guard < 1 << 20; ++guard) {
    const TDecoded got = DecodeNext(*g);
    if (got != dcFrame && g->sought && !g->fromStart) {
      // A seek that found nothing to decode after it (a transport stream's may): from the start.
      if (!Rewind(*g)) return FrameFailed(noWayBack);
      continue;
    }
    if (got == dcError) return FrameFailed("FFmpeg stopped decoding the video before " + frameName);
    if (got == dcEnd) {
      if (g->sought && g->fromStart) return FrameFailed("no frame of the video decodes");
      if (g->next <= 0) return FrameFailed("the video ends before " + frameName);
      return FrameFailed("the video ends after frame " + std::to_string(g->next - 1) + ", before " + frameName);
    }
    const LONG at = Place(*g, pos);
    if (at < 0) {
      // Counting is the last resort: it decodes from the start for every step back.
      if (at == kUnplaced) g->counting = true;
      if (!Rewind(*g)) return FrameFailed(noWayBack);
      continue;
    }
    g->sought = false;
    g->next = at + 1;
    if (at < pos) continue;
    if (g->frame->width != g->width || g->frame->height != g->height)
      return FrameFailed(frameName + " is " + std::to_string(g->frame->width) + " x " +
                         std::to_string(g->frame->height) + " pixels, not the video's " + std::to_string(g->width) +
                         " x " + std::to_string(g->height));
    if (!ToDib(*g)) return FrameFailed(frameName + " does not convert to 24-bit rows");
    return g->dib.data();
  }
  return FrameFailed(frameName + " lies too far into the video");
}

HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
  delete g;
  return AVIERR_OK;
}

}  // namespace win
