/*
 * Plain arithmetic for keeping what is drawn over the scene legible: it bounds sizes, dims
 * overlapping tags, lightens dark colours and measures fades. The functions share no state;
 * ReadableOverBlack tests its steps with Contrast, which compares two Luminance values.
 */
#include "platform/render/ScreenClutter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::clutter {

float TagScale(float pixels, float minPixels, float maxPixels) {
    if (!(pixels > 0)) return 1;
    // Raising the maximum to the minimum keeps the bounds ordered, as std::clamp requires. 40
    // pixels with a maximum of 20 gives 0.5.
    return std::clamp(pixels, minPixels, std::max(minPixels, maxPixels)) / pixels;
}

std::vector<float> GiveWay(const std::vector<Tag>& tags, const Box& focus) {
    std::vector<size_t> order(tags.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return tags[a].depth < tags[b].depth; });
    std::vector<float> ink(tags.size(), 1.0f);
    std::vector<size_t> drawn;
    // Smallest depth first, ties in input order. A dimmed tag never joins `drawn`, so it cannot
    // dim those behind it.
    for (size_t i : order) {
        bool covers = tags[i].box.Overlaps(focus);
        for (size_t j : drawn)
            if (!covers && tags[i].box.Overlaps(tags[j].box)) covers = true;
        if (covers)
            ink[i] = kGiveWayAlpha;
        else
            drawn.push_back(i);
    }
    return ink;
}

float ChipSizeLimit(float depth, float pixelsPerUnit, float screenHeight) {
    if (!(pixelsPerUnit > 0) || !(depth > 0)) return 0;
    // A unit spans pixelsPerUnit / depth pixels, so this turns a share of the screen height into
    // world units.
    return kChipMaxShare * screenHeight * depth / pixelsPerUnit;
}

float Luminance(const Color& c) {
    auto channel = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

float Contrast(const Color& a, const Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color ReadableOverBlack(const Color& c) {
    const Color black{0, 0, 0, 1};
    Color lifted = c;
    for (int step = 1; step <= 20 && Contrast(lifted, black) < kMinContrast; ++step) {
        // Blends from the original colour, not the last step; step 20 reaches white.
        const float t = static_cast<float>(step) / 20.0f;
        lifted = Color{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
    }
    return lifted;
}

float FadeShare(double since, double now, float seconds) {
    if (since < 0 || now < since) return 0;
    // No duration means fully faded at once, without dividing by zero.
    if (!(seconds > 0)) return 1;
    return static_cast<float>(std::min(1.0, (now - since) / static_cast<double>(seconds)));
}

}  // namespace platform::clutter
