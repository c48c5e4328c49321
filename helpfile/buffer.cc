/*
 * Turns block mapping off for one scope, then restores it.
 */
#include "helpfile/buffer.h"

namespace ipf {

ManyBooks::ManyBooks() : mapped_(mappingblocks()) {
  // The initialiser has already saved the old value.
  mappingblocks() = false;
  os::keepfreedmemory(true);
}

ManyBooks::~ManyBooks() {
  mappingblocks() = mapped_;
  os::keepfreedmemory(false);
}

}  // namespace ipf
