/*
 * Carries the configuration between an ini file and the fields of one object. Tables pair a key
 * with a member pointer, and load and save walk the same tables, so an entry added to one is both
 * read and written. A load also remembers which file it read, because a later save may start from
 * that file. Load has to come before save: saving an object that never loaded writes its initial
 * values over the user's.
 */
#include "gui/settings/AppConfig.h"

#include "gui/common/Folders.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsText.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr const wchar_t* kLanguageSection = L"Language";
constexpr const wchar_t* kAddressSection = L"VEXAIP";
constexpr const wchar_t* kColorSection = L"Color";
constexpr const wchar_t* kSettingSection = L"Setting";

struct ColorKey {
    const wchar_t* key;
    int AppConfig::*field;
    int fileDefault;  // when the file exists but lacks the key
};
// The last number applies only when a file was read without that key; with no file the fields keep
// their initial 0. BidColor, for example, is 0x800000 in the first case and 0 in the second.
constexpr ColorKey kColors[] = {
    {L"DataColor", &AppConfig::DataColor, 0},
    {L"BidColor", &AppConfig::BidColor, 0x800000},
    {L"AskColor", &AppConfig::AskColor, 0x000080},
    {L"PrimaryColor", &AppConfig::PrimaryColor, 0xFFFFFF},
    {L"SecondaryColor", &AppConfig::SecondaryColor, 0x80FFFF},
    {L"OrderEnterColor", &AppConfig::OrderEnterColor, 0x80FFFF},
};

struct LimitKey {
    const wchar_t* key;
    OptionalInt AppConfig::*field;
};
constexpr LimitKey kLimits[] = {
    {L"TimeoutInterval", &AppConfig::TimeoutInterval},
    {L"MaxPriceDeviation", &AppConfig::MaxPriceDeviation},
    {L"MaxQuantity", &AppConfig::MaxQuantity},
    {L"DefQuantity", &AppConfig::DefQuantity},
    {L"DepthLevel1", &AppConfig::DepthLevel1},
    {L"DepthLevel2", &AppConfig::DepthLevel2},
    {L"MaxDepth", &AppConfig::MaxDepth},
    {L"ReloginInterval", &AppConfig::ReloginInterval},
};

struct SwitchKey {
    const wchar_t* key;
    bool AppConfig::*field;
};
constexpr SwitchKey kSwitches[] = {
    {L"Inactive", &AppConfig::Inactive},
    {L"Auto", &AppConfig::Auto},
    {L"ResetAfterSend", &AppConfig::ResetAfterSend},
    {L"HotKey", &AppConfig::HotKey},
    {L"PriceByWheel", &AppConfig::PriceByWheel},
    {L"OCAlertText", &AppConfig::OCAlertText},
    {L"OCAlertSound", &AppConfig::OCAlertSound},
    {L"QAAlertText", &AppConfig::QAAlertText},
    {L"QAAlertSound", &AppConfig::QAAlertSound},
    {L"ReqErrAlertSound", &AppConfig::ReqErrAlertSound},
    {L"TableAlertText", &AppConfig::TableAlertText},
    {L"TableAlertSound", &AppConfig::TableAlertSound},
    {L"NAAlertSound", &AppConfig::NAAlertSound},
    {L"TCAlertText", &AppConfig::TCAlertText},
};

// Turns an empty text into no override, so save skips it and leaves the key in the file as it was.
std::optional<std::wstring> NonEmpty(std::wstring text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// Cuts the settings file's path at its last slash: "/a/VEXA/x.ini" gives "/a/VEXA". A path without
// a slash gives an empty folder, which load takes as no user file and save as a failure.
std::wstring GetUserConfigFolder() {
    const std::string file = ::vexa::platform::SettingsFilePath();
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    return ::vexa::platform::Utf8ToWide(file.substr(0, slash));
}

void AppConfig::load(const std::wstring& fileName) {
    std::wstring path = JoinPath(GetUserConfigFolder(), fileName);
    if (GetUserConfigFolder().empty() || !PathExists(path)) {
        // The program's folder is tried only when the data folder itself is absent; a data folder
        // without the file ends the search. The return then leaves the fields as they stand, which
        // means defaults only for a new object.
        std::wstring folder = GetCommonDataFolder(false);
        if (!DirectoryExists(folder)) folder = GetProgramFolder();
        path = JoinPath(folder, fileName);
        if (!PathExists(path)) return;
    }
    const ProfileFile file(path);
    if (!file.existed()) return;
    m_loadedFrom = path;

    languageValue = file.getInt(kLanguageSection, L"value", 2);
    TCPIP = NonEmpty(file.getString(kAddressSection, L"TCPIP"));
    QMXSTR = NonEmpty(file.getString(kAddressSection, L"QMXSTR"));
    for (const ColorKey& color : kColors)
        this->*color.field = file.getInt(kColorSection, color.key, color.fileDefault);
    Location = file.getString(kSettingSection, L"Location", L"HK");
    for (const LimitKey& limit : kLimits)
        this->*limit.field = ParseOptionalInt(file.getString(kSettingSection, limit.key));
    ClickSingle = EqualsIgnoringCase(file.getString(kSettingSection, L"ClickSingle"), L"single");
    for (const SwitchKey& key : kSwitches)
        this->*key.field = ReadYesNoSwitch(file.getString(kSettingSection, key.key));
}

bool AppConfig::save(const std::wstring& fileName) const {
    const std::wstring folder = GetUserConfigFolder();
    if (folder.empty()) return false;
    const std::wstring target = JoinPath(folder, fileName);
    // The user's own file is the base once it exists. Before that the file load read is the base,
    // so its other keys are carried over; the result goes to `target` either way.
    ProfileFile file(PathExists(target) || m_loadedFrom.empty() ? target : m_loadedFrom);

    file.setString(kLanguageSection, L"value", FormatInt(languageValue));
    for (const ColorKey& color : kColors)
        file.setString(kColorSection, color.key, FormatInt(this->*color.field));
    file.setString(kSettingSection, L"ClickSingle", ClickSingle ? L"Single" : L"double");
    // An unset limit is not written, so text under its key stays as the base file has it.
    for (const LimitKey& limit : kLimits)
        if ((this->*limit.field).has_value())
            file.setString(kSettingSection, limit.key, FormatInt(*(this->*limit.field)));
    for (const SwitchKey& key : kSwitches)
        file.setString(kSettingSection, key.key, YesNoText(this->*key.field));
    file.setString(kSettingSection, L"Location", Location);
    if (TCPIP) file.setString(kAddressSection, L"TCPIP", *TCPIP);
    if (QMXSTR) file.setString(kAddressSection, L"QMXSTR", *QMXSTR);
    return file.saveTo(target);
}

// `languageValue` stays in the file's numbering; this method and SetLanguage convert it to and
// from the index.
int AppConfig::GetLanguage() const {
    return LanguageIndexFromConfigValue(languageValue);
}

void AppConfig::SetLanguage(int languageIndex) {
    languageValue = ConfigValueFromLanguageIndex(languageIndex);
}

}  // namespace dorvane::vexa::frontend
