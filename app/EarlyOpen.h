// The stereo pair named on the command line, decoded on worker threads while
// the rest of the program starts: nothing of the units' and the main
// window's start-up is needed to decode it, and the main window's first load
// would otherwise wait for both decodes after all that. The first load of that
// very file takes the pictures instead of decoding them again; whatever
// differs by then (the file, its size or time, the settings the decode
// depended on, the screen size in fast mode), or a decode that did not
// succeed whole, drops them and the load runs as always, so that what the
// user sees, errors included, never depends on the early decode.
//
// Everything here runs on the main thread, which alone starts, takes and
// drops the early decode; only the decode itself runs on its workers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/MPOFileFormat.h"
#include "imaging/core/iebitmap.h"
#include "imaging/io/vovideriocomp.h"

// The decoding size of a load: in fast mode the screen's, the JPEG decoder
// picking the largest scale-down that still covers it; otherwise full size.
void SetDecodeSize(TIOParamsVals& params, bool fastMode, int32_t screenWidth, int32_t screenHeight);

// An early decode that succeeded: both pictures as platform bitmaps, ready to
// be handed to the layers without a copy, the left picture's parameters (its
// I/O component) and the parsed MPO index.
struct TEarlyPair {
  TIEBitmap left, right;
  std::unique_ptr<TVovidErIO> leftIO;
  TMPOInfo info;
};

// What became of the last early decode, for the tests and the start-up's own
// checks.
enum class TEarlyOpenState : uint8_t {
  None,     // none was started (no argument, a folder, not an MPO file, ...)
  Running,  // started, neither taken nor dropped yet
  Taken,    // a load took its pictures
  Dropped,  // dropped: it failed, or the load was of something else
};

// Makes the early decode's workers, waiting for StartEarlyOpen, when the
// command line's first argument names an MPO file. Needs nothing else: called
// first, the threads' start overlaps the rest of the program's.
void PrepareEarlyOpen();

// Starts decoding the command line's first argument when it names an MPO
// file, with the settings and the screen size of now; drops an earlier one
// first. The settings, the display and the image library must be there. It
// takes the prepared workers, or makes its own.
void StartEarlyOpen();

// Work for the wait on the decodes, given the left picture's decoded size and
// the MPO index as soon as both are known (the pictures themselves are not
// done yet, and may still fail).
using TEarlyWait = std::function<void(int32_t leftWidth, int32_t leftHeight, const TMPOInfo& info)>;

// The early pictures when they are those of a load of fileName with these
// settings and screen size, the file unchanged since the start; null
// otherwise. Waits for the workers, doing whileWaiting meanwhile when the
// decode is that load's. Either way the early decode is over after this: a
// second call gives null.
std::unique_ptr<TEarlyPair> TakeEarlyOpen(const std::string& fileName, bool fastMode, int32_t screenWidth,
                                          int32_t screenHeight, const TEarlyWait& whileWaiting = {});

// Ends a pending early decode, waiting for its workers, and frees what it
// made. Nothing happens without one.
void DropEarlyOpen();

TEarlyOpenState EarlyOpenState();
