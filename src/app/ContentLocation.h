#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace app {

/// Where the game looks for its content, in order, and what it found.
struct ContentLocation {
    std::filesystem::path dir;                 // empty: found nowhere
    std::vector<std::filesystem::path> tried;  // every place looked in, in order
};

/// The places a binary at `executable` looks in: `../share/stackwood/content` beside it (an installed tree,
/// wherever it was moved), then `sourceContent` when the binary sits in its own build folder `buildDir`.
ContentLocation FindContent(const std::filesystem::path& executable, const std::filesystem::path& buildDir,
                            const std::filesystem::path& sourceContent);

/// The same for this process's own binary and the build it came from.
ContentLocation FindOwnContent();

/// "no content folder was found (looked in ...); pass one with --content DIR".
std::string MissingContentMessage(const ContentLocation& where);

}  // namespace app
