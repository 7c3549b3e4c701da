/*
 * Connects the export template to the library's session and store, and keeps the answered flag it
 * sets.
 */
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

namespace {
// Kept per thread, so exports running in parallel cannot overwrite each other's outcome.
thread_local bool t_lastCallAnswered = false;
}  // namespace

bool LastCallAnswered() {
    return t_lastCallAnswered;
}

void NoteCallAnswered(bool answered) {
    t_lastCallAnswered = answered;
}

}  // namespace vexa::client
