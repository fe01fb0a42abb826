#include "platform/render/OcclusionFade.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

constexpr float kFadeSeconds = 8.0f / 60;        // of drawn time, from solid to faded all the way
constexpr float kOccluderSide = 0.8f;            // a box whose longest side is shorter never hides a racer
constexpr float kFocusHeights[] = {0.5f, 1.1f};  // above the focus's feet: its body and its head

}  // namespace

bool OcclusionFade::SegmentHitsBox(const Vec3& a, const Vec3& b, const Box& box) {
    const Quat back = glm::conjugate(box.rotation);
    const Vec3 p = back * (a - box.centre) / box.extent, q = back * (b - box.centre) / box.extent;
    const Vec3 d = q - p;
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-6f) {
            if (std::fabs(p[i]) > 0.5f) return false;
            continue;
        }
        float t0 = (-0.5f - p[i]) / d[i], t1 = (0.5f - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

bool OcclusionFade::Hides(const Vec3& eye, const Vec3& feet, const Box& box) {
    if (std::max({box.extent.x, box.extent.y, box.extent.z}) < kOccluderSide) return false;
    for (float h : kFocusHeights) {
        // Stopping short of the racer keeps the ground it stands on out of the test.
        const Vec3 target = feet + Vec3(0, h, 0);
        if (SegmentHitsBox(eye, glm::mix(eye, target, 0.92f), box)) return true;
    }
    return false;
}

float OcclusionFade::FadeAfter(float fade, bool hiding, float seconds) {
    const float step = std::max(0.0f, seconds) / kFadeSeconds;
    return hiding ? std::min(1.0f, fade + step) : std::max(0.0f, fade - step);
}

void OcclusionFade::Step(const std::vector<uint64_t>& hiding, float seconds) {
    for (uint64_t key : hiding) m_fade.try_emplace(key, 0.0f);
    for (auto& [key, fade] : m_fade)
        fade = FadeAfter(fade, std::find(hiding.begin(), hiding.end(), key) != hiding.end(), seconds);
    std::erase_if(m_fade, [](const auto& entry) { return entry.second <= 0; });
}

float OcclusionFade::Faded(uint64_t key) const {
    auto it = m_fade.find(key);
    if (it == m_fade.end()) return 0;
    const float t = it->second;
    return t * t * (3 - 2 * t);  // eased in and out
}

}  // namespace platform
