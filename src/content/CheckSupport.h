#pragma once
#include "content/Content.h"
#include "content/ContentCheck.h"
#include "content/ContentError.h"

#include <cstdio>
#include <string>

// What the content checks share: the failure that names file, field and problem, and the numbers and boxes
// the messages and the geometry need. Only the check sources include this.
namespace content::check {

inline constexpr float kHeightTolerance = 0.06f;  // an AI racer reaches a target only within this distance
inline constexpr float kSameZ = 0.0001f;

[[noreturn]] inline void Fail(const std::string& file, const std::string& field, const std::string& problem) {
    throw ContentError(file + ": " + field + ": " + problem);
}

inline std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

inline std::string Idx(const std::string& list, size_t i) { return list + "[" + std::to_string(i) + "]"; }

inline float Top(const Box& b) { return b.center.y + b.size.y * 0.5f; }

/// The racer's contact volume when its feet stand at `feet`.
inline Box RacerAt(const RacerDef& r, const Vec3& feet) { return Moved(r.contact, feet); }

}  // namespace content::check
