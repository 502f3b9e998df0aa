#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace zelvan {

enum class EntryKind { Folder, File, Other };

// One entry as the folder search reported it.
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

// What a search found, by index into entries it may share with later searches, so that a
// million matches copy no names.
struct FolderMatches {
  std::shared_ptr<const std::vector<FolderEntry>> entries =
      std::make_shared<const std::vector<FolderEntry>>();
  std::vector<std::uint32_t> found;  // the matching entries, in the search's order
  // Each found entry's kind as resolved for the path a listing builds from it, when the search
  // knows it: IsFolder and IsFile need not be asked. Empty otherwise.
  std::vector<EntryKind> kinds;
};

// The system's wildcard search of one folder, and the tests that confirm a built path.
class FolderSearch {
 public:
  virtual ~FolderSearch() = default;

  // Entries of the folder named by `pattern` up to its last separator whose names match the
  // rest ("*" any run, "?" one character); nothing when the search cannot start. A search
  // may run on any thread, several at once; once `stop` is requested it may end early with
  // part of the entries, which its caller then drops.
  virtual std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                         std::stop_token stop) = 0;

  // The same, but the name part is that of the pattern `newest` gives, asked for once the
  // folder is listed, so that a text typed in the same folder meanwhile filters the listing and
  // an older one never does; `pattern` names the folder. `newest` may be called on any thread.
  virtual std::optional<FolderMatches> SearchLatest(const std::string& /*pattern*/,
                                                    const std::function<std::string()>& newest,
                                                    std::stop_token stop) {
    auto entries = Search(newest(), std::move(stop));
    if (!entries) return std::nullopt;
    FolderMatches matches;
    matches.found.resize(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i)
      matches.found[i] = static_cast<std::uint32_t>(i);
    matches.entries = std::make_shared<const std::vector<FolderEntry>>(std::move(*entries));
    return matches;
  }

  // A name for the device that holds `folder`, found without touching it (a stalled device
  // would hold the asking thread): reads hung on one device hold back reads of that one only.
  // One name for all by default.
  virtual std::string DeviceOf(const std::string&) const { return {}; }

  // Resolves `path` as the system would, calling `enter` with each device's name before a step
  // asks that device (the name DeviceOf gives for the folder the step looks in); stops at once
  // and tells false when `enter` does. A step may hang on a stalled device, after `enter` has
  // named it. By default the device DeviceOf names for the path's text.
  virtual bool WalkDevices(const std::string& path,
                           const std::function<bool(const std::string&)>& enter) const {
    return enter(DeviceOf(path));
  }

  // The window has hidden: whatever the search keeps between searches goes.
  virtual void Forget() {}
  // Whether a search keeps the folder's listing for the next search of that folder to filter:
  // a letter typed while such a folder is read waits for its listing rather than reading anew.
  virtual bool KeepsListings() const { return false; }

  // Whether `path` names a folder / a file; `found` is the entry the path was built from.
  virtual bool IsFolder(const std::string& path, const FolderEntry& found) = 0;
  virtual bool IsFile(const std::string& path, const FolderEntry& found) = 0;
};

}  // namespace zelvan
