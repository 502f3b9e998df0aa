#pragma once

namespace zelvan {

// GIO, loaded at its first use from the folder GLib was loaded from, by its full path: a bare
// name would be looked up along LD_LIBRARY_PATH, where an empty element means the working
// folder. Null when GLib's folder is unknown or GIO cannot be loaded; never unloaded.
void* GioLibrary();

}  // namespace zelvan
