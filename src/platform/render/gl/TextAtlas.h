#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

// NOLINTNEXTLINE(bugprone-reserved-identifier): SDL_ttf's own name for the type, declared ahead
struct _TTF_Font;

namespace platform {

/// Lines of text rasterised once into one GL texture, so that every label and name tag of a frame draws from
/// the same texture. Text is rendered white (tinted when drawn) in DejaVu Sans Bold; characters that font
/// lacks come from Noto Color Emoji, in colour, scaled to the line height.
class TextAtlas {
public:
    /// Pixel height of a line of the base font; entries are this many pixels per em.
    static constexpr int kBaseSize = 64;

    struct Entry {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the texture, v0 the top
        int width = 0, height = 0;             // pixels at the base size
    };

    TextAtlas() = default;
    ~TextAtlas();
    TextAtlas(const TextAtlas&) = delete;
    TextAtlas& operator=(const TextAtlas&) = delete;

    /// Opens the fonts and makes the texture (needs a current GL context). False with a message when the
    /// text font cannot be opened; a missing emoji font only means emoji are left out.
    bool Open(std::string& error);
    /// The entry of one line; null for empty text. Renders it on first use; a full atlas starts over.
    const Entry* Get(const std::string& text);
    unsigned texture() const { return m_texture; }
    /// Entries rendered since the atlas last started over; lets a frame notice that older entries moved.
    uint64_t generation() const { return m_generation; }

private:
    void Clear();

    _TTF_Font* m_font = nullptr;
    _TTF_Font* m_emoji = nullptr;
    unsigned m_texture = 0;
    int m_size = 2048;
    int m_penX = 0, m_penY = 0, m_rowHeight = 0;
    uint64_t m_generation = 0;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace platform
