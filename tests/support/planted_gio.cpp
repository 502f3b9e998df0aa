// A library planted under the names of GIO and of what it needs, where the launcher must not
// look for them: loading it writes its path to $ZELVAN_PLANTED_OUT, and its "open" only tells
// that it was the GIO loaded.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Tell(const char* variable, const char* text) {
  if (const char* out = std::getenv(variable)) {
    if (std::FILE* file = std::fopen(out, "a")) {
      std::fputs(text, file);
      std::fclose(file);
    }
  }
}

__attribute__((constructor)) void Loaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Loaded), &info) != 0 && info.dli_fname) {
    Tell("ZELVAN_PLANTED_OUT", info.dli_fname);
    Tell("ZELVAN_PLANTED_OUT", "\n");
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int g_app_info_launch_default_for_uri(const char*,
                                                                                        void*,
                                                                                        void**) {
  Tell("ZELVAN_PROBE_OUT", "the planted library\n");
  return 1;
}
