#pragma once

// What every FileStore does the same on every system, written once and run against each
// platform's store. A platform instantiates the suite with a type that names its store and the
// test's own ways to look at files:
//   using Store = ...;                    // the store under test, default-constructible
//   using Folder = ...;                   // a temporary folder: path(), operator/(name)
//   static std::string ReadBytes(path);   // the file's bytes, read around the store
//   static std::vector<std::string> FolderContent(const Folder&);  // its names, sorted
//   static void MakeFolder(path);
//
// INSTANTIATE_TYPED_TEST_SUITE_P(Name, FileStoreContract, ::testing::Types<Platform>);

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file_store.h"

namespace zelvan {

template <class Platform>
class FileStoreContract : public ::testing::Test {
 protected:
  std::vector<std::string> FolderContent() const { return Platform::FolderContent(folder); }

  typename Platform::Folder folder;
  std::string path = folder / "history";
  typename Platform::Store store;
};

TYPED_TEST_SUITE_P(FileStoreContract);

TYPED_TEST_P(FileStoreContract, WriteReplacesWholeAndLeavesNoTemporaryFile) {
  auto& store = this->store;
  const std::string& path = this->path;
  store.Write(path, "a\r\nb\r\n");
  store.Write(path, "c\r\n");
  EXPECT_EQ(TypeParam::ReadBytes(path), "c\r\n");
  EXPECT_EQ(store.Read(path), "c\r\n");
  EXPECT_TRUE(store.IsFile(path));
  EXPECT_EQ(this->FolderContent(), (std::vector<std::string>{"history"}));

  // A large file replaced by a short one, and that by an empty one.
  store.Write(path, std::string(100000, 'x'));
  store.Write(path, "short\r\n");
  EXPECT_EQ(TypeParam::ReadBytes(path), "short\r\n");
  EXPECT_EQ(this->FolderContent(), (std::vector<std::string>{"history"}));
  store.Write(path, "");
  EXPECT_EQ(TypeParam::ReadBytes(path), "");
}

TYPED_TEST_P(FileStoreContract, StampTellsVersionsApart) {
  auto& store = this->store;
  const std::string& path = this->path;
  EXPECT_FALSE(store.Stamp(path).exists);
  store.Write(path, "a\r\n");
  const FileStamp first = store.Stamp(path);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(store.Stamp(path), first);
  store.Write(path, "a\r\n");  // same bytes, another file
  EXPECT_NE(store.Stamp(path), first);
  EXPECT_FALSE(store.Stamp(this->folder.path()).exists);
  TypeParam::MakeFolder(this->folder / "folder");
  EXPECT_FALSE(store.Stamp(this->folder / "folder").exists);
}

REGISTER_TYPED_TEST_SUITE_P(FileStoreContract, WriteReplacesWholeAndLeavesNoTemporaryFile,
                            StampTellsVersionsApart);

}  // namespace zelvan
