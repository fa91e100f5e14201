/*
 * Hands a launched window over to the window manager under the X startup-notification conventions.
 * ActivateForStartup finds the window's root and stores the id in the window's _NET_STARTUP_ID
 * property. It then sends a _NET_ACTIVE_WINDOW client message stamped with the time StartupIdTime
 * takes from the id. Last, it ends the launch with a quoted "remove" message, which
 * sendStartupMessage splits into 20-byte client messages. Each atom is interned by name with its
 * own round trip, and the final flush sends whatever is still queued.
 */
#include "platform/x11_activation.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace varlo::platform {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  // A failed intern gives XCB_ATOM_NONE rather than an error, so callers send on regardless.
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  // The root is needed because the property's messages, the activation request and the startup
  // pieces all go to the root window of the window's screen.
  return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A startup notification message: the text, zero included, in pieces of 20
// bytes, the first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t from,
                        const std::string& text) {
  const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
  const std::size_t size = text.size() + 1;
  // Example: a 44-character text is 45 bytes with its zero, sent as pieces starting at 0, 20 and
  // 40; the last carries 5 bytes and the rest of its data stays zero from the event's
  // initialisation.
  for (std::size_t at = 0; at < size; at += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = from;
    event.type = at == 0 ? begin : more;
    std::memcpy(event.data.data8, text.c_str() + at, std::min<std::size_t>(20, size - at));
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
}

}  // namespace

std::uint32_t StartupIdTime(const std::string& startupId) {
  const std::size_t at = startupId.rfind("_TIME");
  if (at == std::string::npos) return 0;
  // Five skips the "_TIME" marker itself; rfind takes the last marker, so "a_TIME1_TIME42" gives
  // 42.
  const char* digits = startupId.c_str() + at + 5;
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits, &end, 10);
  // No digits, anything after them, or a value past 32 bits gives 0: "x_TIME" and "x_TIME12a" both
  // give 0, while "x_TIME1234" gives 1234.
  if (end == digits || *end != '\0' || value > 0xFFFFFFFFul) return 0;
  return static_cast<std::uint32_t>(value);
}

void ActivateForStartup(xcb_connection_t* connection, std::uint32_t window,
                        const std::string& startupId) {
  if (!connection || !window || startupId.empty()) return;
  const xcb_window_t root = rootOf(connection, window);
  // Without a root there is nowhere to send the messages, so the property is not set either.
  if (root == XCB_WINDOW_NONE) return;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                      atom(connection, "_NET_STARTUP_ID"), atom(connection, "UTF8_STRING"), 8,
                      static_cast<std::uint32_t>(startupId.size()), startupId.data());
  xcb_client_message_event_t activate{};
  activate.response_type = XCB_CLIENT_MESSAGE;
  activate.format = 32;
  activate.window = window;
  activate.type = atom(connection, "_NET_ACTIVE_WINDOW");
  // Source 1: an application acting for the user, at the time of the user's action.
  activate.data.data32[0] = 1;
  // A 0 here, from an id without a time, stands for the current time.
  activate.data.data32[1] = StartupIdTime(startupId);
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&activate));
  // Startup messages quote their values, escaping backslashes and quotes.
  std::string quoted;
  // Example: the id a"b becomes a\"b, so the message sent is remove: ID="a\"b".
  for (char c : startupId) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  sendStartupMessage(connection, root, window, "remove: ID=\"" + quoted + "\"");
  // Everything above was only queued; this sends it to the server.
  xcb_flush(connection);
}

}  // namespace varlo::platform
