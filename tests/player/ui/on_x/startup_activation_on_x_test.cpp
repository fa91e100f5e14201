// A later start's window activation on a real X server: what a window
// manager is told, as another client listening on the root window sees it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/x11_activation.h"

namespace varlo::platform::test {
namespace {

// Owns a reply that xcb allocates with malloc, so it is released with std::free when it goes out
// of scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Interns the atom with only_if_exists set to 0, so the name is created on the server if it is
// new; this is a round trip, and a failed reply gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// StartupIdTime reads the digits after the last "_TIME" marker. No marker, a non-digit, trailing
// letters or a value of 2^32 or more all give 0, and "a_TIME1_TIME2" gives 2.
TEST(StartupActivation, TheTimeComesFromTheId) {
  const struct {
    const char* id;
    std::uint32_t time;
  } cases[] = {{"kwin-1234-host-kstart_TIME56789", 56789u},
               {"sway-launch_TIME0", 0u},
               {"no-time-here", 0u},
               {"x_TIMEsoon", 0u},
               {"x_TIME12y", 0u},
               {"x_TIME4294967296", 0u},
               {"a_TIME1_TIME2", 2u}};
  for (const auto& c : cases) EXPECT_EQ(StartupIdTime(c.id), c.time) << c.id;
}

TEST(StartupActivation, TheWindowManagerHearsOfTheLaunchAndItsEnd) {
  // Another client stands where a window manager would.
  xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(wm));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(wm)).data->root;
  // Only one client may select substructure redirect on the root window, so this assertion fails
  // if a real window manager is already running.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  ASSERT_EQ(xcb_request_check(wm, xcb_change_window_attributes_checked(
                                      wm, root, XCB_CW_EVENT_MASK, &mask)),
            nullptr);

  QWidget window;
  window.resize(200, 100);
  const auto id = static_cast<std::uint32_t>(window.winId());
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  const std::string startupId = "launcher-7-host-\"varlo\"_TIME4242";
  // The activation goes out on the application's own connection, while the listener reads on its
  // own connection.
  ActivateForStartup(x11->connection(), id, startupId);

  bool activated = false;
  std::string startupMessage;
  const xcb_atom_t active = Atom(wm, "_NET_ACTIVE_WINDOW");
  const xcb_atom_t begin = Atom(wm, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(wm, "_NET_STARTUP_INFO");
  xcb_flush(wm);
  // The message ends with its zero byte.
  for (int i = 0; i < 2000 && !(activated && startupMessage.find('\0') != std::string::npos);
       ++i) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> e(xcb_poll_for_event(wm),
                                                                  &std::free);
    if (!e) {
      QTest::qWait(5);
      continue;
    }
    // The high bit of response_type marks an event sent by another client with SendEvent; masking
    // it off lets the forwarded client messages through.
    if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
    if (m->type == active && m->window == id) {
      activated = true;
      // Per EWMH, source indication 1 means a normal application, and the timestamp 4242 is taken
      // from the id's _TIME part.
      EXPECT_EQ(m->data.data32[0], 1u);
      EXPECT_EQ(m->data.data32[1], 4242u);
    } else if (m->type == begin || m->type == more) {
      // Each startup-info event carries 20 bytes of the message; a BEGIN event starts a new
      // message and the others extend it.
      if (m->type == begin) startupMessage.clear();
      startupMessage.append(reinterpret_cast<const char*>(m->data.data8), 20);
    }
  }
  EXPECT_TRUE(activated);
  // Inside ID="..." the quotes of the id are escaped with a backslash.
  EXPECT_EQ(startupMessage.substr(0, startupMessage.find('\0')),
            "remove: ID=\"launcher-7-host-\\\"varlo\\\"_TIME4242\"");

  // Reads up to 1024 32-bit units of the window's _NET_STARTUP_ID, of any type; the stored value
  // is the raw id, without the escaping.
  Reply<xcb_get_property_reply_t> property(
      xcb_get_property_reply(wm,
                             xcb_get_property(wm, 0, id, Atom(wm, "_NET_STARTUP_ID"),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                             nullptr),
      &std::free);
  ASSERT_TRUE(property);
  EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                        xcb_get_property_value_length(property.get())),
            startupId);
  xcb_disconnect(wm);
}

}  // namespace
}  // namespace varlo::platform::test
