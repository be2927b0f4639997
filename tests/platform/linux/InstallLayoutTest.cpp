// The help pages are found from the folder of the executable, whatever the
// prefix the program was installed under or built in.
#include "platform/linux/InstallLayout.h"

#include <gtest/gtest.h>

namespace wendrel::plat::lnx {
namespace {

TEST(InstallLayoutTest, HelpLiesUnderTheExecutablesPrefix) {
    const struct {
        const char* executableDir;
        const char* help;
    } cases[] = {
        {"/usr/bin/", "/usr/share/wendrel/help/index.html"},
        {"/usr/local/bin/", "/usr/local/share/wendrel/help/index.html"},
        {"/home/ana/wendrel/build/ci/app/", "/home/ana/wendrel/build/ci/share/wendrel/help/index.html"},
        {"/opt/my wendrel/bin/", "/opt/my wendrel/share/wendrel/help/index.html"},
        {"/bin/", "/share/wendrel/help/index.html"},
        // The folder could not be read: relative to the current one, as a
        // last resort (the shell call then refuses a file that is not there).
        {"./", "./../share/wendrel/help/index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(HelpDocumentFor(c.executableDir), c.help) << c.executableDir;
}

}  // namespace
}  // namespace wendrel::plat::lnx
