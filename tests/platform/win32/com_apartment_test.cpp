#include "platform/win32/com_apartment.h"

#include <objbase.h>

#include <thread>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

// On a thread of its own, whose COM nothing else has set up.
TEST(ComApartment, MakesTheThreadSingleThreadedApartmentUntilItEnds) {
  std::thread([] {
    {
      const ComApartment com;
      EXPECT_TRUE(com.entered());
      APTTYPE type{};
      APTTYPEQUALIFIER qualifier{};
      ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
      EXPECT_EQ(type, APTTYPE_MAINSTA);
      // The same kind again is granted; another kind is refused.
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
      CoUninitialize();
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    }
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    EXPECT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
  }).join();
}

}  // namespace
}  // namespace zelvan
