#pragma once
// The message archive: one message to one frame of little-endian bytes, and
// frames cut back out of received bytes.
//
// Frame: marker 0xAABBCCDD, length L of what follows, type id (kind, index,
// version), head fields, body fields; no padding, no per-field tags.

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/KVXFieldType.h"

namespace ZqL {
class ZqDynBuffer;
}

namespace ZqL::KVX {

class KVXMessage;

inline constexpr std::uint32_t kKVXFrameMarker = 0xAABBCCDDu;
// Marker and length word.
inline constexpr std::uint32_t kKVXFrameHeaderSize = 8;

// Results of ExtractMessage.
enum KVXExtractResult : int {
    kKVXExtractMessage = 0,     // one message decoded
    kKVXExtractObserved = 1,    // the observer took the frame
    kKVXExtractIncomplete = 2,  // no complete frame in the window yet
    kKVXExtractBroken = 3,      // the frame cannot be decoded
};

// Where the bytes of one write go. A failed append or patch marks the writer
// failed for the rest of its life.
class KVXBufferWriterBase {
public:
    virtual std::uint32_t GetDataSize() const = 0;
    virtual bool Append(const void* data, std::uint32_t n) = 0;
    virtual bool Patch(const void* data, std::uint32_t n, std::uint32_t offset) = 0;
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;

protected:
    ~KVXBufferWriterBase() = default;
};

// A writer over a std::vector<char> or a ZqDynBuffer, made on the stack for
// one write. When any append or patch failed, destruction cuts the target back
// to its size at construction, so no partial frame is left behind.
template <typename Container>
class KVXBufferWriterT final : public KVXBufferWriterBase {
public:
    explicit KVXBufferWriterT(Container* target);
    KVXBufferWriterT(const KVXBufferWriterT&) = delete;
    KVXBufferWriterT& operator=(const KVXBufferWriterT&) = delete;
    virtual ~KVXBufferWriterT();

    std::uint32_t GetDataSize() const override;
    bool Append(const void* data, std::uint32_t n) override;
    bool Patch(const void* data, std::uint32_t n, std::uint32_t offset) override;
    void Clear() override;
    bool IsEmpty() const override;

    bool IsOk() const { return m_ok; }

private:
    Container* m_target;
    bool m_ok = true;
    std::uint32_t m_startSize;
};

extern template class KVXBufferWriterT<std::vector<char>>;
extern template class KVXBufferWriterT<ZqDynBuffer>;

struct KVXWriteContext {
    KVXFieldType* type;
    const char* address;
    std::uint32_t count;  // consecutive values at address
    KVXBufferWriterBase* writer;
};

struct KVXReadContext {
    KVXFieldType* type;
    char* address;
    std::uint32_t count;
    KVXDataBlock* input;  // the read window
};

// Sees each frame after its head is decoded; clearing `proceed` takes the frame.
class KVXRawFrameObserver {
public:
    virtual void OnFrame(ZqSharedPtrT<KVXMessage> message, const std::vector<char>& frame,
                         bool& proceed) = 0;

protected:
    ~KVXRawFrameObserver() = default;
};

class KVXMessageArchive : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    virtual int GetArchiveKind() const = 0;
    // Appends one frame; false when any append or the final length patch failed.
    virtual bool WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                              KVXBufferWriterBase* writer) = 0;
    // Cuts at most one frame from the window and decodes it (KVXExtractResult).
    virtual int ExtractMessage(ZqSharedPtrT<KVXMessage>& out, KVXFieldTypeManager* manager,
                               KVXDataBlock* input, KVXRawFrameObserver* observer) = 0;
};

// The encoding-independent half: framing, type ids, structs, streams and
// arrays, dispatching per type index to the per-type operations.
//
// A frame from the network is checked before use: its length must not exceed
// the frame limit, decoding stays inside the length it announces, counts are
// bounded by the bytes left in the frame, and a short or cut field refuses
// the frame. A frame whose length was accepted is consumed whole, whatever the
// result.
class KVXTypicalMessageArchive : public KVXMessageArchive {
public:
    using Writer = void (KVXTypicalMessageArchive::*)(const KVXWriteContext&);
    using Reader = bool (KVXTypicalMessageArchive::*)(const KVXReadContext&);

    static constexpr std::uint32_t kDefaultMaxFrameLength = 16u << 20;

    KVXTypicalMessageArchive();

    bool WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                      KVXBufferWriterBase* writer) override;
    int ExtractMessage(ZqSharedPtrT<KVXMessage>& out, KVXFieldTypeManager* manager,
                       KVXDataBlock* input, KVXRawFrameObserver* observer) override;
    // The type named by the next 12 bytes (any newer version allowed); null
    // when they are not all there or nothing matches.
    virtual KVXFieldType* ReadTypeID(KVXFieldTypeManager* manager, KVXDataBlock* input);
    virtual void WriteTypeID(const KVXFieldType* type, KVXBufferWriterBase* writer);
    virtual void WriteUnknown(const KVXWriteContext& context);
    virtual void WriteBool(const KVXWriteContext& context);
    virtual void WriteChar(const KVXWriteContext& context);
    virtual void WriteShort(const KVXWriteContext& context);
    virtual void WriteUInt32(std::uint32_t value, KVXBufferWriterBase* writer);
    virtual void WriteInt(const KVXWriteContext& context);
    virtual void WriteInt64(const KVXWriteContext& context);
    virtual void WriteFloat(const KVXWriteContext& context);
    virtual void WriteDouble(const KVXWriteContext& context);
    virtual void WriteBytes(const KVXWriteContext& context);
    virtual void WriteString(const KVXWriteContext& context);
    virtual void WriteWString(const KVXWriteContext& context);
    virtual void WriteStream(const KVXWriteContext& context);
    virtual void WriteArray(const KVXWriteContext& context);
    virtual void WriteStruct(const KVXWriteContext& context);
    virtual bool ReadUnknown(const KVXReadContext& context);
    virtual bool ReadBool(const KVXReadContext& context);
    virtual bool ReadChar(const KVXReadContext& context);
    virtual bool ReadShort(const KVXReadContext& context);
    virtual bool ReadUInt32(std::uint32_t& value, KVXDataBlock* input);
    virtual bool ReadInt(const KVXReadContext& context);
    virtual bool ReadInt64(const KVXReadContext& context);
    virtual bool ReadFloat(const KVXReadContext& context);
    virtual bool ReadDouble(const KVXReadContext& context);
    virtual bool ReadBytes(const KVXReadContext& context);
    virtual bool ReadString(const KVXReadContext& context);
    virtual bool ReadWString(const KVXReadContext& context);
    virtual bool ReadStream(const KVXReadContext& context);
    virtual bool ReadArray(const KVXReadContext& context);
    virtual bool ReadStruct(const KVXReadContext& context);

    // Writes one frame of the message (what WriteMessage does).
    bool WriteFrame(const KVXMessage& message, KVXBufferWriterBase* writer);
    // Extracts while unread bytes remain, collecting decoded messages; goes on
    // after result 1, stops at any other. Returns the last result.
    int ExtractMessages(KVXFieldTypeManager* manager, KVXDataBlock* input,
                        KVXRawFrameObserver* observer,
                        std::list<ZqSharedPtrT<KVXMessage>>& messages);
    // Writes every pending message, then swaps the lists (pending ends empty).
    bool WriteMessages(std::list<ZqSharedPtrT<KVXMessage>>& pending,
                       std::list<ZqSharedPtrT<KVXMessage>>& written, KVXBufferWriterBase* writer);

    // The largest length word a received frame may announce.
    void SetMaxFrameLength(std::uint32_t bytes) { m_maxFrameLength.store(bytes); }
    std::uint32_t GetMaxFrameLength() const { return m_maxFrameLength.load(); }

protected:
    void WriteValue(const KVXWriteContext& context) {
        (this->*m_writers[TableIndex(context.type)])(context);
    }
    bool ReadValue(const KVXReadContext& context) {
        return (this->*m_readers[TableIndex(context.type)])(context);
    }

private:
    // Message types and anything unknown map to the Unknown entries.
    static int TableIndex(const KVXFieldType* type) {
        const int index = type ? type->GetTypeIndex() : -1;
        return index >= 0 && index < kKVXTableSize ? index : kKVXTableSize;
    }

    // One extra slot at the end holds the Unknown entries.
    Writer m_writers[kKVXTableSize + 1];
    Reader m_readers[kKVXTableSize + 1];
    std::atomic<std::uint32_t> m_maxFrameLength{kDefaultMaxFrameLength};
};

// The little-endian byte encoding of values and counts. A frame is encoded in
// one piece and handed to the writer in one append, and structs are read by
// their layout's runs; the bytes are the same as field by field.
class KVXBinaryMessageArchive final : public KVXTypicalMessageArchive {
public:
    int GetArchiveKind() const override { return 1; }
    bool WriteMessage(const ZqSharedPtrT<KVXMessage>& message,
                      KVXBufferWriterBase* writer) override;
    // Writes one frame of the message (what WriteMessage does).
    bool EncodeFrame(const KVXMessage& message, KVXBufferWriterBase* writer);
    void WriteBool(const KVXWriteContext& context) override;
    void WriteChar(const KVXWriteContext& context) override;
    void WriteShort(const KVXWriteContext& context) override;
    void WriteUInt32(std::uint32_t value, KVXBufferWriterBase* writer) override;
    void WriteInt(const KVXWriteContext& context) override;
    void WriteInt64(const KVXWriteContext& context) override;
    void WriteFloat(const KVXWriteContext& context) override;
    void WriteDouble(const KVXWriteContext& context) override;
    void WriteBytes(const KVXWriteContext& context) override;
    void WriteString(const KVXWriteContext& context) override;
    void WriteWString(const KVXWriteContext& context) override;
    bool ReadBool(const KVXReadContext& context) override;
    bool ReadChar(const KVXReadContext& context) override;
    bool ReadShort(const KVXReadContext& context) override;
    bool ReadUInt32(std::uint32_t& value, KVXDataBlock* input) override;
    bool ReadInt(const KVXReadContext& context) override;
    bool ReadInt64(const KVXReadContext& context) override;
    bool ReadFloat(const KVXReadContext& context) override;
    bool ReadDouble(const KVXReadContext& context) override;
    bool ReadBytes(const KVXReadContext& context) override;
    bool ReadString(const KVXReadContext& context) override;
    bool ReadWString(const KVXReadContext& context) override;
    bool ReadStruct(const KVXReadContext& context) override;
};

}  // namespace ZqL::KVX
