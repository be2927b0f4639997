// Telling an XEmbed tray that is only a proxy for status-notifier items from
// a real one, by the names its window and process carry.
#pragma once

#include <string>

namespace wendrel::plat::sni {

// Whether an XEmbed tray's selection owner is only a proxy that hands icons
// on as status-notifier items, judged by the names its window carries.
bool IsStatusNotifierProxyName(const std::string& name);

}  // namespace wendrel::plat::sni
