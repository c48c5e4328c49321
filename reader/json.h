// JSON strings: UTF-8 text quoted and escaped.
#pragma once

#include <string>
#include <string_view>

namespace ipfdoc {

std::string jsonstring(std::string_view utf8);

}  // namespace ipfdoc
