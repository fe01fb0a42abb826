/*
 * Turns a string into a rectangle of one shared texture, rendering it with SDL_ttf on first use
 * and answering from a map afterwards. Open must succeed before Get gives anything. Get splits the
 * text into runs by font, renders each, copies them side by side into one buffer and uploads that
 * at the pen, which moves along rows from the top. When no room is left, Clear forgets all
 * entries, so texture coordinates taken earlier hold only while generation() stays the same.
 */
#include "platform/render/gl/TextAtlas.h"

#include "platform/render/FontLookup.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr int kEmojiStrike = 109;  // the colour font's only bitmap size

/// Next code point of UTF-8 text; malformed bytes read as U+FFFD one byte at a time.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes that follow: 0xE2 >> 4 is 14, so two more.
    // A continuation byte in this place gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return extra == 0 ? b : 0xFFFD;
    }
    // Keeps the lead byte's payload bits, then adds six per following byte: E2 82 AC goes from 0x2
    // to 0x82 to 0x20AC.
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) {
            // Steps over the lead byte only, so the byte that broke the sequence is read again as
            // a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Takes ownership of s and frees it even if the conversion fails, which gives null. On a
// little-endian machine this format lies in memory as R, G, B, A, the order the GL upload reads.
SDL_Surface* Rgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    return c;
}

}  // namespace

// Needs the GL context current if a texture was made. The fonts are closed before TTF_Quit,
// because they belong to the library it shuts down.
TextAtlas::~TextAtlas() {
    if (m_texture) glDeleteTextures(1, &m_texture);
    if (m_font) TTF_CloseFont(m_font);
    if (m_emoji) TTF_CloseFont(m_emoji);
    if (TTF_WasInit()) TTF_Quit();
}

bool TextAtlas::Open(std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("the font library cannot start: ") + TTF_GetError();
        return false;
    }
    const std::string textFont = FindFont(TextFont());
    if (textFont.empty()) {
        error = MissingFontMessage(TextFont(), "text");
        return false;
    }
    m_font = TTF_OpenFont(textFont.c_str(), kBaseSize);
    if (!m_font) {
        error = "the font " + textFont + " cannot be opened: " + TTF_GetError();
        return false;
    }
    const std::string emojiFont = FindFont(EmojiFont());
    if (!emojiFont.empty()) m_emoji = TTF_OpenFont(emojiFont.c_str(), kEmojiStrike);
    // With m_emoji null, Get sends every character to the text font, so this is logged and not
    // treated as a failure.
    if (!m_emoji) {
        std::string why = emojiFont.empty() ? MissingFontMessage(EmojiFont(), "emoji")
                                            : "the emoji font " + emojiFont + " cannot be opened";
        SDL_Log("game: %s; emoji are left out", why.c_str());
    }
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Starts the texture fully transparent: the margins around entries are not uploaded, yet
    // linear filtering at an entry's edge can read them.
    std::vector<uint8_t> clear(static_cast<size_t>(m_size) * m_size * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_size, m_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
    // There are no mipmaps, and GL's default minifying filter would make such a texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Resets the bookkeeping only and leaves the pixels to be overwritten. Pointers handed out by Get
// dangle after this.
void TextAtlas::Clear() {
    m_entries.clear();
    m_penX = m_penY = m_rowHeight = 0;
    ++m_generation;
}

const TextAtlas::Entry* TextAtlas::Get(const std::string& text) {
    if (text.empty() || !m_font) return nullptr;
    if (auto it = m_entries.find(text); it != m_entries.end()) return &it->second;

    // Runs of characters from one font each, rendered apart and set side by side.
    std::vector<SDL_Surface*> parts;
    std::string run;
    bool runEmoji = false;
    auto flush = [&] {
        if (run.empty()) return;
        SDL_Surface* s = nullptr;
        if (runEmoji) {
            s = Rgba(TTF_RenderUTF8_Blended(m_emoji, run.c_str(), SDL_Color{255, 255, 255, 255}));
            if (s && s->h > 0) {
                // Multiplies before dividing to keep the integer precision: a 136 by 128 glyph at
                // line height 64 becomes 68 wide.
                int h = TTF_FontHeight(m_font), w = s->w * h / s->h;
                SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
                // Copies colour and alpha as they are. Blending onto the transparent target would
                // multiply the colour by alpha here, and again when the text is drawn, darkening
                // soft edges.
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect to{0, 0, w, h};
                SDL_BlitScaled(s, nullptr, scaled, &to);
                SDL_FreeSurface(s);
                s = scaled;
            }
        } else {
            s = Rgba(TTF_RenderUTF8_Blended(m_font, run.c_str(), SDL_Color{255, 255, 255, 255}));
        }
        if (s) parts.push_back(s);
        run.clear();
    };
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        uint32_t cp = NextCodePoint(text, i);
        // TTF_GlyphIsProvided takes 16 bits, so code points above 0xFFFF go straight to the emoji
        // font, ASCII stays with the text font, and those between go by what the text font has.
        bool emoji = m_emoji && cp > 0x7F && cp <= 0xFFFF
                         ? !TTF_GlyphIsProvided(m_font, static_cast<uint16_t>(cp))
                         : (m_emoji && cp > 0xFFFF);
        if (cp == 0xFE0F || cp == 0x200D)
            emoji = runEmoji;  // variation selectors and joiners stay in their run
        // Must come before runEmoji changes, since flush picks the font by it.
        if (emoji != runEmoji) flush();
        runEmoji = emoji;
        run.append(text, start, i - start);
    }
    flush();
    if (parts.empty()) return nullptr;

    int width = 0, height = TTF_FontHeight(m_font);
    for (SDL_Surface* p : parts) width += p->w, height = std::max(height, p->h);
    // Cut to what fits in the atlas beside its one-pixel margins: a wider upload is refused by GL and the
    // line would not show at all.
    width = std::min(width, m_size - 2);
    height = std::min(height, m_size - 2);
    // Starts a new row when the slot does not fit: in a 2048 atlas, a pen at 1900 and a width of
    // 200 need 2102.
    if (m_penX + width + 2 > m_size) m_penX = 0, m_penY += m_rowHeight + 2, m_rowHeight = 0;
    if (m_penY + height + 2 > m_size) Clear();

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    int x = 0;
    for (SDL_Surface* p : parts) {
        SDL_LockSurface(p);
        // Centres a part shorter than the line; the rows above and below it stay transparent.
        int dy = (height - p->h) / 2;
        for (int row = 0; row < p->h; ++row)
            for (int col = 0; col < p->w && x + col < width; ++col) {
                const uint8_t* src = static_cast<const uint8_t*>(p->pixels) +
                                     static_cast<ptrdiff_t>(row) * p->pitch + static_cast<ptrdiff_t>(col) * 4;
                std::copy(src, src + 4, &pixels[(static_cast<size_t>(row + dy) * width + x + col) * 4]);
            }
        SDL_UnlockSurface(p);
        x += p->w;
        SDL_FreeSurface(p);
    }
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, m_penX + 1, m_penY + 1, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    Entry e;
    float inv = 1.0f / static_cast<float>(m_size);
    e.u0 = static_cast<float>(m_penX + 1) * inv;
    e.v0 = static_cast<float>(m_penY + 1) * inv;
    e.u1 = static_cast<float>(m_penX + 1 + width) * inv;
    e.v1 = static_cast<float>(m_penY + 1 + height) * inv;
    e.width = width;
    e.height = height;
    m_penX += width + 2;
    m_rowHeight = std::max(m_rowHeight, height);
    // Stored after any Clear above, so the new entry survives it. The pointer stays good until the
    // next Clear, as the map does not move its elements when it grows.
    return &m_entries.emplace(text, e).first->second;
}

}  // namespace platform
