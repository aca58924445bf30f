// Run-time loading over the dynamic loader.
#include "platform/rtl/dynlib.h"

#include <dlfcn.h>

namespace rtl {

void* DynLibOpen(const std::string& fileName, std::string* error) {
  // Lazy binding: of a codec library's thousands of functions a feature calls
  // a few dozen. Local: its symbols must not stand in for another library's.
  void* library = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library && error) {
    const char* reason = dlerror();
    *error = reason ? reason : fileName + ": cannot be loaded";
  }
  return library;
}

void* DynLibOpenApart(const std::string& fileName, std::string* error) {
  void* library = dlmopen(LM_ID_NEWLM, fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && error) {
    const char* reason = dlerror();
    *error = reason ? reason : fileName + ": cannot be loaded";
  }
  return library;
}

bool DynLibIsLoaded(const std::string& fileName) {
  void* library = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return false;
  dlclose(library);  // the reference the question took
  return true;
}

void* DynLibSymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

}  // namespace rtl
