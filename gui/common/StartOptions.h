#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/include/StartOptions.h"

// The start-up options record is the API library's own definition (it reads it by position).
namespace dorvane::vexa::frontend {

using StartOptions = api::StartOptions;

// The shell's presets: update flag 1, the interval 250, everything else 0.
StartOptions PresetStartOptions();

// Applies one command-line argument. `credentialSeen` (optional) is set when the argument
// carried the login credential, so the caller can wipe its copy.
void ApplyStartArgument(StartOptions& options, std::wstring_view argument,
                        bool* credentialSeen = nullptr);

// Applies argv[1..argc-1] (UTF-8). The value of "-setLoginCredential" is wiped from argv in
// place, and from every copy made here, once it is in the record.
void ParseCommandLine(StartOptions& options, int argc, char** argv);

// When "VEXA_Application_Misc.ini" exists in `folder` (a file or a directory), switches the
// three logging flags on. The file is never read.
void ApplyMiscIniOverride(StartOptions& options, const std::wstring& folder);
// The same for the program's folder.
void ApplyMiscIniOverride(StartOptions& options);

// Copies `text` into a zero-terminated UTF-16 field of `units` units; at most units - 1
// units are kept and a surrogate pair is never split.
void CopyToUtf16Field(char16_t* field, std::size_t units, std::wstring_view text);
std::wstring Utf16FieldText(const char16_t* field, std::size_t units);

// Overwrites the credential field with zeros in a way the compiler keeps.
void WipeCredential(StartOptions& options);
// Overwrites a buffer in a way the compiler keeps.
void SecureWipe(void* data, std::size_t size);

}  // namespace dorvane::vexa::frontend
