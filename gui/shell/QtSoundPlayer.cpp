#include "gui/shell/QtSoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

#include "gui/common/Folders.h"

namespace dorvane::vexa::frontend {

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

bool QtSoundPlayer::playAsync(const std::wstring& path) {
    if (!PathExists(path)) return false;
    auto& effect = effects_[path];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(QString::fromStdWString(path)));
    }
    effect->play();
    return true;
}

}  // namespace dorvane::vexa::frontend
