#include "gui/shell/QtSoundPlayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include "gui/common/Folders.h"

namespace dorvane::vexa::frontend {

QtSoundPlayer::QtSoundPlayer() = default;
// Qt reads a sound on a loading thread of its own. A read still running when the process exits
// meets Qt's sample cache being torn down, which waits for that thread while holding the lock the
// read needs (the exit hangs) or frees what the read uses (it crashes). So the reads this player
// started end before it goes: the effects are kept until none is loading, for at most 5 s.
QtSoundPlayer::~QtSoundPlayer() {
    const auto loading = [this] {
        for (const auto& [path, effect] : effects_)
            if (effect->status() == QSoundEffect::Loading) return true;
        return false;
    };
    if (QCoreApplication::instance() == nullptr || !loading()) return;
    QEventLoop wait;
    for (const auto& [path, effect] : effects_)
        QObject::connect(effect.get(), &QSoundEffect::statusChanged, &wait, [&] {
            if (!loading()) wait.quit();
        });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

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
