#pragma once
#include <string>
#include <vector>

namespace platform {

/// A face the game draws with: what to ask fontconfig for, and where Debian's package puts it when
/// fontconfig is not there or knows no such face.
struct FontWanted {
    std::string pattern;                 // a fontconfig pattern, "DejaVu Sans:bold"
    std::string family;                  // the family a match must have; empty: any scalable face will do
    std::vector<std::string> fallbacks;  // files tried in order after fontconfig
    std::string package;                 // the Debian package that provides the face
};

/// The bold sans-serif face of every text: DejaVu Sans Bold, or fontconfig's nearest scalable face.
FontWanted TextFont();
/// The colour emoji face: Noto Color Emoji only, whose one bitmap size the text atlas scales.
FontWanted EmojiFont();

/// The file of the face, or empty when neither fontconfig nor the fallbacks have one that can be read.
std::string FindFont(const FontWanted& wanted);

/// "no usable ... font: install the package ..." for a face that was not found.
std::string MissingFontMessage(const FontWanted& wanted, const std::string& what);

}  // namespace platform
