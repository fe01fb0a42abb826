#pragma once

struct SDL_Window;

namespace platform {

/// Gives the window the game's icon (the artwork the desktop entry shows). False when it cannot be decoded.
bool SetWindowIcon(SDL_Window* window);

}  // namespace platform
