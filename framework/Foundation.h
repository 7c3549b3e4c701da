#pragma once
// Entries of the framework inside a program.

#include "framework/IFoundation.h"

namespace qmx::tbx {

class IOptionCollection;

// The program's foundation factory.
int ZqQueryFoundationFactory(IFoundationFactory** out);

// The foundation factory in the form of a query entry; host is ignored.
int FoundationQueryEntry(ISharedObject* host, IObjectFactory** out);

// The command-line option collection, read from the program's arguments;
// kZqErrNotImplemented unless the host facilities are linked.
int ZqQueryOptionCollection(IOptionCollection** out);

}  // namespace qmx::tbx
