#include "client/exports/ExportRunner.h"

#include "client/session/ClientSession.h"
#include "client/session/ResponseStore.h"

namespace vexa::client {

bool IsLinkUp() {
    return TheSession().IsConnected();
}

void EraseAnswer(const char* name) {
    TheStore().Erase(name);
}

std::string WaitForAnswer(const char* name) {
    return TheStore().WaitForAnswer(name);
}

}  // namespace vexa::client
