#pragma once

#include <functional>

namespace zelvan {

// Requests to show the window (the hot key, `zelvan --show`, a second start, the
// tray) while start-up holds the window back: while its message is up, and until the first
// rows are built. Such a request waits, and the last one waiting is carried out when the last
// hold ends, so the window comes up in front of nothing and with its rows.
class ShowRequestGate {
 public:
  // A hold on the gate for as long as it lives.
  class Hold {
   public:
    explicit Hold(ShowRequestGate* gate);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ShowRequestGate* gate_;
  };

  // Carries out `show` now, or when the gate opens if it is held.
  void Request(std::function<void()> show);
  bool Held() const { return holds_ > 0; }
  // Whether a request has been carried out: the user has had the window up.
  bool AnyShown() const { return anyShown_; }

 private:
  int holds_ = 0;
  bool anyShown_ = false;
  std::function<void()> waiting_;
};

}  // namespace zelvan
