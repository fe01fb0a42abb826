#pragma once
#include "content/Content.h"

#include <iosfwd>
#include <string>

namespace content {

/// Loads and checks the content of `contentDir`, builds the game scene for the stored level in a fresh scene,
/// runs the start steps and prints the generated course as one line of JSON. Returns 0; a broken content
/// file throws ContentError.
int DumpCourse(const std::string& contentDir, std::ostream& out);

/// The course of the loaded game scene (found through its single instances) as one line of JSON, numbers
/// with three decimals. `content` names the templates.
std::string CourseJson(const Content& content);

}  // namespace content
