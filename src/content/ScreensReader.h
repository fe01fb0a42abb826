#pragma once
#include "content/ScreensContent.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace content {

struct Content;

/// The operations a button may be bound to, "Class.Operation".
const std::vector<std::string>& ScreenOperations();

/// Reads screens.json, parsed as `json`, and checks it against itself and the loaded scene and shop (element
/// names, parents, fonts, sprites, operations, wired fields, tap target and text sizes, buttons and texts
/// inside the canvas); throws ContentError naming the file and the field.
ScreensDef ReadScreens(const nlohmann::json& json, const Content& loaded);

}  // namespace content
