#include "host/plugins/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

namespace host {
namespace {

// What a file that is not a regular file is, for the refusal's message.
const char* FileKindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a named pipe";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "a special file";
}

}  // namespace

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
  // A name that does not exist is left to the loader, which searches its library folders for a
  // name without a slash and gives its own message otherwise.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = std::string("it is ") + FileKindOf(status.st_mode) + ", not a library file";
    return false;
  }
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
