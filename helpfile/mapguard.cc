#include "helpfile/mapguard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace ipf {

namespace {

// The watched mappings. The handler reads them without a lock, so every
// field is atomic and a slot is published by its size last.
struct Slot {
  std::atomic<uintptr_t> start{0};
  std::atomic<size_t> size{0};
  std::atomic<bool> changed{false};
};
constexpr int kSlots = 8;
Slot slots[kSlots];

std::mutex installing;
bool installed = false;
struct sigaction previous;

void onbus(int sig, siginfo_t* info, void* context) {
  uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& s : slots) {
    uintptr_t start = s.start.load();
    size_t size = s.size.load();
    if (size == 0 || at < start || at - start >= size) continue;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    void* zero = mmap(reinterpret_cast<void*>(at & ~(page - 1)), page, PROT_READ,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zero == MAP_FAILED) break;
    s.changed.store(true);
    return;
  }
  // Not a page of a watched mapping: whatever would have happened without
  // the guard happens now.
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
    previous.sa_handler(sig);
  } else {
    signal(sig, SIG_DFL);
    raise(sig);
  }
}

void install() {
  std::lock_guard<std::mutex> lock(installing);
  if (installed) return;
  struct sigaction action = {};
  action.sa_sigaction = onbus;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  installed = sigaction(SIGBUS, &action, &previous) == 0;
}

}  // namespace

MapGuard::MapGuard(const void* start, size_t size) {
  if (size == 0) return;
  install();
  std::lock_guard<std::mutex> lock(installing);
  if (!installed) return;
  for (int k = 0; k < kSlots; ++k) {
    if (slots[k].size.load() != 0) continue;
    slots[k].changed.store(false);
    slots[k].start.store(reinterpret_cast<uintptr_t>(start));
    slots[k].size.store(size);
    slot_ = k;
    return;
  }
}

MapGuard::~MapGuard() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(installing);
  slots[slot_].size.store(0);
}

bool MapGuard::changed() const { return slot_ >= 0 && slots[slot_].changed.load(); }

}  // namespace ipf
