/*
 * Answers every call with 2, the error status, and adds no message.
 */
#include "ipfdoc/commands.h"
namespace ipfdoc {
int html(const std::vector<std::string>&, const std::string&, int, Messages&) { return 2; }
}
