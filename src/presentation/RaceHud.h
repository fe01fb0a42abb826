#pragma once
#include "platform/core/Component.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <string>
#include <vector>

class Enemy;
class LevelGenerator;
class Player;
class StairHolder;
namespace platform {
class Camera;
}

/// The race HUD: the logs the player carries, the steps the stair at hand still needs, the player's place
/// among the racers, on the first levels a pointer to the next tree or stair, and at game over the place and
/// the winner on the results screen. It only reads the race.
class RaceHud : public platform::Component {
public:
    /// Stored as 1 once the player has built a whole stair; the pointer is not shown again after that.
    static constexpr const char* StairBuiltKey = "Halvarin_Stair_Built";
    /// The pointer helps on the levels up to this one.
    static constexpr int32_t HintLastLevel = 2;

    platform::Ref<::Player> player;
    platform::Ref<::LevelGenerator> levelGenerator;
    platform::Ref<platform::Camera> camera;
    platform::Ref<platform::GameObject> Hud;

    platform::Ref<platform::Label> LogCount;
    platform::Ref<platform::GameObject> StepsBox;
    platform::Ref<platform::Label> StepCount;
    platform::Ref<platform::Label> PlaceTxt;
    platform::Ref<platform::Label> PlaceOfTxt;
    platform::Ref<platform::GameObject> Hint;
    platform::Ref<platform::Label> HintTxt;
    platform::Ref<platform::Label> HintArrow;
    platform::Ref<platform::Label> ResultPlace;

    /// One racer in the standing: by floor, then by the steps it has built on its floor, then by how far
    /// along the course it stands.
    struct Entry {
        platform::Ref<::Enemy> enemy;  // null for the player
        std::string name;
        int32_t floor = 1;
        int32_t steps = 0;
        float z = 0;
        bool won = false;
    };

    // What the HUD shows, as numbers.
    int32_t logs = 0;
    int32_t stepsLeft = -1;  // of the stair at hand; -1 when the player is at none
    int32_t place = 1;       // the player's, 1 for the first
    int32_t racers = 1;
    /// What the pointer points at: 0 nothing, 1 a tree, 2 a stair.
    int32_t hintTarget = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    /// "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st".
    static std::string Ordinal(int32_t n);
    /// Every racer, the first first. A racer that has won stands first, whatever its floor.
    std::vector<Entry> Standing() const;
    /// The steps of `stair` not (yet) in the colour of the racer whose material is `own`.
    static int32_t UnbuiltSteps(const StairHolder& stair, const void* own);
    /// The results line: "2nd · Gaia won", "1st · You won".
    std::string ResultLine(bool playerWon) const;

private:
    void GameOver(bool playerWon);
    /// The floor (1, 2 or 3) a stair stands on.
    int32_t FloorOf(const StairHolder& stair) const;
    /// The stair of the player's floor whose foot or flight the player stands at; null when none.
    const StairHolder* StairAt() const;
    /// The player's stair on its floor: the one it has built most of, then the nearest.
    const StairHolder* OwnStair() const;
    void ShowHint(bool racing);
    void ShowPointer(bool shown);
    /// Puts the pointer over a world point, or at the edge of the screen towards it when it is off screen.
    void PointAt(const platform::Vec3& target);

    std::vector<platform::Ref<StairHolder>> m_stairs;
    std::vector<int32_t> m_stairFloor;
    std::vector<Entry> m_lastStanding;  // the standing of the last frame before the finish
    bool m_hintDone = false;
};
