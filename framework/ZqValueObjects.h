#pragma once
// Creation functions of the value objects: each hands out a new object with one
// reference for the caller and returns 0, or kZqErrOutOfMemory writing nothing.

#include <cstdint>

#include "framework/IZqBuffer.h"
#include "framework/IZqDictionary.h"
#include "framework/IZqList.h"
#include "framework/IZqString.h"
#include "framework/IZqStringKeyValueCollection.h"
#include "framework/IZqVariant.h"
#include "framework/ZqSharedPtr.h"

namespace qmx {

int CreateStringObject(IZqString** out);
int CreateArrayObject(IZqArray** out);
int CreateListObject(IZqList** out);
int CreateStringForwardListObject(IZqForwardList<IZqString>** out);
int CreateCollectionForwardListObject(IZqForwardList<IZqStringKeyValueCollection>** out);
int CreateVariantObject(IZqVariant** out);
int CreateDictionaryObject(std::int32_t keyKind, IZqDictionary** out);
int CreateStringKeyValueCollectionObject(IZqStringKeyValueCollection** out);
int CreateBufferObject(IZqBuffer** out);
int CreatePooledBufferObject(std::int32_t poolId, IZqBuffer** out);

// A new string holding `length` bytes of text (0: up to its terminating zero;
// null text: empty). Empty pointer when the string cannot be made.
ZqSharedPtrT<IZqString> ZqMakeString(const char* text, std::uint32_t length);

// A new string holding the formatted text, or an empty pointer when the text
// does not fit 4095 characters.
ZqSharedPtrT<IZqString> ZqFormatString(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

}  // namespace qmx
