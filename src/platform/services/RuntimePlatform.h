#pragma once
#include <optional>
#include <string_view>

namespace platform {

enum class RuntimePlatform { Linux, Windows, MacOS, Android, IPhone, WebGL };

/// The platform the game was built for, unless a test has overridden it.
RuntimePlatform CurrentPlatform();
/// Makes `CurrentPlatform` report `platform`; an empty value restores the real one.
void OverridePlatform(std::optional<RuntimePlatform> platform);
std::string_view RuntimePlatformName(RuntimePlatform platform);

/// Frame rate the front end aims for; -1 is the platform's default (vsync on the desktop).
inline constexpr int kDefaultFrameRate = -1;
/// Any value of 0 or below means the platform's default.
void SetTargetFrameRate(int framesPerSecond);
int TargetFrameRate();

}  // namespace platform
