#include "thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varlo::platform {

void GiveWayToTheWindow() {
  // On Linux a nice value belongs to the thread named by its id.
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  constexpr int kNice = 10;
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(self), kNice);
}

}  // namespace varlo::platform
