/*
 * Hands the arguments to run() and exits with its status.
 */
#include "driver/run.h"

int main(int argc, char** argv) { return ipf::run(argc, argv); }
