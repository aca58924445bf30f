// The image library's debug log: a text file to which the canvas output writes
// what it is about to do. Off unless a file name is set; the program never sets one.
#pragma once

#include <string>
#include <string_view>

// Empty (the default) turns the log off.
std::string IEDebugLogFileName();
void IESetDebugLogFileName(std::string_view fileName);

// Appends "<short date> <long time> : <text>" as one line, flushed, in the
// process's date and time formats. Nothing without a file name. A file that
// cannot be opened or written raises EInOutError. Lines from several threads
// never interleave.
void IEDebugLogWrite(std::string_view text);

// Appends one such line to fileName; the library's other logs share it. The
// error names the log as logName. The caller keeps lines from interleaving.
void IEAppendLogLine(const std::string& fileName, std::string_view logName, std::string_view text);
