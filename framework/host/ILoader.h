#pragma once
// Assembles and runs a framework application from a configuration context:
// registers its component libraries ("dependences"), loads its rules ("rules"),
// and runs them through the application template as a process or a service.
//
// Configuration: "version" (int, logged), "dependences" (list of contexts with
// "id", "ver", "dll_name" / "so_name") and "rules" (list of contexts with "id",
// "name", "dll_name" / "so_name" and a "setting" context). Library files are
// plain names in the program's folder; on this platform "so_name" is used when
// given, else "dll_name" (an "X.dll" is looked for as "libX.so").

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {
class IZqContext;
}

namespace qmx::tbx {

class QMX_INTERFACE ILoader : public ISharedObject {
public:
    // delay: seconds before the first event (at most 0x7FFFFFFF).
    virtual int Initialize(bool processMode, std::uint32_t delay, bool debugBoot, int reserved,
                           const char* serviceName, IZqContext* configuration) = 0;
    // Process mode returns at once; service mode once the service has stopped.
    virtual int Execute() = 0;
    virtual int AppendRule(const char* id, const char* name, const char* dllName,
                           const char* soName, IZqContext* setting) = 0;
    virtual int Close() = 0;

protected:
    ~ILoader() = default;
};

}  // namespace qmx::tbx
