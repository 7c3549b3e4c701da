#pragma once
// The foundation's creators for operating-system objects, threads, the loader
// and the option collection live in the host facilities target
// (framework/host). A binary that links that target installs them at start-up;
// a binary that links only the core answers kZqErrNotImplemented for them.

#include "framework/IFoundation.h"

namespace qmx::tbx {

class IOptionCollection;

struct ZqFoundationExtensions {
    int (*createMutex)(bool flag, IZqMutex** out);
    int (*createFile)(IZqFile** out);
    int (*createEvent)(bool manualReset, bool initiallySet, IZqEvent** out);
    int (*createCondVar)(IZqCondVarPredicate* predicate, IZqCondVar** out);
    int (*createTimer)(IZqTimer** out);
    int (*createRWLock)(IZqRWLock** out);
    int (*createSemaphore)(int count, IZqSemaphore** out);
    int (*createThreadPool)(IZqThreadPool** out);
    int (*createIncInteger)(IZqIncInteger** out);
    int (*createBroadCast)(IZqBroadCast** out);
    int (*createSychronizedObject)(IZqSychronizedObject** out);
    int (*createLoader)(IFoundation* host, ILoader** out);
    int (*createThread)(IZqThread** out);
    int (*queryOptionCollection)(IOptionCollection** out);
};

// Installs the creators (a table of static storage duration; null removes them).
void ZqInstallFoundationExtensions(const ZqFoundationExtensions* extensions);

// The table in force, or null.
const ZqFoundationExtensions* ZqGetFoundationExtensions();

}  // namespace qmx::tbx
