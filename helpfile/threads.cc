#include "helpfile/threads.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace ipf {

// The processors the process may run on: on Linux those of its affinity
// mask (a container or `taskset` gives it fewer than the machine has).
unsigned processors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace ipf
