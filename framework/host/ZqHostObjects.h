#pragma once
// Creation functions of the host facilities: each allocates the object, hands
// it out with one reference for the caller and returns 0, or kZqErrOutOfMemory
// writing nothing. The foundation's creators call these.

#include "framework/IFoundation.h"
#include "framework/host/IZqSyncObjects.h"
#include "framework/host/IZqThreadObjects.h"

namespace qmx::tbx {

int CreateMutexObject(bool flag, IZqMutex** out);
int CreateFileObject(IZqFile** out);
// Also the code of the event's initialisation, handing nothing out.
int CreateEventObject(bool manualReset, bool initiallySet, IZqEvent** out);
int CreateCondVarObject(IZqCondVarPredicate* predicate, IZqCondVar** out);
int CreateTimerObject(IZqTimer** out);
int CreateRWLockObject(IZqRWLock** out);
int CreateSemaphoreObject(int count, IZqSemaphore** out);
int CreateThreadPoolObject(IZqThreadPool** out);
int CreateIncIntegerObject(IZqIncInteger** out);
int CreateBroadCastObject(IZqBroadCast** out);
int CreateSychronizedObject(IZqSychronizedObject** out);
int CreateThreadObject(IZqThread** out);
int CreateLoaderObject(IFoundation* host, ILoader** out);

// How long a stop that would kill a thread elsewhere waits for it to end here,
// in milliseconds of the injectable clock.
inline constexpr std::uint32_t kZqStopGraceMs = 5000;

}  // namespace qmx::tbx
