#pragma once
// The program's command line as name and value pairs, with the three start
// options of a framework application: "Ap" (process mode), "D" (a delay in
// seconds) and "Dg" (debug boot).
//
// Syntax: "--name=value" gives a pair (a missing '=' or an empty name drops the
// argument); "-name" gives a name without a value; arguments of two characters
// or fewer, or not starting with '-', are skipped. Names match without regard
// to the case of ASCII letters.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {
class IZqString;
}

namespace qmx::tbx {

class QMX_INTERFACE IOptionCollection : public ISharedObject {
public:
    virtual std::int32_t GetCount() = 0;
    // The value is null for an option given without one; kZqErrPastEnd outside.
    virtual int GetAt(std::int32_t index, IZqString** name, IZqString** value) = 0;
    // The first option of that name; kZqErrNotFound when none.
    virtual int Find(const char* name, IZqString** value) = 0;
    virtual bool IsProcessMode() = 0;
    virtual std::int32_t GetDelay() = 0;
    virtual bool IsDebugBoot() = 0;

protected:
    ~IOptionCollection() = default;
};

class QMX_INTERFACE IOptionCollectionOper {
public:
    // Reads the program's command line into the collection.
    virtual void Parse() = 0;

protected:
    ~IOptionCollectionOper() = default;
};

// The collection made from the program's own command line (what the
// foundation's ZqQueryOptionCollection hands out).
int CreateOptionCollectionObject(IOptionCollection** out);
// The collection made from an argument vector whose first entry is the program.
int CreateOptionCollectionFromArguments(int argc, const char* const* argv, IOptionCollection** out);

}  // namespace qmx::tbx
