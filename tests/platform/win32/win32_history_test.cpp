// The history over the Windows program's own store and text rules: names from several scripts,
// and histories that older versions wrote in the system's code page.

#include <windows.h>

#include <gtest/gtest.h>

#include "core/history.h"
#include "platform/win32/win32_file_store.h"
#include "platform/win32/win32_text_rules.h"
#include "support/history_text.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

using namespace std::string_literals;
using support::EntriesOf;
using support::ReadBytes;
using support::Win32TempFolder;
using support::WriteBytes;
using Entries = std::vector<std::string>;

class Win32HistoryTest : public ::testing::Test {
 protected:
  Entries InMemory() const { return EntriesOf(*history.Entries()); }

  Win32TempFolder folder;
  std::string path = folder / "history";
  Win32FileStore store;
  Win32TextRules text;
  History history{store, text, path};
};

// Recording drops the entries equal ignoring case by the system's Unicode capitals, in every
// script; deleting takes the one entry equal byte for byte.
TEST_F(Win32HistoryTest, NamesFromSeveralScriptsAreRecordedAndDeleted) {
  WriteBytes(path, "отчёт.txt\r\nŁÓDŹ.TXT\r\nωmega.txt\r\n報告.txt\r\n🎉\r\nnotepad\r\n");
  history.LoadHistory();
  EXPECT_EQ(InMemory(),
            (Entries{"отчёт.txt", "ŁÓDŹ.TXT", "ωmega.txt", "報告.txt", "🎉", "notepad"}));
  for (const std::string command : {"ОТЧЁТ.txt", "łódź.txt", "ΩMEGA.TXT", "報告.TXT", "🎉"}) {
    history.RecordCommand(command);
  }
  const Entries recorded = {"notepad", "ОТЧЁТ.txt", "łódź.txt", "ΩMEGA.TXT", "報告.TXT", "🎉"};
  EXPECT_EQ(InMemory(), recorded);
  EXPECT_EQ(ReadBytes(path), "notepad\r\nОТЧЁТ.txt\r\nłódź.txt\r\nΩMEGA.TXT\r\n報告.TXT\r\n🎉\r\n");

  EXPECT_FALSE(history.RemoveCommand("отчёт.txt"));  // only the same bytes are taken
  ASSERT_TRUE(history.RemoveCommand("ΩMEGA.TXT"));
  history.SaveHistory();
  EXPECT_EQ(ReadBytes(path), "notepad\r\nОТЧЁТ.txt\r\nłódź.txt\r\n報告.TXT\r\n🎉\r\n");
}

TEST_F(Win32HistoryTest, Utf8FileIsNotTouchedUntilAChange) {
  const std::string utf8 = "Отчёт.txt\r\ncafé\r\n";
  WriteBytes(path, utf8);
  const FileStamp before = store.Stamp(path);
  history.LoadHistory();
  EXPECT_EQ(InMemory(), (Entries{"Отчёт.txt", "café"}));
  EXPECT_FALSE(history.RemoveCommand("missing"));
  EXPECT_EQ(store.Stamp(path), before);
  EXPECT_EQ(ReadBytes(path), utf8);
  history.RecordCommand("Ωmega");
  EXPECT_EQ(ReadBytes(path), utf8 + "Ωmega\r\n");
}

// The forms Windows itself writes a text file in: UTF-16 with its mark (Notepad's "Unicode",
// PowerShell 5's > and Out-File), big-endian too, and UTF-8 with its mark (older Notepad's
// "UTF-8"); and a file holding a NUL. Each loads as the text it holds, stays as it is until a
// change, and the next record writes every line of it as UTF-8 without a mark.
TEST_F(Win32HistoryTest, FilesWindowsWritesLoadAsTheirTextAndTheNextRecordWritesUtf8) {
  const Entries entries = {"Отчёт.txt", "🎉 party", "notepad"};
  std::wstring wide;
  for (const auto& entry : entries) wide += Wide(entry) + L"\r\n";
  std::string littleEndian = "\xFF\xFE";
  std::string bigEndian = "\xFE\xFF";
  for (const wchar_t unit : wide) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    littleEndian += {low, high};
    bigEndian += {high, low};
  }
  const std::pair<const char*, std::string> files[] = {
      {"UTF-16 LE", littleEndian},
      {"UTF-16 BE", bigEndian},
      {"UTF-8 with its mark", "\xEF\xBB\xBFОтчёт.txt\r\n🎉 party\r\nnotepad\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteBytes(path, bytes);
    const FileStamp before = store.Stamp(path);
    history.LoadHistory();
    EXPECT_EQ(InMemory(), entries);
    EXPECT_EQ(store.Stamp(path), before);
    EXPECT_EQ(ReadBytes(path), bytes);
    history.RecordCommand("Ωmega");
    EXPECT_EQ(InMemory(), (Entries{"Отчёт.txt", "🎉 party", "notepad", "Ωmega"}));
    EXPECT_EQ(ReadBytes(path), "Отчёт.txt\r\n🎉 party\r\nnotepad\r\nΩmega\r\n");
  }

  // No Windows text holds a NUL: it shows as U+FFFD, and the lines after it stay.
  WriteBytes(path, "notepad\r\nbad\0line\r\nОтчёт.txt\r\n"s);
  history.LoadHistory();
  EXPECT_EQ(InMemory(), (Entries{"notepad", "bad\uFFFDline", "Отчёт.txt"}));
  history.RecordCommand("calc");
  EXPECT_EQ(ReadBytes(path), "notepad\r\nbad\uFFFDline\r\nОтчёт.txt\r\ncalc\r\n");
}

// A history written by an older version in the system's code page: its entries come through
// unchanged in meaning, the file stays as it is, and the next record writes it all as UTF-8.
// Run under the code pages 1252 (the default), 1251 and 932 (see CMakeLists.txt).
TEST(LegacyHistory, OldFileInTheSystemCodePageIsReadAndTheNextRecordWritesUtf8) {
  struct OldFile {
    UINT codePage;
    std::string bytes;
    Entries entries;
  };
  const OldFile files[] = {
      {1252,
       "caf\xE9\r\nna\xEFve \xC0 l'\x9Cuvre\r\n\x80 5\r\n",
       {"café", "naïve À l'œuvre", "€ 5"}},
      {1251,
       "\xCE\xF2\xF7\xB8\xF2.txt\r\n\xCF\xE0\xEF\xEA\xE0\r\nnotepad\r\n",
       {"Отчёт.txt", "Папка", "notepad"}},
      {932, "\x95\xF1\x8D\x90.txt\r\n\x83\x65\x83\x58\x83\x67\r\n", {"報告.txt", "テスト"}},
  };
  const UINT codePage = GetACP();
  const OldFile* old = nullptr;
  for (const auto& file : files) {
    if (file.codePage == codePage) old = &file;
  }
  if (!old) GTEST_SKIP() << "no old file for code page " << codePage;

  Win32TempFolder folder;
  const std::string path = folder / "history";
  Win32FileStore store;
  Win32TextRules text;
  History history(store, text, path);
  WriteBytes(path, old->bytes);
  const FileStamp before = store.Stamp(path);
  history.LoadHistory();
  EXPECT_EQ(EntriesOf(*history.Entries()), old->entries);
  EXPECT_EQ(store.Stamp(path), before);
  EXPECT_EQ(ReadBytes(path), old->bytes);

  history.RecordCommand("Ωmega");
  Entries after = old->entries;
  after.push_back("Ωmega");
  EXPECT_EQ(EntriesOf(*history.Entries()), after);
  std::string utf8;
  for (const auto& entry : after) utf8 += entry + "\r\n";
  EXPECT_EQ(ReadBytes(path), utf8);
}

// A history with lines of both kinds: an entry an older version added to a UTF-8 file, or a
// hand edit saved in the code page. Each line is read by itself, the UTF-8 ones as UTF-8.
TEST(LegacyHistory, EachLineIsReadByItselfAsUtf8OrInTheSystemCodePage) {
  struct OldLine {
    UINT codePage;
    std::string bytes;
    std::string meant;
  };
  const OldLine lines[] = {{1252, "caf\xE9", "café"},
                           {1251, "\xCE\xF2\xF7\xB8\xF2.txt", "Отчёт.txt"},
                           {932, "\x95\xF1\x8D\x90.txt", "報告.txt"}};
  std::string oldLine;
  std::string oldMeant;
  for (const auto& line : lines) {
    if (line.codePage == GetACP()) {
      oldLine = line.bytes;
      oldMeant = line.meant;
    }
  }
  if (oldLine.empty()) GTEST_SKIP() << "no old line for code page " << GetACP();

  Win32TempFolder folder;
  const std::string path = folder / "history";
  Win32FileStore store;
  Win32TextRules text;
  History history(store, text, path);
  const std::string bytes = "Папка\r\n" + oldLine + "\r\n🎉 party\r\nC:\\Names\\łódź.txt\r\n";
  WriteBytes(path, bytes);
  history.LoadHistory();
  const Entries entries = {"Папка", oldMeant, "🎉 party", "C:\\Names\\łódź.txt"};
  EXPECT_EQ(EntriesOf(*history.Entries()), entries);
  EXPECT_EQ(ReadBytes(path), bytes);
  history.RecordCommand("Ωmega");
  std::string utf8;
  for (const auto& entry : entries) utf8 += entry + "\r\n";
  EXPECT_EQ(ReadBytes(path), utf8 + "Ωmega\r\n");
}

}  // namespace
}  // namespace zelvan
