// How the program starts its threads: the background writer of the output
// and the second thread of a conversion in chunks. Either may find no
// thread to be had and then does its work on the calling thread; tests
// pass a starter that refuses, to see both fallbacks.
#pragma once

#include <functional>
#include <thread>

namespace ipf {

// Starts `work` on a new thread. Throws, as std::thread does, when no
// thread can be started.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

inline std::thread startthread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace ipf
