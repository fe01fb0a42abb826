#include "platform/window/WindowIcon.h"

#include "WindowIconPng.h"

#include <SDL.h>

// Static, so that a test binary with its own copy of the decoder links too.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace platform {

bool SetWindowIcon(SDL_Window* window) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(kWindowIconPng, static_cast<int>(sizeof kWindowIconPng), &w, &h, &channels, 4);
    if (!pixels) return false;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    stbi_image_free(pixels);
    return icon != nullptr;
}

}  // namespace platform
