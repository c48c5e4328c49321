#include <csignal>

#include "ipfdoc/cli.h"

int main(int argc, char** argv) {
  // A file past the size limit is a failed write, reported and cleaned up
  // as any other, not a signal that ends the run.
  std::signal(SIGXFSZ, SIG_IGN);
  return ipfdoc::runcli(argc, argv, stdout, stderr);
}
