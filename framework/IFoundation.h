#pragma once
// The host's foundation object: the factory of every framework object and the
// binder of components (library files exporting "ZqQueryLib"). The program makes
// one and hands it to the components it loads as their host.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {
class IZqString;
class IZqBuffer;
class IZqArray;
class IZqList;
template <typename T>
class IZqForwardList;
class IZqVariant;
class IZqDictionary;
class IZqStringKeyValueCollection;
namespace exl {
class ILogger;
}
}  // namespace qmx

namespace qmx::tbx {

class IZqMutex;
class IZqFile;
class IZqEvent;
class IZqCondVarPredicate;
class IZqCondVar;
class IZqTimer;
class IZqRWLock;
class IZqSemaphore;
class IZqThreadPool;
class IZqIncInteger;
class IZqBroadCast;
class IZqSychronizedObject;
class ILoader;
class IZqThread;

// Every operation hands objects out through its out-parameter with one
// reference for the caller, and writes nothing on failure.
class QMX_INTERFACE IFoundation : public ISharedObject {
public:
    // A new string; with text, the text is appended (length 0: up to its zero).
    virtual int CreateZqString(const char* text, int length, IZqString** out) = 0;
    // A buffer holding a whole file (at most kZqBufferMaxAllocate bytes) as its
    // capacity; length and cursor stay 0.
    virtual int ReadFileToBuffer(const char* path, IZqBuffer** out) = 0;
    virtual int CreateZqBuffer(IZqBuffer** out) = 0;
    virtual int CreateZqArray(IZqArray** out) = 0;
    virtual int CreateZqList(IZqList** out) = 0;
    virtual int CreateZqVariant(IZqVariant** out) = 0;
    virtual int CreateZqDictionary(int mode, IZqDictionary** out) = 0;
    virtual int CreateZqStringKeyValueCollection(IZqStringKeyValueCollection** out) = 0;
    virtual int CreateZqStringForwardList(IZqForwardList<IZqString>** out) = 0;
    virtual int CreateZqCollectionForwardList(
        IZqForwardList<IZqStringKeyValueCollection>** out) = 0;
    virtual int CreateZqMutex(IZqMutex** out, bool flag) = 0;
    virtual int CreateZqFile(IZqFile** out) = 0;
    virtual int CreateZqEvent(bool manualReset, bool initiallySet, IZqEvent** out) = 0;
    virtual int CreateZqCondVar(IZqCondVarPredicate* predicate, IZqCondVar** out) = 0;
    virtual int CreateZqTimer(IZqTimer** out) = 0;
    virtual int CreateZqRWLock(IZqRWLock** out) = 0;
    virtual int CreateZqSemaphore(int count, IZqSemaphore** out) = 0;
    virtual int CreateZqThreadPool(IZqThreadPool** out) = 0;
    virtual int CreateZqIncInteger(IZqIncInteger** out) = 0;
    virtual int CreateZqBroadCast(IZqBroadCast** out) = 0;
    virtual int CreateZqSychronizedObject(IZqSychronizedObject** out) = 0;
    virtual int CreateLoader(ILoader** out) = 0;
    virtual int CreateLogger(const char* name, exl::ILogger** out) = 0;
    virtual int Reserved1(void* reserved) = 0;
    // Loads folder/file (null folder: the program's folder) and calls its entry
    // once, without registering or caching; the caller frees the module.
    virtual int LoadLibraryDirect(const char* folder, const char* file, IObjectFactory** out,
                                  void** module) = 0;
    // The factory of a registered component; its library is loaded on the first
    // request and stays loaded, later requests call the cached entry.
    virtual int LoadFactory(const char* name, int id, IObjectFactory** out) = 0;
    virtual int FreeComponentLibrary(void* module) = 0;
    virtual int RegisterComponent(const char* name, int id, const char* file, void* reserved) = 0;
    virtual int Reserved2(void* reserved) = 0;
    virtual int CreateZqThread(IZqThread** out) = 0;

protected:
    ~IFoundation() = default;
};

// What makes loggers for a foundation, when one is given to CreateFoundation.
class QMX_INTERFACE ILoggerSource : public ISharedObject {
public:
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int CreateLogger(const char* name, exl::ILogger** out) = 0;

protected:
    ~ILoggerSource() = default;
};

class QMX_INTERFACE IFoundationFactory : public IObjectFactory {
public:
    // loggerSource (not counted, may be null) must outlive the foundation.
    virtual int CreateFoundation(int reserved, const char* name, ILoggerSource* loggerSource,
                                 IFoundation** out) = 0;

protected:
    ~IFoundationFactory() = default;
};

}  // namespace qmx::tbx
