// fontconfig and FreeType loaded with dlopen (see FontLibs.h).
#include "platform/linux/x11/FontLibs.h"

#include <dlfcn.h>

namespace wendrel::plat::x11 {

namespace {

// The handles are not closed after success, because the pointers in the table need the libraries
// to stay mapped.
bool Load(FontCalls& calls, std::string& error) {
    void* fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!fc) {
        error = "libfontconfig.so.1 is not available";
        return false;
    }
    void* ft = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!ft) {
        error = "libfreetype.so.6 is not available";
        return false;
    }
// Relies on the names `calls` and `error` and returns from the function it is expanded in. The
// header's declaration gives each pointer its type, so only the symbol's name is looked up at run
// time.
#define WENDREL_FONT_RESOLVE(lib, name)                                  \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    if (!calls.name) {                                                   \
        error = "a font library lacks " #name;                           \
        return false;                                                    \
    }
#define WENDREL_FC_RESOLVE(name) WENDREL_FONT_RESOLVE(fc, name)
#define WENDREL_FT_RESOLVE(name) WENDREL_FONT_RESOLVE(ft, name)
    WENDREL_FONTCONFIG_CALLS(WENDREL_FC_RESOLVE)
    WENDREL_FREETYPE_CALLS(WENDREL_FT_RESOLVE)
#undef WENDREL_FT_RESOLVE
#undef WENDREL_FC_RESOLVE
#undef WENDREL_FONT_RESOLVE
    return true;
}

}  // namespace

// The reason of a failed load is kept and handed to each later caller too; on success `error` is
// left untouched. Nothing here locks, so calls are expected from one thread at a time.
const FontCalls* LoadFontLibs(std::string& error) {
    static FontCalls calls;
    static bool tried = false, ok = false;
    static std::string why;
    if (!tried) {
        tried = true;
        ok = Load(calls, why);
    }
    if (!ok) error = why;
    return ok ? &calls : nullptr;
}

}  // namespace wendrel::plat::x11
