/*
 * Reads the [Login] keys one by one, turns each value from UTF-8 into wide text and returns them
 * together by value, so a caller's copy does not follow later changes to the settings.
 */
#include "gui/shell/login/LoginSettings.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {
std::wstring Setting(const char* key) {
    return ::vexa::platform::Utf8ToWide(::vexa::platform::ReadSetting("Login", key));
}
}  // namespace

LoginSettings ReadLoginSettings() {
    LoginSettings settings;
    settings.hotlineDaytime = Setting("HotlineDaytime");
    settings.hotlineEvening = Setting("HotlineEvening");
    settings.authenticatorPage = Setting("AuthenticatorPage");
    settings.authenticatorCaption = Setting("AuthenticatorCaption");
    return settings;
}

}  // namespace dorvane::vexa::frontend
