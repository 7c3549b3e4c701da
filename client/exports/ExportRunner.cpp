#include "client/exports/ExportRunner.h"

#include "client/session/ClientSession.h"
#include "client/session/ResponseStore.h"

namespace vexa::client {

bool IsLinkUp() {
    return TheSession().IsConnected();
}

std::string WaitForOpenMarker() {
    return TheStore().WaitForMarker("OnOpen");
}

}  // namespace vexa::client
