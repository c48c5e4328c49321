// The tables that name headings for links: the panel-number table (u16
// numbers, sorted, then as many u16 heading numbers) and the panel-name
// table (u16 dictionary word numbers, then u16 heading numbers).
#pragma once

#include <cstdint>
#include <string>

#include "helpfile/book.h"

namespace ipfdoc {

// The heading whose panel number is `number`; -1 when none is.
int64_t panelheading(const ipf::Book& book, uint16_t number);
// The heading that the panel-name table gives `name` (compared with the
// dictionary's words, any ASCII case); -1 when none.
int64_t namedheading(const ipf::Book& book, const std::string& name);

}  // namespace ipfdoc
