#pragma once

namespace platform {

/// Whether an SQLite result code met while opening or checking the save file says that the file itself is
/// damaged (it is moved aside and a fresh save starts) rather than that something around it is in the way (a
/// lock, a full disk, a permission: the file stays where it is and the game plays on in memory).
bool IsSaveDamage(int sqliteResultCode);

}  // namespace platform
