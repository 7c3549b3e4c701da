#pragma once
// XML elements as framework objects, and their import into a configuration
// context: every child element becomes a node named after its tag, with its
// attributes as a dictionary and its own children as the node's context.

#include <cstdint>

#include "framework/ISharedObject.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/IZqContext.h"

namespace qmx {
class IZqArray;
}

namespace qmx::exl {

class QMX_INTERFACE IZqXmlElement : public ISharedObject {
public:
    virtual int GetName(IZqString** out) = 0;
    // The element's own text (kZqErrNotFound when it has none).
    virtual int GetText(IZqString** out) = 0;
    // One attribute's value (kZqErrNotFound when absent).
    virtual int GetAttribute(const char* name, IZqString** out) = 0;
    virtual std::uint32_t GetChildCount() = 0;
    // The child elements in document order; kZqErrNotFound when there are none.
    virtual int GetChildren(IZqArray** out) = 0;
    // The first child element of that tag (kZqErrNotFound when none).
    virtual int GetChild(const char* name, IZqXmlElement** out) = 0;
    // Attributes by name (text keys, string values); kZqErrNotFound when none.
    virtual int GetAttributes(IZqDictionary** out) = 0;

protected:
    ~IZqXmlElement() = default;
};

// Parses an XML text (TinyXML) and hands out its root element, read whole into
// objects: the document is not kept. kZqErrInvalidArg for text that is not
// well-formed, nests deeper than kZqXmlMaxDepth or has no root element.
int ParseXmlElement(const char* text, IZqXmlElement** root);
// The same for a file of at most kZqXmlMaxFileBytes; kZqErrNotFound when it
// cannot be read.
int LoadXmlElement(const char* path, IZqXmlElement** root);

inline constexpr std::uint32_t kZqXmlMaxDepth = 64;
inline constexpr std::uint32_t kZqXmlMaxFileBytes = 16u << 20;

}  // namespace qmx::exl

namespace qmx {

// Adds the element's children (not the element itself) as nodes of context.
// The first failure stops the import; nodes added before it stay.
int ImportXmlElement(ZqSharedPtrT<IZqContext> context, ZqSharedPtrT<exl::IZqXmlElement> element);

}  // namespace qmx
