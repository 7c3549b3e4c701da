/*
 * Encodes KVX messages into bytes, cuts received bytes into message records, and builds the client
 * and accepted sockets whose chains contain this serializer. A decode pass takes its input from
 * BeginPass, lets the archive extract one frame after another from a window over it, and hands
 * each record to `prev`. What is left of the input is then either carried over to the next pass or
 * dropped.
 */
#include "client/protocol/ZqIOKVXMessageSerializer.h"

#include <utility>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/io/ZqSocketListener.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"

namespace ZqL::IO {

ZqIOKVXMessageSerializer::ZqIOKVXMessageSerializer(ZqSharedPtrT<KVX::KVXFieldTypeManager> types,
                                                   ZqSharedPtrT<KVX::KVXMessageArchive> frames)
    : manager(std::move(types)), archive(std::move(frames)) {}

ZqIOKVXMessageSerializer::~ZqIOKVXMessageSerializer() = default;

bool ZqIOKVXMessageSerializer::EncodeMessage(ZqSharedObject* object, ZqDynBuffer& out) {
    // The cast gives null for a null object as well as for one of another type; `out` is then left
    // untouched.
    auto* message = dynamic_cast<KVX::KVXMessage*>(object);
    if (message == nullptr || !archive) return false;
    KVX::KVXBufferWriterT<ZqDynBuffer> writer(&out);
    return archive->WriteMessage(ZqSharedPtrT<KVX::KVXMessage>(message), &writer);
}

bool ZqIOKVXMessageSerializer::Decode(ZqIORecord* item) {
    // Bytes are read in place unless earlier ones wait for the rest of a frame.
    const char* begin;
    std::uint32_t length;
    bool fromCarry;
    if (!BeginPass(item, begin, length, fromCarry)) return false;
    // The block wants a non-const base, hence the cast. `used` starts at 0 and marks how far
    // extraction has come.
    KVX::KVXDataBlock window{const_cast<char*>(begin), length, 0};

    bool result = true;
    // With 100 bytes holding frames of 40 and 30, the first two turns give records of those
    // lengths; the third starts at 70 and, if the rest makes no frame, leaves the loop with a
    // trailing record of length 0.
    for (;;) {
        // A last record that has not ended is filled in again, so no second open record is added
        // behind it.
        if (records.empty() || records.back().state == kZqIORecordEnded) {
            records.push_back(NewRecord(kZqIORecordMessage, item));
        }
        ZqIOMessageRecord& last = records.back();
        const std::uint32_t start = window.used;
        last.data = start < window.capacity ? window.base + start : nullptr;
        ZqSharedPtrT<KVX::KVXMessage> message;
        // Without an archive the input counts as broken, which ends the pass with an error.
        const int r = archive ? archive->ExtractMessage(message, manager.Get(), &window, nullptr)
                              : KVX::kKVXExtractBroken;
        last.message = ZqSharedPtrT<ZqSharedObject>(message.Get());
        if (r == KVX::kKVXExtractMessage || r == KVX::kKVXExtractObserved) {
            // The record covers any garbage skipped before its frame.
            last.len = static_cast<int>(window.used - start);
            // The state is set before `prev` sees the record, and it also makes the next turn add
            // a new one.
            last.state = kZqIORecordEnded;
            if (prev) prev->Decode(&last);
            continue;
        }
        last.len = 0;
        // Running out of bytes is no failure of the pass: the record just takes over whatever
        // error the read itself had.
        if (r == KVX::kKVXExtractIncomplete) {
            last.errorValue = item->errorValue;
            last.errorCategory = item->errorCategory;
        } else {
            last.SetError(ZqMakeError(kZqErrorUndecodable));
            result = false;
        }
        break;
    }

    // After a failed read no further bytes can complete the frame. Otherwise the bytes from
    // window.used up to length are kept: with 100 given and 70 used, 30 wait for the next pass.
    if (item->state == kZqIORecordEnded) {
        // The read failed: the pass ends here and an incomplete frame is dropped.
        records.back().state = kZqIORecordEnded;
        DropCarry(fromCarry);
    } else if (!CarryTail(begin, window.used, length, fromCarry)) {
        result = false;
    }
    // The trailing record goes up last, once its state is final, so that `prev` also learns of an
    // error that came without a message.
    if (prev) prev->Decode(&records.back());
    return result;
}

// ---- factories of KVX sockets -------------------------------------------------

ZqSharedPtrT<ZqIODevice> ZqIOManager::CreateClientSocket(
    const std::string& address, ZqSharedPtrT<KVX::KVXFieldTypeManager> typeManager,
    ZqSharedPtrT<KVX::KVXMessageArchive> archive, bool tls) {
    ZqSharedPtrT<ZqClientSocketProperty> property(new ZqClientSocketProperty());
    property->SetAddress(address);
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(
        new ZqIOKVXMessageSerializer(std::move(typeManager), std::move(archive))));
    // The order of the calls matters: the output queue is appended after the KVX serializer
    // because it belongs at the top of the chain.
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeClientSocket(property, tls);
}

ZqSharedPtrT<ZqIODevice> ZqIOListenerHandler::CreateAcceptedSocket(
    ZqSharedPtrT<KVX::KVXFieldTypeManager> typeManager,
    ZqSharedPtrT<KVX::KVXMessageArchive> archive, bool tls) {
    // The chain is built in the same order as in CreateClientSocket, but no address is set.
    ZqSharedPtrT<ZqIOServerSocketProperty> property(new ZqIOServerSocketProperty());
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(
        new ZqIOKVXMessageSerializer(std::move(typeManager), std::move(archive))));
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeAcceptedSocket(property, tls);
}

}  // namespace ZqL::IO
