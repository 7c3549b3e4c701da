#pragma once
// The object model shared by the program and its component libraries. Objects
// cross a library boundary only as interface pointers; every interface derives
// from ISharedObject and is visible with its type information, so that
// dynamic_cast works across libraries loaded at run time.

#define QMX_INTERFACE __attribute__((visibility("default")))

namespace qmx {

class QMX_INTERFACE ISharedObject {
public:
    // Adds one reference; returns the new count.
    virtual int AddRef() = 0;
    // Removes one reference; returns the new count. The call that returns 0 has
    // destroyed the object.
    virtual int Release() = 0;

protected:
    ~ISharedObject() = default;
};

// The factory a component library hands out through its query entry.
class QMX_INTERFACE IObjectFactory : public ISharedObject {
public:
    // Hands out the component's default object with one reference.
    virtual int CreateObject(ISharedObject** out) = 0;

protected:
    ~IObjectFactory() = default;
};

}  // namespace qmx

// The query entry a component library exports under the name "ZqQueryLib":
// host is the loading side's foundation; on success *out carries one reference.
extern "C" {
typedef int (*ZqQueryLibFn)(qmx::ISharedObject* host, qmx::IObjectFactory** out);
}

#define QMX_QUERY_ENTRY_NAME "ZqQueryLib"
