// The temporary pixel files' writer and reader replaced for a scope: the
// bytes each moves are counted, and writes may be made to fail as a full
// disk does.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "imaging/core/iefilestorage.h"
#include "platform/classes/fileinplace.h"

namespace testsupport {

class FileBufferTraffic {
public:
  FileBufferTraffic() : writer_(IEFileBufferWriter), reader_(IEFileBufferReader) {
    Current() = this;
    IEFileBufferWriter = &Write;
    IEFileBufferReader = &Read;
  }
  ~FileBufferTraffic() {
    IEFileBufferWriter = writer_;
    IEFileBufferReader = reader_;
    Current() = nullptr;
  }
  FileBufferTraffic(const FileBufferTraffic&) = delete;
  FileBufferTraffic& operator=(const FileBufferTraffic&) = delete;

  int64_t Written() const { return written_; }
  int64_t Read() const { return read_; }
  void Reset() { written_ = read_ = 0; }
  // Every write fails with ENOSPC while set.
  void SetDiskFull(bool full) { full_ = full; }

private:
  static FileBufferTraffic*& Current() {
    static FileBufferTraffic* current = nullptr;
    return current;
  }
  static int64_t Write(int handle, const void* data, size_t count, int64_t offset) {
    FileBufferTraffic& t = *Current();
    if (t.full_) {
      errno = ENOSPC;
      return -1;
    }
    const int64_t n = FileWritePositioned(handle, data, count, offset);
    if (n > 0) t.written_ += n;
    return n;
  }
  static int64_t Read(int handle, void* data, size_t count, int64_t offset) {
    FileBufferTraffic& t = *Current();
    const int64_t n = FileReadPositioned(handle, data, count, offset);
    if (n > 0) t.read_ += n;
    return n;
  }

  TIEFileWriteProc writer_;
  TIEFileReadProc reader_;
  std::atomic<int64_t> written_{0}, read_{0};
  std::atomic<bool> full_{false};
};

}  // namespace testsupport
