#include "helpfile/threads.h"

#include <sched.h>

namespace ipf {

unsigned processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

}  // namespace ipf
