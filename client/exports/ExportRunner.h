#pragma once
// The common shape of every export that sends a request, driven by the export's catalogue row:
// link check, the answer name's turn, build and send, wait, conversion of the answer text.

#include <string>
#include <type_traits>

#include "client/protocol/RequestCatalogue.h"
#include "client/session/AnswerText.h"
#include "client/session/ResponseStore.h"
#include "platform/Bstr.h"

namespace vexa::client {

class ClientSession;

// The library's one store and session, made when the library loads.
ResponseStore& TheStore();
ClientSession& TheSession();

// The link check; also records its result as the session's connected flag.
bool IsLinkUp();
// The outcome of the last connection attempt ("OnOpen"), waited for by the library's store.
std::string WaitForOpenMarker();

// Whether the calling thread's last export that waits for an answer got one: an empty text is
// then the gateway's own (an empty list), not a time-out or a lost link.
bool LastCallAnswered();
void NoteCallAnswered(bool answered);

// What an export returns when it has nothing: after a failed link check (`linkDown`), or when
// no answer came or the request could not be built.
template <typename R>
R EmptyResult(ZqL::KVX::KVXResultForm form, bool linkDown) {
    if constexpr (std::is_same_v<R, platform::BSTR>) {
        if (linkDown && form == ZqL::KVX::KVXResultForm::TextOrNull) return nullptr;
        return StringToBSTR({});
    } else if constexpr (!std::is_void_v<R>) {
        return R{};
    }
}

template <typename R>
R ConvertAnswer(ZqL::KVX::KVXResultForm form, const std::string& text) {
    using ZqL::KVX::KVXResultForm;
    if constexpr (std::is_same_v<R, platform::BSTR>) {
        return StringToBSTR(text);
    } else if constexpr (std::is_same_v<R, int>) {
        return AnswerToInteger(text);
    } else if constexpr (std::is_same_v<R, double>) {
        return AnswerToNumber(text);
    } else if constexpr (std::is_same_v<R, bool>) {
        return AnswerToFlag(text, form == KVXResultForm::FlagOrOne);
    }
}

// Runs export `id`: `build` makes and sends its request on the calling thread.
template <typename R, typename Build>
R RunExport(ZqL::KVX::KVXExportId id, Build&& build) noexcept {
    using ZqL::KVX::KVXLinkCheck;
    const ZqL::KVX::KVXExportRow& row = ZqL::KVX::KVXGetExportRow(id);
    try {
        if (row.waits) NoteCallAnswered(false);
        if (row.link == KVXLinkCheck::Check && !IsLinkUp()) return EmptyResult<R>(row.result, true);
        // Waits for the outcome of the connection attempt instead of checking the link.
        if (row.link == KVXLinkCheck::OnOpen && WaitForOpenMarker() != "1") {
            return EmptyResult<R>(row.result, false);
        }
        if (!row.waits) {
            build();
            return EmptyResult<R>(row.result, false);
        }
        // The name's turn is taken before the send, so that this call's answer reaches this
        // call and no other.
        ResponseStore::Call call(TheStore(), row.answer);
        if (!call.HasTurn()) return EmptyResult<R>(row.result, false);
        build();
        const std::string answer = call.Wait();
        NoteCallAnswered(call.IsAnswered());
        if constexpr (std::is_void_v<R>) {
            return;
        } else {
            return ConvertAnswer<R>(row.result, answer);
        }
    } catch (...) {
        // A request the protocol model cannot build, or no memory: the empty result.
        return EmptyResult<R>(row.result, false);
    }
}

}  // namespace vexa::client
