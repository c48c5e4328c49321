/*
 * Hands the arguments, as os::Arguments presents them, to ipf::run.
 */
#include "driver/run.h"
#include "os/os.h"

int main(int argc, char** argv) {
  ipf::os::Arguments args(argc, argv);
  return ipf::run(args.count(), args.values());
}
