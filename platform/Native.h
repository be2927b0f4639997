#pragma once
#include "platform/Platform.h"
#include <memory>
namespace wendrel::plat { std::unique_ptr<Platform> MakeNativePlatform(); }
