#include "app/Commands.h"
#include "app/Options.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/haptics/Haptics.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

// A long simulation builds a fresh set of sound clips for every race. Whatever keeps the plays of one race
// keeps its clips too, and memory grows race after race: a run of the command line keeps none.
TEST(Commands, ASimulationKeepsNoneOfTheSoundsAndPulsesItPlayed) {
    std::string pattern = (fs::temp_directory_path() / "stackwood-commands-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    platform::AudioBackend::BuiltInRecorder().Clear();
    platform::Haptics::ClearRecorded();

    app::ParseResult parsed =
        app::ParseOptions({"--headless", "--autoplay", "--levels", "1-3", "--json", "--data-dir", pattern});
    ASSERT_TRUE(parsed.options) << parsed.err;
    std::ostringstream out, err;
    EXPECT_EQ(app::RunCommand(*parsed.options, out, err), app::kExitOk) << err.str();

    int races = 0;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        races += line.find("\"won\":true") != std::string::npos;
    EXPECT_EQ(races, 3) << out.str();
    EXPECT_TRUE(platform::AudioBackend::BuiltInRecorder().Plays().empty());
    EXPECT_TRUE(platform::Haptics::Recorded().empty());
    // The recorders are back for whoever comes next.
    EXPECT_EQ(&platform::AudioBackend::Current(), &platform::AudioBackend::BuiltInRecorder());

    platform::Store::SetCurrent(nullptr);
    fs::remove_all(pattern);
}
