// File-backed pixel storage: the temporary file that holds an image buffer's
// pixels when they exceed the memory threshold, and the machine's physical
// memory, from which that threshold is derived.
//
// A TIEFileBuffer owns one temporary file (or, on request, a memory stream) of
// a fixed size and hands out views of byte ranges that hold the range's bytes
// when made and are written back when released. The file is created exclusively
// with owner-only permissions and unlinked at once, so no other process can
// open it by name and it never outlives the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"

// An input/output failure with the system's error number.
class EInOutError : public Exception {
  DX_CLASS(EInOutError, Exception)
public:
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

private:
  int errorCode_;
};

// Folder for temporary pixel files; empty: TMPDIR, else /tmp. Set by the
// input/output unit's start-up (empty) and cleared by its shut-down.
extern std::string IETempDirectory;
// The folder AllocateFile uses now, with a trailing "/".
std::string IETempPath();

// Physical memory in bytes: what is available now, or the machine's total.
uint64_t IEGetPhysicalMemory(bool available);

// The handle stream on a new temporary file. The file is created exclusively
// (an existing file or symbolic link of that name is never opened) with mode
// 0600 and unlinked at once; closing the handle releases its space.
class TIETemporaryFileStream : public THandleStream {
  DX_CLASS(TIETemporaryFileStream, THandleStream)
public:
  // Raises EInOutError "Unable to create <name>" with the system's error number.
  explicit TIETemporaryFileStream(const std::string& fileName);
  ~TIETemporaryFileStream() override;
  TIETemporaryFileStream(const TIETemporaryFileStream&) = delete;
  TIETemporaryFileStream& operator=(const TIETemporaryFileStream&) = delete;

  // Also reserves the space, so that a disk too small fails here and not at a
  // later write; raises EInOutError then.
  void SetSize(int64_t newSize) override;
};

// Access bits of a view.
constexpr uint8_t ieViewRead = 1;   // read the range when the view is made
constexpr uint8_t ieViewWrite = 2;  // write the block back when it is released

// The positional writer and reader of the temporary pixel files (an open
// file's handle): up to count bytes at offset, answering how many, 0 at the
// end (reads) or -1 with errno set. Tests put counting or failing ones in
// their place.
using TIEFileWriteProc = int64_t (*)(int handle, const void* data, size_t count, int64_t offset);
using TIEFileReadProc = int64_t (*)(int handle, void* data, size_t count, int64_t offset);
extern TIEFileWriteProc IEFileBufferWriter;
extern TIEFileReadProc IEFileBufferReader;

// Told of what changes in a TIEFileBuffer's store, to keep something made
// from its bytes (a reduced copy of the pixels) up to date without reading
// them again.
class TIEFileBufferWatcher {
public:
  virtual ~TIEFileBufferWatcher() = default;
  // The bytes at position may have changed (a writable view released, a copy).
  virtual void Changed(int64_t position, int64_t size) = 0;
  // Every byte of the store is now the value (Fill).
  virtual void Filled(uint8_t value) = 0;
  // A block of the cache on its way to the store: whole groups of records
  // (SetRecordLayout) from position, as they stand.
  virtual void WrittenBack(int64_t position, const uint8_t* data, int64_t size) = 0;
};

// The store is read and written through a cache of blocks of about 1 MiB
// (a sixteenth of the cache at most; whole groups of records,
// SetRecordLayout), at most IEFileCacheBytes of them (each buffer its own;
// library-wide, 128 MiB unless set): a block is read from the store once when a writable view first
// needs it (never when the store has no bytes there yet) and written back
// once when the cache lets it go, so that views of small parts of a range
// (rows of a tile) cost neither a read nor a write each. A writable view
// that lies in one block is a window into it, valid until released; every
// other view is a heap copy. A failed write-back keeps the block and is
// reported by the call that needed the room (or Flush).
extern int64_t IEFileCacheBytes;

class TIEFileBuffer : public TObject {
  DX_CLASS(TIEFileBuffer, TObject)
public:
  TIEFileBuffer() = default;
  // Closes the store; write-back failures are dropped with the store they belonged to.
  ~TIEFileBuffer() override;
  TIEFileBuffer(const TIEFileBuffer&) = delete;
  TIEFileBuffer& operator=(const TIEFileBuffer&) = delete;

  bool IsAllocated() const { return stream_ != nullptr; }
  // A store of `size` bytes: a temporary file named IETempPath() + prefix +
  // "-" + 8 hex digits + ".tmp" (useFile), or a memory stream. Every failure
  // answers False; the previous store is closed first either way. A new
  // store reads as zeros.
  bool AllocateFile(std::string_view prefix, bool useFile, int64_t size);
  // Releases all views and drops the store with its cache; nothing more is
  // written to a store that goes.
  void Close();

  // Blocks of the cache hold whole groups of recordsPerGroup records of
  // recordBytes each, the first at position 0 (an image's rows, in groups a
  // reduced copy sums). Only before anything is written; ignored after.
  void SetRecordLayout(int64_t recordBytes, int32_t recordsPerGroup);
  // The one watcher told of changes (null: none); not owned.
  void SetWatcher(TIEFileBufferWatcher* watcher) { watcher_ = watcher; }

  // A block of `size` bytes (at most 2^31 - 1) standing for the range at
  // `position`, holding its bytes when access has ieViewRead (else
  // undefined). A writable view is written back on release.
  void* GetView(uint8_t access, int64_t size, int64_t position);
  // Index of the view whose block is `data`, -1 when none.
  int32_t FindView(const void* data) const;
  // Writes the block back when its access has ieViewWrite, then frees it.
  // Raises EListError for a block that is not an outstanding view; a failed
  // write still frees the view before the stream's exception goes on.
  void ReleaseView(void* data);
  // Last made first.
  void ReleaseAllViews();
  // Copies `size` bytes at `position` from this store into the target's at
  // the same position; nothing unless both have a store.
  void CopyTo(TIEFileBuffer& target, int64_t size, int64_t position);

  // Copies `size` bytes at `position` into out without a view: from the
  // cache, else from the store. Changes nothing, so that several threads may
  // read at once while no view is made or released and nothing is written.
  void ReadAt(int64_t position, void* out, int64_t size) const;
  // Writes `size` bytes from data at `position`, through the cache.
  void WriteAt(int64_t position, const void* data, int64_t size);
  // Every byte becomes the value at once: the cache and the store's bytes
  // are dropped (views outstanding keep their blocks, now filled).
  void Fill(uint8_t value);
  // Writes every changed block of the cache to the store; they stay cached.
  void Flush();

  // The name drawn by the last AllocateFile (kept after Close).
  const std::string& FileName() const { return fileName_; }
  int32_t ViewCount() const { return int32_t(views_.size()); }
  int64_t Size() const { return size_; }

private:
  struct TView {
    int64_t Position;
    int64_t Size;
    uint8_t* Data;                   // the caller's address
    std::unique_ptr<uint8_t[]> Own;  // a heap copy; null for a window into a cached block
    int64_t Block;                   // the cached block of a window
    uint8_t Access;
  };
  struct TBlock {
    std::unique_ptr<uint8_t[]> Data;
    int32_t Pins = 0;
    bool Dirty = false;
    uint64_t Used = 0;
  };

  int64_t BlockStart(int64_t index) const { return index * blockBytes_; }
  int64_t BlockLength(int64_t index) const;
  // The block, cached (read from the store, or the fill, unless `whole`
  // says it is about to be overwritten), with room made for it.
  TBlock& Acquire(int64_t index, bool whole);
  void MakeRoom(int64_t bytes);
  void WriteBack(int64_t index, TBlock& block);
  void StoreRead(int64_t position, void* out, int64_t size) const;
  void StoreWrite(int64_t position, const void* data, int64_t size);
  void DropCache();

  std::unique_ptr<TStream> stream_;
  int handle_ = -1;  // the temporary file's, -1 for a memory stream
  std::string fileName_;
  std::vector<TView> views_;
  int64_t size_ = 0;
  int64_t blockBytes_ = 1;
  std::vector<std::unique_ptr<TBlock>> blocks_;  // by block index; null: not cached
  std::vector<int64_t> cached_;                  // indices of the cached blocks
  std::vector<uint8_t> stored_;                  // by block index: the store holds its bytes
  uint8_t fill_ = 0;                             // what the rest of the store reads as
  int64_t cachedBytes_ = 0;
  uint64_t clock_ = 0;
  TIEFileBufferWatcher* watcher_ = nullptr;
  std::unique_ptr<uint8_t[]> recycled_;  // an evicted block's memory, for the next block
  std::unique_ptr<uint8_t[]> spare_;     // a released heap view's block, for the next one of its size
  int64_t spareSize_ = 0;
};
