#pragma once
#include <map>
#include <memory>
#include <string>

#include "gui/common/UserMessages.h"

class QSoundEffect;

// Plays WAV files through Qt Multimedia without waiting; one effect per file, kept loaded.
namespace dorvane::vexa::frontend {

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    // False when the file does not exist.
    bool playAsync(const std::wstring& path) override;

private:
    std::map<std::wstring, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace dorvane::vexa::frontend
