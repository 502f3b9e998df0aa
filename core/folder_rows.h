#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

class FolderSearch;
class PathSyntax;

// What a path text's listing searches for, worked out where the text was typed so that the
// listing itself can run anywhere.
struct FolderQuery {
  std::string pattern;    // the text and "*"
  std::string directory;  // the folder part the entry names are joined to
  char separator = '/';
};
FolderQuery FolderQueryFor(std::string_view commandText, const PathSyntax& paths);

// A path text's folder rows and then its file rows, without the separator; nothing more once
// `stop` is requested.
std::vector<std::string> ListFolderRows(const FolderQuery& query, FolderSearch& folders,
                                        std::stop_token stop = {});

}  // namespace zelvan
