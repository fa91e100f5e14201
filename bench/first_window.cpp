// Time from a program's start to its first window on the X server:
//   first-window TIMEOUT_SECONDS PROGRAM [ARG]...
// Starts the program, waits for the first top-level window of at least
// 100 x 100 pixels to be mapped, prints the milliseconds on standard output,
// then ends the program. Exit status 1 when no window came in time.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first-window TIMEOUT_SECONDS PROGRAM [ARG]...\n");
    return 2;
  }
  const double timeout = std::atof(argv[1]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "first-window: no X display\n");
    return 2;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int rc = 1;
  const auto deadline = start + std::chrono::duration<double>(timeout);
  while (Clock::now() < deadline) {
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, 20);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr);
        if (!m->override_redirect && g && g->width >= 100 && g->height >= 100 && rc != 0) {
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
          std::printf("%.1f\n", ms);
          rc = 0;
        }
        std::free(g);
      }
      std::free(e);
    }
    if (rc == 0) break;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "first-window: %s ended before showing a window\n", argv[2]);
      xcb_disconnect(c);
      return 1;
    }
  }
  kill(pid, SIGTERM);
  // A program that ignores the request is not waited for long.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    usleep(10000);
    if (i == 199) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  xcb_disconnect(c);
  return rc;
}
