// Downloads over libcurl, loaded by the first download rather than linked
// (platform/rtl/dynlib.h). The address is taken apart here rather than by the
// library so that credentials travel as options, never inside a URL text that
// could end up in a message.
#include "imaging/io/ieurl.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <mutex>

#include "imaging/core/ietext.h"
#include "platform/classes/streams.h"
#include "platform/rtl/dynlib.h"

int64_t IEMaxDownloadSize = int64_t(256) << 20;
int32_t IEURLConnectTimeout = 30;
int32_t IEURLStallTimeout = 60;
int32_t IEURLTransferTimeout = 300;

namespace {

// Every libcurl function called here. The slots take the functions' own
// names; curl_easy_setopt and curl_easy_getinfo are also macros in the header
// that expand to the same call, which the slot receives unchanged.
#define DX_CURL_CALLS(X)                                                                          \
  X(curl_global_init) X(curl_global_cleanup) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) \
  X(curl_easy_getinfo) X(curl_easy_perform)

struct TCurlCalls {
  DX_CURL_CALLS(DX_DYNLIB_SLOT)
};

rtl::TDynLibOnce<TCurlCalls> curlLibrary;

DX_DYNLIB_LOADER(LoadCurl, TCurlCalls, DX_CURL_CALLS)

// The one-time set-up of the library runs at the first download after the
// unit's start-up, not at the start-up itself, which would load it.
std::mutex curlLock;
bool curlBound = false;        // the unit is started; under curlLock
const TCurlCalls* curlInitialized = nullptr;  // curl_global_init succeeded, not yet undone; under curlLock
bool curlFailed = false;       // the library or its set-up failed; under curlLock

// The library ready for transfers; null when it is not bound or cannot be.
const TCurlCalls* Curl() {
  std::lock_guard<std::mutex> held(curlLock);
  if (!curlBound || curlFailed) return nullptr;
  const TCurlCalls* c = curlLibrary.Get([](TCurlCalls& t) { return LoadCurl(t, IETransferLibraryName()); });
  if (c && !curlInitialized && c->curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) curlInitialized = c;
  curlFailed = !curlInitialized;
  return curlInitialized;
}

bool HasControlOrBlank(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

// The port text: a decimal number, 80 when it is not one; -1 when it is a
// number no port can have.
int32_t PortOf(std::string_view text) {
  uint32_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || ec == std::errc::invalid_argument || end != text.data() + text.size()) {
    if (ec == std::errc::result_out_of_range) return -1;
    return 80;
  }
  if (ec == std::errc::result_out_of_range || port == 0 || port > 65535) return -1;
  return int32_t(port);
}

}  // namespace

bool IEParseURL(std::string_view url, TIEURLParts& parts) {
  parts = TIEURLParts{};
  const int32_t type = IEGetURLType(url);
  if (type < 1 || type > 3) return false;
  if (HasControlOrBlank(url)) return false;
  url.remove_prefix(type == 1 ? 7 : type == 2 ? 8 : 6);
  const size_t slash = url.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view authority = url.substr(0, slash);
  parts.Path = std::string(url.substr(slash));
  parts.FtpPath = parts.Path.substr(1);
  // A password may itself hold an at sign; the host cannot.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    const size_t colon = credentials.find(':');
    if (colon == std::string_view::npos) return false;
    parts.UserName = std::string(credentials.substr(0, colon));
    parts.Password = std::string(credentials.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  // A bracketed IPv6 literal holds colons of its own.
  size_t colon = std::string_view::npos;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      colon = close + 1;
    }
  } else {
    colon = authority.find(':');
  }
  if (colon != std::string_view::npos) {
    parts.Port = PortOf(authority.substr(colon + 1));
    if (parts.Port < 0) return false;
    authority = authority.substr(0, colon);
  } else {
    parts.Port = type == 1 ? 80 : type == 2 ? 443 : 21;
  }
  if (authority.empty() || authority.find_first_of("?#\\@") != std::string_view::npos) return false;
  parts.Host = std::string(authority);
  parts.Type = type;
  return true;
}

std::string IETransferLibraryName() { return DUPLEXION_CURL_SONAME; }

bool IELoadTransferLibrary(const std::string& fileName) {
  return curlLibrary.Get([&](TCurlCalls& t) { return LoadCurl(t, fileName); }) != nullptr;
}

void IEBindWinINet() {
  std::lock_guard<std::mutex> held(curlLock);
  curlBound = true;
  curlFailed = false;
}

void IEUnbindWinINet() {
  std::lock_guard<std::mutex> held(curlLock);
  if (curlInitialized) curlInitialized->curl_global_cleanup();
  curlInitialized = nullptr;
  curlBound = false;
}

bool IEWinINetBound() {
  std::lock_guard<std::mutex> held(curlLock);
  return curlBound && !curlFailed;
}

namespace {

struct TDownload {
  const TCurlCalls* calls = nullptr;
  CURL* curl = nullptr;
  TStream* dest = nullptr;
  const TIEProgressEvent* progress = nullptr;
  TObject* sender = nullptr;
  std::atomic<bool>* aborting = nullptr;
  int64_t received = 0;
  int32_t lastPercent = -1;
  bool secure = false;  // a step of the transfer went over HTTPS
  std::exception_ptr error;  // raised by a write or a progress handler, thrown again after the transfer
};

bool Aborted(const TDownload& d) { return d.aborting && d.aborting->load(); }

size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
  auto& d = *static_cast<TDownload*>(user);
  const size_t bytes = size * count;
  if (Aborted(d)) return 0;
  if (bytes > size_t(IEMaxDownloadSize - d.received)) return 0;
  // Nothing may be thrown through the C library: a failed write ends the transfer.
  try {
    size_t written = 0;
    while (written < bytes) {
      const int32_t chunk = int32_t(std::min<size_t>(bytes - written, size_t(1) << 30));
      if (d.dest->Write(data + written, chunk) != chunk) return 0;
      written += size_t(chunk);
    }
    d.received += int64_t(bytes);
    curl_off_t length = -1;
    if (*d.progress && d.calls->curl_easy_getinfo(d.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0) {
      const auto percent = int32_t(std::min<int64_t>(d.received * 100 / length, 100));
      if (percent != d.lastPercent) {
        d.lastPercent = percent;
        (*d.progress)(d.sender, percent);
      }
    }
  } catch (...) {
    d.error = std::current_exception();
    return 0;
  }
  return bytes;
}

// Runs while the server is silent too, so a raised abort flag ends a stalled transfer.
int WatchAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return Aborted(*static_cast<TDownload*>(user)) ? 1 : 0;
}

// Runs before each request of the transfer, its redirects' too, once the
// connection is made but before anything is sent on it: after an HTTPS step
// no plain HTTP request goes out, to another server or the same.
int CheckStep(void* user, char*, char*, int, int) {
  auto& d = *static_cast<TDownload*>(user);
  char* url = nullptr;
  if (d.calls->curl_easy_getinfo(d.curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
    return CURL_PREREQFUNC_ABORT;
  const int32_t type = IEGetURLType(url);
  if (type == 2) d.secure = true;
  else if (d.secure) return CURL_PREREQFUNC_ABORT;
  return CURL_PREREQFUNC_OK;
}

struct TCurlHandle {
  explicit TCurlHandle(const TCurlCalls& c) : calls(c), h(c.curl_easy_init()) {}
  TCurlHandle(const TCurlHandle&) = delete;
  TCurlHandle& operator=(const TCurlHandle&) = delete;
  ~TCurlHandle() {
    if (h) calls.curl_easy_cleanup(h);
  }
  const TCurlCalls& calls;
  CURL* h;
};

}  // namespace

bool IEDownloadURL(std::string_view url, TStream& dest, const std::string& proxyAddress,
                   const std::string& proxyUser, const std::string& proxyPassword,
                   const TIEProgressEvent& progress, TObject* sender, std::atomic<bool>* aborting) {
  TIEURLParts parts;
  if (!IEParseURL(url, parts)) return false;
  // Without the library (not bound, not installed) nothing is sent.
  const TCurlCalls* curl = Curl();
  if (!curl) return false;
  TCurlHandle handle(*curl);
  if (!handle.h) return false;
  CURL* c = handle.h;
  const char* scheme = parts.Type == 1 ? "http" : parts.Type == 2 ? "https" : "ftp";
  const std::string address = std::string(scheme) + "://" + parts.Host + ":" + std::to_string(parts.Port) +
                              (parts.Type == 3 ? "/" + parts.FtpPath : parts.Path);
  TDownload d;
  d.calls = curl;
  d.curl = c;
  d.dest = &dest;
  d.progress = &progress;
  d.sender = sender;
  d.aborting = aborting;
  bool ok = curl->curl_easy_setopt(c, CURLOPT_URL, address.c_str()) == CURLE_OK;
  const bool viaProxy = !proxyAddress.empty();
  const std::string& user = viaProxy ? proxyUser : parts.UserName;
  const std::string& password = viaProxy ? proxyPassword : parts.Password;
  if (!user.empty() || !password.empty()) {
    ok = ok && curl->curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str()) == CURLE_OK;
    ok = ok && curl->curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str()) == CURLE_OK;
  }
  if (viaProxy) {
    ok = ok && curl->curl_easy_setopt(c, CURLOPT_PROXY, proxyAddress.c_str()) == CURLE_OK;
    if (!proxyUser.empty() || !proxyPassword.empty()) {
      ok = ok && curl->curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.c_str()) == CURLE_OK;
      ok = ok && curl->curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.c_str()) == CURLE_OK;
    }
  } else {
    // Not even the environment's proxy: the component's setting is the only one.
    ok = ok && curl->curl_easy_setopt(c, CURLOPT_PROXY, "") == CURLE_OK;
  }
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.*") == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK;
  // From HTTPS only to HTTPS: a redirect to HTTP is refused before it connects.
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, parts.Type == 2 ? "https" : "http,https") ==
                 CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, CheckStep) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_PREREQDATA, &d) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
  // Credentials stay with the host they were given for.
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(IEURLConnectTimeout)) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(IEURLStallTimeout)) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_TIMEOUT, long(IEURLTransferTimeout)) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(IEMaxDownloadSize)) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBlock) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_WRITEDATA, &d) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, WatchAbort) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_XFERINFODATA, &d) == CURLE_OK;
  ok = ok && curl->curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  if (!ok) return false;
  const CURLcode result = curl->curl_easy_perform(c);
  if (d.error) std::rethrow_exception(d.error);
  return result == CURLE_OK && !Aborted(d);
}
