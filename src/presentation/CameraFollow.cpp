#include "presentation/CameraFollow.h"

#include "course/StairChoice.h"
#include "course/StairHolder.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/CameraView.h"

#include "platform/core/Time.h"
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

using namespace platform;

void CameraFollow::FixedUpdate() {
    GameObject* t = target.Get();
    if (!t) return;
    float dt = Time::fixedDeltaTime();
    Vec3 p = transform().position();
    Vec3 tp = t->transform().position();
    desiredPosition = Vec3(p.x, tp.y + offset.y, tp.z + offset.z);

    // The look-ahead moves the place aimed at; both passes then glide there as they do to any offset.
    float sideways = 0;
    Vec3 foot;
    if (LookAheadMargin > 0 && NextStairFoot(*t, foot)) {
        const Vec3 rest(tp.x, desiredPosition.y, desiredPosition.z);
        const Vec2 shift = LookAheadShift(rest, tp, foot);
        const Vec3 move = transform().right() * shift.x - transform().forward() * shift.y;
        sideways = move.x;
        desiredPosition.y += move.y;
        desiredPosition.z += move.z;
    }

    // First pass: height and depth only; the sideways coordinate stays.
    float a = math::Clamp01(dt * SmoothSpeed);
    Vec3 q = p + (desiredPosition - p) * a;
    transform().SetPosition(q);

    // Second pass: towards the target's current x as well.
    float b = math::Clamp01(dt * TurnSmoothSpeed);
    Vec3 aim(t->transform().position().x + sideways, desiredPosition.y, desiredPosition.z);
    transform().SetPosition(q + (aim - q) * b);
}

bool CameraFollow::NextStairFoot(const GameObject& followed, Vec3& foot) {
    const Player* player = followed.GetComponent<Player>();
    if (!player || player->Ended || !player->LevelGenerator) return false;
    if (player->Floor != m_stairsFloor) {
        m_stairsFloor = player->Floor;
        m_stairs.clear();
        for (StairHolder* s : StairChoice::StairsOfFloor(scene(), *player->LevelGenerator, player->Floor))
            m_stairs.emplace_back(s);
    }
    std::vector<StairHolder*> stairs;
    for (auto& r : m_stairs)
        if (r) stairs.push_back(r.Get());
    const StairHolder* next =
        StairChoice::Best(stairs, followed.transform().position(), player->DefPlayerMat.get());
    if (!next) return false;
    foot = next->StairStartPos->transform().position();
    return true;
}

Vec2 CameraFollow::LookAheadShift(Vec3 rest, Vec3 racer, Vec3 stair) const {
    const Camera* cam = gameObject().GetComponent<Camera>();
    if (!cam) return Vec2(0);
    CameraView view = CameraView::Of(*cam, LookAheadAspect);
    view.position = rest;
    // Each point as the camera at rest sees it: sideways s, up h, depth d along the view.
    struct Seen {
        float s, h, d;
    };
    auto see = [&](Vec3 w) {
        const Vec3 v = w - rest;
        return Seen{glm::dot(v, view.right), glm::dot(v, view.up), glm::dot(v, view.forward)};
    };
    const Seen r = see(racer), st = see(stair);
    const float tv = view.tanHalfHeight * LookAheadMargin;  // up per unit of depth
    const float th = tv * view.aspect;                      // sideways per unit of depth
    if (!(th > 0)) return Vec2(0);

    // Going back k along the view adds k to every depth; sliding e sideways takes e off every s. The height
    // asks for a pull of its own, whatever the slide.
    const float pullForHeight = std::max({0.0f, std::fabs(r.h) / tv - r.d, std::fabs(st.h) / tv - st.d});
    // The slides that keep each point on screen at pull k: |s - e| <= th (d + k).
    auto fits = [&](float k, float& e) {
        const float lo = std::max(r.s - th * (r.d + k), st.s - th * (st.d + k));
        const float hi = std::min(r.s + th * (r.d + k), st.s + th * (st.d + k));
        if (lo > hi) return false;
        e = math::Clamp(0.0f, lo, hi);  // the smallest slide that does
        return true;
    };
    float e = 0, k = pullForHeight;
    if (!fits(k, e)) {
        // The pull at which the racer's and the stair's sideways bounds meet.
        const float gap = std::fabs(st.s - r.s);
        k = std::max(k, (gap / th - r.d - st.d) / 2);
    }
    k = std::min(k, LookAheadMaxPull);
    if (!fits(k, e)) {
        // Held back by the pull's limit: as far towards the stair as the racer stays on screen.
        const float reach = th * (r.d + k);
        e = math::Clamp(st.s, r.s - reach, r.s + reach);
    }
    return Vec2(e, k);
}
