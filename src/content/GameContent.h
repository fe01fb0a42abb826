#pragma once
#include "content/Content.h"
#include "content/ContentError.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

namespace platform {
class Scene;
}

namespace content {

/// The content folder of this build (the repository's content/).
std::string DefaultContentDir();

/// Loads every file of `dir` into plain records and checks them; throws ContentError on the first broken
/// field. No scene object is made.
Content LoadContent(const std::string& dir);
/// The same, with files already parsed by `JsonReader::Parse` read in place of the files of those names (for
/// tools that make or change content in memory).
Content LoadContent(const std::string& dir, const std::map<std::string, nlohmann::json>& parsed);

/// Number of the game scene.
inline constexpr int kGameScene = 0;

/// Registers the game scene (number 0) on `scene`; loading it, and every reload, builds the whole scene from
/// `content` in creation order.
void RegisterGameScene(platform::Scene& scene, const std::shared_ptr<const Content>& content);

}  // namespace content
