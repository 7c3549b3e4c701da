// Installs the host facilities' creators into the foundation of the binary
// that links them. The build forces this object into every such binary.
#include "framework/FoundationExtensions.h"
#include "framework/host/IOptionCollection.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {
namespace {

constexpr ZqFoundationExtensions kHostExtensions = {
    &CreateMutexObject,       &CreateFileObject,
    &CreateEventObject,       &CreateCondVarObject,
    &CreateTimerObject,       &CreateRWLockObject,
    &CreateSemaphoreObject,   &CreateThreadPoolObject,
    &CreateIncIntegerObject,  &CreateBroadCastObject,
    &CreateSychronizedObject, &CreateLoaderObject,
    &CreateThreadObject,      &CreateOptionCollectionObject,
};

struct Registrar {
    Registrar() { ZqInstallFoundationExtensions(&kHostExtensions); }
};
const Registrar g_registrar;

}  // namespace
}  // namespace qmx::tbx

// Named by the link option that pulls this object out of the archive.
extern "C" const int vexa_framework_host_registrar = 1;
