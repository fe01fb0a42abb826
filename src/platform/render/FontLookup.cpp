/*
 * Turns a wanted face into the path of a font file: fontconfig is asked first, then the fixed
 * paths are tried in order, and a path is handed out only after its file could be opened. A
 * fontconfig match is refused when it is not scalable or when a family was asked for and another
 * one came back. The face descriptions are plain data that the search and the message for a failed
 * search both read.
 */
#include "platform/render/FontLookup.h"

#include <cstdio>
#include <fontconfig/fontconfig.h>

namespace platform {
namespace {

bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

/// fontconfig's best match for the pattern, if it is a scalable face of the wanted family.
std::string Match(const FontWanted& wanted) {
    // A configuration loaded for this call and destroyed at its end, so fontconfig's current one
    // is not replaced.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wanted.pattern.c_str()));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            FcBool scalable = FcFalse;
            bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
            // fontconfig answers with the nearest face it has, so only comparing the family tells
            // a real match from a substitute.
            if (ok && !wanted.family.empty())
                ok = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                     wanted.family == reinterpret_cast<const char*>(family);
            // The string belongs to the match, so it is copied before the pattern is destroyed.
            if (ok) path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

}  // namespace

FontWanted TextFont() {
    return {"DejaVu Sans:bold",
            "",
            {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
            "fonts-dejavu-core"};
}

FontWanted EmojiFont() {
    return {"Noto Color Emoji",
            "Noto Color Emoji",
            {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
            "fonts-noto-color-emoji"};
}

std::string FindFont(const FontWanted& wanted) {
    if (std::string path = Match(wanted); !path.empty() && Readable(path)) return path;
    for (const std::string& path : wanted.fallbacks)
        if (Readable(path)) return path;
    return {};
}

std::string MissingFontMessage(const FontWanted& wanted, const std::string& what) {
    return "no usable " + what + " font (" + wanted.pattern + ") was found: install the package " +
           wanted.package;
}

}  // namespace platform
