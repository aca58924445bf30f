/*
 * Keeps one row of reader, writer and frame opener per file-type id in a map behind a single
 * mutex. Setting swaps a row and returns the old one, while getting copies a row out, so the lock
 * is not held while a codec runs. The two reader functions convert between the full codec
 * signature and the plain one, which has no TIECodecCall.
 */
#include "imaging/io/iecodectable.h"

#include <map>
#include <mutex>
#include <utility>

#include "imaging/io/ieregistry.h"

TIEIOViewHooks IEIOViewHooks;

namespace {

std::mutex& CodecLock() {
  static std::mutex lock;
  return lock;
}

std::map<int32_t, TIEBuiltinCodec>& Codecs() {
  static std::map<int32_t, TIEBuiltinCodec> codecs;
  return codecs;
}

}  // namespace

TIEBuiltinCodec IESetBuiltinCodec(int32_t fileType, TIEBuiltinCodec codec) {
  std::lock_guard lock(CodecLock());
  auto& codecs = Codecs();
  TIEBuiltinCodec old;
  if (auto it = codecs.find(fileType); it != codecs.end()) old = std::move(it->second);
  // A row with no procedure is erased, so putting back an empty old row leaves the id without an
  // entry again.
  if (codec.Reader || codec.Writer || codec.Frames)
    codecs[fileType] = std::move(codec);
  else
    codecs.erase(fileType);
  return old;
}

TIEBuiltinCodec IEGetBuiltinCodec(int32_t fileType) {
  std::lock_guard lock(CodecLock());
  auto it = Codecs().find(fileType);
  return it != Codecs().end() ? it->second : TIEBuiltinCodec();
}

// The plain reader shape over a row's reader: what a codec hands back beyond
// the picture is dropped.
void IESetBuiltinReader(int32_t fileType, TIEReadStreamProc reader) {
  // Works on a copy of the row so that Writer and Frames survive; a null reader clears only
  // Reader.
  TIEBuiltinCodec codec = IEGetBuiltinCodec(fileType);
  codec.Reader = nullptr;
  if (reader)
    codec.Reader = [reader = std::move(reader)](TStream& s, TIEBitmap& b, TIOParamsVals& p, bool preview,
                                                TIEProgressRecord& progress, TIECodecCall&) {
      reader(s, b, p, preview, progress);
    };
  IESetBuiltinCodec(fileType, std::move(codec));
}

TIEReadStreamProc IEGetBuiltinReader(int32_t fileType) {
  TIECodecReadProc reader = IEGetBuiltinCodec(fileType).Reader;
  if (!reader) return {};
  return [reader = std::move(reader)](TStream& s, TIEBitmap& b, TIOParamsVals& p, bool preview,
                                      TIEProgressRecord& progress) {
    // Each read gets a default record, so the codec sees its switches off and DataLength 0.
    TIECodecCall call;
    reader(s, b, p, preview, progress, call);
  };
}
