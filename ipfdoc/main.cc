#include "ipfdoc/cli.h"

int main(int argc, char** argv) { return ipfdoc::runcli(argc, argv, stdout, stderr); }
