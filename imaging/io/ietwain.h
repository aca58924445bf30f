// What is left of TWAIN acquisition here: the teardown of a source manager and
// proxy window that an acquisition keeps between runs, and its log. No TWAIN
// source manager exists on this platform, so none is ever loaded; the teardown
// still ends whatever a kept state names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/winuser.h"

// A loaded source-manager library; destroying it unloads it.
class TIETWSourceManagerLibrary {
public:
  virtual ~TIETWSourceManagerLibrary() = default;
};

// The entry point of the source manager, as the library hands it out.
using TIETWEntryPoint = void*;

// Kept by the TWAIN parameters from one acquisition to the next.
struct TIETWKeptState {
  std::unique_ptr<TIETWSourceManagerLibrary> SourceManagerLib;
  TIETWEntryPoint EntryPoint = nullptr;
  win::HWND ProxyWindow = nullptr;
};

// The application identity an acquisition announces; defaults only here.
struct TIETWIdentity {
  uint32_t Id = 0;
  uint16_t MajorNum = 1, MinorNum = 0;
  uint16_t Language = 0, Country = 0;
  std::string Info, Manufacturer, ProductFamily, ProductName;
};

enum : int32_t { ietwSourceManagerNotLoaded = 1, ietwSourceManagerLoaded = 2 };

// One teardown's context over a kept state.
struct TIETWContext {
  win::HWND ActiveWindow = nullptr;
  int32_t State = ietwSourceManagerNotLoaded;
  TIETWIdentity AppId;
  // The context's view of the library (not owned) and its entry point.
  TIETWSourceManagerLibrary* SourceManagerLib = nullptr;
  TIETWEntryPoint EntryPoint = nullptr;
  TIETWKeptState* Kept = nullptr;
};

// The TWAIN log file; empty (the default) writes nothing.
std::string IETWLogFileName();
void IESetTWLogFileName(std::string_view fileName);
// Appends "<short date> <long time> : <text>" to the log file and flushes it;
// raises EInOutError when the file cannot be written.
void IETWLog(std::string_view text);

// True when the source manager is (now) not loaded.
bool IETWUnloadSourceManager(TIETWContext& context, bool force);
void IETWDestroyProxyWindow(TIETWContext& context, bool force);
// Ends what the kept state holds: its proxy window, then its source manager.
void IETWShutdown(TIETWKeptState& kept, win::HWND window);
