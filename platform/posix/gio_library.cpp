#include "platform/posix/gio_library.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>

namespace zelvan {

namespace {

constexpr std::string_view kGLibName = "libglib-2.0.so.0";

// The folder, ending in '/', of the GLib this process runs with; empty when it is not known
// by an absolute path.
std::string GLibFolder() {
  std::string folder;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        const auto slash = name.rfind('/');
        if (!name.starts_with('/') || name.substr(slash + 1) != kGLibName) return 0;
        *static_cast<std::string*>(found) = std::string(name.substr(0, slash + 1));
        return 1;
      },
      &folder);
  return folder;
}

}  // namespace

void* GioLibrary() {
  static void* const gio = []() -> void* {
    const std::string folder = GLibFolder();
    if (folder.empty()) return nullptr;
    return dlopen((folder + "libgio-2.0.so.0").c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return gio;
}

}  // namespace zelvan
