/*
 * Pairs each successful CoInitializeEx, S_FALSE included, with one CoUninitialize, which must run
 * on the same thread.
 */
#include "platform/win32/com_apartment.h"

#include <objbase.h>

namespace zelvan {

ComApartment::ComApartment()
    : entered_(
          SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}

ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}

}  // namespace zelvan
