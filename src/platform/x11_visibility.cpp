/*
 * Lets the program learn when a window is wholly in view. WatchX11Visibility adds
 * visibility-change events to the window's event mask for this connection. ReadX11Visibility then
 * picks those events for that window out of the connection's events and reports whether the state
 * is unobscured.
 */
#include "platform/x11_visibility.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace varlo::platform {

void WatchX11Visibility(xcb_connection_t* connection, std::uint32_t window) {
  if (!connection || !window || xcb_connection_has_error(connection)) return;
  // The events the toolkit asked for on this connection stay asked for.
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr);
  if (!attributes) return;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

bool ReadX11Visibility(const void* event, std::uint32_t window, bool& wholeInView) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // Masking off the top bit also accepts the same event when it was sent with SendEvent.
  if (!generic || (generic->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
  const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(event);
  if (visibility->window != window) return false;
  // Partly obscured and fully obscured both give false.
  wholeInView = visibility->state == XCB_VISIBILITY_UNOBSCURED;
  return true;
}

}  // namespace varlo::platform
