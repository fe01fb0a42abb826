#pragma once
#include <string>

namespace platform {

/// The GLSL of the renderer's programs, kept within what OpenGL ES 3.0 accepts. The instanced mesh programs
/// are kInstanceInputs followed by their vertex stage; the UI fragment stage takes a leading
/// "#version 330 core\n#define ICONS 0|1\n".
namespace shaders {
extern const char* const kInstanceInputs;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kTextVertex;
extern const char* const kTextFragment;
extern const char* const kGradientVertex;
extern const char* const kGradientFragment;
}  // namespace shaders

/// Compiles both stages and links them into a program (needs a current GL context). 0 with the driver's
/// message in `error` when either stage does not compile or the program does not link.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error);

}  // namespace platform
