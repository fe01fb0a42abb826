#pragma once
#include "platform/core/Math.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

/// The see-through fade of big solids that stand between the camera and the object the view is about (an
/// upper floor, a stair flight, a rail): each fades out over a few frames of drawn time while it hides that
/// object and back in once it does not. Plain arithmetic on boxes, with no scene and no GL.
class OcclusionFade {
public:
    /// A solid that may hide the focus: the key of its object, its centre, rotation and full extents.
    struct Box {
        uint64_t key = 0;
        Vec3 centre{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 extent{1};
    };

    /// What is left of a box's colour alpha when it is faded all the way.
    static constexpr float kFadedAlpha = 0.22f;

    /// Whether the box hides the focus, whose feet stand at `feet`, from `eye`: the sight line to its body or
    /// to its head passes through it. A box whose longest side is short never hides a racer, and the ground
    /// right under the focus does not count.
    static bool Hides(const Vec3& eye, const Vec3& feet, const Box& box);
    /// Whether the segment from `a` to `b` passes through the box.
    static bool SegmentHitsBox(const Vec3& a, const Vec3& b, const Box& box);
    /// A fade (0 solid .. 1 faded all the way) after `seconds` more of drawn time, going out while the box
    /// hides the focus and back in once it does not.
    static float FadeAfter(float fade, bool hiding, float seconds);

    /// Steps every fade by `seconds` of drawn time: the boxes whose keys are in `hiding` fade out, every
    /// other one that is still faded comes back.
    void Step(const std::vector<uint64_t>& hiding, float seconds);
    /// 0 for a box drawn solid, up to 1 for one faded all the way, eased in and out.
    float Faded(uint64_t key) const;
    /// Boxes not drawn solid now.
    size_t fading() const { return m_fade.size(); }

private:
    std::unordered_map<uint64_t, float> m_fade;  // boxes fading out or back in, by object key
};

}  // namespace platform
