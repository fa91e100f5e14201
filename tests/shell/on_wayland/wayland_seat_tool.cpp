// What a desktop gives the player under a Wayland compositor, for the tests:
//   wayland-seat-tool pointer   adds a pointer to the seat (a headless
//                               compositor has none) and keeps it until killed
//   wayland-seat-tool token     prints an xdg-activation token, as a launcher
//                               gets one to hand to the program it starts
// Prints "ready" (pointer) or the token on a line, then exits 0 (token); exit 1
// when the compositor lacks what is asked.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "virtual-pointer-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  xdg_activation_v1* activation = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
    g->activation = static_cast<xdg_activation_v1*>(
        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistry = {global, globalRemove};

void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::string*>(data) = token;
}

const xdg_activation_token_v1_listener kToken = {tokenDone};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland-seat-tool: no Wayland display\n");
    return 1;
  }
  Globals g;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &g);
  wl_display_roundtrip(display);
  if (mode == "pointer") {
    if (!g.pointers || !g.seat) return 1;
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
  }
  if (mode == "token") {
    if (!g.activation) return 1;
    std::string token;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(g.activation);
    xdg_activation_token_v1_add_listener(request, &kToken, &token);
    xdg_activation_token_v1_commit(request);
    while (token.empty() && wl_display_dispatch(display) >= 0) {
    }
    if (token.empty()) return 1;
    std::printf("%s\n", token.c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: wayland-seat-tool pointer|token\n");
  return 2;
}
