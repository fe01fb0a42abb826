#pragma once
#include "platform/core/Math.h"

#include <vector>

namespace platform {

/// Limits on what is drawn over the race near the camera, so that it never hides the player's racer or the
/// way: name tags of a readable size that give way, wood chips that stay small. Pure screen geometry in
/// pixels; the renderer applies it, nothing simulated reads it.
namespace clutter {

/// A name tag is drawn between these heights, in canvas units: readable, and never taller than a tap target.
constexpr float kTagMinUnits = 20;
constexpr float kTagMaxUnits = 40;
/// What is left of a tag that gives way.
constexpr float kGiveWayAlpha = 0.2f;
/// One chip of a burst is at most this share of the screen's height across.
constexpr float kChipMaxShare = 0.012f;
/// Text over the course stands out from what is behind it by at least this contrast ratio.
constexpr float kMinContrast = 4.5f;

/// Relative luminance of an sRGB colour (alpha ignored), 0 black .. 1 white.
float Luminance(const Color& c);
/// Contrast ratio of two colours, 1 .. 21.
float Contrast(const Color& a, const Color& b);
/// `c` lifted towards white just enough to read at kMinContrast on the black outline of world text.
Color ReadableOverBlack(const Color& c);

/// A felled tree is gone this long after it starts to fade.
constexpr float kFellFadeSeconds = 0.3f;

/// Axis-aligned, in pixels.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

/// The factor that brings a text `pixels` tall on screen within `minPixels`..`maxPixels`.
float TagScale(float pixels, float minPixels, float maxPixels);

/// One name tag as it would be drawn.
struct Tag {
    Box box;
    float depth = 0;  // distance from the camera along the view
};

/// The share of its ink each tag keeps (1 or kGiveWayAlpha). Nearest first, a tag gives way where it covers
/// `focus` (the player's racer) or a nearer tag that is drawn in full.
std::vector<float> GiveWay(const std::vector<Tag>& tags, const Box& focus);

/// The largest world size a chip `depth` units in front of the camera may have, with `pixelsPerUnit` the
/// screen pixels one world unit spans at depth 1 and `screenHeight` in pixels.
float ChipSizeLimit(float depth, float pixelsPerUnit, float screenHeight);

/// 0 while a fade that started at `since` (below 0: none) has not begun, rising to 1 at `seconds` after it.
float FadeShare(double since, double now, float seconds);

}  // namespace clutter
}  // namespace platform
