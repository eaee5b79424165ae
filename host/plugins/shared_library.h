#pragma once
// A dynamically loaded library, closed when the value goes away.
#include <string>

namespace host {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens `path` with every symbol bound now and none made global (RTLD_NOW | RTLD_LOCAL). On
  // failure the library is not open and `error` holds the loader's own text. A path that names
  // something other than a regular file (a folder, a named pipe, a device) is refused before the
  // loader sees it, as the loader would block on a pipe or a device.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of the exported symbol `name`, or null.
  void* Symbol(const std::string& name) const;
  // Closes the library if it is open; its symbols' addresses become invalid.
  void Close();

 private:
  void* handle_ = nullptr;
};

}  // namespace host
