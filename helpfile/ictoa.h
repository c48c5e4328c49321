#pragma once

#include <cstddef>
#include <cstdint>

namespace ipf {

// Writes the decimal digits of `value` and a NUL into `buf` (11 bytes are
// always enough); returns the number of digits.
size_t ictoa(uint32_t value, char* buf);

}  // namespace ipf
