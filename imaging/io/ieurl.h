// Downloading a picture over HTTP, HTTPS or FTP into memory (libcurl).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/io/ieprogress.h"

class TStream;
class TObject;

// An address taken apart. Path keeps its leading "/"; FtpPath is the same path
// without it, since an FTP server resolves it from the login folder.
struct TIEURLParts {
  int32_t Type = 0;  // 1 HTTP, 2 HTTPS, 3 FTP (IEGetURLType)
  std::string UserName;
  std::string Password;
  std::string Host;
  int32_t Port = 0;
  std::string Path;
  std::string FtpPath;
};

// False for another scheme, no "/" after the host, an at sign without a colon
// before it, an empty host, a port above 65535, or a control character or
// blank anywhere (they would reach the request line). A port that is not a
// number is 80.
bool IEParseURL(std::string_view url, TIEURLParts& parts);

// The transfer library (libcurl) is loaded by the first download rather than
// linked, so a program that never downloads does not map it. Its file name:
// the soname of the libcurl the program was built against.
std::string IETransferLibraryName();
// Loads the library by this name if no call has tried yet; the first attempt
// holds for the rest of the process. False when it or a function in it is
// missing: then every download fails. Downloads load by IETransferLibraryName.
bool IELoadTransferLibrary(const std::string& fileName);

// The start and end of the transfer library's use, run by the I/O unit's
// start-up and shut-down; its one-time set-up runs at the first download in
// between. Unbound, or when loading or set-up failed, every download fails.
void IEBindWinINet();
void IEUnbindWinINet();
bool IEWinINetBound();

// Limits of one download. A server that sends more than IEMaxDownloadSize
// bytes (256 MiB by default) fails the download, so it cannot fill memory.
// A connection not made within IEURLConnectTimeout seconds, a transfer that
// moves no byte for IEURLStallTimeout seconds, or one not done, redirects
// and all, within IEURLTransferTimeout seconds (300 by default: a server that
// sends a few bytes now and then is not stalled) fails too.
extern int64_t IEMaxDownloadSize;
extern int32_t IEURLConnectTimeout;
extern int32_t IEURLStallTimeout;
extern int32_t IEURLTransferTimeout;

// Appends the bytes at url to dest. False when the address does not parse,
// the transfer fails or breaks off, the server answers with a status of 400
// or more, a limit above is passed, or aborting is raised (checked between
// blocks, also while the server is silent). HTTPS checks the certificate and
// the host name. Redirects are followed within HTTP and HTTPS, at most 5, and
// never back to HTTP once a step was HTTPS: such a request is not sent.
// With a proxy address, the proxy user and password stand for the address's
// own credentials. Progress is Trunc(received * 100 / length) when the
// server told the length.
bool IEDownloadURL(std::string_view url, TStream& dest, const std::string& proxyAddress,
                   const std::string& proxyUser, const std::string& proxyPassword,
                   const TIEProgressEvent& progress, TObject* sender, std::atomic<bool>* aborting);
