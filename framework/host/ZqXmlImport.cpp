// XML elements over TinyXML, and their import into a configuration context.
#include "framework/host/ZqXmlImport.h"

#include <tinyxml.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/ZqValueObjects.h"

namespace qmx {
namespace exl {

namespace {

// A copy of one XML element and its subtree, independent of the TinyXML document it came from.
// Fill builds it, and the other methods only read it.
class ZqXmlElementImpl : public ZqSharedObjectImplT<IZqXmlElement> {
public:
    int GetName(IZqString** out) override { return Text(m_name, out); }
    int GetText(IZqString** out) override {
        // No text is kZqErrNotFound rather than an empty string, which is why m_hasText is kept
        // apart from m_text.
        if (!m_hasText) return kZqErrNotFound;
        return Text(m_text, out);
    }
    int GetAttribute(const char* name, IZqString** out) override {
        if (name == nullptr) return kZqErrNotFound;
        for (const auto& [key, value] : m_attributes) {
            if (key == name) return Text(value, out);
        }
        return kZqErrNotFound;
    }
    std::uint32_t GetChildCount() override { return static_cast<std::uint32_t>(m_children.size()); }
    int GetChildren(IZqArray** out) override {
        // An element without children answers kZqErrNotFound, not an empty array; ImportXmlElement
        // relies on this to recognise a leaf.
        if (m_children.empty()) return kZqErrNotFound;
        ZqSharedPtrT<IZqArray> array;
        if (const int rc = CreateArrayObject(&array); rc != 0) return rc;
        for (const auto& child : m_children) {
            if (const int rc = array->Append(child.Get()); rc != 0) return rc;
        }
        return array.CopyTo(out);
    }
    int GetChild(const char* name, IZqXmlElement** out) override {
        if (name == nullptr) return kZqErrNotFound;
        for (const auto& child : m_children) {
            // The first match in document order; further children of the same name are reached
            // through GetChildren.
            if (child->m_name == name) return ZqSharedPtrT<IZqXmlElement>(child.Get()).CopyTo(out);
        }
        return kZqErrNotFound;
    }
    int GetAttributes(IZqDictionary** out) override {
        if (m_attributes.empty()) return kZqErrNotFound;
        ZqSharedPtrT<IZqDictionary> dictionary;
        if (const int rc = CreateDictionaryObject(kZqKindString, &dictionary); rc != 0) return rc;
        for (const auto& [key, value] : m_attributes) {
            if (const int rc = dictionary->SetString(key.c_str(), value.c_str()); rc != 0) {
                return rc;
            }
        }
        return dictionary.CopyTo(out);
    }

    // Copies a TinyXML element and its subtree.
    int Fill(const TiXmlElement& element) {
        m_name = element.ValueStr();
        // TinyXML returns text only when it is the element's first child node, so text that
        // follows a nested element is not kept.
        if (const char* text = element.GetText(); text != nullptr) {
            m_hasText = true;
            m_text = text;
        }
        for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
            m_attributes.emplace_back(a->NameTStr(), a->ValueStr());
        }
        for (const TiXmlElement* c = element.FirstChildElement(); c != nullptr;
             c = c->NextSiblingElement()) {
            auto* raw = new (std::nothrow) ZqXmlElementImpl;
            if (raw == nullptr) return kZqErrOutOfMemory;
            ZqSharedPtrT<ZqXmlElementImpl> child(raw);
            if (const int rc = child->Fill(*c); rc != 0) return rc;
            m_children.push_back(child);
        }
        return 0;
    }

private:
    static int Text(const std::string& text, IZqString** out) {
        ZqSharedPtrT<IZqString> string = ZqMakeString(text.c_str(), 0);
        if (string.IsNull()) return kZqErrOutOfMemory;
        return string.CopyTo(out);
    }

    std::string m_name;
    bool m_hasText = false;
    std::string m_text;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<ZqSharedPtrT<ZqXmlElementImpl>> m_children;
};

// The deepest element nesting of an XML text, counted before TinyXML (whose
// parser recurses per level) sees it. Quoted attribute values, comments,
// declarations and CDATA sections do not count.
std::uint32_t NestingDepth(const std::string& text, std::uint32_t limit) {
    // Take an element a that holds a self-closing b and a c with its own end tag: a makes 1, b is
    // passed over, c makes 2, and the end tags bring depth back to 0, so the result is 2.
    std::uint32_t depth = 0;
    std::uint32_t deepest = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA are skipped whole before the tag walk, as they may hold angle
        // brackets and quotes that would upset it. One without an end finishes the scan.
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t end = text.find("]]>", i + 9);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        const bool closing = i + 1 < n && text[i + 1] == '/';
        const bool other = i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?');
        // Walk to the tag's end, skipping quoted values.
        std::size_t j = i + 1;
        // Holds the character that must close the current value, so that the bracket in a value
        // such as "x>y" does not end the tag.
        char quote = 0;
        for (; j < n; ++j) {
            const char c = text[j];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool selfClosing = j < n && j > i + 1 && text[j - 1] == '/';
        if (closing) {
            // Surplus end tags must not take the unsigned depth below 0, where it would wrap
            // round.
            if (depth > 0) --depth;
        } else if (!other && !selfClosing) {
            ++depth;
            if (depth > deepest) deepest = depth;
            // Stops at limit + 1, which is all the caller needs to refuse the text.
            if (deepest > limit) return deepest;
        }
        i = j + 1;
    }
    return deepest;
}

}  // namespace

int ParseXmlElement(const char* text, IZqXmlElement** root) {
    if (text == nullptr || root == nullptr) return kZqErrInvalidArg;
    const std::string source(text);
    if (NestingDepth(source, kZqXmlMaxDepth) > kZqXmlMaxDepth) return kZqErrInvalidArg;
    TiXmlDocument document;
    document.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return kZqErrInvalidArg;
    const TiXmlElement* element = document.RootElement();
    if (element == nullptr) return kZqErrInvalidArg;
    auto* raw = new (std::nothrow) ZqXmlElementImpl;
    if (raw == nullptr) return kZqErrOutOfMemory;
    // Held before Fill, so that an early return releases the partly built tree. root is not
    // touched before the last step.
    ZqSharedPtrT<IZqXmlElement> held(raw);
    if (const int rc = raw->Fill(*element); rc != 0) return rc;
    return held.CopyTo(root);
}

int LoadXmlElement(const char* path, IZqXmlElement** root) {
    if (path == nullptr || root == nullptr) return kZqErrInvalidArg;
    std::ifstream file(path, std::ios::binary);
    if (!file) return kZqErrNotFound;
    std::string text;
    char chunk[65536];
    // A short last read fails but still delivers bytes, hence the gcount test: 70000 bytes come as
    // 65536, then 4464, then 0, which ends the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kZqXmlMaxFileBytes) return kZqErrInvalidArg;
    }
    // ParseXmlElement takes a C string and would stop at the first zero byte, silently parsing
    // only the part before it.
    if (text.find('\0') != std::string::npos) return kZqErrInvalidArg;
    return ParseXmlElement(text.c_str(), root);
}

}  // namespace exl

// Adds the children of element to context as nodes, depth first. The name and attributes of the
// element passed in are not imported, nor is the text of any element. Nothing here removes nodes
// added before a failure.
int ImportXmlElement(ZqSharedPtrT<IZqContext> context, ZqSharedPtrT<exl::IZqXmlElement> element) {
    if (context.IsNull() || element.IsNull()) return kZqErrInvalidArg;
    ZqSharedPtrT<IZqArray> children;
    if (const int rc = element->GetChildren(&children); rc != 0) {
        return rc == kZqErrNotFound ? 0 : rc;
    }
    const std::uint32_t count = children->GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        ZqSharedPtrT<ISharedObject> item;
        if (const int rc = children->GetAt(i, &item); rc != 0) return rc;
        // Checked: an array element that is not an element stops the import.
        ZqSharedPtrT<exl::IZqXmlElement> child(dynamic_cast<exl::IZqXmlElement*>(item.Get()));
        if (child.IsNull()) return kZqErrContextKind;
        ZqSharedPtrT<IZqString> name;
        if (const int rc = child->GetName(&name); rc != 0) return rc;
        ZqSharedPtrT<IZqContext> nested;
        if (CreateContextObject(&nested) != 0) return kZqErrOutOfMemory;
        // The child's own children go into nested before AddNode, so the node is added with its
        // subtree complete.
        if (const int rc = ImportXmlElement(nested, child); rc != 0) return rc;
        ZqSharedPtrT<IZqDictionary> attributes;
        if (const int rc = child->GetAttributes(&attributes); rc != 0) {
            // Having no attributes is not an error: AddNode is given an empty dictionary in that
            // case.
            if (rc != kZqErrNotFound) return rc;
            CreateDictionaryObject(kZqKindString, &attributes);
            if (attributes.IsNull()) return kZqErrOutOfMemory;
        }
        if (const int rc = context->AddNode(name.Get(), attributes.Get(), nested.Get()); rc != 0) {
            return rc;
        }
    }
    return 0;
}

}  // namespace qmx
