#pragma once
#include <memory>
#include <string>

#include "gui/common/UserMessages.h"

// The program's sounds through the module libVEXASound.so: Qt Multimedia and the audio
// libraries behind it (some twenty) are mapped when the first sound plays, not at start.
namespace dorvane::vexa::frontend {

inline constexpr char kSoundModule[] = "libVEXASound.so";
// extern "C" SoundPlayer* VEXASoundEntry(): a player the caller owns.
inline constexpr char kSoundEntry[] = "VEXASoundEntry";
using SoundEntry = SoundPlayer* (*)();

class ModuleSoundPlayer final : public SoundPlayer {
public:
    ModuleSoundPlayer();
    // Deletes the module's player (while the application object still lives); the module
    // itself stays loaded to the end.
    ~ModuleSoundPlayer() override;
    // False when the module could not be loaded or the player plays nothing.
    bool playAsync(const std::wstring& path) override;

private:
    SoundPlayer* Load();
    bool tried_ = false;
    std::unique_ptr<SoundPlayer> player_;
};

}  // namespace dorvane::vexa::frontend
