// The Linux window's filter of key releases whose press went to another window.
#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include "ui/qt/stray_key_releases.h"

namespace zelvan {
namespace {

constexpr std::uint32_t kLauncher = 0x400001;
constexpr std::uint32_t kQuestion = 0x400077;
constexpr std::uint32_t kRoot = 0x1e2;
constexpr std::uint8_t kSpace = 65;
constexpr std::uint8_t kEscape = 9;

constexpr std::uint32_t kHidden = 0x400099;  // the launcher, hidden by the key's press

// One key event of a sequence, reduced to what the cases vary. The order of events matters,
// because the filter judges a release by the presses it saw before it.
struct Key {
  bool press;
  std::uint8_t code;
  std::uint32_t window;
  bool sent = false;  // came through SendEvent: the high bit of the type
};

// Whether the filter drops each key event of the sequence.
std::vector<bool> Dropped(const std::vector<Key>& keys) {
  // One filter takes the whole sequence, since it must remember a press until its release comes.
  // The callback answers false for kHidden alone, which is why a release there is dropped although
  // its press named the same window.
  StrayKeyReleases filter([](std::uint32_t window) { return window != kHidden; });
  std::vector<bool> dropped;
  for (const Key& key : keys) {
    xcb_key_press_event_t event{};
    // A sent press has type 2 | 0x80 = 0x82 and a sent release 0x83, so a filter that compared the
    // whole byte would recognise neither.
    event.response_type = static_cast<std::uint8_t>((key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE) |
                                                    (key.sent ? 0x80 : 0));
    event.detail = key.code;
    event.event = key.window;
    QByteArray type("xcb_generic_event_t");
    // True from the filter means that Qt discards the event, so true in the result stands for a
    // dropped key.
    dropped.push_back(filter.nativeEventFilter(type, &event, nullptr));
  }
  return dropped;
}

TEST(StrayKeyReleases, AReleaseGoesThroughOnlyToTheWindowOfItsPress) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::vector<bool> dropped;
  } cases[] = {
      {"typed in the window",
       {{true, kSpace, kLauncher}, {false, kSpace, kLauncher}},
       {false, false}},
      {"the hot key, pressed at the desktop's grab",
       {{true, kSpace, kRoot}, {false, kSpace, kLauncher}},
       {false, true}},
      {"the Enter that hid the window",
       {{true, kSpace, kHidden}, {false, kSpace, kHidden}},
       {false, true}},
      {"a release whose press this program never saw", {{false, kSpace, kLauncher}}, {true}},
      {"the key that closed the question",
       {{true, kEscape, kQuestion}, {false, kEscape, kLauncher}},
       {false, true}},
      {"one release per press",
       {{true, kEscape, kLauncher}, {false, kEscape, kLauncher}, {false, kEscape, kLauncher}},
       {false, false, true}},
      {"each key on its own",
       {{true, kSpace, kLauncher},
        {true, kEscape, kQuestion},
        {false, kSpace, kLauncher},
        {false, kEscape, kLauncher}},
       {false, false, false, true}},
      {"held down, repeated presses, one release",
       {{true, kSpace, kLauncher}, {true, kSpace, kLauncher}, {false, kSpace, kLauncher}},
       {false, false, false}},
      {"a sent event counts as its kind",
       {{true, kSpace, kLauncher, true},
        {false, kSpace, kLauncher, true},
        {false, kSpace, kLauncher, true}},
       {false, false, true}},
  };
  for (const auto& c : cases) {
    // Each case gets a new filter through Dropped, so no press is carried over from the case
    // before.
    EXPECT_EQ(Dropped(c.keys), c.dropped) << c.what;
  }
}

TEST(StrayKeyReleases, OtherEventsAndOtherPlatformsPassUntouched) {
  // The callback accepts every window, so it cannot be what decides the outcome here.
  StrayKeyReleases filter([](std::uint32_t) { return true; });
  xcb_focus_in_event_t focus{};
  focus.response_type = XCB_FOCUS_IN;
  EXPECT_FALSE(filter.nativeEventFilter(QByteArray("xcb_generic_event_t"), &focus, nullptr));
  xcb_key_press_event_t release{};
  release.response_type = XCB_KEY_RELEASE;
  release.event = kLauncher;
  // A release without a press is dropped when it comes as an xcb event, as the test above shows.
  // Here the type name alone lets it through: the pointer must not be read as an xcb event on
  // another platform.
  EXPECT_FALSE(filter.nativeEventFilter(QByteArray("windows_generic_MSG"), &release, nullptr));
}

}  // namespace
}  // namespace zelvan
