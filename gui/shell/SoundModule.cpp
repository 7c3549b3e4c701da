#include "gui/shell/SoundModule.h"

#include <dlfcn.h>

#include "gui/common/Folders.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

ModuleSoundPlayer::ModuleSoundPlayer() = default;
ModuleSoundPlayer::~ModuleSoundPlayer() = default;

bool ModuleSoundPlayer::playAsync(const std::wstring& path) {
    SoundPlayer* player = Load();
    return player != nullptr && player->playAsync(path);
}

// Once. Only the program's own folder is looked in, never the library search path.
SoundPlayer* ModuleSoundPlayer::Load() {
    if (tried_) return player_.get();
    tried_ = true;
    const std::wstring folder = GetProgramFolder();
    if (folder.empty()) return nullptr;
    const std::string path = ::vexa::platform::WideToUtf8(folder) + kSoundModule;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    if (auto entry = reinterpret_cast<SoundEntry>(::dlsym(module, kSoundEntry)))
        player_.reset(entry());
    return player_.get();
}

}  // namespace dorvane::vexa::frontend
