#pragma once
// KVX frames on a byte stream: the serializer between the raw bytes at the
// bottom of a socket's chain and the output queue at its top. Outgoing
// messages are encoded when queued, each into its own buffer; received bytes
// are cut into frames and decoded into KVXMessage records, an incomplete
// frame waiting in `carry` for the next read.

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqIOSerializer.h"

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessageArchive;
}  // namespace ZqL::KVX

namespace ZqL::IO {

class ZqIOKVXMessageSerializer : public ZqIOMessageSerializerBase {
public:
    ZqIOKVXMessageSerializer(ZqSharedPtrT<KVX::KVXFieldTypeManager> manager,
                             ZqSharedPtrT<KVX::KVXMessageArchive> archive);
    ~ZqIOKVXMessageSerializer() override;

    // One record per decoded frame (type 7, state 2, holding the message),
    // then one trailing record without a message: state 0 when the bytes
    // ended inside or at the end of a frame (error kZqErrorUndecodable after
    // a frame that cannot be decoded, which also fails the pass), complete
    // with the read's error when the read failed (an incomplete frame is
    // then dropped).
    bool Decode(ZqIORecord* item) override;

protected:
    // A record that cannot be encoded is left without bytes; a failed write
    // is rolled back, so no partial frame goes out.
    bool EncodeMessage(ZqSharedObject* message, ZqDynBuffer& out) override;

private:
    ZqSharedPtrT<KVX::KVXFieldTypeManager> manager;
    ZqSharedPtrT<KVX::KVXMessageArchive> archive;
};

}  // namespace ZqL::IO
