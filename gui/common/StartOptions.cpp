/*
 * Builds the start-up options record in stages: a preset record, then command-line arguments
 * matched against a table whose rows each name one effect, then logging flags raised if a certain
 * file exists. Text options go through one bounded UTF-16 copy. The login credential gets extra
 * handling: the argument parser learns from a flag that an argument carried it, and then blanks
 * both its own wide copy and the original bytes in argv.
 */
#include "gui/common/StartOptions.h"

#include <cstring>
#include <cwctype>

#include "gui/common/Folders.h"
#include "gui/common/TextCase.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

// WholeIgnoringCase compares the entire argument with case ignored; PrefixAndSeparator compares
// the name with case respected. So "-ENABLELOG" matches its row, while "-setregion=en" matches
// none.
enum class Match { WholeIgnoringCase, PrefixAndSeparator };
enum class Effect {
    ClearUpdate,
    EnableLog,
    EnableLogFullResp,
    EnableLogDebug,
    EnableSkipLogin,
    SkipFFODownload,
    ForceLegacyConfigure,
    LoginId,
    LoginCredential,
    Region
};

struct OptionRow {
    const wchar_t* name;
    Match match;
    Effect effect;
};

// Tested in this order; the first row that matches decides.
constexpr OptionRow kOptionRows[] = {
    {L"-noupdate", Match::WholeIgnoringCase, Effect::ClearUpdate},
    {L"/updated", Match::WholeIgnoringCase, Effect::ClearUpdate},
    {L"-EnableLog", Match::WholeIgnoringCase, Effect::EnableLog},
    {L"-EnableLogFullResp", Match::WholeIgnoringCase, Effect::EnableLogFullResp},
    {L"-EnableLogDebug", Match::WholeIgnoringCase, Effect::EnableLogDebug},
    {L"-EnableSkipLogin", Match::WholeIgnoringCase, Effect::EnableSkipLogin},
    {L"-SkipFFODownload", Match::WholeIgnoringCase, Effect::SkipFFODownload},
    {L"-ForceLegacyConfigure", Match::WholeIgnoringCase, Effect::ForceLegacyConfigure},
    {L"-setLoginID", Match::PrefixAndSeparator, Effect::LoginId},
    {L"-setLoginCredential", Match::PrefixAndSeparator, Effect::LoginCredential},
    {L"-setRegion", Match::PrefixAndSeparator, Effect::Region},
};

// Narrow twin of the name in the LoginCredential row. Its length decides where wiping starts in
// argv, so the two spellings must change together.
constexpr const char* kCredentialOption = "-setLoginCredential";

}  // namespace

StartOptions PresetStartOptions() {
    StartOptions options;
    // Zeroes the padding as well as the fields, so this needs a record type that may be
    // overwritten bytewise.
    std::memset(&options, 0, sizeof options);
    options.updateFlag = 1;
    options.subscriptionInterval = 250;
    return options;
}

// `units` counts the terminator and must be at least 1, since the cut is computed as units - 1.
// With 64 units, a text of 63 is kept whole and one of 64 is cut to 63.
void CopyToUtf16Field(char16_t* field, std::size_t units, std::wstring_view text) {
    std::u16string utf16 = ::vexa::platform::WideToUtf16(text);
    std::size_t keep = utf16.size() < units ? utf16.size() : units - 1;
    if (keep > 0 && keep < utf16.size() && utf16[keep - 1] >= 0xD800 && utf16[keep - 1] < 0xDC00)
        --keep;  // never leave half a surrogate pair
    // Clearing the whole field first supplies the terminator and leaves no tail of a longer
    // earlier value.
    std::memset(field, 0, units * sizeof(char16_t));
    std::memcpy(field, utf16.data(), keep * sizeof(char16_t));
    // The converted text may be the credential, so this temporary is blanked before its memory is
    // released.
    SecureWipe(utf16.data(), utf16.size() * sizeof(char16_t));
}

// Stops at `units` when no terminator is found, so a completely filled field is not read past its
// end.
std::wstring Utf16FieldText(const char16_t* field, std::size_t units) {
    std::size_t length = 0;
    while (length < units && field[length] != 0) ++length;
    return ::vexa::platform::Utf16ToWide(std::u16string_view(field, length));
}

void ApplyStartArgument(StartOptions& options, std::wstring_view argument, bool* credentialSeen) {
    for (const OptionRow& row : kOptionRows) {
        std::wstring_view name(row.name);
        std::wstring_view value;
        if (row.match == Match::WholeIgnoringCase) {
            if (!EqualsIgnoringCase(argument, name)) continue;
        } else {
            // substr shortens itself to what is there, so an argument shorter than the name simply
            // fails to match.
            if (argument.substr(0, name.size()) != name) continue;
            // The name, exactly one separator character of any kind, then the value; a bare
            // name carries no value and is ignored.
            if (argument.size() <= name.size()) return;
            // For "-setRegion=tc" the name is 10 characters, so the value starts at index 11:
            // "tc". With "-setRegion=" that index equals the size, which substr accepts, and the
            // value is empty.
            value = argument.substr(name.size() + 1);
        }
        switch (row.effect) {
            case Effect::ClearUpdate:
                options.updateFlag = 0;
                break;
            case Effect::EnableLog:
                options.enableLog = 1;
                break;
            case Effect::EnableLogFullResp:
                options.enableLogFullResp = 1;
                break;
            case Effect::EnableLogDebug:
                options.enableLogDebug = 1;
                break;
            case Effect::EnableSkipLogin:
                options.enableSkipLogin = 1;
                break;
            case Effect::SkipFFODownload:
                options.skipFFODownload = 1;
                break;
            case Effect::ForceLegacyConfigure:
                options.forceLegacyConfigure = 1;
                break;
            case Effect::LoginId:
                CopyToUtf16Field(options.loginId, 64, value);
                break;
            case Effect::LoginCredential:
                CopyToUtf16Field(options.loginCredential, 64, value);
                // Set even for an empty value; a caller that passed no pointer gets no notice.
                if (credentialSeen) *credentialSeen = true;
                break;
            case Effect::Region:
                // An unknown region leaves the field as it was, so an earlier valid argument or
                // the preset still holds.
                if (EqualsIgnoringCase(value, L"en"))
                    options.region = 0;
                else if (EqualsIgnoringCase(value, L"sc"))
                    options.region = 1;
                else if (EqualsIgnoringCase(value, L"tc"))
                    options.region = 2;
                break;
        }
        return;
    }
}

void ParseCommandLine(StartOptions& options, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::wstring argument = ::vexa::platform::Utf8ToWide(argv[i]);
        bool credential = false;
        ApplyStartArgument(options, argument, &credential);
        // Must follow ApplyStartArgument, which reads the value through a view into this string.
        // Each argument is wiped, whether or not it held the credential.
        SecureWipe(argument.data(), argument.size() * sizeof(wchar_t));
        if (credential) {
            // Keep the option's name so the process's argument list still shows what was
            // given, never the value.
            std::size_t keep = std::strlen(kCredentialOption);
            // Bytes and characters agree here because the matched name is plain ASCII.
            // "-setLoginCredential=abc" has 23 bytes: the first 19 stay and the last 4, separator
            // included, become zero.
            std::size_t length = std::strlen(argv[i]);
            if (length > keep) SecureWipe(argv[i] + keep, length - keep);
        }
    }
}

void ApplyMiscIniOverride(StartOptions& options, const std::wstring& folder) {
    if (!PathExists(JoinPath(folder, L"VEXA_Application_Misc.ini"))) return;
    // Flags are only raised here, so the result for logging is the same whether this runs before
    // or after the arguments are parsed.
    options.enableLog = 1;
    options.enableLogDebug = 1;
    options.enableLogFullResp = 1;
}

void ApplyMiscIniOverride(StartOptions& options) {
    ApplyMiscIniOverride(options, GetProgramFolder());
}

void WipeCredential(StartOptions& options) {
    SecureWipe(options.loginCredential, sizeof options.loginCredential);
}

void SecureWipe(void* data, std::size_t size) {
    // A plain memset on a buffer about to die may be optimised away; explicit_bzero is not. The
    // size test lets an empty buffer come with any pointer.
    if (size) explicit_bzero(data, size);
}

}  // namespace dorvane::vexa::frontend
