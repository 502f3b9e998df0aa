#include "support/scoped_env.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

using support::ScopedEnv;

constexpr const char* kName = "ZELVAN_SCOPED_ENV_TEST";

std::optional<std::string> Value() {
  const char* value = std::getenv(kName);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const std::optional<std::string>& value) {
  if (value) {
    setenv(kName, value->c_str(), 1);
  } else {
    unsetenv(kName);
  }
}

// Whatever was there before (a value, an empty value, nothing) is there again after the
// scope, whatever the scope set (a value, an empty value, or a removal).
TEST(ScopedEnv, RestoresExactlyWhatWasThere) {
  const std::optional<std::string> befores[] = {std::nullopt, "", "old"};
  const char* const duringValues[] = {nullptr, "", "new"};
  for (const auto& before : befores) {
    for (const char* during : duringValues) {
      Put(before);
      {
        const ScopedEnv scoped(kName, during);
        EXPECT_EQ(Value(), during ? std::optional<std::string>(during) : std::nullopt);
      }
      EXPECT_EQ(Value(), before) << "before: " << (before ? '"' + *before + '"' : "unset")
                                 << ", during: " << (during ? during : "unset");
    }
  }
  unsetenv(kName);
}

}  // namespace
}  // namespace zelvan
