// Which font files show a font request: fontconfig's configuration and its
// matches.
//
// The configuration is built from fontconfig's caches only.  Where a font
// folder has no valid cache (fonts installed since the caches were made, a
// fresh account), fontconfig would scan that folder's fonts and write a
// cache on the spot, hundreds of milliseconds on the GUI thread as a tip is
// due; Build then refuses, the popup shows in the core font, and the next
// popup asks again (the desktop's own programs build the caches soon).
#pragma once

#include "platform/linux/x11/FontLibs.h"
#include "platform/linux/x11/FontName.h"

#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat::x11 {

struct FontFile {
    std::string path;
    int index = 0;                 // the face in a collection
    FcCharSet* charset = nullptr;  // the characters it has; the match's
};

class FontFiles {
public:
    // The configuration files read, no font looked at yet; null with a
    // reason where there is no configuration.
    static std::unique_ptr<FontFiles> Load(const FontCalls& f, std::string& error);
    // The fonts taken from the caches, once every font folder's cache is
    // valid; false with a reason where one is missing or stale, or there
    // are no fonts.  True from then on.
    bool Build(std::string& error);
    ~FontFiles();
    FontFiles(const FontFiles&) = delete;
    FontFiles& operator=(const FontFiles&) = delete;

    // The fonts for a request at a pixel size, best first (the first is
    // fontconfig's match; the others carry the characters it lacks).  Valid
    // until the next call.
    const std::vector<FontFile>& Match(const FontRequest& request, double pixelSize);

private:
    FontFiles(const FontCalls& f, FcConfig* config) : f_(f), config_(config) {}
    void Release();

    const FontCalls& f_;
    FcConfig* config_;
    bool built_ = false;
    FcFontSet* sorted_ = nullptr;
    std::vector<FontFile> files_;
};

// Whether every folder fontconfig reads fonts from (and every folder below
// them) has a valid cache, so that building the configuration reads caches
// and scans nothing.  A folder that does not exist needs none.
bool CachesValid(const FontCalls& f, FcConfig* config);

}  // namespace wendrel::plat::x11
