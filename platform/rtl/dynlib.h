// Libraries that a feature needs only when it is used (video files, scanners,
// downloads). They are not linked: the program's start-up would map them and
// their own dependencies, well over a hundred files, for every picture it
// shows. Each feature keeps a table of the calls it makes, filled once on its
// first use by a library's file name: the soname its runtime package installs
// (libavformat.so.59), never the bare .so that only the -dev package ships.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace rtl {

// The library by its file name, searched the way the dynamic loader searches;
// null when it is not there or does not load, with the loader's reason in
// *error. A library once opened stays loaded for the rest of the process.
void* DynLibOpen(const std::string& fileName, std::string* error);
// The library loaded anew in a namespace of the dynamic loader apart, with
// a C library of its own: its calls take memory from that library's
// allocator, never from one the program puts in place of the system's (a
// sanitizer's). Null, with the reason, when it does not load.
void* DynLibOpenApart(const std::string& fileName, std::string* error);
// Whether the library, by its file name, is in the process now (linked, or
// loaded by another library or a DynLibOpen); never loads it.
bool DynLibIsLoaded(const std::string& fileName);
// The address of an exported symbol; null when the library lacks it.
void* DynLibSymbol(void* library, const char* name);

// Sets slot to the library's function `name`, whose type the caller takes
// from the library's own header; false, with a reason, when it is missing.
template <class Fn>
bool DynLibBind(void* library, const char* name, Fn*& slot, std::string* error) {
  void* address = DynLibSymbol(library, name);
  slot = reinterpret_cast<Fn*>(address);
  if (!address && error) *error = std::string("no symbol ") + name;
  return address != nullptr;
}

// A feature's table of calls: `struct Calls { LIST(DX_DYNLIB_SLOT) };`, where
// LIST(X) applies X to the name of every function the feature calls.
#define DX_DYNLIB_SLOT(f) decltype(&::f) f = nullptr;
#define DX_DYNLIB_BIND(f) ok = ok && ::rtl::DynLibBind(library, #f, table.f, nullptr);
// Defines `bool name(Table&, const std::string& fileName)`, which opens the
// library by that file name and binds every function LIST names; false when
// the library or one of them is missing.
#define DX_DYNLIB_LOADER(name, Table, LIST)                         \
  bool name(Table& table, const std::string& fileName) {            \
    void* library = ::rtl::DynLibOpen(fileName, nullptr);           \
    if (!library) return false;                                     \
    bool ok = true;                                                 \
    LIST(DX_DYNLIB_BIND)                                            \
    return ok;                                                      \
  }

// The one attempt a process makes at loading a feature's libraries: every
// use, from any thread, sees the same filled table or the same failure. A
// library that is not there now will not appear later in the process, and a
// failure retried at each use would search the disk again each time.
template <class Table>
class TDynLibOnce {
public:
  // The table, filled by load(Table&) at the first call; null when that failed.
  template <class Load>
  const Table* Get(Load&& load) {
    if (const Table* t = table_.load(std::memory_order_acquire)) return t;
    std::lock_guard<std::mutex> held(lock_);
    if (!tried_) {
      tried_ = true;
      if (load(storage_)) table_.store(&storage_, std::memory_order_release);
    }
    return table_.load(std::memory_order_relaxed);
  }

private:
  std::mutex lock_;
  std::atomic<const Table*> table_{nullptr};
  bool tried_ = false;  // under lock_
  Table storage_{};
};

}  // namespace rtl
