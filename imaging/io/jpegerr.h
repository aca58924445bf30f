// The error manager shared by the JPEG decoder and encoder.
//
// libjpeg reports a fatal error by calling error_exit, which must not return
// to the library. Every library call that can fail is made from a thin
// C-shaped function that arms Jump with setjmp just before the call and holds
// no object with a destructor; JpegErrorExit jumps back there, and only then,
// with the library's frames gone, does C++ code turn the failure into the
// Aborting flag or an EIEJpegException.
//
// A message's numbers (a byte count, a marker) sit in the record's msg_parm
// only while the library raises it, so the callbacks write the library's own
// text of it into fixed buffers here, and C++ copies them out afterwards.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "imaging/io/jpegwork.h"

// What the watch over a decompressor's work (jpegwork.h) keeps between the
// library's calls of its progress monitor.
struct TIEJpegWork {
  jpeg_progress_mgr pub;
  // Flags besides the error manager's Aborting that stop the work; null for none.
  const std::atomic<bool>* Stops[2];
  int LastScan;  // the library's input_scan_number last charged
  TJpegWorkLedger Ledger;
};

struct TIEJpegErrorMgr {
  jpeg_error_mgr pub;  // first, so the library's pointer is this record's
  // The caller's Aborting flag; null where no component waits on the work.
  std::atomic<bool>* Aborting;
  std::jmp_buf Jump;
  bool JumpArmed;
  int FailCode;          // library code of the error that left through Jump
  int FirstWarningCode;  // library code of the first warning counted, 0 for none
  int LastWarningCode;   // library code of the last warning counted
  // Warnings that may stand for picture data made up (JpegWarningIsHarmless
  // false), and the first of them.
  long DamageWarnings;
  int FirstDamageCode;
  // The library's texts of those messages, with their numbers; empty for none.
  char FailText[JMSG_LENGTH_MAX];
  char FirstWarningText[JMSG_LENGTH_MAX];
  char LastWarningText[JMSG_LENGTH_MAX];
  char FirstDamageText[JMSG_LENGTH_MAX];
  TIEJpegWork Work;
};

// Fills the record: our routines, the library's own message table (for its
// texts), trace level 0, the abort pointer.
void JpegInitErrorMgr(TIEJpegErrorMgr& mgr, std::atomic<bool>* aborting);

// The routines the library calls through the record.
// Raises the abort flag and leaves through Jump, except for "Application
// transferred too few scanlines", where it returns and the library goes on.
void JpegErrorExit(j_common_ptr cinfo);
// Counts warnings (level -1) and keeps the texts of the first, the last and
// the first that may stand for data made up; nothing is displayed.
void JpegEmitMessage(j_common_ptr cinfo, int level);
void JpegResetErrorMgr(j_common_ptr cinfo);

// Codes of FailCode for the ends the library does not raise itself: a
// decode stopped by its caller, and one refused for its work (jpegwork.h).
constexpr int kJpegStoppedCode = -1;
constexpr int kJpegTooMuchWorkCode = -2;

// Leaves the library's call through Jump, as the error exit does, with code
// and text as the failure; the Aborting flag is raised.
[[noreturn]] void JpegLeave(j_common_ptr cinfo, int code, const char* text);

// Calls fn(context) with Jump armed; false when the library failed in it
// (the code is then in FailCode). fn must hold nothing with a destructor:
// the error exit leaves its frames by longjmp.
bool JpegGuardedCall(TIEJpegErrorMgr& mgr, void (*fn)(void* context), void* context);

// Our message number for a library code: its place in the classic IJG list
// (0..123), -1 for a code that list lacks.
int32_t JpegMessageIndex(int libraryCode);
// Text of a message number from that list ("Corrupted" outside it;
// parameters shown as "?"), for where the library's own text was not kept.
std::string JpegMessageText(int32_t code);

// Writes the library's text of the message it is raising now, with its
// numbers ("Corrupt JPEG data: 2 extraneous bytes before marker 0xd9"), into
// buffer; for callbacks, while msg_parm still holds them.
void JpegFormatCurrentMessage(j_common_ptr cinfo, char (&buffer)[JMSG_LENGTH_MAX]);
// A kept text as a string; where none was kept (a record filled by hand),
// the list's text of the library code.
std::string JpegKeptText(const char (&kept)[JMSG_LENGTH_MAX], int libraryCode);
// The error that left through Jump, in the library's words.
std::string JpegFailText(const TIEJpegErrorMgr& mgr);

// Whether a warning is known to leave the picture as the data hold it:
// nothing of the picture is made up, so the decode is sound. Every warning
// not known to be harmless may stand for data made up.
bool JpegWarningIsHarmless(int libraryCode);
