/*
 * Turns an XML protocol description into types registered in a KVXFieldTypeManager. Load reads the
 * file into memory, parses it and passes the protocol elements to ParseProtocol, which walks the
 * children once, in file order. A struct, message or stream is first kept as a text record in
 * m_parsed and then created as a type; DefineFieldInMap and the stream branch resolve type names
 * through those records. A struct or stream must therefore stand before the field that names it.
 * The record look-ups work only while ParseProtocol runs, since m_parsed is null otherwise. A
 * failure leaves its text in m_lastError and travels up as false.
 */
#include "client/protocol/KVXProtocolLoader.h"

#include <tinyxml.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "client/foundation/ZqStringUtil.h"
#include "client/protocol/KVXFieldType.h"

namespace ZqL::KVX {
namespace {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    const auto n = static_cast<unsigned>(a.size());
    // The sizes are compared first, so the library comparison only sees texts of equal length and
    // one shared count is enough.
    return a.size() == b.size() && ZqCompareNoCase(a.data(), n, b.data(), n) == 0;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    // A text of nothing but blanks gives an empty string, which DefineFieldInMap relies on to
    // refuse a missing name or type.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Decimal in the manner of atoi (leading blanks, a sign, digits; anything
// else reads as 0), clamped to the int range instead of overflowing.
int ParseInt(const char* text) {
    if (text == nullptr) return 0;
    // strtoll itself stops at the long long limits, so even a number too long for 64 bits arrives
    // here as a value the two checks can clamp: "99999999999" ends as INT_MAX.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string TextOf(const TiXmlElement* element) {
    const char* text = element->GetText();
    // GetText gives null for an element without leading text, and a std::string must not be built
    // from null, so such an element reads as empty.
    return text != nullptr ? text : "";
}

bool NameIs(const TiXmlElement* element, const char* name) {
    return std::strcmp(element->Value(), name) == 0;
}

// The attribute's value, or null when the element has none of that name.
const char* Attribute(const TiXmlElement* element, const char* name) {
    const char* value = nullptr;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::strcmp(a->Name(), name) == 0) value = a->Value();
    }
    return value;
}

// The builtin type index of a type name (letter case ignored), or -1.
int BuiltinIndex(const std::string& name) {
    // Two names may share an index: "int" and "int32" both give kKVXInt.
    static const struct {
        const char* name;
        int index;
    } kBuiltins[] = {
        {"bool", kKVXBool},       {"char", kKVXChar},     {"short", kKVXShort},
        {"int", kKVXInt},         {"int32", kKVXInt},     {"int64", kKVXInt64},
        {"float", kKVXFloat},     {"double", kKVXDouble}, {"string", kKVXString},
        {"wstring", kKVXWString}, {"bytes", kKVXBytes},
    };
    for (const auto& b : kBuiltins) {
        if (EqualsNoCase(name, b.name)) return b.index;
    }
    return -1;
}

bool AddBuiltinField(KVXMapFieldType* type, int builtin, std::uint32_t index,
                     const std::string& name) {
    switch (builtin) {
        case kKVXBool:
            return type->AddBoolField(index, name);
        case kKVXChar:
            return type->AddCharField(index, name);
        case kKVXShort:
            return type->AddShortField(index, name);
        case kKVXInt:
            return type->AddIntField(index, name);
        case kKVXInt64:
            return type->AddInt64Field(index, name);
        case kKVXFloat:
            return type->AddFloatField(index, name);
        case kKVXDouble:
            return type->AddDoubleField(index, name);
        case kKVXString:
            return type->AddStringField(index, name);
        case kKVXWString:
            return type->AddWStringField(index, name);
        // Callers pass only indexes found by BuiltinIndex, so kKVXBytes is the one value that gets
        // here.
        default:
            return type->AddBytesField(index, name);
    }
}

// The first record whose `key` equals `text`, letter case ignored.
template <typename Record>
const Record* FindNoCase(const std::deque<Record>& records, std::string Record::*key,
                         const std::string& text) {
    // The scan runs in file order, so among records of equal name the earliest wins. The result
    // points into the deque and lives as long as the record does.
    for (const Record& r : records) {
        if (EqualsNoCase(r.*key, text)) return &r;
    }
    return nullptr;
}

// The first part of the key is the id of the registered protocol. Negative numbers wrap in the
// casts, so an id of -1 becomes 4294967295.
KVXFieldTypeID TypeId(const KVXProtocol* protocol, int vid, int id) {
    return KVXFieldTypeID(static_cast<std::uint32_t>(protocol->GetID()),
                          static_cast<std::uint32_t>(vid), static_cast<std::uint32_t>(id));
}

// The description's text as the XML parser's own file loading gives it: line
// ends made LF, cut at the first NUL. The parser can step a multi-byte
// sequence's lead byte past the terminating NUL, so the text is followed by
// enough NULs for any such step to land on one.
bool ReadDescription(const std::string& path, std::string& text) {
    // 64u << 20 is 67108864 bytes. The limit is tested after each chunk, so at most one chunk of
    // 65536 bytes is held beyond it before the file is refused.
    constexpr std::size_t kMaxBytes = 64u << 20;
    constexpr std::size_t kPadding = 8;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string raw;
    char chunk[65536];
    // The last, partly filled read reports failure although it delivered bytes; the gcount test
    // keeps them. The read after it delivers none and ends the loop.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        raw.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (raw.size() > kMaxBytes) return false;
    }
    // Reaching the end of the file also sets the stream's fail state, so only bad() tells a real
    // read error from a normal end.
    if (in.bad()) return false;
    text.clear();
    text.reserve(raw.size() + kPadding);
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        // A CR becomes LF and swallows an LF right behind it, so "a\r\nb\rc" becomes "a\nb\nc".
        if (raw[i] == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            text += raw[i];
        }
    }
    text.append(kPadding, '\0');
    return true;
}

}  // namespace

bool LoadProtocolDescription(const std::string& path, KVXFieldTypeManager* manager) {
    KVXProtocolLoader loader(manager);
    return loader.Load(path);
}

// Returns false in every case so that a caller can record the text and leave in one statement.
bool KVXProtocolLoader::Fail(const char* text) {
    m_lastError = text;
    return false;
}

bool KVXProtocolLoader::Load(const std::string& path) {
    std::string text;
    // The null test comes first, so a loader without a manager never opens the file; both cases
    // report the same text.
    if (m_manager == nullptr || !ReadDescription(path, text)) {
        return Fail("DOM could not load the file");
    }
    TiXmlDocument document(path.c_str());
    // The path given to the document above only names it; the content comes from the prepared
    // buffer, not from TinyXML's own file reading.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document.Error()) return Fail("DOM could not load the file");
    // Only elements are considered, so an XML declaration or a comment before the root does no
    // harm.
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr || !NameIs(root, "protocols")) {
        return Fail("Root element should be 'protocols'");
    }
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (!NameIs(child, "protocol")) return Fail("unexpected element detected");
        // ParseProtocol has already set the error text, so it is passed on unchanged.
        if (!ParseProtocol(child)) return false;
    }
    return true;
}

// Both attributes must be present, but their values go through ParseInt, so a text without digits
// counts as 0 rather than as an error.
bool KVXProtocolLoader::ParseProtocol(const TiXmlElement* element) {
    const char* idText = Attribute(element, "id");
    if (idText == nullptr) return Fail("The attribute 'id' not found");
    const char* vidText = Attribute(element, "vid");
    if (vidText == nullptr) return Fail("The attribute 'vid' not found");

    KVXParsedProtocol parsed;
    parsed.id = ParseInt(idText);
    parsed.vid = ParseInt(vidText);
    m_parsed = &parsed;
    // The record is a local of this call. The guard sets m_parsed back to null on every way out,
    // including the early returns and exceptions, so it never points at a dead record.
    struct Reset {
        KVXParsedProtocol*& parsed;
        ~Reset() { parsed = nullptr; }
    } reset{m_parsed};

    // A protocol already known under this id is extended instead of created again, and in that
    // case the name element does not rename it.
    KVXProtocol* protocol = m_manager->FindProtocol(parsed.id);
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (NameIs(child, "name")) {
            parsed.name = TextOf(child);
            if (protocol == nullptr) protocol = m_manager->AddProtocol(parsed.name, parsed.id);
            continue;
        }
        const bool isStruct = NameIs(child, "struct");
        const bool isMessage = NameIs(child, "message");
        const bool isStream = NameIs(child, "stream");
        if (!isStruct && !isMessage && !isStream) return Fail("unexpected element detected");
        // A new protocol exists only once its name element has been read, so the name has to
        // precede the first type.
        if (protocol == nullptr) return Fail("protocol name not found");

        if (isStruct) {
            // The record returned is the first one with this name, which for a repeated name is
            // the earlier struct and not the element just read.
            const KVXParsedStruct* record = ParseStruct(child);
            // A type already registered under the id stays as it is: neither its fields nor its
            // qualified name are touched, and the loop moves on.
            if (m_manager->FindType(TypeId(protocol, record->vid, record->id), true) != nullptr) {
                continue;
            }
            KVXMapFieldType* type =
                protocol->CreateStructType(record->id, record->name, record->vid);
            if (type == nullptr) return Fail("DefineFieldInMap() return false");
            // The key joins the registered protocol's name and the struct's name, such as "p.s"
            // for struct s of protocol p. It lets fields of other protocols name this struct, and
            // it is entered before the fields are defined.
            m_manager->QualifiedNames()[protocol->GetName() + "." + record->name] = type;
            for (std::size_t i = 0; i < record->fields.size(); ++i) {
                // The position in the list becomes the field index, so reordering the fields in
                // the description changes the index each one gets.
                if (!DefineFieldInMap(type, record->fields[i], static_cast<std::uint32_t>(i),
                                      protocol)) {
                    return Fail("DefineFieldInMap() return false");
                }
            }
        } else if (isMessage) {
            const KVXParsedMessage* record = ParseMessage(child);
            if (m_manager->FindType(TypeId(protocol, record->vid, record->id), true) != nullptr) {
                continue;
            }
            KVXMessageType* type =
                protocol->CreateMessageType(record->id, record->name, record->vid);
            // Head is field 0 and body field 1. KVXTypedMessage reaches them by these positions,
            // so the two numbers must stay in step with it.
            if (type == nullptr || !DefineFieldInMap(type, record->head, 0, protocol) ||
                !DefineFieldInMap(type, record->body, 1, protocol)) {
                return Fail("DefineFieldInMap() return false");
            }
        } else {
            const KVXParsedStream* record = ParseStream(child);
            // Streams carry no version and are registered and looked up under 0. The look-up
            // covers any type with this id, not just streams.
            if (m_manager->FindType(TypeId(protocol, 0, record->id), true) != nullptr) continue;
            KVXStreamFieldType* type = protocol->CreateStreamType(record->id, 0);
            if (type == nullptr) return Fail("Struct type not existed");
            const std::string& text = record->text;
            // Takes the "[]" off to get the element type: "int[]" gives "int". A text shorter than
            // two characters gives an empty name, which matches no builtin.
            const std::string name = text.size() >= 2 ? text.substr(0, text.size() - 2) : "";
            KVXFieldType* elementType = nullptr;
            const int builtin = BuiltinIndex(name);
            // Builtin names are tried first, so a struct called "int" cannot be reached as an
            // element type.
            if (builtin >= 0) {
                elementType = m_manager->GetBuiltinType(builtin);
            } else if (const KVXParsedStruct* s = FindStructRecord(name)) {
                elementType = m_manager->FindType(TypeId(protocol, s->vid, s->id), true);
            }
            // A stream must not contain itself, and a message is never an element; a name that
            // resolved to nothing ends here too.
            if (elementType == nullptr || elementType == type ||
                elementType->GetTypeIndex() == kKVXMessage) {
                return Fail("Struct type not existed");
            }
            type->SetElementType(elementType);
        }
    }
    return true;
}

namespace {

// The id, vid and name of a struct or message element, with its "fields" child handed to
// `fields`.
template <typename Record, typename Fields>
Record ParseNamedRecord(const TiXmlElement* element, Fields fields) {
    // A missing id or vid reaches ParseInt as null and becomes 0. Children other than "name" and
    // "fields" are ignored, and the last "name" wins.
    Record record;
    record.id = ParseInt(Attribute(element, "id"));
    record.vid = ParseInt(Attribute(element, "vid"));
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (NameIs(child, "name")) {
            record.name = TextOf(child);
        } else if (NameIs(child, "fields")) {
            fields(record, child);
        }
    }
    return record;
}

}  // namespace

const KVXParsedStruct* KVXProtocolLoader::ParseStruct(const TiXmlElement* element) {
    // Appending to a deque leaves its existing elements in place, so record pointers returned
    // earlier stay valid while more records are added.
    m_parsed->structs.push_back(ParseNamedRecord<KVXParsedStruct>(
        element, [](KVXParsedStruct& record, const TiXmlElement* list) {
            // A second "fields" list replaces the first instead of adding to it, which keeps the
            // indexes starting at 0.
            record.fields.clear();
            for (const TiXmlElement* field = list->FirstChildElement(); field != nullptr;
                 field = field->NextSiblingElement()) {
                // Elements with another name are skipped and take up no field index.
                if (NameIs(field, "field")) record.fields.push_back(TextOf(field));
            }
        }));
    return FindStructRecord(m_parsed->structs.back().name);
}

const KVXParsedMessage* KVXProtocolLoader::ParseMessage(const TiXmlElement* element) {
    m_parsed->messages.push_back(ParseNamedRecord<KVXParsedMessage>(
        element, [](KVXParsedMessage& record, const TiXmlElement* list) {
            for (const TiXmlElement* part = list->FirstChildElement(); part != nullptr;
                 part = part->NextSiblingElement()) {
                // A part that is absent leaves its text empty. DefineFieldInMap then finds no
                // colon and the message is refused.
                if (NameIs(part, "head")) record.head = TextOf(part);
                if (NameIs(part, "body")) record.body = TextOf(part);
            }
        }));
    return FindMessageRecord(m_parsed->messages.back().name);
}

const KVXParsedStream* KVXProtocolLoader::ParseStream(const TiXmlElement* element) {
    KVXParsedStream record;
    record.id = ParseInt(Attribute(element, "id"));
    record.text = TextOf(element);
    m_parsed->streams.push_back(std::move(record));
    // Streams have no name of their own, so the whole text, such as "int[]", is the key under
    // which later fields find them.
    return FindStreamRecord(m_parsed->streams.back().text);
}

// Sees only the structs read so far in the current protocol element, and needs m_parsed to be set.
const KVXParsedStruct* KVXProtocolLoader::FindStructRecord(const std::string& name) const {
    return FindNoCase(m_parsed->structs, &KVXParsedStruct::name, name);
}

const KVXParsedMessage* KVXProtocolLoader::FindMessageRecord(const std::string& name) const {
    return FindNoCase(m_parsed->messages, &KVXParsedMessage::name, name);
}

const KVXParsedStream* KVXProtocolLoader::FindStreamRecord(const std::string& text) const {
    return FindNoCase(m_parsed->streams, &KVXParsedStream::text, text);
}

// Splits at the first colon and trims both halves: " count : Int32 " gives the name "count" and
// the builtin kKVXInt. The type is then tried as a builtin, a stream, a qualified name and a plain
// struct name, in that order.
bool KVXProtocolLoader::DefineFieldInMap(KVXMapFieldType* type, const std::string& text,
                                         std::uint32_t index, KVXProtocol* protocol) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = Trim(text.substr(0, colon));
    const std::string typeName = Trim(text.substr(colon + 1));
    if (name.empty() || typeName.empty()) return false;

    const int builtin = BuiltinIndex(typeName);
    if (builtin >= 0) {
        // A refusal by the type is not an error. Later fields keep their indexes, because the
        // caller counts positions in the list and not successes.
        AddBuiltinField(type, builtin, index, name);
        return true;
    }

    KVXFieldType* field = nullptr;
    // At least three characters are required so that a bare "[]" is not taken for a stream. The
    // stream must already have been read in this protocol element.
    if (typeName.size() >= 3 && typeName.compare(typeName.size() - 2, 2, "[]") == 0) {
        const KVXParsedStream* stream = FindStreamRecord(typeName);
        if (stream == nullptr) return false;
        field = m_manager->FindType(TypeId(protocol, 0, stream->id), true);
    } else if (typeName.find('.') != std::string::npos) {
        const auto& qualified = m_manager->QualifiedNames();
        const auto it = qualified.find(typeName);
        if (it != qualified.end()) field = it->second;
    } else {
        const KVXParsedStruct* record = FindStructRecord(typeName);
        if (record == nullptr) return false;
        field = m_manager->FindType(TypeId(protocol, record->vid, record->id), true);
    }
    // A struct cannot hold itself (its value would never end), and messages
    // are frames, never fields; a look-up by version can still land on one.
    if (field == nullptr || field == type || field->GetTypeIndex() == kKVXMessage) return false;
    // A field the struct refuses (a repeated name) is simply missing.
    type->DefineField(field, index, name);
    return true;
}

}  // namespace ZqL::KVX
