/*
 * Looks up fonts that must be installed, one that cannot exist and one reachable just through its
 * fallback file, so the results depend on the font packages of the machine.
 */
#include "platform/render/FontLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::FindFont;
using platform::FontWanted;

TEST(FontLookup, TheGamesFacesAreFoundOnThisMachine) {
    // scripts/install-deps brings both packages.
    for (const FontWanted& wanted : {platform::TextFont(), platform::EmojiFont()}) {
        SCOPED_TRACE(wanted.pattern);
        const std::string path = FindFont(wanted);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
}

TEST(FontLookup, AFaceOfTheWrongFamilyOrNoFileIsNoFace) {
    // Neither the family nor the file exists, so both ways of finding a face have to fail.
    const FontWanted nowhere{
        "No Such Family Anywhere", "No Such Family Anywhere", {"/no/such/font.ttf"}, "fonts-nowhere"};
    EXPECT_EQ(FindFont(nowhere), "") << "fontconfig's nearest face of another family is not taken";
    const std::string msg = platform::MissingFontMessage(nowhere, "text");
    EXPECT_NE(msg.find("fonts-nowhere"), std::string::npos) << msg;
    EXPECT_NE(msg.find("No Such Family Anywhere"), std::string::npos) << msg;
}

TEST(FontLookup, TheFallbackFileServesWhenFontconfigHasNoMatch) {
    // A real file taken from the game's own list; front() needs that list to have an entry.
    const std::string debian = platform::TextFont().fallbacks.front();
    ASSERT_TRUE(std::filesystem::exists(debian));
    // The missing path comes first, so the search has to go on past it to the second.
    const FontWanted wanted{
        "No Such Family Anywhere", "No Such Family Anywhere", {"/no/such.ttf", debian}, ""};
    EXPECT_EQ(FindFont(wanted), debian);
}
