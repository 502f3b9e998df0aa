#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/folder_rows.h"

namespace zelvan {

class FolderSearch;

// Reads a path text's folder rows on a thread of their own, so that a slow or hung folder never
// holds up the thread that asked. One read counts at a time: a newer one, Cancel and the
// reader's end stop the older one and drop its rows; but where the search keeps its listings, a
// text in the folder being read joins that read, whose listing then brings the newest text's
// rows. No read is ever waited for: one still running when the reader goes ends, or hangs,
// alone, holding only what it shares; reads hung on one device hold back later reads of that
// device only.
class FolderReader {
 public:
  // `wake` runs on the reading thread once rows are ready; it must only arrange for TakeRows to
  // be called on the asking thread, and return at once.
  FolderReader(std::shared_ptr<FolderSearch> folders, std::function<void()> wake);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  void Start(FolderQuery query);
  void Cancel();
  // A read has started and its rows have not been taken.
  bool Reading() const;
  // The current read's rows once it has ended; nothing before, and never an older read's.
  std::optional<FolderRows> TakeRows();

 private:
  struct Read;
  struct Shared;
  static void ReadOn(const std::shared_ptr<Shared>& shared,
                     const std::shared_ptr<FolderSearch>& folders, Read read);
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<FolderSearch> folders_;
};

}  // namespace zelvan
