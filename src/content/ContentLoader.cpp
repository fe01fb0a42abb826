/*
 * Turns a folder of JSON files into one Content object. LoadContent wraps LoadAll, which goes file
 * by file: ParseContentFile supplies the JSON, a Reader checks its keys, and one small Read
 * function per kind of record copies the fields into a plain struct. Once the tables are filled,
 * CheckContent tests them together, and only then are the screens read, because ReadScreens is
 * handed the content loaded so far. Any failure leaves by exception, so a caller never receives a
 * half-filled Content.
 */
#include "content/ContentCheck.h"
#include "content/GameContent.h"
#include "content/JsonReader.h"
#include "content/ScreensReader.h"

#include <map>

namespace content {
namespace {

using Reader = JsonReader;

// The fields are gathered in a Def first because the LevelConfig is constructed from a complete
// one. A new column needs both an entry in the key list and a line that reads it.
Halvarin::LevelConfig ReadLevelRow(const Reader& r) {
    r.ExpectKeys({"season", "seasonCol", "seasonColS", "minLevel", "maxLevel", "mapNr", "maxFloor2MapNr",
                  "maxFloor3MapNr", "thirdFloor", "maxStairNr", "setWaterDown", "enemyAmount",
                  "maxLogEnemy"});
    Halvarin::LevelConfig::Def row;
    row.season = r.Int("season");
    row.seasonCol = r.Colour("seasonCol");
    row.seasonColS = r.Colour("seasonColS");
    row.minLevel = r.Int("minLevel");
    row.maxLevel = r.Int("maxLevel");
    row.mapNr = r.Int("mapNr");
    row.maxFloor2MapNr = r.Int("maxFloor2MapNr");
    row.maxFloor3MapNr = r.Int("maxFloor3MapNr");
    row.thirdFloor = r.Bool("thirdFloor");
    row.maxStairNr = r.Int("maxStairNr");
    row.setWaterDown = r.Bool("setWaterDown");
    row.enemyAmount = r.Int("enemyAmount");
    row.maxLogEnemy = r.Int("maxLogEnemy");
    return Halvarin::LevelConfig(row);
}

// Serves two lists of balance.json: the top-level bands and the separate bands inside "newcomer".
// A change to the format therefore affects both.
BalanceBand ReadBalanceBand(const Reader& r) {
    r.ExpectKeys(
        {"minLevel", "maxLevel", "minWinRate", "maxWinRate", "minMedianSeconds", "maxMedianSeconds"});
    BalanceBand b;
    b.minLevel = r.Int("minLevel");
    b.maxLevel = r.Int("maxLevel");
    b.minWinRate = r.Float("minWinRate");
    b.maxWinRate = r.Float("maxWinRate");
    b.minMedianSeconds = r.Float("minMedianSeconds");
    b.maxMedianSeconds = r.Float("maxMedianSeconds");
    return b;
}

BackdropRow ReadBackdropRow(const Reader& r) {
    r.ExpectKeys({"minLevel", "maxLevel", "colors"});
    BackdropRow row;
    row.minLevel = r.Int("minLevel");
    row.maxLevel = r.Int("maxLevel");
    row.colors = r.List<BackdropSet>("colors", [](const Reader& c) {
        c.ExpectKeys({"top", "mid", "bot"});
        // The colours are matched to the fields of BackdropSet by position, so the order top, mid,
        // bot has to follow the struct; a swap would still compile.
        return BackdropSet{c.Colour("top"), c.Colour("mid"), c.Colour("bot")};
    });
    return row;
}

// Shared by maps and floors, so that grounds and rails have one format in both files.
std::vector<Block> ReadBlocks(const Reader& r, const std::string& key) {
    return r.List<Block>(key, [](const Reader& b) { return b.AsBlock(); });
}

MapDef ReadMap(const Reader& r) {
    r.ExpectKeys({"name", "groundY", "grounds", "rails", "trees", "enemies", "stairs", "coins"});
    MapDef m;
    m.name = r.String("name");
    m.groundY = r.Float("groundY");
    m.grounds = ReadBlocks(r, "grounds");
    m.rails = ReadBlocks(r, "rails");
    m.trees = r.Points("trees");
    m.enemies = r.Points("enemies");
    // Coins are optional: without the key the map keeps the default of MapDef, whereas the other
    // lists are read unconditionally.
    if (r.Has("coins")) m.coins = r.Points("coins");
    m.stairs = r.Points("stairs");
    return m;
}

// Reads the entries of both "floor2" and "floor3". The list an entry stands in decides where it
// ends up; floorNr is stored as given and not compared with that list here.
FloorDef ReadFloor(const Reader& r) {
    r.ExpectKeys({"name", "floorNr", "groundY", "grounds", "rails", "trees", "stairs"});
    FloorDef f;
    f.name = r.String("name");
    f.floorNr = r.Int("floorNr");
    f.groundY = r.Float("groundY");
    f.grounds = ReadBlocks(r, "grounds");
    f.rails = ReadBlocks(r, "rails");
    f.trees = r.Points("trees");
    f.stairs = r.Points("stairs");
    return f;
}

StairDef ReadStair(const Reader& r) {
    r.ExpectKeys({"name", "color", "steps", "rail", "start", "endBridge", "box", "flags", "anchors"});
    StairDef s;
    s.name = r.String("name");
    s.color = r.Colour("color");
    // The order of the steps in the file matters. BuildStair measures each step's rise from the
    // entry before it and runs the handrails from the first entry to the last, so the list has to
    // go from the foot to the top and hold at least one step.
    s.steps = r.List<StepDef>("steps", [](const Reader& st) {
        st.ExpectKeys({"stairNr", "visual", "trigger"});
        return StepDef{st.Int("stairNr"), st.BoxAt("visual"), st.BoxAt("trigger")};
    });
    // The nested "rail" object is flattened into two fields of the stair. It needs its own
    // ExpectKeys, since the call on the outer reader names only the key "rail" itself.
    Reader rail = r.Child("rail");
    rail.ExpectKeys({"height", "thickness"});
    s.railHeight = rail.Float("height");
    s.railThickness = rail.Float("thickness");
    s.start = r.BoxAt("start");
    s.endBridge = r.BoxAt("endBridge");
    s.box = r.BoxAt("box");
    Reader flags = r.Child("flags");
    // The count is tested before the elements are taken, as the next line reads indices 0 and 1
    // unconditionally. With one entry index 1 would not exist, and a third entry would be dropped
    // unnoticed. The first position becomes Flag1 in BuildStair, the second Flag2.
    if (flags.ArraySize() != 2) flags.Fail("must hold exactly 2 flag positions");
    s.flags = {flags.Element(0).AsVector(), flags.Element(1).AsVector()};
    Reader anchors = r.Child("anchors");
    anchors.ExpectKeys({"start", "end", "nextFloor"});
    s.startAnchor = anchors.Vector("start");
    s.endAnchor = anchors.Vector("end");
    s.nextFloorAnchor = anchors.Vector("nextFloor");
    return s;
}

TreeKindDef ReadTree(const Reader& r) {
    r.ExpectKeys({"name", "trunk", "top", "cutColor", "seeThrough", "trigger", "holderTrigger", "pieceSize",
                  "logHolders"});
    TreeKindDef t;
    t.name = r.String("name");
    t.trunk = r.BlockAt("trunk");
    t.top = r.BlockAt("top");
    t.cutColor = r.Colour("cutColor");
    t.seeThrough = r.Colour("seeThrough");
    t.trigger = r.BoxAt("trigger");
    t.holderTrigger = r.BoxAt("holderTrigger");
    // One size for every log piece of this kind: BuildTree passes it to each piece in both
    // holders.
    t.pieceSize = r.Vector("pieceSize");
    Reader holders = r.Child("logHolders");
    // The loop below is fixed at two rounds, matching the two holders BuildTree creates, so any
    // other length has to stop here.
    if (holders.ArraySize() != 2) holders.Fail("must hold exactly 2 log holders");
    for (size_t i = 0; i < 2; ++i) {
        Reader h = holders.Element(i);
        h.ExpectKeys({"pieces"});
        // The number of points sets the number of logs in this holder: three points give three
        // pieces, numbered 0 to 2 in BuildTree. The two holders may differ in length.
        t.logHolders[i].pieces = h.Points("pieces");
    }
    return t;
}

// Player and enemies share most fields; `player` picks the key list and the fields that differ.
// Only a player has a pickup box, a movement range in z and a spawn point, and only an enemy has a
// detector box. The fields of the other kind keep the defaults of RacerDef, so code using them
// must know which kind it holds. The branch below has to stay in step with the key lists.
RacerDef ReadRacer(const Reader& r, bool player) {
    if (player)
        r.ExpectKeys({"name", "material", "color", "contact", "pickup", "stackSlots", "stackBase",
                      "stackStep", "dropPieces", "dropRadius", "speed", "minMovZ", "maxMovZ", "spawn"});
    else
        r.ExpectKeys({"name", "material", "color", "contact", "detector", "stackSlots", "stackBase",
                      "stackStep", "dropPieces", "dropRadius", "speed"});
    RacerDef d;
    d.name = r.String("name");
    d.material = r.String("material");
    d.color = r.Colour("color");
    d.contact = r.BoxAt("contact");
    if (player) {
        d.pickup = r.BoxAt("pickup");
        d.minMovZ = r.Float("minMovZ");
        d.maxMovZ = r.Float("maxMovZ");
        d.spawn = r.Vector("spawn");
    } else {
        d.detector = r.BoxAt("detector");
    }
    d.stackSlots = r.Int("stackSlots");
    d.stackBase = r.Vector("stackBase");
    d.stackStep = r.Float("stackStep");
    d.dropPieces = r.Int("dropPieces");
    d.dropRadius = r.Float("dropRadius");
    d.speed = r.Float("speed");
    return d;
}

SceneObjectDef ReadSceneObject(const Reader& r) {
    r.ExpectKeys({"name", "parent", "active", "build", "components"});
    SceneObjectDef o;
    o.name = r.String("name");
    // The four optional keys are each tested first, so an object that gives just a name keeps the
    // defaults of SceneObjectDef for the rest.
    if (r.Has("parent")) o.parent = r.String("parent");
    if (r.Has("active")) o.active = r.Bool("active");
    if (r.Has("build")) o.build = r.String("build");
    if (r.Has("components"))
        o.components = r.List<std::string>("components", [](const Reader& c) {
            // Testing the type here lets Fail report the entry. Otherwise get would throw the JSON
            // library's own exception, which LoadContent can only report with the folder's name.
            if (!c.value().is_string()) c.Fail("must be a component name");
            return c.value().get<std::string>();
        });
    return o;
}

/// Files already parsed, by file name, read in place of the files of the content folder.
using Parsed = std::map<std::string, nlohmann::json>;

// Returns a reference either into `parsed` or to `storage`, so both must outlive its use; that is
// why callers declare `storage` before the Reader. When the name is found in `parsed`, the folder
// is not touched and `storage` stays as it was.
const nlohmann::json& ParseContentFile(const std::string& dir, const std::string& file, const Parsed& parsed,
                                       nlohmann::json& storage) {
    if (auto it = parsed.find(file); it != parsed.end()) return it->second;
    storage = Reader::ParseFile(dir, file);
    return storage;
}

/// The list under `key`, the only key of `dir/file`.
template <class T>
std::vector<T> ReadListFile(const std::string& dir, const Parsed& parsed, const char* file, const char* key,
                            const std::function<T(const Reader&)>& read) {
    nlohmann::json storage;
    const nlohmann::json& json = ParseContentFile(dir, file, parsed, storage);
    Reader r(file, json);
    r.ExpectKeys({key});
    return r.List<T>(key, read);
}

}  // namespace

namespace {

Content LoadAll(const std::string& dir, const Parsed& parsed) {
    Content c;
    c.dir = dir;
    // The element type is written out because the compiler cannot deduce it from a plain function
    // such as ReadLevelRow when the parameter is a std::function.
    c.levels = ReadListFile<Halvarin::LevelConfig>(dir, parsed, "levels.json", "rows", ReadLevelRow);
    {
        // Each block like this one keeps its parsed JSON only until its closing brace, so the
        // files' trees do not pile up in memory during the load.
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "balance.json", parsed, storage);
        Reader r("balance.json", json);
        r.ExpectKeys({"bands", "newcomer"});
        c.bands = r.List<BalanceBand>("bands", ReadBalanceBand);
        Reader n = r.Child("newcomer");
        n.ExpectKeys({"reactionSeconds", "wanderDegrees", "wanderSeconds", "maxStick", "bands"});
        c.newcomer.reactionSeconds = n.Float("reactionSeconds");
        c.newcomer.wanderDegrees = n.Float("wanderDegrees");
        c.newcomer.wanderSeconds = n.Float("wanderSeconds");
        c.newcomer.maxStick = n.Float("maxStick");
        c.newcomer.bands = n.List<BalanceBand>("bands", ReadBalanceBand);
    }
    c.backdrops = ReadListFile<BackdropRow>(dir, parsed, "backdrops.json", "rows", ReadBackdropRow);
    c.maps = ReadListFile<MapDef>(dir, parsed, "maps.json", "maps", ReadMap);
    {
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "floors.json", parsed, storage);
        Reader r("floors.json", json);
        r.ExpectKeys({"floor2", "floor3"});
        c.floor2 = r.List<FloorDef>("floor2", ReadFloor);
        c.floor3 = r.List<FloorDef>("floor3", ReadFloor);
    }
    c.stairs = ReadListFile<StairDef>(dir, parsed, "stairs.json", "stairs", ReadStair);
    c.trees = ReadListFile<TreeKindDef>(dir, parsed, "trees.json", "kinds", ReadTree);
    {
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "racers.json", parsed, storage);
        Reader r("racers.json", json);
        r.ExpectKeys({"body", "enemies", "player"});
        Reader body = r.Child("body");
        body.ExpectKeys({"radius", "height", "stepHeight"});
        c.body = {body.Float("radius"), body.Float("height"), body.Float("stepHeight")};
        // The list reader passes only a Reader, so the lambda supplies the flag that marks these
        // racers as enemies.
        c.enemies = r.List<RacerDef>("enemies", [](const Reader& e) { return ReadRacer(e, false); });
        c.player = ReadRacer(r.Child("player"), true);
    }
    {
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "podium.json", parsed, storage);
        Reader r("podium.json", json);
        r.ExpectKeys({"base", "ranks"});
        c.podium.base = r.BlockAt("base");
        Reader ranks = r.Child("ranks");
        if (ranks.ArraySize() != 3) ranks.Fail("must hold exactly 3 places");
        // The order in the file is the ranking: BuildPodium uses entry 0 for Rank1Pos, entry 1 for
        // Rank2Pos and entry 2 for Rank3Pos.
        for (size_t i = 0; i < 3; ++i) c.podium.ranks[i] = ranks.Element(i).AsVector();
    }
    {
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "scene.json", parsed, storage);
        Reader r("scene.json", json);
        r.ExpectKeys({"testingLevel", "objects", "camera", "water", "backdrop"});
        c.scene.testingLevel = r.Int("testingLevel");
        c.scene.objects = r.List<SceneObjectDef>("objects", ReadSceneObject);
        Reader cam = r.Child("camera");
        cam.ExpectKeys({"position", "euler", "offset", "fieldOfView", "lookAhead"});
        // This assignment replaces the whole camera, so the look-ahead fields have to be set after
        // it; set earlier, they would be overwritten.
        c.scene.camera = {cam.Vector("position"), cam.Vector("euler"), cam.Vector("offset"),
                          cam.Float("fieldOfView")};
        Reader ahead = cam.Child("lookAhead");
        ahead.ExpectKeys({"margin", "maxPull", "aspect"});
        c.scene.camera.lookAheadMargin = ahead.Float("margin");
        c.scene.camera.lookAheadMaxPull = ahead.Float("maxPull");
        c.scene.camera.lookAheadAspect = ahead.Float("aspect");
        c.scene.water = r.BlockAt("water");
        Reader bd = r.Child("backdrop");
        bd.ExpectKeys({"top", "mid", "bot"});
        c.scene.backdrop = {bd.Colour("top"), bd.Colour("mid"), bd.Colour("bot")};
    }
    {
        nlohmann::json storage;
        const nlohmann::json& json = ParseContentFile(dir, "shop.json", parsed, storage);
        Reader r("shop.json", json);
        r.ExpectKeys({"initialCurrency", "slots"});
        c.shop.initialCurrency = r.Int("initialCurrency");
        c.shop.slots = r.List<ShopSlotDef>("slots", [](const Reader& s) {
            s.ExpectKeys({"ListNr", "Skin_Name", "color", "head"});
            return ShopSlotDef{s.Int("ListNr"), s.String("Skin_Name"), s.Colour("color"), s.String("head")};
        });
    }
    // Has to follow all the tables above, since some checks span several files, such as the
    // courses that a difficulty row can draw. The screens are not read yet, so a limit on them
    // cannot be tested at this point.
    CheckContent(c);
    {
        nlohmann::json storage;
        c.screens = ReadScreens(ParseContentFile(dir, "screens.json", parsed, storage), c);
    }
    return c;
}

}  // namespace

Content LoadContent(const std::string& dir) { return LoadContent(dir, {}); }

// Entries of `parsed` replace files one by one: with only "maps.json" in it, the maps come from
// memory and everything else from `dir`. Names must match exactly; an entry under another name is
// never looked up.
Content LoadContent(const std::string& dir, const std::map<std::string, nlohmann::json>& parsed) {
    try {
        // A ContentError thrown inside passes through unchanged, because it is not a JSON
        // exception, and so keeps its more precise message.
        return LoadAll(dir, parsed);
    } catch (const nlohmann::json::exception& e) {
        // The readers check every type first; this edge only keeps a slip from stopping the game unexplained.
        throw ContentError(std::string("the content folder ") + dir +
                           " holds a value the loader cannot read: " + e.what());
    }
}

}  // namespace content
