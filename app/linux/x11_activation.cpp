/*
 * Gives a window the focus on X11 and tells whether it has it, by talking to the X server over
 * Qt's own connection. An activation first records the launch's id and the time of the user's
 * action on the window, then asks the window manager to activate it, or sets the focus itself
 * where no manager announces support for that. The order matters, since the server handles one
 * connection's requests in sequence and the manager can then find the properties in place when the
 * request arrives. Without an X11 connection the functions do nothing or answer false.
 */
#include "app/linux/x11_activation.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include "app/linux/show_request_rules.h"

namespace zelvan {

namespace {

// The EWMH source indication of a pager: a request made for a direct action of the user.
constexpr std::uint32_t kSourcePager = 2;

xcb_connection_t* Connection() {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// failed request gives a null reply.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Waits for a round trip to the server on each call. The 0 for only_if_exists makes the server
// create a name it does not know yet, so XCB_ATOM_NONE comes back only on failure.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window's property, at most `most` of them.
std::vector<std::uint32_t> Values(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t property, xcb_atom_t type, std::uint32_t most) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr),
      &std::free);
  // A missing property comes back with format 0, and one of another type with an empty value; both
  // end as an empty vector.
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  return std::vector<std::uint32_t>(values, values + bytes / sizeof(std::uint32_t));
}

xcb_window_t Root(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether a window manager runs that takes _NET_ACTIVE_WINDOW requests.
bool ManagerTakesActivation(xcb_connection_t* connection, xcb_atom_t activeWindow) {
  // Without a manager the property is normally missing, so the list is empty and the caller falls
  // back to setting the focus.
  const std::vector<std::uint32_t> supported =
      Values(connection, Root(connection), Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
  return std::find(supported.begin(), supported.end(), activeWindow) != supported.end();
}

// Ends the launch's start-up sequence, in the protocol's pieces of 20 bytes; the message ends
// with its NUL.
void SendStartupRemove(xcb_connection_t* connection, xcb_window_t window,
                       const std::string& startupId) {
  const std::string message = StartupRemoveMessage(startupId);
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  // The `<=` sends the closing NUL too. For the id a_TIME5 the message has 20 characters, so a
  // second event follows at 20 with min(20, 20 + 1 - 20) = 1 byte, the NUL alone.
  for (std::size_t at = 0; at <= message.size(); at += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    // The first piece has its own type so that a listener knows where a message starts; the same
    // `window` in every event ties the pieces together.
    event.type = at == 0 ? begin : more;
    const std::size_t piece = std::min<std::size_t>(20, message.size() + 1 - at);
    std::memcpy(event.data.data8, message.c_str() + at, piece);
    xcb_send_event(connection, 0, Root(connection), XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
}

}  // namespace

bool OnX11() { return Connection() != nullptr; }

bool X11WindowHasFocus(QWidget& widget) {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const ReplyPtr<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  if (!focus) return false;
  const xcb_window_t root = Root(connection);
  // The focus may sit on a child of the window; a few steps up find it.
  xcb_window_t at = focus->focus;
  // None and pointer-root are special values, not windows to query, and past the root there is
  // nothing to find. The limit of 8 bounds the round trips, one for each step.
  for (int step = 0; step < 8 && at != XCB_NONE && at != root && at != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++step) {
    if (at == window) return true;
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr), &std::free);
    // The window may have been destroyed since the server named it.
    if (!tree) return false;
    at = tree->parent;
  }
  return false;
}

void ActivateX11Window(QWidget& widget, std::uint32_t time, const std::string& startupId) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto window = static_cast<xcb_window_t>(widget.winId());

  if (!startupId.empty()) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        Atom(connection, "_NET_STARTUP_ID"), Atom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(startupId.size()), startupId.data());
    SendStartupRemove(connection, window, startupId);
  } else {
    // An id left from an earlier launch would tie this show to a launch that has ended.
    xcb_delete_property(connection, window, Atom(connection, "_NET_STARTUP_ID"));
  }
  // XCB_CURRENT_TIME is 0, which stands here for an unknown time. Written as the user time, 0
  // would ask the manager not to focus the window when it is mapped.
  if (time != XCB_CURRENT_TIME) {
    // Qt keeps the user time on a window of its own where the window manager reads it there.
    const std::vector<std::uint32_t> userTimeWindow = Values(
        connection, window, Atom(connection, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW, 1);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        userTimeWindow.empty() ? window : userTimeWindow.front(),
                        Atom(connection, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &time);
  }
  const xcb_atom_t activeWindow = Atom(connection, "_NET_ACTIVE_WINDOW");
  if (ManagerTakesActivation(connection, activeWindow)) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activeWindow;
    // Managers may hold back an application's own request to prevent focus stealing; they usually
    // honour a pager's.
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_NONE;
    // Sent to the root with these masks, the event reaches the window manager, which selects
    // substructure redirection there.
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  } else {
    // The server ignores a time older than the last focus change; 0 means now. If the window later
    // becomes unviewable, the focus goes to its parent.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, time);
  }
  // The last requests above expect no reply, so nothing else here would push them out of xcb's
  // buffer.
  xcb_flush(connection);
}

}  // namespace zelvan
