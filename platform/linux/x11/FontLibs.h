// fontconfig and FreeType, loaded at run time.
//
// The two libraries are dlopen'ed when the first popup of ours is about to
// show (usually the tray icon's tip), so a program that is only started and
// docked maps neither and its start-up stays as quick and as small as it
// was.  Their headers give us types and constants only; every call goes
// through the table below.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <string>

namespace wendrel::plat::x11 {

// Every call we make, resolved once the libraries are loaded.
#define WENDREL_FONTCONFIG_CALLS(X) \
    X(FcInitLoadConfig)             \
    X(FcConfigDestroy)              \
    X(FcConfigGetFontDirs)          \
    X(FcConfigBuildFonts)           \
    X(FcConfigSubstitute)           \
    X(FcDefaultSubstitute)          \
    X(FcStrListNext)                \
    X(FcStrListDone)                \
    X(FcDirCacheLoad)               \
    X(FcDirCacheUnload)             \
    X(FcCacheNumSubdir)             \
    X(FcCacheSubdir)                \
    X(FcPatternCreate)              \
    X(FcPatternDestroy)             \
    X(FcPatternAddString)           \
    X(FcPatternAddDouble)           \
    X(FcPatternAddInteger)          \
    X(FcPatternAddBool)             \
    X(FcPatternGetString)           \
    X(FcPatternGetInteger)          \
    X(FcPatternGetCharSet)          \
    X(FcCharSetHasChar)             \
    X(FcCharSetCopy)                \
    X(FcCharSetDestroy)             \
    X(FcFontSort)                   \
    X(FcFontSetDestroy)

#define WENDREL_FREETYPE_CALLS(X) \
    X(FT_Init_FreeType)           \
    X(FT_Done_FreeType)           \
    X(FT_New_Face)                \
    X(FT_Done_Face)               \
    X(FT_Set_Char_Size)           \
    X(FT_Select_Size)             \
    X(FT_Get_Char_Index)          \
    X(FT_Get_Advance)             \
    X(FT_Load_Glyph)              \
    X(FT_Outline_Translate)       \
    X(FT_Render_Glyph)

struct FontCalls {
#define WENDREL_FONT_FIELD(name) decltype(&::name) name = nullptr;
    WENDREL_FONTCONFIG_CALLS(WENDREL_FONT_FIELD)
    WENDREL_FREETYPE_CALLS(WENDREL_FONT_FIELD)
#undef WENDREL_FONT_FIELD
};

// The table, loaded at the first call and kept for the life of the process
// (neither library is made to be unloaded).  Null with a reason where a
// library or one of its calls is missing; a failed load is not tried again.
const FontCalls* LoadFontLibs(std::string& error);

}  // namespace wendrel::plat::x11
