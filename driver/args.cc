#include "driver/args.h"

namespace ipf {

int32_t readnumber(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > limit) value = limit;
  }
  return int32_t(negative ? -value : value);
}

}  // namespace ipf
