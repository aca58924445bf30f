/*
 * Tears down the source manager library and proxy window held in a TIETWKeptState, logging the
 * steps to a file whose name is shared process-wide under one mutex. Without force, both stay in
 * the kept state for the next acquisition; with force they are ended. IETWShutdown wraps the kept
 * state in a temporary context and runs both teardowns forced.
 */
#include "imaging/io/ietwain.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "imaging/core/iedebuglog.h"
#include "imaging/core/iefilestorage.h"
#include "platform/rtl/sysutils.h"

namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::string& LogName() {
  static std::string name;
  return name;
}

}  // namespace

std::string IETWLogFileName() {
  std::lock_guard guard(LogLock());
  return LogName();
}

void IESetTWLogFileName(std::string_view fileName) {
  std::lock_guard guard(LogLock());
  LogName() = fileName;
}

void IETWLog(std::string_view text) {
  // Held through the append, so lines from several threads cannot interleave; the mutex is not
  // recursive, so nothing called below may log or touch the name.
  std::lock_guard guard(LogLock());
  const std::string& name = LogName();
  if (name.empty()) return;
  IEAppendLogLine(name, "TWAIN log", text);
}

bool IETWUnloadSourceManager(TIETWContext& context, bool force) {
  IETWLog("IETW_UnloadSourceManager");
  TIETWKeptState* kept = context.Kept;
  // Tests the kept library, not State, so the fresh context of IETWShutdown, with State at 1,
  // still unloads it.
  if (force && kept && kept->SourceManagerLib) {
    kept->SourceManagerLib.reset();
    kept->EntryPoint = nullptr;
    context.SourceManagerLib = nullptr;
    context.EntryPoint = nullptr;
    context.State = ietwSourceManagerNotLoaded;
    IETWLog("  IETW_UnloadSourceManager : Unload OK");
  } else if (context.State == ietwSourceManagerLoaded) {
    // Left loaded for the next acquisition: only this context forgets it.
    context.SourceManagerLib = nullptr;
    context.EntryPoint = nullptr;
    context.State = ietwSourceManagerNotLoaded;
    IETWLog("  IETW_UnloadSourceManager not Unloaded, for future uses");
  }
  // Also true when neither branch ran because State was already 1.
  return context.State == ietwSourceManagerNotLoaded;
}

void IETWDestroyProxyWindow(TIETWContext& context, bool force) {
  IETWLog("DestroyProxyWindow");
  if (!force) {
    IETWLog("  DestroyProxyWindow : not destroyed, for future uses");
    return;
  }
  if (!context.Kept) return;
  // The window may have gone with its parent already; only a live one is destroyed.
  if (context.Kept->ProxyWindow && win::IsWindow(context.Kept->ProxyWindow))
    win::DestroyWindow(context.Kept->ProxyWindow);
  // Cleared even if the window was already gone, so no later run meets a stale handle.
  context.Kept->ProxyWindow = nullptr;
  IETWLog("  DestroyProxyWindow : destroyed");
}

void IETWShutdown(TIETWKeptState& kept, win::HWND window) {
  TIETWContext context;
  context.ActiveWindow = window;
  context.State = ietwSourceManagerNotLoaded;
  context.Kept = &kept;
  if (kept.ProxyWindow) IETWDestroyProxyWindow(context, true);
  if (kept.SourceManagerLib) IETWUnloadSourceManager(context, true);
}
