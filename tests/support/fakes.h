#pragma once

// Stand-ins for the system, so that the core and the controller run without one.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/file_errors.h"
#include "core/file_store.h"
#include "core/folder_search.h"
#include "core/shell.h"
#include "core/text_rules.h"

namespace zelvan::support {

// A single-byte code page whose capitals are A-Z only.
class AsciiTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override {
    for (char c : text) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::size_t CharLength(std::string_view, std::size_t) const override { return 1; }
};

// UTF-8 stepping with ASCII capitals, for row tests that count characters.
class Utf8StepTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override {
    AsciiTextRules().AppendUpper(text, out);
  }
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
};

// UTF-8 with ASCII capitals on a system whose older character set is Latin-1 (every byte is
// the character of that number) and whose text files are Unicode, as on Windows.
class Latin1LegacyTextRules final : public TextRules {
 public:
  void AppendUpper(std::string_view text, std::string& out) const override {
    AsciiTextRules().AppendUpper(text, out);
  }
  std::size_t CharLength(std::string_view text, std::size_t pos) const override {
    return Utf8CharLength(text, pos);
  }
  bool HasLegacyText() const override { return true; }
  bool HasUnicodeTextFiles() const override { return true; }
  std::string LegacyToUtf8(std::string_view text) const override {
    std::string utf8;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return utf8;
  }
};

struct ShellCall {
  std::string file;
  std::string parameters;
  bool operator==(const ShellCall&) const = default;
};

class FakeShell final : public Shell {
 public:
  OpenOutcome Open(const std::string& file, const std::string& parameters) override {
    calls.push_back({file, parameters});
    return result;
  }
  bool Exists(const std::string& path) const override { return existing.count(path) > 0; }
  bool NamesTrustedFile(const std::string& path) const override {
    return Exists(path) && othersFiles.count(path) == 0;
  }
  OpenOutcome result = OpenOutcome::Started;
  std::vector<ShellCall> calls;
  std::set<std::string> existing;
  std::set<std::string> othersFiles;  // among the existing: planted by another user
};

// Folder contents keyed by search pattern; the existence tests answer from two sets of paths.
class FakeFolderSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token) override {
    patterns.push_back(pattern);
    const auto found = results.find(pattern);
    if (found == results.end()) return std::nullopt;
    return found->second;
  }
  bool IsFolder(const std::string& path, const FolderEntry&) override {
    return folders.count(path) > 0;
  }
  bool IsFile(const std::string& path, const FolderEntry&) override {
    return files.count(path) > 0;
  }

  std::map<std::string, std::vector<FolderEntry>> results;
  std::set<std::string> folders;
  std::set<std::string> files;
  std::vector<std::string> patterns;
};

// Files in memory, with switches that make the next operations fail as the system would.
class FakeFileStore final : public FileStore {
 public:
  bool IsFile(const std::string& path) override { return content.count(path) > 0; }
  std::string Read(const std::string& path) override {
    ++reads;
    if (failReads) throw FileOpenError(path, "Permission denied.");
    return content.at(path);
  }
  void Write(const std::string& path, std::string_view bytes) override {
    ++writes;
    if (locksHeld == 0) ++writesUnlocked;
    if (failCreate) throw FileCreateError(path, "Access is denied. ");
    if (failWrite) throw WriteError();
    content[path] = std::string(bytes);
  }
  // Any change to `content`, by the program or by a test standing in for another writer,
  // changes the stamp; with `coarseTimes`, as on a file system of whole seconds, only one of
  // its size does.
  FileStamp Stamp(const std::string& path) override {
    ++stamps;
    const auto found = content.find(path);
    if (found == content.end()) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = found->second.size();
    if (coarseTimes) {
      stamp.modified = stamp.changed = 1'700'000'000'000'000'000;
    } else {
      stamp.identity = std::hash<std::string>()(found->second);
      stamp.modified = stamp.changed = 1'700'000'000'123'456'789;
    }
    return stamp;
  }
  std::unique_ptr<FileLock> Lock(const std::string& path) override {
    if (lockTaken) throw FileCreateError(path, "The process cannot access the file. ");
    return std::make_unique<HeldLock>(locksHeld);
  }
  void RemoveLeftovers(const std::string&) override { ++leftoverSweeps; }

  std::map<std::string, std::string> content;
  bool failReads = false;
  bool failCreate = false;
  bool failWrite = false;
  bool lockTaken = false;  // another program holds the lock
  bool coarseTimes = false;
  int reads = 0;
  int stamps = 0;
  int writes = 0;
  int writesUnlocked = 0;
  int locksHeld = 0;
  int leftoverSweeps = 0;

 private:
  class HeldLock final : public FileLock {
   public:
    explicit HeldLock(int& held) : held_(held) { ++held_; }
    ~HeldLock() override { --held_; }

   private:
    int& held_;
  };
};

}  // namespace zelvan::support
