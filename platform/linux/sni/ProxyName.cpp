// A proxy tray passes on no hover and no presses: an item does better there.
#include "platform/linux/sni/ProxyName.h"

#include <cctype>

namespace wendrel::plat::sni {

bool IsStatusNotifierProxyName(const std::string& name) {
    std::string lower;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("xembedsniproxy") != std::string::npos;
}

}  // namespace wendrel::plat::sni
