#pragma once

namespace zelvan {

// The keys the launcher acts on; the windows map their toolkit's keys to these.
enum class Key { Enter, Escape, Up, Down, Delete, Other };

// The modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;

  bool operator==(const Modifiers&) const = default;
};

}  // namespace zelvan
