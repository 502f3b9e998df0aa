// What the program maps when it starts: the dynamic loader lists the libraries it would load.

#include <stdio.h>

#include <gtest/gtest.h>

#include <string>

namespace zelvan {
namespace {

std::string LoadedAtStart(const std::string& program) {
  std::string listed;
  FILE* loader = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + program + "'").c_str(), "r");
  if (!loader) return listed;
  char buffer[4096];
  while (const std::size_t got = fread(buffer, 1, sizeof buffer, loader))
    listed.append(buffer, got);
  pclose(loader);
  return listed;
}

// GIO, for the default applications, and what it brings along (GObject, libmount, libselinux)
// are loaded when a document or address is first opened.
TEST(ProgramLibraries, GioIsNotLoadedAtStart) {
  const std::string listed = LoadedAtStart(ZELVAN_PROGRAM);
  ASSERT_NE(listed.find("libQt6Widgets"), std::string::npos) << listed;
  for (const char* library : {"libgio-2.0", "libgobject-2.0", "libmount"}) {
    EXPECT_EQ(listed.find(library), std::string::npos) << library << " in\n" << listed;
  }
}

}  // namespace
}  // namespace zelvan
