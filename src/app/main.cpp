#include "app/Options.h"
#include "app/Runner.h"
#include "content/DumpCourse.h"
#include "content/GameContent.h"
#include "platform/store/Store.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::ParseOptions(args);
    if (!parsed.out.empty()) std::cout << parsed.out;
    if (!parsed.err.empty()) std::cerr << parsed.err;
    if (!parsed.options) return parsed.exitCode;
    const app::Options& o = *parsed.options;

    platform::Store& store = platform::Store::UseDataDir(o.dataDir.empty() ? platform::DefaultDataDir()
                                                                            : std::filesystem::path(o.dataDir));
    if (o.level) store.SetInt("Halvarin_SAVED_LEVEL", *o.level);
    if (o.dumpCourse) {
        try {
            return content::DumpCourse(o.contentDir.empty() ? content::DefaultContentDir() : o.contentDir, std::cout);
        } catch (const content::ContentError& e) {
            std::cerr << "game: broken content: " << e.what() << '\n';
            return app::kExitBrokenContent;
        }
    }

    platform::Scene scene;
    app::Runner runner(scene, o.frameTime);
    uint64_t frames = runner.RunFor(o.seconds);
    std::printf("{\"frames\": %llu, \"game_time_s\": %.3f}\n", static_cast<unsigned long long>(frames),
                scene.time());
    return app::kExitOk;
}
