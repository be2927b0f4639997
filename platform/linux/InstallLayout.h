// Where the installed program finds what ships with it.
#pragma once

#include <string>
#include <string_view>

namespace wendrel::plat::lnx {

// The help pages are data installed under the same prefix as the program,
// <prefix>/share/wendrel/help/, found from the folder of the executable
// (<prefix>/bin/): a system may leave out /usr/share/doc, and a build tree
// (build/<preset>/app/wendrel, help in build/<preset>/share/) works the same.
// The folder ends in '/', as ExecutableDir gives it.
std::string HelpDocumentFor(std::string_view executableDir);

}  // namespace wendrel::plat::lnx
