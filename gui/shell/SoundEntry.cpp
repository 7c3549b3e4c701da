// The entry of libVEXASound.so (gui/shell/SoundModule.h): the Qt Multimedia player.
#include "gui/shell/QtSoundPlayer.h"

extern "C" __attribute__((visibility("default"))) dorvane::vexa::frontend::SoundPlayer*
VEXASoundEntry() {
    return new dorvane::vexa::frontend::QtSoundPlayer();
}
