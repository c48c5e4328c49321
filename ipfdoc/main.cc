#include "ipfdoc/cli.h"
#include "os/os.h"

int main(int argc, char** argv) {
  ipf::os::Arguments args(argc, argv);
  // A file past the size limit is a failed write, reported and cleaned up
  // as any other, not a signal that ends the run.
  ipf::os::survivesizelimit();
  return ipfdoc::runcli(args.count(), args.values(), stdout, stderr);
}
