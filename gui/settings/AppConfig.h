#pragma once
#include <optional>
#include <string>

#include "gui/common/NumberText.h"

// The program-wide configuration in Config.ini: language, server-address overrides, colours,
// location, limits and switches. Only the language is used by the rest of the program; every
// other value is carried from the file back to the file.
namespace dorvane::vexa::frontend {

inline constexpr const wchar_t* kConfigFileName = L"Config.ini";

// The user's configuration folder: the folder of the settings file ($VEXA_CONFIG_HOME, else
// $XDG_CONFIG_HOME/VEXA, else ~/.config/VEXA).
std::wstring GetUserConfigFolder();

class AppConfig {
public:
    AppConfig() = default;

    // Reads `fileName` from the user's configuration folder, else from the machine-wide data
    // folder (or the program's folder when that folder does not exist). No file: defaults.
    void load(const std::wstring& fileName);
    // Writes every value into `fileName` in the user's configuration folder. Keys not written
    // keep what the user's file (or, before it exists, the file that was read) holds.
    bool save(const std::wstring& fileName) const;

    // The language index (0 English, 1 simplified, 2 traditional Chinese).
    int GetLanguage() const;
    void SetLanguage(int languageIndex);

    // The file a load read; empty when none existed.
    const std::wstring& loadedFrom() const { return m_loadedFrom; }

    int languageValue = 2;
    std::optional<std::wstring> TCPIP;
    std::optional<std::wstring> QMXSTR;
    int DataColor = 0, BidColor = 0, AskColor = 0, PrimaryColor = 0, SecondaryColor = 0,
        OrderEnterColor = 0;
    std::wstring Location;
    OptionalInt TimeoutInterval, MaxPriceDeviation, MaxQuantity, DefQuantity, DepthLevel1,
        DepthLevel2, MaxDepth, ReloginInterval;
    bool ClickSingle = false;
    bool Inactive = false, Auto = false, ResetAfterSend = false, HotKey = false,
         PriceByWheel = false, OCAlertText = false, OCAlertSound = false, QAAlertText = false,
         QAAlertSound = false, ReqErrAlertSound = false, TableAlertText = false,
         TableAlertSound = false, NAAlertSound = false, TCAlertText = false;

private:
    std::wstring m_loadedFrom;
};

}  // namespace dorvane::vexa::frontend
