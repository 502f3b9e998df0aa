// A library planted under GIO's name where the launcher must not look for GIO: its "open"
// only tells that it was the one loaded.

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int g_app_info_launch_default_for_uri(const char*,
                                                                                        void*,
                                                                                        void**) {
  if (const char* out = std::getenv("ZELVAN_PROBE_OUT")) {
    if (std::FILE* file = std::fopen(out, "w")) {
      std::fputs("the planted library\n", file);
      std::fclose(file);
    }
  }
  return 1;
}
