/*
 * Turns a protobuf message into a frame for sending and cuts received bytes back into messages.
 * Decode gets its range from BeginPass, calls ParseFrame until no whole frame is left, hands each
 * record to the serializer above and lets CarryTail keep the rest. A record's data points into the
 * received bytes, while its message is a parsed object of its own.
 */
#include "client/io/ZqIOProtoBufSerializer.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "client/foundation/ZqStringUtil.h"

namespace ZqL {

ZqSharedProtoBuf::~ZqSharedProtoBuf() {
    delete message;
}

}  // namespace ZqL

namespace ZqL::IO {

// Builds the name, '$' and payload in frameText first, because their length has to precede them.
// On false, Encode sets the buffer's size to 0, so a partly written frame is not sent.
bool ZqIOProtoBufSerializer::EncodeMessage(ZqSharedObject* object, ZqDynBuffer& out) {
    auto* shared = dynamic_cast<ZqSharedProtoBuf*>(object);
    const google::protobuf::Message* message = shared ? shared->GetMessage() : nullptr;
    if (message == nullptr) return false;
    frameText = message->GetDescriptor()->full_name();
    frameText += '$';
    // The 16 spare bytes cover the length text and the '#', at most 11 characters, so the whole
    // frame still fits the int length that Encode stores.
    return message->AppendToString(&frameText) && frameText.size() <= INT_MAX - 16 &&
           out.AppendFormat("%d#", static_cast<int>(frameText.size())) &&
           out.Append(frameText.data(), static_cast<std::uint32_t>(frameText.size()));
}

const char* ZqIOProtoBufSerializer::ParseFrame(const char* first, const char* end,
                                               ZqIOMessageRecord* record) {
    record->data = first;
    record->len = 0;
    const std::size_t available = static_cast<std::size_t>(end - first);
    const std::size_t searched =
        std::min(available, static_cast<std::size_t>(kZqProtoBufMaxLengthText));
    const char* hash = static_cast<const char*>(std::memchr(first, '#', searched));
    if (hash == nullptr) {
        // A length text longer than any frame may announce is not a frame.
        return available < static_cast<std::size_t>(kZqProtoBufMaxLengthText) ? first : nullptr;
    }
    int n = 0;
    if (!ZqStrToInt(first, static_cast<unsigned>(hash - first), &n) || n < 0 ||
        n > kZqProtoBufMaxFrameLength) {
        return nullptr;
    }
    // With "6#a.B$xy", n is 6, body is at offset 2 and the frame ends at offset 8. The '$' at
    // offset 5 leaves a payload of 2 bytes, and the record's len becomes 8.
    const char* body = hash + 1;
    // The record has no message yet, which makes Decode stop here; the frame is parsed again from
    // its length text once more bytes have come.
    if (end - body < n) return first;
    const char* frameEnd = body + n;
    const char* dollar =
        static_cast<const char*>(std::memchr(body, '$', static_cast<std::size_t>(n)));
    if (dollar == nullptr) return nullptr;

    typeName.assign(body, dollar);
    const google::protobuf::Descriptor* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(typeName);
    const google::protobuf::Message* prototype =
        descriptor ? google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)
                   : nullptr;
    if (prototype == nullptr) return nullptr;
    ZqSharedPtrT<ZqSharedProtoBuf> holder(new ZqSharedProtoBuf(prototype->New()));
    const char* payload = dollar + 1;
    if (!holder->GetMessage()->ParseFromArray(payload, static_cast<int>(frameEnd - payload))) {
        return nullptr;
    }
    record->message = ZqSharedPtrT<ZqSharedObject>(holder.Get());
    record->len = static_cast<int>(frameEnd - first);
    return frameEnd;
}

bool ZqIOProtoBufSerializer::Decode(ZqIORecord* item) {
    const char* begin;
    std::uint32_t length;
    bool fromCarry;
    if (!BeginPass(item, begin, length, fromCarry)) return false;
    const char* end = begin + length;

    const char* position = begin;
    ZqIOMessageRecord record = NewRecord(kZqIORecordProtoBuf, item);
    for (;;) {
        const char* after = ParseFrame(position, end, &record);
        if (after == nullptr) return false;
        position = after;
        // Either the range is used up or its last frame is incomplete; position is then the start
        // of the tail to carry.
        if (!record.message) break;
        records.push_back(record);
        if (prev) prev->Decode(&records.back());
        record = NewRecord(kZqIORecordProtoBuf, item);
    }
    return CarryTail(begin, static_cast<std::uint32_t>(position - begin), length, fromCarry);
}

}  // namespace ZqL::IO
