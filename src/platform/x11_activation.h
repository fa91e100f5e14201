// Bringing an X window forward for a start the desktop launched: the startup
// notification id names the launch and carries the time of the user's action,
// which lets the window manager give the window the focus instead of only
// marking it as wanting attention.
#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace varlo::platform {

// The X server time of the user's action that a startup id carries
// ("..._TIME<n>"); 0 (the current time) when it carries none.
std::uint32_t StartupIdTime(const std::string& startupId);

// Tells the window manager that window answers the launch startupId (its
// _NET_STARTUP_ID), asks it to activate the window at the launch's time, and
// ends the launch's feedback (the busy pointer of a desktop) with a "remove"
// startup message. Does nothing for an empty id.
void ActivateForStartup(xcb_connection_t* connection, std::uint32_t window,
                        const std::string& startupId);

}  // namespace varlo::platform
