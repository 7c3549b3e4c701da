#pragma once
// The loader of the protocol description file: an XML file of protocols, each
// with struct, message and stream types, registered in a type manager.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TiXmlElement;

namespace ZqL::KVX {

class KVXFieldTypeManager;
class KVXMapFieldType;
class KVXProtocol;

struct KVXParsedStruct {
    int id = 0;
    int vid = 0;
    std::string name;
    std::vector<std::string> fields;  // NAME:TYPE texts in field order
};

struct KVXParsedMessage {
    int id = 0;
    int vid = 0;
    std::string name;
    std::string head;
    std::string body;
};

struct KVXParsedStream {
    int id = 0;
    std::string text;  // element type name followed by "[]"
};

// The records of one protocol element while it is read, in file order; they
// serve the by-name look-ups of later fields and streams.
struct KVXParsedProtocol {
    int id = 0;
    int vid = 0;
    std::string name;
    std::deque<KVXParsedStruct> structs;
    std::deque<KVXParsedMessage> messages;
    std::deque<KVXParsedStream> streams;
};

class KVXProtocolLoader {
public:
    explicit KVXProtocolLoader(KVXFieldTypeManager* manager) : m_manager(manager) {}

    // Reads and applies the whole file. The first failure stops the load and
    // leaves its text in GetLastError; nothing registered before it is removed.
    bool Load(const std::string& path);
    const std::string& GetLastError() const { return m_lastError; }

private:
    bool ParseProtocol(const TiXmlElement* element);
    const KVXParsedStruct* ParseStruct(const TiXmlElement* element);
    const KVXParsedMessage* ParseMessage(const TiXmlElement* element);
    const KVXParsedStream* ParseStream(const TiXmlElement* element);
    const KVXParsedStruct* FindStructRecord(const std::string& name) const;
    const KVXParsedMessage* FindMessageRecord(const std::string& name) const;
    const KVXParsedStream* FindStreamRecord(const std::string& text) const;
    // Resolves the NAME:TYPE text and defines field `index` of the type.
    bool DefineFieldInMap(KVXMapFieldType* type, const std::string& text, std::uint32_t index,
                          KVXProtocol* protocol);
    bool Fail(const char* text);

    KVXFieldTypeManager* m_manager;
    std::string m_lastError;
    KVXParsedProtocol* m_parsed = nullptr;  // the protocol element being read
};

// Loads the description at `path` into the manager; true on success.
bool LoadProtocolDescription(const std::string& path, KVXFieldTypeManager* manager);

}  // namespace ZqL::KVX
