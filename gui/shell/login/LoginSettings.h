#pragma once
#include <string>

// The broker's own values of the login windows, read from the settings file's [Login]
// section (README, "Settings"): the hotline numbers of the suspension and double-login
// messages, the authenticator app's introduction page and the caption of the button that
// opens it.
namespace dorvane::vexa::frontend {

struct LoginSettings {
    std::wstring hotlineDaytime;
    std::wstring hotlineEvening;
    std::wstring authenticatorPage;
    // Empty: the string table's text for the current language.
    std::wstring authenticatorCaption;
};

// Read afresh on every call; a missing key is empty.
LoginSettings ReadLoginSettings();

}  // namespace dorvane::vexa::frontend
