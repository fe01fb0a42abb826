#pragma once
#include "content/Content.h"

namespace content {

/// Checks every limit the game relies on when it builds and plays a course; throws ContentError naming the
/// file, the field and the limit.
void CheckContent(const Content& c);

/// True when the two boxes share volume (touching faces do not count).
bool Overlaps(const Box& a, const Box& b);
bool Contains(const Box& box, const Vec3& point);
/// `local` moved by `offset`.
Box Moved(const Box& local, const Vec3& offset);

}  // namespace content
