// fontconfig's configuration from its caches, and its matches (see FontFiles.h).
#include "platform/linux/x11/FontFiles.h"

#include <sys/stat.h>

namespace wendrel::plat::x11 {

namespace {

// Folders nest a few deep; a loop of links in them must not run forever.
constexpr int kMaxDepth = 16;

// A path that cannot be stat'ed or is no folder counts as valid, as there is nothing in it to
// scan. The subfolders come from the cache, not from reading the folder. Past the depth limit the
// answer is also true, so a loop of links ends the walk without making the caches look stale.
bool FolderValid(const FontCalls& f, FcConfig* config, const FcChar8* dir, int depth) {
    struct stat st {};
    if (stat(reinterpret_cast<const char*>(dir), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    if (depth > kMaxDepth) return true;
    // Loads the cache only where it is valid for the folder as it is now.
    FcCache* cache = f.FcDirCacheLoad(dir, config, nullptr);
    if (!cache) return false;
    bool ok = true;
    // The subfolder names belong to the cache, so it stays loaded until the recursion is done.
    for (int i = 0; ok && i < f.FcCacheNumSubdir(cache); ++i)
        ok = FolderValid(f, config, f.FcCacheSubdir(cache, i), depth + 1);
    f.FcDirCacheUnload(cache);
    return ok;
}

// At most this many fonts are kept to look for a character the match lacks.
constexpr int kMaxFallbacks = 64;

}  // namespace

bool CachesValid(const FontCalls& f, FcConfig* config) {
    FcStrList* dirs = f.FcConfigGetFontDirs(config);
    if (!dirs) return false;
    bool ok = true;
    // After a failure the list is still walked to its end, but no more folders are checked.
    while (const FcChar8* dir = f.FcStrListNext(dirs))
        if (ok) ok = FolderValid(f, config, dir, 0);
    f.FcStrListDone(dirs);
    return ok;
}

std::unique_ptr<FontFiles> FontFiles::Load(const FontCalls& f, std::string& error) {
    FcConfig* config = f.FcInitLoadConfig();
    if (!config) {
        error = "fontconfig has no configuration";
        return nullptr;
    }
    // The object owns the configuration from here on. The constructor is private, which rules out
    // make_unique.
    return std::unique_ptr<FontFiles>(new FontFiles(f, config));
}

bool FontFiles::Build(std::string& error) {
    if (built_) return true;
    if (!CachesValid(f_, config_)) {
        error = "fontconfig's caches are missing or stale";
        return false;
    }
    if (!f_.FcConfigBuildFonts(config_)) {
        error = "fontconfig found no fonts";
        return false;
    }
    // Set only on success, so a refusal is checked afresh at the next call, while a success spares
    // later calls the walk over the folders.
    built_ = true;
    return true;
}

FontFiles::~FontFiles() {
    Release();
    f_.FcConfigDestroy(config_);
}

// The charset pointers in files_ belong to the patterns of sorted_, so both are dropped together.
void FontFiles::Release() {
    files_.clear();
    if (sorted_) f_.FcFontSetDestroy(sorted_);
    sorted_ = nullptr;
}

const std::vector<FontFile>& FontFiles::Match(const FontRequest& request, double pixelSize) {
    Release();
    if (!built_) return files_;
    FcPattern* p = f_.FcPatternCreate();
    if (!p) return files_;
    // A family list: "DejaVu Serif" or "Cantarell, Noto Sans".
    std::size_t start = 0;
    // With "Cantarell, Noto Sans" (20 characters) the comma at 9 ends the first name, the second
    // runs from 10 to 20, and start = 21 ends the loop. Names are added in order of preference.
    while (start <= request.family.size()) {
        std::size_t end = request.family.find(',', start);
        if (end == std::string::npos) end = request.family.size();
        std::string name = request.family.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!name.empty()) f_.FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        start = end + 1;
    }
    f_.FcPatternAddInteger(p, FC_WEIGHT, request.weight);
    f_.FcPatternAddInteger(p, FC_SLANT, request.slant);
    f_.FcPatternAddInteger(p, FC_WIDTH, request.width);
    f_.FcPatternAddDouble(p, FC_PIXEL_SIZE, pixelSize);
    f_.FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the sort, which expects a completed pattern.
    f_.FcConfigSubstitute(config_, p, FcMatchPattern);
    f_.FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters to those before them.
    sorted_ = f_.FcFontSort(config_, p, FcTrue, nullptr, &result);
    f_.FcPatternDestroy(p);
    if (!sorted_) return files_;
    for (int i = 0; i < sorted_->nfont && static_cast<int>(files_.size()) < kMaxFallbacks; ++i) {
        FcPattern* font = sorted_->fonts[i];
        FcChar8* file = nullptr;
        if (f_.FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        int index = 0;
        // A missing index leaves face 0; a missing charset stays null, and GlyphFor then asks the
        // font itself.
        f_.FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcCharSet* charset = nullptr;
        f_.FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
        files_.push_back({reinterpret_cast<const char*>(file), index, charset});
    }
    return files_;
}

}  // namespace wendrel::plat::x11
