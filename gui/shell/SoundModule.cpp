/*
 * Hands each sound to a player that the first playAsync fetches from the module.
 */
#include "gui/shell/SoundModule.h"

#include "gui/common/ProgramModule.h"

namespace dorvane::vexa::frontend {

ModuleSoundPlayer::ModuleSoundPlayer() = default;
ModuleSoundPlayer::~ModuleSoundPlayer() = default;

bool ModuleSoundPlayer::playAsync(const std::wstring& path) {
    SoundPlayer* player = Load();
    return player != nullptr && player->playAsync(path);
}

// Once.
SoundPlayer* ModuleSoundPlayer::Load() {
    if (tried_) return player_.get();
    // Set before the lookup, so a failed load is not tried again: later calls get the null player_
    // and playAsync returns false.
    tried_ = true;
    const ProgramModuleEntry found = FindProgramModuleEntry(kSoundModule, kSoundEntry);
    if (auto entry = reinterpret_cast<SoundEntry>(found.entry)) player_.reset(entry());
    return player_.get();
}

}  // namespace dorvane::vexa::frontend
