#include "platform/posix/gio_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace zelvan {

namespace {

constexpr std::string_view kGLibName = "libglib-2.0.so.0";

std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The folder, ending in '/', of the GLib this process runs with; empty when it is not known
// by an absolute path.
std::string GLibFolder() {
  std::string folder;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (!name.starts_with('/') || NameOf(name) != kGLibName) return 0;
        *static_cast<std::string*>(found) = std::string(name.substr(0, name.rfind('/') + 1));
        return 1;
      },
      &folder);
  return folder;
}

// Whether a library of that name is loaded already, so that the loader need not look for it.
bool IsLoaded(const std::string& name) {
  struct Search {
    const std::string& wanted;
    bool found = false;
  } search{name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* searched = static_cast<Search*>(data);
        if (info->dlpi_name && NameOf(info->dlpi_name) == searched->wanted) searched->found = true;
        return searched->found ? 1 : 0;
      },
      &search);
  return search.found;
}

// The libraries an ELF shared library of this machine's kind names as needed; nothing for a
// file it cannot make out.
std::vector<std::string> NeededBy(const std::string& path) {
  std::vector<std::string> needed;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return needed;
  struct stat info {};
  void* mapped = MAP_FAILED;
  if (fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    mapped =
        mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  }
  fd.reset();  // the mapping keeps the file
  if (mapped == MAP_FAILED) return needed;
  const auto size = static_cast<std::size_t>(info.st_size);
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  // Copies a structure from the file, when the file holds it whole.
  const auto at = [&](auto& into, std::size_t offset) {
    if (offset > size || size - offset < sizeof into) return false;
    std::memcpy(&into, bytes + offset, sizeof into);
    return true;
  };
  ElfW(Ehdr) header{};
  if (at(header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) {
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    bool whole = true;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      whole = whole && at(segments[i], header.e_phoff + i * sizeof(ElfW(Phdr)));
    }
    // Where an address of the loaded library lies in the file.
    const auto offsetOf = [&](ElfW(Addr) address) -> std::size_t {
      for (const auto& segment : segments) {
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address < segment.p_vaddr + segment.p_filesz) {
          return address - segment.p_vaddr + segment.p_offset;
        }
      }
      return size;
    };
    std::vector<ElfW(Xword)> names;
    ElfW(Addr) strings = 0;
    for (const auto& segment : whole ? segments : std::vector<ElfW(Phdr)>{}) {
      if (segment.p_type != PT_DYNAMIC) continue;
      for (std::size_t offset = segment.p_offset;; offset += sizeof(ElfW(Dyn))) {
        ElfW(Dyn) entry{};
        if (!at(entry, offset) || entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) names.push_back(entry.d_un.d_val);
        if (entry.d_tag == DT_STRTAB) strings = entry.d_un.d_ptr;
      }
    }
    const std::size_t table = strings ? offsetOf(strings) : size;
    for (const auto name : names) {
      if (table >= size || name >= size - table) continue;
      const auto* start = reinterpret_cast<const char*>(bytes + table + name);
      const void* end = std::memchr(start, '\0', size - table - name);
      if (end) needed.emplace_back(start, static_cast<const char*>(end));
    }
  }
  munmap(mapped, size);
  return needed;
}

// Loads `name` from `folder` by its full path, and before it whatever it needs that lies in
// that folder and is not loaded yet: the loader would look those up by their bare names.
void* LoadFrom(const std::string& folder, const std::string& name, int depth) {
  const std::string path = folder + name;
  if (name.find('/') != std::string::npos || access(path.c_str(), R_OK) != 0) return nullptr;
  if (depth < 16) {
    for (const std::string& needed : NeededBy(path)) {
      if (!IsLoaded(needed)) LoadFrom(folder, needed, depth + 1);
    }
  }
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* GioLibrary() {
  static void* const gio = []() -> void* {
    const std::string folder = GLibFolder();
    return folder.empty() ? nullptr : LoadFrom(folder, "libgio-2.0.so.0", 0);
  }();
  return gio;
}

}  // namespace zelvan
