// The closing banner the program prints on the text screen when it ends,
// and the check that its built-in text is intact.
#pragma once

#include <string>
#include <vector>

namespace info {

// The lines of the banner: the publisher's notice, an empty line, the
// version line ("Inkwellington version 3.0i" from the configuration block)
// and the notice and address lines.
std::vector<std::string> closing_banner_lines(int major, int minor, char revision);

// True while the banner text in the program file is the text it was built with.
bool banner_intact();

}  // namespace info
