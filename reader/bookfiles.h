// The help files that a search reads: the books named, and the help files
// of the folders named.
#pragma once

#include <string>
#include <vector>

#include "reader/status.h"

namespace ipfdoc {

// Whether a search of a folder takes the file `path`: its name ends in
// .inf or .hlp, in any case.
bool ishelpfilename(const std::string& path);

// `path` itself when it is not a folder; else the help files of the folder
// and its sub-folders, in name order, each named as the system joins
// paths. Links to folders are not followed, so that a walk cannot go
// round; a link to a book is taken. A folder that cannot be read, and a
// book's name that leads nowhere, are reported and set `failed`, and the
// walk goes on, as grep's does.
std::vector<std::string> bookfiles(const std::string& path, Messages& messages, bool& failed);

}  // namespace ipfdoc
