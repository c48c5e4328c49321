// The tables that name headings for links: the panel-number table (u16
// numbers, sorted, then as many u16 heading numbers) and the panel-name
// table (u16 dictionary word numbers, then u16 heading numbers).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "helpfile/book.h"

namespace ipfdoc {

// The heading whose panel number is `number`; -1 when none is.
int64_t panelheading(const ipf::Book& book, uint16_t number);
// The panel-number table: each number with its heading (of a number
// listed twice, the first).
std::map<uint16_t, uint32_t> panelnumbers(const ipf::Book& book);
// The panel-name table: each name, in small ASCII letters, with its
// heading, for names compared in any ASCII case.
std::map<std::string, uint32_t> panelnames(const ipf::Book& book);

}  // namespace ipfdoc
