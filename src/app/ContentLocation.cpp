/*
 * Finds the content folder relative to the running executable and keeps a list of the places
 * tried, so that a failure can name them. The installed tree wins; the source tree is tried only
 * for a binary that sits in its own build folder.
 */
#include "app/ContentLocation.h"

#include "content/GameContent.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

// An error, such as a folder that does not exist, counts as "not the same".
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

ContentLocation FindContent(const fs::path& executable, const fs::path& buildDir,
                            const fs::path& sourceContent) {
    ContentLocation where;
    if (!executable.empty()) {
        fs::path installed = (executable.parent_path() / STACKWOOD_INSTALLED_CONTENT).lexically_normal();
        where.tried.push_back(installed);
        if (IsFolder(installed)) {
            where.dir = installed;
            return where;
        }
        if (!buildDir.empty() && SameFolder(executable.parent_path(), buildDir)) {
            where.tried.push_back(sourceContent);
            if (IsFolder(sourceContent)) where.dir = sourceContent;
        }
    }
    return where;
}

ContentLocation FindOwnContent() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // With an empty path FindContent tries nothing, and the message then leaves out its "looked
    // in" part.
    if (ec) self.clear();
    return FindContent(self, STACKWOOD_BUILD_DIR, content::DefaultContentDir());
}

std::string MissingContentMessage(const ContentLocation& where) {
    std::string msg = "no content folder was found";
    if (!where.tried.empty()) {
        msg += " (looked in";
        for (size_t i = 0; i < where.tried.size(); ++i) msg += (i ? ", " : " ") + where.tried[i].string();
        msg += ")";
    }
    return msg + "; pass the folder of the game's content with --content DIR";
}

}  // namespace app
