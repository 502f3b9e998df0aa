#pragma once

namespace zelvan {

// COM on the calling thread, apartment-threaded with OLE1 DDE off, as the shell's "open" asks
// of its callers: shell extensions that handle a document type are COM objects. Held for the
// thread's life; the thread's COM ends with it.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // False when COM could not be had on this thread (already set up otherwise).
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

}  // namespace zelvan
