#include "host/plugins/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace host {

SharedLibrary::~SharedLibrary() {
  Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool SharedLibrary::Open(const std::string& path, std::string& error) {
  Close();
  dlerror();  // forget an earlier error, so that the text read below is this call's
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = dlerror();
    error = text != nullptr ? text : "unknown loader error";
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const std::string& name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  return dlsym(handle_, name.c_str());
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace host
