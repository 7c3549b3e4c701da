/*
 * Fills the two tables through which WriteValue and ReadValue pick the operation for a field's
 * type index. The entries point to virtual methods, so a call through them reaches the override of
 * a derived archive such as KVXBinaryMessageArchive, and the tables need no refilling there.
 */
#include "client/protocol/KVXMessageArchive.h"

namespace ZqL::KVX {

// The typical archive dispatches on the type index through these tables; a kind it has no
// entry for is neither written nor read.
KVXTypicalMessageArchive::KVXTypicalMessageArchive() {
    // Covers every slot, including the extra last one that TableIndex uses for a null type or an
    // index outside the table. It must run before the assignments below, or it would overwrite
    // them.
    for (Writer& w : m_writers) w = &KVXTypicalMessageArchive::WriteUnknown;
    for (Reader& r : m_readers) r = &KVXTypicalMessageArchive::ReadUnknown;
    m_writers[kKVXBool] = &KVXTypicalMessageArchive::WriteBool;
    m_writers[kKVXChar] = &KVXTypicalMessageArchive::WriteChar;
    m_writers[kKVXShort] = &KVXTypicalMessageArchive::WriteShort;
    m_writers[kKVXInt] = &KVXTypicalMessageArchive::WriteInt;
    m_writers[kKVXInt64] = &KVXTypicalMessageArchive::WriteInt64;
    m_writers[kKVXFloat] = &KVXTypicalMessageArchive::WriteFloat;
    m_writers[kKVXDouble] = &KVXTypicalMessageArchive::WriteDouble;
    m_writers[kKVXString] = &KVXTypicalMessageArchive::WriteString;
    m_writers[kKVXWString] = &KVXTypicalMessageArchive::WriteWString;
    m_writers[kKVXBytes] = &KVXTypicalMessageArchive::WriteBytes;
    m_writers[kKVXArray] = &KVXTypicalMessageArchive::WriteArray;
    m_writers[kKVXStruct] = &KVXTypicalMessageArchive::WriteStruct;
    m_writers[kKVXStream] = &KVXTypicalMessageArchive::WriteStream;
    // Keep the readers in step with the writers: fields carry no tags in a frame, so a kind that
    // is written must also be read.
    m_readers[kKVXBool] = &KVXTypicalMessageArchive::ReadBool;
    m_readers[kKVXChar] = &KVXTypicalMessageArchive::ReadChar;
    m_readers[kKVXShort] = &KVXTypicalMessageArchive::ReadShort;
    m_readers[kKVXInt] = &KVXTypicalMessageArchive::ReadInt;
    m_readers[kKVXInt64] = &KVXTypicalMessageArchive::ReadInt64;
    m_readers[kKVXFloat] = &KVXTypicalMessageArchive::ReadFloat;
    m_readers[kKVXDouble] = &KVXTypicalMessageArchive::ReadDouble;
    m_readers[kKVXString] = &KVXTypicalMessageArchive::ReadString;
    m_readers[kKVXWString] = &KVXTypicalMessageArchive::ReadWString;
    m_readers[kKVXBytes] = &KVXTypicalMessageArchive::ReadBytes;
    m_readers[kKVXArray] = &KVXTypicalMessageArchive::ReadArray;
    m_readers[kKVXStruct] = &KVXTypicalMessageArchive::ReadStruct;
    m_readers[kKVXStream] = &KVXTypicalMessageArchive::ReadStream;
}

}  // namespace ZqL::KVX
