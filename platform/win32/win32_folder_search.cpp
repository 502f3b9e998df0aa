#include "platform/win32/win32_folder_search.h"

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

// One folder's entries in the system's listing order, their long and short names as the system
// gave them, and which version of the folder they come from.
namespace {

// Which folder, on which volume, as of which last-write and change times (100 ns steps).
struct FolderVersion {
  DWORD volume = 0;
  std::uint64_t index = 0;
  std::int64_t written = 0;
  std::int64_t changed = 0;
};

}  // namespace

struct Win32FolderSearch::Listing {
  std::string folder;
  FolderVersion version;
  std::shared_ptr<const std::vector<FolderEntry>> entries;
  std::wstring names;  // the long names upper-cased, one after another
  std::vector<std::size_t> nameStarts{0};
  std::wstring shorts;  // the short names upper-cased, where the system made one
  std::vector<std::size_t> shortStarts{0};

  std::wstring_view Name(std::size_t i) const {
    return std::wstring_view(names).substr(nameStarts[i], nameStarts[i + 1] - nameStarts[i]);
  }
  std::wstring_view Short(std::size_t i) const {
    return std::wstring_view(shorts).substr(shortStarts[i], shortStarts[i + 1] - shortStarts[i]);
  }
  bool Matches(const std::string& path, const FolderVersion& now) const {
    return path == folder && now.volume == version.volume && now.index == version.index &&
           now.written == version.written && now.changed == version.changed;
  }
};

namespace {

FolderEntry EntryOf(const WIN32_FIND_DATAW& data) {
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {Utf8(data.cFileName), folder ? EntryKind::Folder : EntryKind::File};
}

// Which folder a handle names and when it last changed: the change time counts too, as the
// last-write time can be set back.
std::optional<FolderVersion> VersionOf(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandle(folder, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      !GetFileInformationByHandleEx(folder, FileBasicInfo, &times, sizeof times))
    return std::nullopt;
  FolderVersion version;
  version.volume = info.dwVolumeSerialNumber;
  version.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  version.written = times.LastWriteTime.QuadPart;
  version.changed = times.ChangeTime.QuadPart;
  return version;
}

// A folder changed within the clock's last steps may change again with the same times, so its
// listing is not kept: two seconds cover the coarsest file systems' times.
bool Settled(const FolderVersion& version, std::int64_t now) {
  constexpr std::int64_t kTwoSeconds = 20'000'000;  // in 100 ns steps
  return version.written + kTwoSeconds < now && version.changed + kTwoSeconds < now;
}

// The system's own upper case of each UTF-16 unit, which its searches and CompareStringOrdinal
// match names by; nothing when the system does not tell it.
const wchar_t* UpperTable() {
  static const std::wstring table = [] {
    using Upcase = WCHAR(NTAPI*)(WCHAR);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar");
    if (!found) return std::wstring();
    const auto upcase = reinterpret_cast<Upcase>(reinterpret_cast<void (*)()>(found));
    std::wstring upper(65536, L'\0');
    for (std::size_t unit = 0; unit < upper.size(); ++unit)
      upper[unit] = upcase(static_cast<WCHAR>(unit));
    return upper;
  }();
  return table.empty() ? nullptr : table.data();
}

void AppendUpper(const wchar_t* upper, std::wstring_view text, std::wstring& to) {
  for (const wchar_t unit : text) to += upper[static_cast<std::uint16_t>(unit)];
}

// File systems that date a folder's every added, removed or renamed entry.
bool DatesFolderChanges(HANDLE folder) {
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, nullptr, system,
                                     MAX_PATH + 1))
    return false;
  const std::wstring_view name(system);
  return name == L"NTFS" || name == L"ReFS";
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The start of a name part made of a plain head and one "*", which the system's search matches
// as a case-insensitive start of the long or the short name; empty when the part is any other.
std::optional<std::wstring> PlainHead(std::string_view namePart, const wchar_t* upper) {
  if (namePart.empty() || namePart.back() != '*') return std::nullopt;
  const std::string_view head = namePart.substr(0, namePart.size() - 1);
  for (const char c : head) {
    // Wildcards (the DOS ones too), what no name holds, and control characters.
    if (std::string_view("*?<>\":|\\/").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 0x20)
      return std::nullopt;
  }
  // The system gives a dot before the star a meaning of its own, and trims a name's last dots
  // and spaces.
  if (!head.empty() && (head.back() == '.' || head.back() == ' ')) return std::nullopt;
  std::wstring upperHead;
  AppendUpper(upper, Wide(head), upperHead);
  return upperHead;
}

// A name the system would trim when it is part of a path: the path built from it may name
// another entry, so it is tested as a path.
bool TrimmedInPaths(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' ');
}

// The kinds the entries' attributes give, unless a path built from one names something else.
std::vector<EntryKind> KindsOf(const std::vector<FolderEntry>& entries,
                               const std::vector<std::uint32_t>& found) {
  std::vector<EntryKind> kinds;
  kinds.reserve(found.size());
  for (const std::uint32_t i : found) {
    if (TrimmedInPaths(entries[i].name)) return {};
    kinds.push_back(entries[i].kind);
  }
  return kinds;
}

UniqueHandle OpenFolder(const std::string& folder) {
  return UniqueHandle(CreateFileW(Wide(folder).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::shared_ptr<Win32FolderSearch::Listing> ReadListing(const std::string& folder,
                                                        const wchar_t* upper,
                                                        const std::stop_token& stop) {
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(FindFirstFileExW(Wide(folder + "*").c_str(), FindExInfoStandard,
                                                 &data, FindExSearchNameMatch, nullptr,
                                                 FIND_FIRST_EX_LARGE_FETCH));
  if (!search) return nullptr;
  auto listing = std::make_shared<Win32FolderSearch::Listing>();
  std::vector<FolderEntry> entries;
  do {
    if (stop.stop_requested()) return nullptr;
    entries.push_back(EntryOf(data));
    AppendUpper(upper, data.cFileName, listing->names);
    listing->nameStarts.push_back(listing->names.size());
    AppendUpper(upper, data.cAlternateFileName, listing->shorts);
    listing->shortStarts.push_back(listing->shorts.size());
  } while (FindNextFileW(search.get(), &data));
  if (GetLastError() != ERROR_NO_MORE_FILES) return nullptr;
  listing->folder = folder;
  listing->entries = std::make_shared<const std::vector<FolderEntry>>(std::move(entries));
  return listing;
}

}  // namespace

std::int64_t Win32FolderSearch::SystemTime() {
  FILETIME clock{};
  GetSystemTimeAsFileTime(&clock);
  return static_cast<std::int64_t>((std::uint64_t{clock.dwHighDateTime} << 32) |
                                   clock.dwLowDateTime);
}

Win32FolderSearch::Win32FolderSearch(Clock now) : now_(now ? now : SystemTime) {}

std::optional<std::vector<FolderEntry>> Win32FolderSearch::Search(const std::string& pattern,
                                                                  std::stop_token stop) {
  WIN32_FIND_DATAW data;
  // Released also when adding a row throws.
  const UniqueFindHandle search(FindFirstFileW(Wide(pattern).c_str(), &data));
  // Also taken when nothing matches, so a list that is returned has at least one entry.
  if (!search) return std::nullopt;
  std::vector<FolderEntry> entries;
  // The first find has already filled `data`, so the body runs before the next is fetched. A stop
  // request ends the loop with the entries so far, not with nullopt.
  do {
    entries.push_back(EntryOf(data));
  } while (!stop.stop_requested() && FindNextFileW(search.get(), &data));
  return entries;
}

std::optional<FolderMatches> Win32FolderSearch::SearchLatest(
    const std::string& pattern, const std::function<std::string()>& newest, std::stop_token stop) {
  // The system's own search, for what the listing cannot answer.
  const auto searched = [&](const std::string& latest) -> std::optional<FolderMatches> {
    auto entries = Search(latest, stop);
    if (!entries) return std::nullopt;
    FolderMatches matches;
    matches.found.resize(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i)
      matches.found[i] = static_cast<std::uint32_t>(i);
    matches.kinds = KindsOf(*entries, matches.found);
    matches.entries = std::make_shared<const std::vector<FolderEntry>>(std::move(*entries));
    return matches;
  };
  std::size_t slash = pattern.size();
  while (slash > 0 && !IsSeparator(pattern[slash - 1])) --slash;
  if (slash == 0) return searched(newest());
  const std::string folder = pattern.substr(0, slash);

  const wchar_t* upper = UpperTable();
  const UniqueHandle folderHandle = OpenFolder(folder);
  const auto version = folderHandle ? VersionOf(folderHandle.get()) : std::nullopt;
  if (!upper || !version) return searched(newest());

  std::shared_ptr<const Listing> listing;
  std::uint64_t forgets = 0;
  {
    const std::lock_guard lock(mutex_);
    if (kept_ && kept_->Matches(folder, *version)) listing = kept_;
    forgets = forgets_;
  }
  if (!listing) {
    auto read = ReadListing(folder, upper, stop);
    if (!read) {
      if (stop.stop_requested()) return std::nullopt;
      return searched(newest());  // what the system says of it, as before
    }
    read->version = *version;
    listing = read;
    if (Settled(*version, now_()) && DatesFolderChanges(folderHandle.get()) &&
        !stop.stop_requested()) {
      const std::lock_guard lock(mutex_);
      if (forgets == forgets_) kept_ = listing;
    }
  }

  // The text as it is now: one typed while the folder was listed filters the listing instead.
  const std::string latest = newest();
  if (latest.compare(0, folder.size(), folder) != 0) return std::nullopt;
  const std::string_view namePart = std::string_view(latest).substr(folder.size());
  for (const char c : namePart) {
    if (IsSeparator(c)) return std::nullopt;
  }
  const auto head = PlainHead(namePart, upper);
  if (!head) return searched(latest);
  FolderMatches matches;
  matches.entries = listing->entries;
  for (std::size_t i = 0; i < listing->entries->size(); ++i) {
    if (i % 4096 == 0 && stop.stop_requested()) break;
    if (listing->Name(i).starts_with(*head) ||
        (!listing->Short(i).empty() && listing->Short(i).starts_with(*head)))
      matches.found.push_back(static_cast<std::uint32_t>(i));
  }
  matches.kinds = KindsOf(*matches.entries, matches.found);
  return matches;
}

void Win32FolderSearch::Forget() {
  const std::lock_guard lock(mutex_);
  kept_.reset();
  ++forgets_;
}

bool Win32FolderSearch::IsFolder(const std::string& path, const FolderEntry&) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Any entry that is not a folder counts, whatever its last-write time.
bool Win32FolderSearch::IsFile(const std::string& path, const FolderEntry&) {
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(FindFirstFileW(Wide(path).c_str(), &data));
  return search && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace zelvan
