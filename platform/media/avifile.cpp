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
  X(av_packet_unref)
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

struct AviGetFrame {
  AviStream* stream = nullptr;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  std::unique_ptr<AVFrame, FrameCloser> frame;
  std::unique_ptr<AVPacket, PacketCloser> packet;
  std::unique_ptr<SwsContext, ScaleCloser> scale;
  int width = 0, height = 0;
  LONG next = -1;  // the index of the frame the decoder hands out next; -1 unknown
  bool drained = false;
  bool counting = false;  // frames without time stamps: counted from the file's start
  std::vector<uint8_t> dib;
};

namespace {

AVStream* Stream(const AviStream* s) { return s->file->format->streams[s->index]; }

// The frame index of a presentation time stamp.
LONG IndexOf(const AviStream* s, int64_t pts) {
  AVStream* st = Stream(s);
  const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  const AVRational perFrame = av_inv_q(st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate);
  if (perFrame.num <= 0 || perFrame.den <= 0) return -1;
  const int64_t i = Ff().av_rescale_q_rnd(pts - start, st->time_base, perFrame,
                                          AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  return i < 0 || i > INT32_MAX ? -1 : LONG(i);
}

// The next decoded frame into g.frame; false at the end or on an error.
bool DecodeNext(AviGetFrame& g) {
  AVFormatContext* fc = g.stream->file->format.get();
  for (;;) {
    const int r = Ff().avcodec_receive_frame(g.codec.get(), g.frame.get());
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN) || g.drained) return false;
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

// Positions the decoder so that the next frames lead up to pos.
void SeekBefore(AviGetFrame& g, LONG pos) {
  AVStream* st = Stream(g.stream);
  const AVRational perFrame = av_inv_q(st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate);
  const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  int64_t ts = start;
  if (perFrame.num > 0 && perFrame.den > 0 && !g.counting) ts += Ff().av_rescale_q(pos, perFrame, st->time_base);
  if (Ff().av_seek_frame(g.stream->file->format.get(), g.stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
    Ff().av_seek_frame(g.stream->file->format.get(), g.stream->index, start, AVSEEK_FLAG_BACKWARD);
  Ff().avcodec_flush_buffers(g.codec.get());
  g.drained = false;
  g.next = g.counting ? 0 : -1;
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

thread_local std::string openError;

HRESULT OpenFailed(std::string why) {
  openError = std::move(why);
  return AVIERR_FILEOPEN;
}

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

std::string AVIFileOpenError() { return openError; }

HRESULT AVIFileOpen(PAVIFILE* file, const std::string& fileName, UINT, void*) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  openError.clear();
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
  if (opened < 0) return OpenFailed(f->timedOut ? late : "not a video FFmpeg reads");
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
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || type != streamtypeVIDEO || index < 0) return AVIERR_BADPARAM;
  AVFormatContext* fc = file->format.get();
  LONG seen = 0;
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    AVStream* st = fc->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    if (seen++ != index) continue;
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || st->codecpar->width <= 0 || st->codecpar->height <= 0) return AVIERR_NODATA;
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
  return AVIERR_NODATA;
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
  if (!stream) return nullptr;
  if (wanted && wanted->biBitCount != 24) return nullptr;
  AVStream* st = Stream(stream);
  const AVCodec* codec = Ff().avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  auto g = std::make_unique<AviGetFrame>();
  g->stream = stream;
  g->codec.reset(Ff().avcodec_alloc_context3(codec));
  g->frame.reset(Ff().av_frame_alloc());
  g->packet.reset(Ff().av_packet_alloc());
  if (!g->codec || !g->frame || !g->packet) return nullptr;
  if (Ff().avcodec_parameters_to_context(g->codec.get(), st->codecpar) < 0) return nullptr;
  g->codec->thread_count = 1;
  if (Ff().avcodec_open2(g->codec.get(), codec, nullptr) < 0) return nullptr;
  g->width = st->codecpar->width;
  g->height = st->codecpar->height;
  if (g->width > kMaxSide || g->height > kMaxSide) return nullptr;
  return g.release();
}

const void* AVIStreamGetFrame(PGETFRAME g, LONG pos) {
  if (!g || pos < 0) return nullptr;
  // Forward from where the decoder is when that is on the way; else from the key frame before pos.
  if (g->next < 0 || pos < g->next) SeekBefore(*g, pos);
  for (int guard = 0; guard < 1 << 20; ++guard) {
    if (!DecodeNext(*g)) return nullptr;
    const int64_t pts = g->frame->best_effort_timestamp;
    LONG at = g->counting ? g->next : pts == AV_NOPTS_VALUE ? -1 : IndexOf(g->stream, pts);
    if (at < 0) {
      // No time stamp to place the frame: count from the file's start instead.
      g->counting = true;
      SeekBefore(*g, 0);
      continue;
    }
    g->next = at + 1;
    if (at < pos) continue;
    if (at > pos) return nullptr;  // the frame does not exist (a gap in the time stamps)
    return ToDib(*g) ? g->dib.data() : nullptr;
  }
  return nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
  delete g;
  return AVIERR_OK;
}

}  // namespace win
