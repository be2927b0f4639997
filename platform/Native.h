/*
 * Declares a factory whose caller owns the Platform it returns.
 */
#pragma once
#include <memory>
#include "platform/Platform.h"
namespace wendrel::plat {
std::unique_ptr<Platform> MakeNativePlatform();
}
