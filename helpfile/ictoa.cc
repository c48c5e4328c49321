/*
 * Digits are produced lowest first, then reversed; the do-while gives 0 its digit.
 */
#include "helpfile/ictoa.h"

#include <algorithm>

namespace ipf {

size_t ictoa(uint32_t value, char* buf) {
  size_t n = 0;
  do {
    buf[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  buf[n] = '\0';
  std::reverse(buf, buf + n);
  return n;
}

}  // namespace ipf
