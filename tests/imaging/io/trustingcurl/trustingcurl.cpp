// A stand-in for the transfer library in the download tests that need a
// trusted HTTPS server on this machine. Every call is libcurl's own (this
// library links it, and a lookup through this one finds its functions),
// except that each transfer also trusts the certificate file named by
// DUPLEXION_TEST_CA_FILE: a certificate the test made, which the checks the
// downloads keep on would refuse otherwise. The downloads load it in place of
// libcurl with IELoadTransferLibrary.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) CURLcode curl_easy_perform(CURL* handle) {
  using Perform = CURLcode (*)(CURL*);
  static const Perform real = [] {
    void* curl = dlopen(DUPLEXION_CURL_SONAME, RTLD_NOW | RTLD_NOLOAD);
    return curl ? reinterpret_cast<Perform>(dlsym(curl, "curl_easy_perform")) : nullptr;
  }();
  if (!real) return CURLE_FAILED_INIT;
  if (const char* ca = std::getenv("DUPLEXION_TEST_CA_FILE"))
    if (curl_easy_setopt(handle, CURLOPT_CAINFO, ca) != CURLE_OK) return CURLE_FAILED_INIT;
  return real(handle);
}
