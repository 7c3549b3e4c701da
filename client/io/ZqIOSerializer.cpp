/*
 * Carries output records down to byte ranges and received bytes up to message records, along
 * serializers linked by next (towards the bytes) and prev (towards the messages). On output,
 * Encode fills a pending queue, BeginWrite makes it the batch being written, and WriteDone
 * releases that batch. On input, Decode passes records upwards, and FirstInput and NextInput walk
 * them until ClearInput drops them. Ranges and records point at bytes held elsewhere, so the order
 * of these calls decides how long those bytes must last.
 */
#include "client/io/ZqIOSerializer.h"

#include <cstdint>
#include <utility>

namespace ZqL::IO {
namespace {

// The record after `item` in `records`; null when `item` is the last one or
// not in the list. Found from its address, so walking all records of a read
// stays linear however many the read brought.
template <typename Record>
ZqIORecord* RecordAfter(std::vector<Record>& records, ZqIORecord* item) {
    if (records.empty() || item == nullptr) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(static_cast<ZqIORecord*>(records.data()));
    // Compared as integers, because item may lie outside this list. With 64-byte records starting
    // at 1000, an item at 1128 has index 2, so the result is record 3 if the list has at least
    // four records, else null.
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    if (at < first || (at - first) % sizeof(Record) != 0) return nullptr;
    const std::size_t i = (at - first) / sizeof(Record);
    if (i + 1 >= records.size() || static_cast<ZqIORecord*>(&records[i]) != item) return nullptr;
    return &records[i + 1];
}

}  // namespace

// ---- ZqIOMessageSerializerBase ----------------------------------------------

bool ZqIOMessageSerializerBase::Encode(ZqIORequest* req) {
    if (req == nullptr || req->kind != kZqIORequestOutputRecord || req->ptr == nullptr) {
        return false;
    }
    auto* record = static_cast<ZqIOOutputRecord*>(req->ptr);
    // A record that already has bytes skips this block and goes down as it is.
    if (record->len == 0 && record->message) {
        // A holder with len still 0 means that an earlier encoding gave no bytes; it is not tried
        // again.
        if (record->holder) return false;
        ZqSharedPtrT<ZqDynBuffer> buffer(new ZqDynBuffer());
        // A failure is not returned here: len 0 and null data go down the chain, where
        // ZqIOBytesSerializer refuses the record.
        if (!EncodeMessage(record->message.Get(), *buffer)) buffer->size = 0;
        record->holder = ZqSharedPtrT<ZqSharedObject>(buffer.Get());
        record->len = static_cast<int>(buffer->size);
        record->data = buffer->size != 0 ? buffer->data : nullptr;
    }
    return next ? next->Encode(req) : false;
}

void ZqIOMessageSerializerBase::ClearInput() {
    // The serializer above goes first, since its records have parents in this list. The carry is
    // left alone: it holds the start of a frame that the next read continues.
    if (prev) prev->ClearInput();
    records.clear();
    kept.size = 0;
}

ZqIORecord* ZqIOMessageSerializerBase::FirstInput() {
    return records.empty() ? nullptr : &records.front();
}

ZqIORecord* ZqIOMessageSerializerBase::NextInput(ZqIORecord* item) {
    return RecordAfter(records, item);
}

ZqIOMessageRecord ZqIOMessageSerializerBase::NewRecord(int type, ZqIORecord* parent) {
    ZqIOMessageRecord record;
    record.type = type;
    record.state = kZqIORecordIncomplete;
    record.parent = parent;
    record.source = this;
    return record;
}

bool ZqIOMessageSerializerBase::BeginPass(ZqIORecord* item, const char*& begin,
                                          std::uint32_t& length, bool& fromCarry) {
    if (item == nullptr || (item->type != kZqIORecordRead && item->type != kZqIORecordRaw)) {
        return false;
    }
    const auto itemLength =
        static_cast<std::uint32_t>(item->data != nullptr && item->len > 0 ? item->len : 0);
    fromCarry = carry.size != 0;
    // Without a carry the read's own bytes are parsed in place, uncopied. Otherwise the read is
    // appended to the carry, so that a frame split between reads becomes contiguous.
    if (!fromCarry) {
        begin = static_cast<const char*>(item->data);
        length = itemLength;
        return true;
    }
    if (itemLength != 0 && !carry.Append(item->data, itemLength)) return false;
    begin = carry.data;
    length = carry.size;
    return true;
}

bool ZqIOMessageSerializerBase::CarryTail(const char* begin, std::uint32_t consumed,
                                          std::uint32_t length, bool fromCarry) {
    if (consumed == 0) {
        // Nothing was cut: carried bytes stay where they are; a read's own
        // bytes start the carry.
        return fromCarry || length == 0 || carry.Append(begin, length);
    }
    // Records cut in this pass point into the carry's storage, so that storage moves to kept and
    // only the tail is copied into the new carry. For example, 10 carried bytes and a read of 20
    // give length 30; if 24 are consumed, the carry restarts with the last 6. ClearInput has to
    // come before another such swap, which would give the kept storage back to the carry for
    // reuse.
    if (fromCarry) {
        carry.SwapStorage(kept);
        begin = kept.data;
    }
    carry.size = 0;
    const std::uint32_t tail = length - consumed;
    return tail == 0 || carry.Append(begin + consumed, tail);
}

// Forgets the unparsed bytes, but keeps the storage in kept when records of this pass may point
// into it.
void ZqIOMessageSerializerBase::DropCarry(bool fromCarry) {
    if (fromCarry) carry.SwapStorage(kept);
    carry.size = 0;
}

// ---- ZqIOOutputMessageSerializer --------------------------------------------

bool ZqIOOutputMessageSerializer::Encode(ZqIORequest* req) {
    if (req == nullptr || req->kind != kZqIORequestOutputRecord || req->ptr == nullptr) {
        return false;
    }
    // The queue gets its own copy, so the bytes and holder set by encoding belong to that copy and
    // last until WriteDone, whatever becomes of the caller's record.
    pending.push_back(*static_cast<ZqIOOutputRecord*>(req->ptr));
    if (!next) return false;
    // The serializer below encodes the queued copy in place.
    ZqIORequest queued{&pending.back(), kZqIORequestOutputRecord};
    return next->Encode(&queued);
}

bool ZqIOOutputMessageSerializer::BeginWrite() {
    // Both layers swap in the same call, so the byte ranges below and the records that hold their
    // bytes stay in one batch. The previous batch must be finished, because clearing it releases
    // its holders.
    writing.clear();
    pending.swap(writing);
    return next ? next->BeginWrite() : false;
}

int ZqIOOutputMessageSerializer::GetWriting(ZqIORequest* out) {
    if (out) *out = {&writing, kZqIORequestOutputRecords};
    return static_cast<int>(writing.size());
}

int ZqIOOutputMessageSerializer::GetPending(ZqIORequest* out) {
    if (out) *out = {&pending, kZqIORequestOutputRecords};
    return static_cast<int>(pending.size());
}

void ZqIOOutputMessageSerializer::WriteDone() {
    // The ranges below are dropped before the records whose holders keep those bytes alive.
    if (next) next->WriteDone();
    writing.clear();
}

// ---- ZqIOBytesSerializer ----------------------------------------------------

bool ZqIOBytesSerializer::Encode(ZqIORequest* req) {
    if (req == nullptr || req->ptr == nullptr) return false;
    if (req->kind == kZqIORequestBuffers) {
        const auto& ranges = *static_cast<std::vector<ZqIOBuffer>*>(req->ptr);
        // Copies the ranges but not the bytes, which must stay valid until WriteDone.
        pending.insert(pending.end(), ranges.begin(), ranges.end());
        return true;
    }
    if (req->kind == kZqIORequestOutputRecord) {
        const auto* record = static_cast<ZqIOOutputRecord*>(req->ptr);
        if (record->data == nullptr || record->len <= 0) return false;
        pending.push_back({record->data, record->len});
        return true;
    }
    return false;
}

bool ZqIOBytesSerializer::BeginWrite() {
    writing.clear();
    pending.swap(writing);
    // False means there is nothing to write; the serializers above pass this result on.
    return !writing.empty();
}

int ZqIOBytesSerializer::GetWriting(ZqIORequest* out) {
    if (out) *out = {&writing, kZqIORequestBuffers};
    return static_cast<int>(writing.size());
}

void ZqIOBytesSerializer::WriteDone() {
    if (next) next->WriteDone();
    writing.clear();
}

void ZqIOBytesSerializer::ClearInput() {
    if (prev) prev->ClearInput();
    inputs.clear();
}

ZqIORecord* ZqIOBytesSerializer::FirstInput() {
    return inputs.empty() ? nullptr : &inputs.front();
}

ZqIORecord* ZqIOBytesSerializer::NextInput(ZqIORecord* item) {
    return RecordAfter(inputs, item);
}

bool ZqIOBytesSerializer::Decode(ZqIORecord* record) {
    if (record == nullptr || record->type != kZqIORecordRead) return true;
    ZqIORecord copy = *record;
    // The copy is the root of the parent chain: records cut from this read name it, not the
    // caller's record, as their parent.
    copy.parent = nullptr;
    copy.source = this;
    inputs.push_back(copy);
    return prev ? prev->Decode(&inputs.back()) : true;
}

}  // namespace ZqL::IO
