#pragma once
// The hierarchical configuration context: plain values, child contexts, lists,
// an unnamed item list and nodes (what imported XML elements become), each
// under a text key matched without regard to the case of ASCII letters. Nodes
// are reached by paths of node names, each preceded by '/'.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

class IZqString;
class IZqList;
class IZqVariant;
class IZqDictionary;

class QMX_INTERFACE IZqContext : public ISharedObject {
public:
    // Several nodes of one name form an array in the order added.
    virtual int AddNode(IZqString* name, IZqDictionary* attributes, IZqContext* child) = 0;
    virtual int AddItem(ISharedObject* item) = 0;
    virtual int SetList(const char* key, ISharedObject* list) = 0;
    virtual int SetContext(const char* key, ISharedObject* context) = 0;
    virtual int SetValue(const char* key, IZqVariant* value) = 0;
    // Getters that find a value of another kind answer 0 and leave out alone.
    virtual int GetString(const char* key, IZqString** out) = 0;
    virtual int GetInt(const char* key, std::int32_t* out) = 0;
    // The item list itself, not a copy.
    virtual int GetItems(IZqList** out) = 0;
    virtual int GetList(const char* key, IZqList** out) = 0;
    virtual int GetContext(const char* key, IZqContext** out) = 0;
    virtual int GetValue(const char* key, IZqVariant** out) = 0;
    // index picks a node of an array entry; a single node ignores it.
    virtual int GetNodeAttribute(const char* path, std::int32_t index, const char* name,
                                 IZqVariant** out) = 0;
    virtual int GetNodeContext(const char* path, std::int32_t index, IZqContext** out) = 0;

protected:
    ~IZqContext() = default;
};

// A new, empty context.
int CreateContextObject(IZqContext** out);

}  // namespace qmx
