/*
 * Checks the screen description in screens.json from three sides: the content loader, the built
 * game and the raw data. The loader tests write one mistake at a time into a copied content folder
 * and match the refusal text. The binary tests start the game in a data folder of their own, then
 * judge its dumped element rectangles, its exit code, or the coins and skins it reports and saves.
 * The last test reads the default content directly and works out text contrast itself, without
 * loader or game.
 */
#include "content/ContentTestSupport.h"

#include "platform/render/ScreenClutter.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <sys/wait.h>

namespace {

using nlohmann::json;

// Hands back a reference into the document, so assigning through it edits the JSON that is written
// out later. A name that is not there throws instead of adding an element. In the loader test that
// happens outside the try block, so a stale name in a case is not mistaken for a refusal.
json& ElementNamed(json& screens, const std::string& name) {
    for (json& e : screens["elements"])
        if (e["name"] == name) return e;
    throw std::runtime_error("no element " + name);
}

// One deliberate mistake: breakIt edits the parsed screens in memory, and field and problem are
// substrings that must both occur in the resulting error message.
struct BrokenScreen {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* field;  // what the message must name
    const char* problem;
};

class ScreensContentTest : public StoreTest {};

TEST_F(ScreensContentTest, BrokenScreensAreRefusedNamingTheFileAndTheField) {
    const BrokenScreen cases[] = {
        {"unknown operation",
         [](json& s) { ElementNamed(s, "StartGameBtn")["button"] = {"UIManager.StartRace"}; }, "button[0]",
         "'UIManager.StartRace' is not an operation"},
        {"parent missing", [](json& s) { ElementNamed(s, "StartCaption")["parent"] = "StartButton"; },
         "parent", "'StartButton'"},
        {"parent declared later", [](json& s) { ElementNamed(s, "SeasonText")["parent"] = "MainBtn"; },
         "parent", "'MainBtn'"},
        {"field wired to a missing element", [](json& s) { s["UIManager"]["fields"]["Menu"] = "StartMenu"; },
         "UIManager.fields.Menu", "'StartMenu', which does not exist"},
        {"field wired to an element without the part",
         [](json& s) { s["UIManager"]["fields"]["CurrentLevelTxt"] = "Markers"; },
         "UIManager.fields.CurrentLevelTxt", "has no label"},
        {"field missing", [](json& s) { s["UIManager"]["fields"].erase("claimCoinsBtn"); },
         "UIManager.fields.claimCoinsBtn", "is missing"},
        {"unknown font", [](json& s) { ElementNamed(s, "LevelLabel")["label"]["font"] = "comic"; },
         "label.font", "'comic'"},
        {"unknown sprite", [](json& s) { ElementNamed(s, "CoinIcon")["image"]["sprite"] = "gold"; },
         "image.sprite", "'gold'"},
        {"emoji sprite missing", [](json& s) { s["UIManager"]["OnLoseEmoji"][1] = "emoji_cry"; },
         "OnLoseEmoji", "'emoji_cry'"},
        {"no emoji", [](json& s) { s["UIManager"]["OnVictoryEmoji"] = json::array(); }, "OnVictoryEmoji",
         "at least one sprite"},
        {"skin icon missing", [](json& s) { s["sprites"].erase("skin_8"); }, "Shop.slots.iconPrefix",
         "'skin_8'"},
        {"tap target too small",
         [](json& s) {
             // Only the height is short: 40 is under the minimum of 48 while 72 is over it, so the
             // shorter side has to decide.
             ElementNamed(s, "SettingsBtn")["rect"]["size"] = {72, 40};
         },
         "rect.size", "48 canvas units"},
        {"text too small", [](json& s) { ElementNamed(s, "TapToStart")["label"]["size"] = 12; }, "label.size",
         "at least 20"},
        {"name used twice", [](json& s) { ElementNamed(s, "ClaimCaption")["name"] = "MainCaption"; }, "name",
         "used twice"},
        {"misspelt key", [](json& s) { ElementNamed(s, "Menu")["activ"] = false; }, "activ", ""},
        {"canvas not the screens' host", [](json& s) { s["canvas"]["name"] = "Level"; }, "canvas.name",
         "hosts UIManager"},
        {"unknown match mode", [](json& s) { s["canvas"]["screenMatchMode"] = "fit"; },
         "canvas.screenMatchMode", "\"expand\" or \"matchWidthOrHeight\""},
        {"a match with no use", [](json& s) { s["canvas"]["matchWidthOrHeight"] = 0.5; },
         "canvas.matchWidthOrHeight", "no use"},
        {"settings on another element", [](json& s) { s["SettingsPanel"]["host"] = "SettingsCard"; },
         "SettingsPanel.host", "UIManager.fields.Settings"},
        {"settings field missing", [](json& s) { s["SettingsPanel"]["fields"].erase("VolumeTxt"); },
         "SettingsPanel.fields.VolumeTxt", "is missing"},
        // Buttons and texts lie inside the canvas: an autopilot would still tap a button out there, a
        // player never could.
        {"button off the canvas",
         [](json& s) {
             // The x position counts from the middle of the canvas: 270 + 2090 = 2360, and half
             // the width of 360 to either side gives 2180 .. 2540. The y position counts from the
             // lower edge: 180 with half of 112 to either side gives 124 .. 236.
             ElementNamed(s, "StartGameBtn")["rect"]["pos"] = {2090, 180};
         },
         "rect",
         "the button 'StartGameBtn' spans x 2180 .. 2540, y 124 .. 236 (from the lower left); it must "
         "lie inside the 540 x 960 canvas"},
        {"button far beyond any screen",
         [](json& s) {
             // At this size the button's width vanishes in rounding, so only the start of the span
             // is matched.
             ElementNamed(s, "StartGameBtn")["rect"]["pos"] = {1e30, 180};
         },
         "rect", "the button 'StartGameBtn' spans x 1e+30"},
        {"button reaching past the lower edge",
         [](json& s) {
             // Half of the 100 high button lies below its position, so 40 - 50 = -10 puts a strip
             // of 10 units under the edge while the rest stays on the canvas.
             ElementNamed(s, "ClaimBtn")["rect"]["pos"] = {0, 40};
         },
         "rect", "the button 'ClaimBtn' spans x 110 .. 430, y -10 .. 90"},
        {"text over the top",
         [](json& s) {
             ElementNamed(s, "LevelLabel")["rect"]["pos"] = {0, 10};
         },
         "rect", "the text 'LevelLabel'"},
        {"text carried off by its panel",
         [](json& s) {
             // The card is moved but the message must name the text on it, so the check has to use
             // positions with the parents' offsets included. A shift of 600 exceeds the canvas
             // width of 540, so nothing that was inside can remain there.
             ElementNamed(s, "SettingsCard")["rect"]["pos"] = {-600, 0};
         },
         "rect", "the text 'SettingsTitle'"},
    };
    for (const BrokenScreen& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case keeps the mistakes apart; with a shared one, an earlier mistake
        // could be reported in place of the one under test.
        ContentCopy copy;
        json screens = copy.Read("screens.json");
        c.breakIt(screens);
        copy.Write("screens.json", screens);
        try {
            content::LoadContent(copy.dir());
            // Reached only when loading returns normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "the broken screens loaded";
        } catch (const content::ContentError& e) {
            const std::string m = e.what();
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(m.rfind("screens.json: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.field), std::string::npos) << m;
            EXPECT_NE(m.find(c.problem), std::string::npos) << m;
            // The whole refusal has to fit on one line.
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        }
    }
}

BinaryRun RunGame(const std::string& args) { return RunGameBinary(args, true); }

/// A fresh data folder of its own for runs of the game binary.
class GameFolderTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the path, which is why it is emptied both before and
        // after each of them.
        data = std::filesystem::temp_directory_path() / ("stackwood-ui-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
    }
    void TearDown() override {
        std::filesystem::remove_all(data);
        StoreTest::TearDown();
    }
    /// The elements of --dump-ui by name.
    std::map<std::string, json> Dump(const std::string& more = "", int width = 540, int height = 960) {
        // width and height are not passed to the game, they are only what the dump must report; a
        // caller that adds --window-size has to give the matching numbers as well.
        BinaryRun r = RunGame("--dump-ui --data-dir '" + data.string() + "' " + more);
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed run carries on
        // to the parse, which throws if the output is not JSON.
        EXPECT_EQ(r.exitCode, 0) << r.out;
        json j = json::parse(r.out);
        EXPECT_EQ(j["screen"]["width"], width);
        EXPECT_EQ(j["screen"]["height"], height);
        std::map<std::string, json> byName;
        // If a name came twice the later element would win. The tests look names up with at(), so
        // a missing element throws instead of reading as null.
        for (const json& e : j["elements"]) byName[e["name"]] = e;
        return byName;
    }
    std::filesystem::path data;
};

class DumpUiTest : public GameFolderTest {};

TEST_F(DumpUiTest, FreshFolderShowsTheStartScreenOfLevelOne) {
    auto ui = Dump();
    EXPECT_EQ(ui.at("LevelLabel")["text"], "Level 1");
    EXPECT_EQ(ui.at("CoinTotal")["text"], "0");
    EXPECT_EQ(ui.at("SeasonBadge")["parent"], "Canvas/Menu");
    EXPECT_EQ(ui.at("StartGameBtn")["button"], json({"UIManager.StartGame"}));
    EXPECT_EQ(ui.at("ProgressFill")["fill_amount"], 0.0);
    EXPECT_EQ(ui.at("BonusStar")["sprite"], "star");
    EXPECT_EQ(ui.at("Slot1")["button"], json({"SkinHolder.SelectSkin"}));
    for (const char* shown : {"Menu", "StartGameBtn", "LevelLabel", "Cube1", "ShopBtn", "SettingsBtn"})
        EXPECT_TRUE(ui.at(shown)["visible"]) << shown;
    for (const char* hidden :
         {"Hud", "EndGameView", "ClaimBtn", "Settings", "SoundOn", "ShopView", "Cube4Number"})
        EXPECT_FALSE(ui.at(hidden)["visible"]) << hidden;
    // The dump measures y downwards from the top, unlike the loader's messages, which count from
    // the lower left. A span of 124 .. 236 there would be y 724 with its lower end at 836 here.
    const json& start = ui.at("StartGameBtn")["rect"];
    EXPECT_GT(start["y"].get<double>(), 480) << "the start button sits in the lower half, in thumb reach";
    EXPECT_LE(start["y"].get<double>() + start["height"].get<double>(), 960);
    // Every shown button is a thumb-sized target, and every text readable.
    for (const auto& [name, e] : ui) {
        // Visibility is not looked at, so buttons and texts of hidden screens are held to the same
        // limits.
        if (e.contains("button")) {
            EXPECT_GE(std::min(e["rect"]["width"].get<double>(), e["rect"]["height"].get<double>()), 48)
                << name;
        }
        if (e.contains("text_size")) {
            EXPECT_GE(e["text_size"].get<double>(), 20) << name;
        }
    }
}

TEST_F(DumpUiTest, WindowSizeLaysTheScreensOutOnThatScreen) {
    // Landscape: the canvas matches the height, so the start button keeps its portrait size and height and
    // sits in the middle of the width.
    auto wide = Dump("--window-size 960x540", 960, 540);
    const json& start = wide.at("StartGameBtn")["rect"];
    // The scale is the smaller of 960 / 540 and 540 / 960, that is 0.5625, which makes the 112
    // high button 63 pixels high.
    EXPECT_NEAR(start["height"].get<double>(), 112 * 540.0 / 960, 0.01);
    EXPECT_NEAR(start["x"].get<double>() + start["width"].get<double>() / 2, 480, 0.01);
    const json& markers = wide.at("Markers")["rect"];
    EXPECT_LE(markers["y"].get<double>() + markers["height"].get<double>(), start["y"].get<double>())
        << "the level markers stay clear above the start button";
    // A tall phone: the width decides, the extra height goes between the top and the bottom rows.
    auto tall = Dump("--window-size 1080x2400", 1080, 2400);
    // The width ratio 1080 / 540 = 2 is below the height ratio 2400 / 960 = 2.5, so the 360 wide
    // button becomes 720.
    EXPECT_NEAR(tall.at("StartGameBtn")["rect"]["width"].get<double>(), 720, 0.01);
}

TEST_F(DumpUiTest, SavedLevelSetsTheMarkersAndBrokenScreensExitWithThree) {
    auto ui = Dump("--level 8");
    EXPECT_EQ(ui.at("LevelLabel")["text"], "Level 8");
    // Level 8 starts its markers at 5 and fills the progress bar, where level 1 leaves it empty.
    EXPECT_EQ(ui.at("Cube1Number")["text"], "5");
    EXPECT_EQ(ui.at("ProgressFill")["fill_amount"], 1.0);

    ContentCopy copy;
    json screens = copy.Read("screens.json");
    ElementNamed(screens, "MainBtn")["button"] = {"GameManager.Restart"};
    copy.Write("screens.json", screens);
    // --content points the game at the edited copy. The run must end with code 3 and name both the
    // file and the unknown operation in its output.
    BinaryRun r = RunGame("--dump-ui --data-dir '" + data.string() + "' --content '" + copy.dir() + "'");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.out.find("screens.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GameManager.Restart"), std::string::npos) << r.out;
}

}  // namespace

namespace {

class ShopRunTest : public GameFolderTest {};

TEST_F(ShopRunTest, RacesWithTheShopBuyAtTheStartScreenAndReportTheCoinsAndSkins) {
    {
        // The inner block closes this store before the game opens the same folder.
        std::unique_ptr<platform::Store> save = platform::Store::Open(data);
        save->SetInt("TOTALCURRENCY", 600);
    }
    BinaryRun r = RunGame("--headless --autoplay --json --races 2 --shop --data-dir '" + data.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<json> races;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') races.push_back(json::parse(line));
    // Fatal, because the checks below index both races.
    ASSERT_EQ(races.size(), 2u);
    // The first start screen buys one skin for 500; the claims then count each run's score in.
    EXPECT_EQ(races[0]["skins_owned"], 2);
    // With a score of 40, for example, the total would be 140. The second race's sum has no price
    // in it, so it also demands that nothing more is bought at the second start screen.
    EXPECT_EQ(races[0]["coins_total"], 600 - 500 + races[0]["score"].get<int>());
    EXPECT_EQ(races[1]["coins_total"], races[0]["coins_total"].get<int>() + races[1]["score"].get<int>());
    std::unique_ptr<platform::Store> save = platform::Store::Open(data);
    // The default of -1 tells a missing entry from a saved total of 0.
    EXPECT_EQ(save->GetInt("TOTALCURRENCY", -1), races[1]["coins_total"]);
}

}  // namespace

// Text over the course reads against whatever is behind it: every label of the start screen and the HUD sits
// on a plate, and where the course shows through the plate (a see-through one) or the label belongs to the
// HUD, the ink stands out at 4.5:1 from the plate laid over a black and over a white backdrop alike.
TEST(ScreensContrast, TextOverTheCourseSitsOnAPlateItStandsOutFrom) {
    std::ifstream in(content::DefaultContentDir() + "/screens.json");
    const json screens = json::parse(in);
    std::map<std::string, const json*> byName;
    for (const json& e : screens["elements"]) byName[e["name"].get<std::string>()] = &e;
    auto colour = [](const json& c) {
        return platform::Color{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
    };
    int checked = 0;
    for (const json& e : screens["elements"]) {
        if (!e.contains("label")) continue;
        const std::string name = e["name"].get<std::string>();
        std::string screen;
        const json* plate = nullptr;
        // Climbs from the label towards the canvas. The first image met, the label's own element
        // included, is the plate, and passing Menu or Hud tells which screen it belongs to. The
        // climb ends at a parent that is not itself an element.
        for (const json* at = &e; at;) {
            if (!plate && at->contains("image")) plate = at;
            const std::string parent = (*at)["parent"].get<std::string>();
            if (parent == "Menu" || parent == "Hud") screen = parent;
            if (!byName.count(parent)) break;
            at = byName.at(parent);
        }
        // Labels under neither Menu nor Hud are left out.
        if (screen.empty() || name == "Menu" || name == "Hud") continue;
        SCOPED_TRACE(name);
        ASSERT_NE(plate, nullptr) << "drawn straight over the course";
        const platform::Color ink = colour(e["label"]["color"]);
        const platform::Color p = colour((*plate)["image"]["color"]);
        // An opaque start screen plate hides the course, so having the plate is enough there. Such
        // labels do not add to the count.
        if (screen != "Hud" && p.a >= 1) continue;
        for (float backdrop : {0.0f, 1.0f}) {
            // Ordinary alpha blending: a black plate with alpha 0.5 gives 0 over black and 0.5
            // over white, the two ends of what the course can make of it.
            const platform::Color behind{p.r * p.a + backdrop * (1 - p.a), p.g * p.a + backdrop * (1 - p.a),
                                         p.b * p.a + backdrop * (1 - p.a), 1};
            EXPECT_GE(platform::clutter::Contrast(ink, behind), platform::clutter::kMinContrast)
                << "over a backdrop of " << backdrop;
        }
        ++checked;
    }
    // Keeps the test from passing emptily if renamed screens or changed parents make the loop skip
    // its labels.
    EXPECT_GE(checked, 8) << "the level label, the start hint and the HUD's texts";
}
