#pragma once
#include "content/ScreensContent.h"
#include "level/LevelConfig.h"

#include "platform/core/Math.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

using platform::Color;
using platform::Vec3;

/// An axis-aligned box: centre and full size, in the local space its owner states.
struct Box {
    Vec3 center{0};
    Vec3 size{0};
};

/// A visible, solid block of scenery.
struct Block {
    Box box;
    Color color;
};

/// The designed difficulty of a range of levels: where the autopilot's share of won races and the median race
/// time should fall. Read by the balance sweep and its test; the game itself never looks at it.
struct BalanceBand {
    int32_t minLevel = 1;  // first level of the band (included)
    int32_t maxLevel = 2;  // end of the band (excluded)
    float minWinRate = 0;  // share of races the player wins, 0..1
    float maxWinRate = 1;
    float minMedianSeconds = 0;  // median race time in game seconds, start tap to finish
    float maxMedianSeconds = 0;
};

/// The limits of a person that the newcomer autopilot plays with (balance.json, "newcomer"), and the curve
/// it is designed to meet.
struct NewcomerDef {
    float reactionSeconds = 0.35f;  // from a new target or a change of plan to the stick following it
    float wanderDegrees = 20;       // the stick wanders around the aim by at most this much
    float wanderSeconds = 1.2f;     // time between two turns of the wander: how smooth it is
    float maxStick = 0.85f;         // share of a full push the stick reaches at most
    std::vector<BalanceBand> bands;
};

struct BackdropSet {
    Color top{1, 1, 1, 1};
    Color mid{1, 1, 1, 1};
    Color bot{1, 1, 1, 1};
};

struct BackdropRow {
    int32_t minLevel = 0;
    int32_t maxLevel = 2;
    std::vector<BackdropSet> colors;
};

/// A first-floor map. Positions are world positions (the map stands at the origin); stairs are relative to
/// the map object, which is the same thing here.
struct MapDef {
    std::string name;
    float groundY = 0;  // top of the walkable ground
    std::vector<Block> grounds;
    std::vector<Block> rails;  // solid edges along the ground's open sides, with openings where stairs go up
    std::vector<Vec3> trees;
    std::vector<Vec3> enemies;
    std::vector<Vec3> stairs;
    std::vector<Vec3> coins;  // coin pickups on the ground of floor 1
};

/// A floor-2 or floor-3 layout; every position is local to the layout's root.
struct FloorDef {
    std::string name;
    int32_t floorNr = 2;
    float groundY = 0;
    std::vector<Block> grounds;
    std::vector<Block> rails;  // as on a map; the near edge, where the stairs below arrive, is closed by the
                               // level generator around the stairs it places there
    std::vector<Vec3> trees;
    std::vector<Vec3> stairs;
};

/// One step of a stair; everything is in the stair's local space.
struct StepDef {
    int32_t stairNr = 0;
    Box visual;   // the step's block; its top is where a racer stands
    Box trigger;  // the volume that reports racers entering it
};

struct StairDef {
    std::string name;
    Color color{0.8f, 0.7f, 0.5f, 1};
    std::vector<StepDef> steps;
    /// The rails along both sides of every step: how far they rise above the step and how thick they are.
    float railHeight = 0;
    float railThickness = 0;
    Box start;      // the "Start" volume at the foot
    Box endBridge;  // the "EndBridge" volume at the top end
    Box box;        // the stair's own volume
    std::array<Vec3, 2> flags{};
    Vec3 startAnchor{0};
    Vec3 endAnchor{0};
    Vec3 nextFloorAnchor{0};
};

struct LogHolderDef {
    std::vector<Vec3> pieces;  // local to the tree's root
};

struct TreeKindDef {
    std::string name;
    Block trunk;
    Block top;
    Color cutColor;
    Color seeThrough;
    Box trigger;        // the tree's own volume (chopping)
    Box holderTrigger;  // the holder's volume (see-through)
    Vec3 pieceSize{0.3f, 0.1f, 0.1f};
    std::array<LogHolderDef, 2> logHolders;
};

/// The racer body the physics moves: the root sits at the feet.
struct BodyDef {
    float radius = 0.25f;
    float height = 1.0f;
    float stepHeight = 0.3f;
};

struct RacerDef {
    std::string name;
    std::string material;  // the racer's own colour material
    Color color;
    Box contact;   // "EnCol" or "PlCol"
    Box detector;  // AI racers: the larger detector volume
    Box pickup;    // the player: the volume tagged "Player"
    int32_t stackSlots = 0;
    Vec3 stackBase{0};
    float stackStep = 0.1f;
    int32_t dropPieces = 0;
    float dropRadius = 1.0f;
    float speed = 3.0f;
    float minMovZ = -2.0f;
    float maxMovZ = 11.57f;
    Vec3 spawn{0};  // the player only; AI racers stand at the map's spawn points
};

struct PodiumDef {
    Block base;
    std::array<Vec3, 3> ranks{};
};

/// An object of the game scene in creation order: either a host of named game components or an object the
/// builder makes from its own content ("build").
struct SceneObjectDef {
    std::string name;
    std::string parent;  // empty: at the top level
    bool active = true;
    std::string build;  // "", "camera", "water", "backdrop", "player"
    std::vector<std::string> components;
};

struct CameraDef {
    Vec3 position{0};
    Vec3 euler{0};
    Vec3 offset{0};
    float fieldOfView = 60;
    float lookAheadMargin = 0;   // share of the half view the next stair is kept within; 0: no look-ahead
    float lookAheadMaxPull = 0;  // how far the look-ahead may move the camera back, world units
    float lookAheadAspect = 0.5625f;  // width / height of the narrowest screen the view is kept for
};

struct SceneDef {
    int32_t testingLevel = 0;
    std::vector<SceneObjectDef> objects;
    CameraDef camera;
    Block water;
    BackdropSet backdrop;
};

struct ShopSlotDef {
    int32_t ListNr = 0;
    std::string Skin_Name;
    Color color;       // the axe head, the slot's icon
    std::string head;  // mesh of the axe head: "Box", "Cone", "Cylinder", "Sphere" or "Capsule"
};

struct ShopDef {
    int32_t initialCurrency = 0;
    std::vector<ShopSlotDef> slots;
};

/// Everything in the content folder, loaded and checked. Nothing of the scene exists yet.
struct Content {
    std::string dir;
    std::vector<Halvarin::LevelConfig> levels;  // the difficulty rows, as the level generator reads them
    std::vector<BalanceBand> bands;             // the expert autopilot's curve
    NewcomerDef newcomer;
    std::vector<BackdropRow> backdrops;
    std::vector<MapDef> maps;
    std::vector<FloorDef> floor2;
    std::vector<FloorDef> floor3;
    std::vector<StairDef> stairs;
    std::vector<TreeKindDef> trees;
    BodyDef body;
    std::vector<RacerDef> enemies;
    RacerDef player;
    PodiumDef podium;
    SceneDef scene;
    ShopDef shop;
    ScreensDef screens;
};

/// The floor-1 trees stand at this height whatever their spawn entry says.
inline constexpr float kTreeY = 0.446f;

}  // namespace content
