/*
 * Keeps a fixed-size run of bytes in an unlinked temporary file or in memory and serves it through
 * a write-back cache of blocks. Writable views and WriteAt change cached blocks, which reach the
 * store when MakeRoom evicts them or Flush runs. ReadAt looks in the cache first, then in the
 * store, then falls back on the fill byte. AllocateFile sets the store up, and SetRecordLayout
 * takes effect only while no block is cached or stored. The stored flags, dirty marks and pins
 * together tell where the current bytes are and which memory may be let go.
 */
#include "imaging/core/iefilestorage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "imaging/core/ietext.h"
#include "platform/classes/fileinplace.h"
#include "platform/rtl/sysutils.h"

std::string IETempDirectory;

std::string IETempPath() {
  if (!IETempDirectory.empty()) return IncludeTrailingPathDelimiter(IETempDirectory);
  return TempFolder();
}

uint64_t IEGetPhysicalMemory(bool available) {
  return available ? AvailablePhysicalMemory() : TotalPhysicalMemory();
}

// ---- TIETemporaryFileStream -----------------------------------------------------------------

TIETemporaryFileStream::TIETemporaryFileStream(const std::string& fileName) : THandleStream(-1) {
  int error = 0;
  // Gone from the folder at once: the open handle alone keeps the space until it closes.
  const int fd = CreateUnlinkedTempFile(fileName, error);
  if (fd < 0) throw EInOutError("Unable to create " + fileName, error);
  // Set only after creation succeeded: when the constructor throws, this class's destructor does
  // not run, so no invalid handle is closed.
  handle_ = fd;
}

TIETemporaryFileStream::~TIETemporaryFileStream() { FileClose(handle_); }

void TIETemporaryFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EInOutError("Invalid temporary file size", EINVAL);
  uint64_t room = 0;
  // If the free space cannot be determined, this early test is skipped and the reservation below
  // decides.
  if (FreeDiskSpaceOfHandle(handle_, room) && uint64_t(newSize) > room)
    throw EInOutError("Not enough space for a temporary file", ENOSPC);
  THandleStream::SetSize(newSize);
  // A file system that cannot reserve space still works; only a real shortage fails.
  if (const int error = ReserveFileSpace(handle_, newSize))
    throw EInOutError("Not enough space for a temporary file", error);
}

// ---- TIEFileBuffer --------------------------------------------------------------------------

TIEFileWriteProc IEFileBufferWriter = FileWritePositioned;
TIEFileReadProc IEFileBufferReader = FileReadPositioned;
// Holds a band of 512-row tiles of a page 40,000 pixels wide in 24-bit colour.
int64_t IEFileCacheBytes = int64_t(128) << 20;

namespace {

// The cache's blocks: about 1 MiB, and a cache of at least 16 of them.
int64_t BlockTarget() { return std::clamp<int64_t>(IEFileCacheBytes / 16, 1, 1048576); }

}  // namespace

TIEFileBuffer::~TIEFileBuffer() {
  // The store is about to vanish with its file, so a failed write-back loses nothing that could be kept.
  try {
    Close();
  } catch (...) {
  }
}

bool TIEFileBuffer::AllocateFile(std::string_view prefix, bool useFile, int64_t size) {
  Close();
  if (size < 0) return false;
  const std::string dir = IETempPath();
  try {
    if (useFile) {
      // The name is checked free when drawn; another process may take it first, so draw again then.
      for (int attempt = 0;; ++attempt) {
        fileName_ = IEMakeTempFileName(prefix, dir);
        try {
          auto file = std::make_unique<TIETemporaryFileStream>(fileName_);
          handle_ = file->Handle();
          stream_ = std::move(file);
          break;
        } catch (const EInOutError& e) {
          // Only a name collision is retried, up to sixteen draws in all (attempts 0 to 15); other
          // errors go on at once.
          if (e.ErrorCode() != EEXIST || attempt >= 15) throw;
        }
      }
    } else {
      fileName_ = IEMakeTempFileName(prefix, dir);
      // Measured against the machine's total memory, not what is free now. Close has already run,
      // so the early return leaves the buffer without a store.
      if (uint64_t(size) > IEGetPhysicalMemory(false)) return false;
      stream_ = std::make_unique<TMemoryStream>();
    }
    stream_->SetSize(size);
    size_ = size;
    blockBytes_ = BlockTarget();
    // Rounded up so that a short last block counts: 2,500,000 bytes in blocks of 1,048,576 give 3
    // blocks, the last of 402,848 bytes.
    const auto blocks = size_t((size + blockBytes_ - 1) / blockBytes_);
    blocks_.resize(blocks);
    // With no block marked as stored and a fill of 0, the new store reads as zeros without being
    // read at all.
    stored_.assign(blocks, 0);
    fill_ = 0;
    return true;
  } catch (const std::exception&) {
    // Drop a half-made store at once rather than keep its disk space until the next Close.
    stream_.reset();
    handle_ = -1;
    size_ = 0;
    return false;
  }
}

void TIEFileBuffer::Close() {
  if (!stream_) return;
  // Views go first because windows point into the cached blocks freed next; pointers handed out
  // for them are invalid from here on.
  views_.clear();
  DropCache();
  blocks_.clear();
  stored_.clear();
  stream_.reset();
  handle_ = -1;
  size_ = 0;
  spare_.reset();
  spareSize_ = 0;
}

// Frees the blocks without writing changed ones back and without looking at pins, so it suits only
// a store that is being dropped, after its views.
void TIEFileBuffer::DropCache() {
  for (const int64_t i : cached_) blocks_[size_t(i)].reset();
  cached_.clear();
  cachedBytes_ = 0;
  recycled_.reset();
}

// Resizes the blocks so that none splits a group. With records of 3,000 bytes in groups of 8, a
// group is 24,000 bytes; 43 of them fit a target of 1,048,576, so blocks become 1,032,000 bytes. A
// group larger than the target gets a block to itself. The division by recordsPerGroup in the
// first test keeps the product from overflowing.
void TIEFileBuffer::SetRecordLayout(int64_t recordBytes, int32_t recordsPerGroup) {
  if (!stream_ || recordBytes <= 0 || recordsPerGroup <= 0 || recordBytes > INT64_MAX / recordsPerGroup) return;
  // Blocks are laid out once, before anything is written.
  if (!cached_.empty() || std::find(stored_.begin(), stored_.end(), 1) != stored_.end()) return;
  const int64_t group = recordBytes * recordsPerGroup;
  blockBytes_ = group * std::max<int64_t>(1, BlockTarget() / group);
  const auto blocks = size_t((size_ + blockBytes_ - 1) / blockBytes_);
  blocks_.clear();
  blocks_.resize(blocks);
  stored_.assign(blocks, 0);
}

int64_t TIEFileBuffer::BlockLength(int64_t index) const { return std::min(blockBytes_, size_ - BlockStart(index)); }

namespace {

// Moves size bytes by call(done, count), which answers how many it moved,
// again after an interruption; false when a call fails or moves nothing.
template <class F>
bool TransferAll(int64_t size, F call) {
  // A short count is not a failure: if 600 of 1,000 bytes move, the next call gets done 600 and
  // count 400.
  for (int64_t done = 0; done < size;) {
    const int64_t n = call(done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

void TIEFileBuffer::StoreRead(int64_t position, void* out, int64_t size) const {
  auto* p = static_cast<uint8_t*>(out);
  // Comparing with size_ - size avoids the overflow that position + size could cause.
  if (position < 0 || size < 0 || position > size_ - size) throw EReadError("Stream read error");
  // A negative handle means the store is a TMemoryStream, which is what makes the cast below
  // valid.
  if (handle_ < 0) {
    const auto* memory = static_cast<const uint8_t*>(static_cast<TMemoryStream*>(stream_.get())->Memory());
    if (size > 0) std::memcpy(p, memory + position, size_t(size));
    return;
  }
  if (!TransferAll(size, [&](int64_t done, int64_t n) {
        return IEFileBufferReader(handle_, p + done, size_t(n), position + done);
      }))
    throw EReadError("Stream read error");
}

void TIEFileBuffer::StoreWrite(int64_t position, const void* data, int64_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (position < 0 || size < 0 || position > size_ - size) throw EWriteError("Stream write error");
  if (handle_ < 0) {
    auto* memory = static_cast<uint8_t*>(static_cast<TMemoryStream*>(stream_.get())->Memory());
    if (size > 0) std::memcpy(memory + position, p, size_t(size));
    return;
  }
  if (!TransferAll(size, [&](int64_t done, int64_t n) {
        return IEFileBufferWriter(handle_, p + done, size_t(n), position + done);
      }))
    throw EWriteError("Stream write error");
}

void TIEFileBuffer::WriteBack(int64_t index, TBlock& block) {
  if (!block.Dirty) return;
  const int64_t start = BlockStart(index), length = BlockLength(index);
  StoreWrite(start, block.Data.get(), length);
  // Both marks change only after the write succeeded. If StoreWrite throws, the block stays cached
  // and dirty, so its bytes are kept and can be written later.
  stored_[size_t(index)] = 1;
  block.Dirty = false;
  if (watcher_) watcher_->WrittenBack(start, block.Data.get(), length);
}

// Evicts blocks until the wanted bytes fit the cache limit or nothing more can go. An exception
// from a write-back leaves that block in the cache.
void TIEFileBuffer::MakeRoom(int64_t bytes) {
  while (cachedBytes_ + bytes > IEFileCacheBytes && !cached_.empty()) {
    // The block least recently used that no view holds.
    size_t victim = cached_.size();
    for (size_t k = 0; k < cached_.size(); ++k) {
      const TBlock& b = *blocks_[size_t(cached_[k])];
      // A victim equal to cached_.size() means none found yet. With use stamps 7 (pinned), 9 and
      // 8, the block stamped 8 is chosen.
      if (b.Pins == 0 && (victim == cached_.size() || b.Used < blocks_[size_t(cached_[victim])]->Used)) victim = k;
    }
    if (victim == cached_.size()) return;  // every block is held: the cache grows past its size for a while
    const int64_t index = cached_[victim];
    // Must come before the block's memory is moved or freed, since this may be the only copy of
    // its bytes.
    WriteBack(index, *blocks_[size_t(index)]);
    cachedBytes_ -= BlockLength(index);
    // Its memory serves the next block: fresh memory costs a page fault per page on first touch.
    if (BlockLength(index) == blockBytes_) recycled_ = std::move(blocks_[size_t(index)]->Data);
    blocks_[size_t(index)].reset();
    cached_.erase(cached_.begin() + std::ptrdiff_t(victim));
  }
}

// Returns the cached block, loading it on a miss. With whole set, a newly cached block has
// undefined contents, so the caller must overwrite its full length; a block already cached is
// returned as it stands.
TIEFileBuffer::TBlock& TIEFileBuffer::Acquire(int64_t index, bool whole) {
  std::unique_ptr<TBlock>& slot = blocks_[size_t(index)];
  if (slot) {
    slot->Used = ++clock_;
    return *slot;
  }
  const int64_t length = BlockLength(index);
  // Room is made before this block is allocated or listed, so a failed write-back of another block
  // leaves no half-loaded entry here.
  MakeRoom(length);
  auto block = std::make_unique<TBlock>();
  // Recycled memory is a full block long, so a shorter last block gets its own allocation. The old
  // bytes in it are overwritten below or, for a whole block, by the caller.
  if (recycled_ && length == blockBytes_)
    block->Data = std::move(recycled_);
  else
    block->Data.reset(new (std::nothrow) uint8_t[size_t(length)]);
  if (!block->Data) throw EOutOfMemory("Out of memory");
  if (!whole) {
    if (stored_[size_t(index)])
      StoreRead(BlockStart(index), block->Data.get(), length);
    else
      std::memset(block->Data.get(), fill_, size_t(length));
  }
  block->Used = ++clock_;
  slot = std::move(block);
  cached_.push_back(index);
  cachedBytes_ += length;
  return *slot;
}

void* TIEFileBuffer::GetView(uint8_t access, int64_t size, int64_t position) {
  if (size < 0 || size > INT32_MAX) throw EArgumentOutOfRangeException("Invalid view size");
  // Without a store there is no range to check, and the caller simply gets uninitialised heap
  // memory.
  if (stream_ && (position < 0 || position > size_ - size)) throw EArgumentOutOfRangeException("Invalid view position");
  // A writable view inside one block is a window into the cached block.
  if (stream_ && (access & ieViewWrite) && size > 0 && position / blockBytes_ == (position + size - 1) / blockBytes_) {
    // First and last byte must share a block. With blocks of 1,048,576 bytes, a view at 1,048,000
    // of 576 bytes is a window; one of 577 bytes reaches block 1 and becomes a heap copy.
    const int64_t index = position / blockBytes_;
    // Reserved before the pin is taken, so that adding the view cannot fail on memory and leave a
    // block pinned for good.
    views_.reserve(views_.size() + 1);
    // Loaded even when the view lacks ieViewRead, because the block's other bytes are written back
    // along with the window's.
    TBlock& block = Acquire(index, false);
    // The pin keeps MakeRoom from evicting the block, and so keeps the returned address valid
    // until ReleaseView.
    ++block.Pins;
    uint8_t* data = block.Data.get() + (position - BlockStart(index));
    views_.push_back({position, size, data, nullptr, index, access});
    return data;
  }
  std::unique_ptr<uint8_t[]> own;
  if (spare_ && spareSize_ == std::max<int64_t>(size, 1)) {
    own = std::move(spare_);
  } else {
    own.reset(new (std::nothrow) uint8_t[size_t(std::max<int64_t>(size, 1))]);
    if (!own) throw EOutOfMemory("Out of memory");
  }
  // Reading before the view is listed means a failed read leaves no view behind. ReadAt takes
  // cached bytes first, so changes not yet written back are seen.
  if (stream_ && (access & ieViewRead)) ReadAt(position, own.get(), size);
  uint8_t* data = own.get();
  views_.push_back({position, size, data, std::move(own), -1, access});
  return data;
}

// Gives the oldest match when windows share an address, whereas ReleaseView takes the newest.
int32_t TIEFileBuffer::FindView(const void* data) const {
  for (size_t i = 0; i < views_.size(); ++i)
    if (views_[i].Data == data) return int32_t(i);
  return -1;
}

void TIEFileBuffer::ReleaseView(void* data) {
  // Windows of one range share an address: the last made goes first.
  int32_t index = -1;
  for (size_t i = views_.size(); i-- > 0;)
    if (views_[i].Data == data) {
      index = int32_t(i);
      break;
    }
  if (index < 0) throw EListError("List index out of bounds (-1)");
  // The view leaves the list before anything is written, so it is gone even if the write below
  // throws.
  TView view = std::move(views_[size_t(index)]);
  views_.erase(views_.begin() + index);
  if (!view.Own) {
    TBlock& block = *blocks_[size_t(view.Block)];
    --block.Pins;
    if (view.Access & ieViewWrite) {
      // A window's bytes are already in the cached block, so release only marks it; the store is
      // written at eviction or Flush.
      block.Dirty = true;
      if (watcher_) watcher_->Changed(view.Position, view.Size);
    }
    return;
  }
  const int64_t size = std::max<int64_t>(view.Size, 1);
  const auto keepSpare = [&] {
    // One buffer of up to 1 MiB is kept for the next heap view of exactly the same size; larger
    // ones are freed with the view.
    if (size <= 1048576) {
      spare_ = std::move(view.Own);
      spareSize_ = size;
    }
  };
  if (stream_ && (view.Access & ieViewWrite)) {
    try {
      WriteAt(view.Position, view.Data, view.Size);
    } catch (...) {
      keepSpare();
      throw;
    }
  }
  keepSpare();
}

void TIEFileBuffer::ReleaseAllViews() {
  if (!stream_) return;
  while (!views_.empty()) ReleaseView(views_.back().Data);
}

// Splits the range at block borders. With blocks of 1,048,576 bytes, 2,000 bytes at 1,048,000 are
// read as 576 from block 0 and 1,424 from block 1. It neither loads blocks into the cache nor
// updates their use stamps, which is what keeps it free of changes.
void TIEFileBuffer::ReadAt(int64_t position, void* out, int64_t size) const {
  if (!stream_ || size <= 0) return;
  if (position < 0 || position > size_ - size) throw EReadError("Stream read error");
  auto* p = static_cast<uint8_t*>(out);
  while (size > 0) {
    const int64_t index = position / blockBytes_;
    const int64_t offset = position - BlockStart(index);
    const int64_t n = std::min(size, BlockLength(index) - offset);
    if (const TBlock* block = blocks_[size_t(index)].get())
      std::memcpy(p, block->Data.get() + offset, size_t(n));
    else if (stored_[size_t(index)])
      StoreRead(position, p, n);
    else
      std::memset(p, fill_, size_t(n));
    p += n;
    position += n;
    size -= n;
  }
}

void TIEFileBuffer::WriteAt(int64_t position, const void* data, int64_t size) {
  if (!stream_ || size <= 0) return;
  if (position < 0 || position > size_ - size) throw EWriteError("Stream write error");
  // The watcher hears of the whole range before any byte is copied, so the new contents cannot be
  // read from within this call.
  if (watcher_) watcher_->Changed(position, size);
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const int64_t index = position / blockBytes_;
    const int64_t offset = position - BlockStart(index);
    const int64_t n = std::min(size, BlockLength(index) - offset);
    // A piece covering its entire block skips the load; a partial one needs the block's other
    // bytes first.
    TBlock& block = Acquire(index, offset == 0 && n == BlockLength(index));
    std::memcpy(block.Data.get() + offset, p, size_t(n));
    block.Dirty = true;
    p += n;
    position += n;
    size -= n;
  }
}

// Takes effect without writing to the store: clearing the stored flags makes every uncached block
// read as the fill byte. Heap views keep the bytes they had, and a writable one puts them back on
// release.
void TIEFileBuffer::Fill(uint8_t value) {
  if (!stream_) return;
  // Blocks held by views stay, filled; the others and the store's bytes go.
  for (size_t k = 0; k < cached_.size();) {
    const int64_t index = cached_[k];
    TBlock& block = *blocks_[size_t(index)];
    if (block.Pins > 0) {
      std::memset(block.Data.get(), value, size_t(BlockLength(index)));
      block.Dirty = true;
      // Only a kept block advances k; erasing an entry moves the next one into its place.
      ++k;
      continue;
    }
    cachedBytes_ -= BlockLength(index);
    blocks_[size_t(index)].reset();
    cached_.erase(cached_.begin() + std::ptrdiff_t(k));
  }
  std::fill(stored_.begin(), stored_.end(), uint8_t(0));
  fill_ = value;
  if (watcher_) watcher_->Filled(value);
}

void TIEFileBuffer::Flush() {
  if (!stream_) return;
  std::vector<int64_t> order = cached_;
  // Sorted by index so that the writes go through the store in ascending order. The copy leaves
  // cached_ as it was.
  std::sort(order.begin(), order.end());
  for (const int64_t index : order) WriteBack(index, *blocks_[size_t(index)]);
}

void TIEFileBuffer::CopyTo(TIEFileBuffer& target, int64_t size, int64_t position) {
  if (!stream_ || !target.stream_ || &target == this) return;
  // Releasing the views on both sides first brings writable heap copies into their stores;
  // otherwise the copy would miss them, or a later release would overwrite it.
  ReleaseAllViews();
  target.ReleaseAllViews();
  if (size <= 0) return;
  // Chunks of the target's blocks: a whole block is written without being read first.
  const int64_t chunk = target.blockBytes_;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(std::min(size, chunk))]);
  while (size > 0) {
    // The first chunk ends at a block border of the target, so later ones start on one: from
    // 1,048,000 with blocks of 1,048,576, 576 bytes go first, then whole blocks.
    const int64_t n = std::min(size, chunk - position % chunk);
    ReadAt(position, buffer.get(), n);
    target.WriteAt(position, buffer.get(), n);
    position += n;
    size -= n;
  }
}
