#pragma once

namespace platform {

/// The virtual joystick: two axes in -1..1 that together never leave the unit disc.
/// The front end, the autopilot or a replay set the raw stick; the player's code reads the axes.
class Joystick {
public:
    /// With snapping on, an axis whose magnitude is below this reads 0; at or above it reads -1 or 1.
    static constexpr float SnapDeadZone = 0.1f;

    /// The joystick the player's code reads.
    static Joystick& Current();
    /// Makes `joystick` current (the caller keeps it alive); null goes back to the built-in one.
    static void SetCurrent(Joystick* joystick);

    /// Horizontal axis, -1 left .. 1 right, snapped when `SnapX` is on.
    float Horizontal() const;
    /// Vertical axis, -1 back .. 1 forward, snapped when `SnapY` is on.
    float Vertical() const;

    /// NaN reads as 0; a stick longer than 1 is shortened to the unit disc, keeping its direction.
    void SetRaw(float x, float y);
    void Release() { SetRaw(0, 0); }
    float RawX() const { return m_x; }
    float RawY() const { return m_y; }

    bool SnapX = false;
    bool SnapY = false;

private:
    float m_x = 0;
    float m_y = 0;
};

}  // namespace platform
