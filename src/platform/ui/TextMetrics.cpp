/*
 * Measures label text with SDL_ttf. Open loads the font once at a fixed size and stores its line
 * height; BlockSize then scales those measurements to the em asked for, and gives a zero size
 * until Open has succeeded.
 */
#include "platform/ui/TextMetrics.h"

#include "platform/render/FontLookup.h"

#include <SDL_ttf.h>

#include <algorithm>

namespace platform {
namespace {

constexpr int kMeasureSize = 64;  // pixels per em the font is opened at; sizes scale from it

}  // namespace

TextMetrics::~TextMetrics() {
    if (m_font) {
        TTF_CloseFont(m_font);
        TTF_Quit();
    }
}

bool TextMetrics::Open(std::string& error) {
    if (m_font) return true;
    if (TTF_Init() != 0) {
        error = std::string("the font library cannot start: ") + TTF_GetError();
        return false;
    }
    const std::string file = FindFont(TextFont());
    m_font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), kMeasureSize);
    if (!m_font) {
        error = file.empty() ? MissingFontMessage(TextFont(), "text")
                             : "the font " + file + " cannot be opened: " + TTF_GetError();
        // Balances the TTF_Init above. The destructor calls TTF_Quit only when a font is open, so
        // a failed Open has to undo its own start, and can be tried again.
        TTF_Quit();
        return false;
    }
    m_lineHeight = std::max(1, TTF_FontHeight(m_font));
    return true;
}

Vec2 TextMetrics::BlockSize(const std::string& text, float em) const {
    if (!m_font || text.empty()) return Vec2(0);
    const float lineH = em * kLineHeight;
    float widest = 0;
    int lines = 0;
    // The `<=` counts the empty line after a final newline: "a\n" has size 2, so start 2 still
    // gets a pass and the block is two lines high.
    for (size_t start = 0; start <= text.size(); ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(m_font, line.c_str(), &w, &h) == 0)
            widest = std::max(widest, lineH * static_cast<float>(w) / static_cast<float>(m_lineHeight));
        start = end + 1;
    }
    return {widest, lineH * static_cast<float>(lines)};
}

}  // namespace platform
