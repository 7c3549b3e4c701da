// The program's sounds come through the module beside it: a .wav of the program's folder plays,
// a file that is not there does not.
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "gui/common/Folders.h"
#include "gui/shell/SoundModule.h"

namespace {

using namespace dorvane::vexa::frontend;

TEST(SoundModule, PlaysTheProgramsWavFilesThroughTheModule) {
    vexa_test::TestApp();
    ModuleSoundPlayer player;
    const std::wstring folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(player.playAsync(folder + L"Ding.wav"));
    EXPECT_FALSE(player.playAsync(folder + L"NoSuchSound.wav"));
}

}  // namespace
