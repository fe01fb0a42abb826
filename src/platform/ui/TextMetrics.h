#pragma once
#include "platform/core/Math.h"

#include <string>

// NOLINTNEXTLINE(bugprone-reserved-identifier): SDL_ttf's own name for the type, declared ahead
struct _TTF_Font;

namespace platform {

/// The size text takes on the screen as the renderer draws a label: in the text font the renderer finds
/// (DejaVu Sans Bold), each line as high as kLineHeight ems and as wide as the font sets it at that height.
/// Needs no window or GL, so layouts can be checked headless.
class TextMetrics {
public:
    static constexpr float kLineHeight = 1.17f;  // ems per line

    TextMetrics() = default;
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    /// Opens the font; false with a message when it cannot be opened.
    bool Open(std::string& error);
    /// Width and height in pixels of `text` (lines split at '\n') drawn `em` pixels to the em. Characters
    /// the font lacks count as its missing-glyph box.
    Vec2 BlockSize(const std::string& text, float em) const;

private:
    _TTF_Font* m_font = nullptr;
    int m_lineHeight = 1;  // of the font as opened, in pixels
};

}  // namespace platform
