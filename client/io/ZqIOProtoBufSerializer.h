#pragma once
// Protobuf messages on a byte stream. A frame is the decimal length n, '#',
// the message type's full name, '$' and the message's protobuf encoding; n
// counts every byte after the '#'.

#include <string>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqIOSerializer.h"

namespace google::protobuf {
class Message;
}

namespace ZqL {

// Owns one protobuf message; travels in the message reference of output and
// input records.
class ZqSharedProtoBuf : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    explicit ZqSharedProtoBuf(google::protobuf::Message* held) : message(held) {}
    ~ZqSharedProtoBuf() override;

    google::protobuf::Message* GetMessage() const { return message; }

private:
    google::protobuf::Message* message;
};

}  // namespace ZqL

namespace ZqL::IO {

// The longest frame a peer may announce (the bytes after the '#').
inline constexpr int kZqProtoBufMaxFrameLength = 16 << 20;
// The length text before the '#' is at most this long, blanks included.
inline constexpr int kZqProtoBufMaxLengthText = 16;

class ZqIOProtoBufSerializer : public ZqIOMessageSerializerBase {
public:
    ZqIOProtoBufSerializer() = default;

    // Cuts the received bytes into frames (type-8 records holding a message)
    // and keeps an incomplete frame for the next read. False when a frame
    // cannot be parsed.
    bool Decode(ZqIORecord* item) override;

    // Parses one frame at [first, end). Returns the position after the frame
    // (the record then holds the message), `first` when the frame is not
    // complete yet, or null when it cannot be parsed: a bad or oversized
    // length, no '$' inside the frame, an unknown type or a payload that does
    // not parse.
    const char* ParseFrame(const char* first, const char* end, ZqIOMessageRecord* record);

protected:
    bool EncodeMessage(ZqSharedObject* message, ZqDynBuffer& out) override;

private:
    std::string frameText;
    std::string typeName;
};

}  // namespace ZqL::IO
