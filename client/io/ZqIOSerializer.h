#pragma once
// The records that travel through a device's serializer chain, and the
// serializers every chain has: the raw-bytes serializer at the bottom and
// the output queue at the top.
//
// Output calls enter at the chain's top and travel down `next`; input calls
// enter at the bottom and travel up `prev`.

#include <vector>

#include <boost/system/error_code.hpp>

#include "client/foundation/ZqBuffer.h"
#include "client/foundation/ZqSharedObject.h"

namespace ZqL::IO {

class ZqIOSerializer;

struct ZqIOBuffer {
    const void* data = nullptr;
    int len = 0;
};

// Request kinds: what `ptr` points at.
enum ZqIORequestKind : int {
    kZqIORequestBuffers = 1,        // std::vector<ZqIOBuffer>
    kZqIORequestOutputRecord = 2,   // one ZqIOOutputRecord
    kZqIORequestOutputRecords = 3,  // std::vector<ZqIOOutputRecord>
};

struct ZqIORequest {
    void* ptr = nullptr;
    int kind = 0;
};

// One outgoing item: its bytes (kept alive by `holder`) and the message still
// to be encoded, or null.
struct ZqIOOutputRecord {
    const void* data = nullptr;
    int len = 0;
    ZqSharedPtrT<ZqSharedObject> holder;
    ZqSharedPtrT<ZqSharedObject> message;
};

// Input record types and states.
enum ZqIORecordType : int {
    kZqIORecordRead = 5,      // a completed read of raw bytes
    kZqIORecordRaw = 6,       // raw bytes of another source
    kZqIORecordMessage = 7,   // one decoded message
    kZqIORecordProtoBuf = 8,  // one protobuf frame
};
enum ZqIORecordState : int {
    kZqIORecordIncomplete = 0,
    kZqIORecordDelivered = 1,  // a read that brought bytes
    kZqIORecordEnded = 2,      // a read that ended with an error; a complete message
};

// One input item.
struct ZqIORecord {
    int type = 0;
    int state = 0;
    int errorValue = 0;
    const boost::system::error_category* errorCategory = &boost::system::system_category();
    ZqIORecord* parent = nullptr;
    ZqIOSerializer* source = nullptr;
    const void* data = nullptr;
    int len = 0;

    boost::system::error_code GetError() const {
        return boost::system::error_code(errorValue, *errorCategory);
    }
    void SetError(const boost::system::error_code& error) {
        errorValue = error.value();
        errorCategory = &error.category();
    }
};

struct ZqIOMessageRecord : ZqIORecord {
    ZqSharedPtrT<ZqSharedObject> message;
};

class ZqIOSerializer : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    virtual int GetKind() { return 0; }
    virtual bool Encode(ZqIORequest* req) { return next ? next->Encode(req) : false; }
    virtual bool CanEncode() { return next ? next->CanEncode() : true; }
    virtual bool BeginWrite() { return next ? next->BeginWrite() : false; }
    // Counts of the records being written and waiting; `out`, when given,
    // receives the list.
    virtual int GetWriting(ZqIORequest* /*out*/) { return 0; }
    virtual int GetPending(ZqIORequest* /*out*/) { return 0; }
    virtual void WriteDone() {
        if (next) next->WriteDone();
    }
    virtual void ClearInput() {
        if (prev) prev->ClearInput();
    }
    virtual void Reset() {}
    virtual ZqIORecord* FirstInput() { return next ? next->FirstInput() : nullptr; }
    virtual ZqIORecord* NextInput(ZqIORecord* item) {
        return next ? next->NextInput(item) : nullptr;
    }
    virtual bool Decode(ZqIORecord* item) { return prev ? prev->Decode(item) : true; }

    ZqIOSerializer* prev = nullptr;     // toward the application
    ZqSharedPtrT<ZqIOSerializer> next;  // toward the transport
};

// What the KVX and protobuf serializers share: each queued message is encoded
// into a buffer of its own that its record keeps, and received bytes are cut
// into message records, an incomplete frame waiting in `carry` for the next
// read. Records point into the window they were cut from, so carried bytes
// that records still cover move to `kept` instead of being overwritten.
class ZqIOMessageSerializerBase : public ZqIOSerializer {
public:
    bool Encode(ZqIORequest* req) override;
    void ClearInput() override;
    ZqIORecord* FirstInput() override;
    ZqIORecord* NextInput(ZqIORecord* item) override;
    virtual bool IsMessageSerializer() { return true; }

    // Received bytes waiting for the rest of their frame.
    std::uint32_t GetCarriedSize() const { return carry.size; }

protected:
    // Writes `message` as one frame into `out`; false leaves the record
    // without bytes.
    virtual bool EncodeMessage(ZqSharedObject* message, ZqDynBuffer& out) = 0;

    // A fresh incomplete record of `type` cut from the read `parent`.
    ZqIOMessageRecord NewRecord(int type, ZqIORecord* parent);

    // The bytes of this pass: the read's own bytes, or the carry with the
    // read's bytes appended when earlier bytes wait. False for an item that is
    // not read bytes, and when the carry cannot grow.
    bool BeginPass(ZqIORecord* item, const char*& begin, std::uint32_t& length, bool& fromCarry);

    // After a pass consumed `consumed` of the `length` window bytes at `begin`:
    // the rest becomes the carry for the next read. False when it cannot be kept.
    bool CarryTail(const char* begin, std::uint32_t consumed, std::uint32_t length, bool fromCarry);

    // Drops the carry; records of this pass stay valid.
    void DropCarry(bool fromCarry);

    std::vector<ZqIOMessageRecord> records;
    ZqDynBuffer carry;
    ZqDynBuffer kept;
};

// The queue of outgoing records above a message serializer.
class ZqIOOutputMessageSerializer : public ZqIOSerializer {
public:
    bool Encode(ZqIORequest* req) override;
    bool BeginWrite() override;
    int GetWriting(ZqIORequest* out) override;
    int GetPending(ZqIORequest* out) override;
    void WriteDone() override;

private:
    std::vector<ZqIOOutputRecord> pending;
    std::vector<ZqIOOutputRecord> writing;
};

// The raw-bytes serializer at the bottom of every chain: collects the byte
// ranges the transport writes and turns one completed read into one input
// record. It owns none of the bytes.
class ZqIOBytesSerializer : public ZqIOSerializer {
public:
    int GetKind() override { return 0; }
    bool Encode(ZqIORequest* req) override;
    bool CanEncode() override { return true; }
    bool BeginWrite() override;
    int GetWriting(ZqIORequest* out) override;
    void WriteDone() override;
    void ClearInput() override;
    ZqIORecord* FirstInput() override;
    ZqIORecord* NextInput(ZqIORecord* item) override;
    bool Decode(ZqIORecord* record) override;

private:
    std::vector<ZqIOBuffer> pending;
    std::vector<ZqIOBuffer> writing;
    std::vector<ZqIORecord> inputs;
};

}  // namespace ZqL::IO
