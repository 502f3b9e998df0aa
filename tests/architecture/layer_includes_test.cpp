// Each layer includes only what lies below it: the core nothing but itself, the controller the
// core, a platform the core, a window its own platform, the programs all of their own system.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "architecture/source_files.h"

namespace zelvan::tree {
namespace {

// The folders each folder's files may include from (by a path from the source root).
// ui/win32 uses platform/win32's UTF-16 conversion and error texts at the system's edge, as
// ui/qt may use platform/posix: a window belongs to one system, and says so in its folder.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"core", {"core"}},
    {"ui", {"core", "ui"}},
    {"ui/qt", {"core", "ui", "ui/qt", "platform/posix"}},
    {"ui/win32", {"core", "ui", "ui/win32", "platform/win32"}},
    {"platform/posix", {"core", "platform/posix"}},
    {"platform/win32", {"core", "platform/win32"}},
    {"platform/compiler/gnu", {}},
    {"platform/compiler/standard", {}},
    {"app/common", {"core", "ui", "app/common"}},
    {"app/linux", {"core", "ui", "ui/qt", "platform/posix", "app/common", "app/linux"}},
    {"app/win32", {"core", "ui", "ui/win32", "platform/win32", "app/common", "app/win32"}},
};

// Why `file` may not include `included`, or nothing when it may.
std::optional<std::string> Forbidden(const std::string& file, const std::string& included) {
  const std::string folder = FolderOf(file);
  const auto rule = kMayInclude.find(folder);
  if (rule == kMayInclude.end()) return folder + " is a folder the layers do not list";
  const std::string from = FolderOf(included);
  if (from.empty()) {
    // A bare name: the moc output of the file itself, or the core's compiler hint, which CMake
    // finds in platform/compiler/ for the compiler in use.
    const auto stem = file.substr(file.rfind('/') + 1, file.rfind('.') - file.rfind('/') - 1);
    if (included == stem + ".moc") return std::nullopt;
    if (included == "memory_hint.h" && folder == "core") return std::nullopt;
    return "a bare name; name the folder from the source root";
  }
  if (rule->second.count(from) != 0) return std::nullopt;
  return folder + " may not use " + from;
}

TEST(LayerRules, EachArrowTheLayersDraw) {
  struct Case {
    const char* file;
    const char* included;
    bool allowed;
  };
  const Case cases[] = {
      {"core/history.cpp", "core/history.h", true},
      {"core/history.cpp", "memory_hint.h", true},
      {"core/history.cpp", "ui/keys.h", false},
      {"core/history.cpp", "platform/posix/unique_fd.h", false},
      {"core/history.cpp", "platform/compiler/gnu/memory_hint.h", false},
      {"ui/input_controller.cpp", "core/history.h", true},
      {"ui/input_controller.cpp", "ui/qt/rows_view.h", false},
      {"ui/input_controller.cpp", "platform/posix/unique_fd.h", false},
      {"ui/input_controller.cpp", "memory_hint.h", false},
      {"ui/qt/rows_view.cpp", "ui/launcher_view.h", true},
      {"ui/qt/rows_view.cpp", "platform/posix/utf8_text_rules.h", true},
      {"ui/qt/rows_view.cpp", "platform/win32/wide_text.h", false},
      {"ui/qt/rows_view.cpp", "ui/win32/gdi_object.h", false},
      {"ui/qt/rows_view.cpp", "app/linux/show_request.h", false},
      {"ui/qt/launcher_window.cpp", "launcher_window.moc", true},
      {"ui/qt/launcher_window.cpp", "rows_view.moc", false},
      {"ui/win32/tray_icon.cpp", "platform/win32/wide_text.h", true},
      {"ui/win32/tray_icon.cpp", "platform/posix/unique_fd.h", false},
      {"platform/posix/posix_shell.cpp", "core/shell.h", true},
      {"platform/posix/posix_shell.cpp", "platform/win32/wide_text.h", false},
      {"platform/posix/posix_shell.cpp", "ui/keys.h", false},
      {"platform/win32/win32_shell.cpp", "app/win32/show_request.h", false},
      {"app/common/command_line.cpp", "platform/posix/unique_fd.h", false},
      {"app/linux/main.cpp", "ui/qt/launcher_window.h", true},
      {"app/linux/main.cpp", "platform/win32/wide_text.h", false},
      {"app/win32/main.cpp", "ui/win32/window_identity.h", true},
      {"app/win32/main.cpp", "app/linux/show_request.h", false},
      {"core/new_folder/x.h", "core/history.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!Forbidden(c.file, c.included).has_value(), c.allowed)
        << c.file << " includes " << c.included;
  }
}

// Whether `file` is C++ source or a header, whatever its ending.
bool IsSource(const std::string& file) {
  for (const char* ending : {".cpp", ".cc", ".cxx", ".h", ".hh", ".hpp", ".inl"}) {
    if (file.ends_with(ending)) return true;
  }
  return false;
}

// Whether an included path names a file of the layers: the source root is on every library's
// include path, so <ui/keys.h> compiles as "ui/keys.h" does.
bool NamesALayer(const std::string& included) {
  for (const char* layer : kLayers) {
    if (included.starts_with(std::string(layer) + "/")) return true;
  }
  return false;
}

TEST(LayerIncludes, NoFileIncludesWhatItsLayerMayNotUse) {
  const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  int checked = 0;
  for (const std::string& file : LayerFiles()) {
    if (!IsSource(file)) continue;
    const auto lines = LinesOf(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch match;
      if (!std::regex_search(lines[i], match, include)) continue;
      const std::string included = match[2].str();
      if (match[1].str() == "<" && !NamesALayer(included)) continue;  // the system's or a library's
      ++checked;
      if (const auto why = Forbidden(file, included)) {
        ADD_FAILURE() << file << ":" << i + 1 << ": #include " << match[1].str() << included
                      << (match[1].str() == "<" ? ">" : "\"") << ": " << *why;
      }
    }
  }
  // A wrong source folder would find nothing and pass.
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace zelvan::tree
