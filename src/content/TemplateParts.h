#pragma once
#include "content/Content.h"

#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <memory>
#include <string>
#include <vector>

class LogScript;

namespace content {

/// A material of its own for one look.
std::shared_ptr<platform::Material> Look(const std::string& name, Color color, const char* shader = "Lit");
/// A new object at `local` under `parent` (a root object for none).
platform::GameObject& Node(platform::Scene& s, const std::string& name, platform::Transform* parent,
                           const Vec3& local = Vec3(0));
platform::MeshRenderer& Mesh(platform::GameObject& o, platform::MeshKind kind, const Vec3& size,
                             std::vector<std::shared_ptr<platform::Material>> slots);
/// A box volume of `box`, given in the space whose origin is `origin` in the object's local space.
platform::BoxCollider& Volume(platform::GameObject& o, const Box& box, bool trigger,
                              const Vec3& origin = Vec3(0));
/// A visible, solid block as a child.
platform::GameObject& SolidBlock(platform::Scene& s, const std::string& name, platform::Transform* parent,
                                 const Block& b);
/// One hidden log "Log<index>": a kinematic trigger piece, loose (tagged "Logs", picked up by a racer) or a
/// piece of a tree's log holder.
LogScript& LogPiece(platform::Scene& s, platform::Transform* parent, int index, const Vec3& local,
                    const Vec3& size, const std::shared_ptr<platform::Material>& look, bool loose);

}  // namespace content
