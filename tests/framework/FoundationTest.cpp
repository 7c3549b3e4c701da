/*
 * Tests how a foundation registers components, loads their shared libraries, creates value objects
 * and loggers, and reads files into buffers. Library events arrive through ZqTestNote, which
 * counts them in the map behind Notes, and the tests compare those counts with the loads, entry
 * calls and unloads they expect. The fixture clears the counts and makes a new foundation before
 * each test, then unloads the test libraries afterwards, since both the counts and the loaded
 * libraries belong to the process. A factory's code lives in its library, so a test must release
 * its factories before that library is unloaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "framework/Foundation.h"
#include "framework/ILogger.h"
#include "framework/ZqValueObjects.h"
#include "tests/framework/Probe.h"
#include "tests/framework/TestComponent.h"

namespace {

// A function-local static is built on first use, so an event can be counted at any time, even
// while other static objects are still being set up.
std::map<std::string, int>& Notes() {
    static std::map<std::string, int> notes;
    return notes;
}

}  // namespace

// C linkage keeps the symbol name plain, and default visibility lets a library loaded at run time
// bind to it. The counts depend on both.
extern "C" __attribute__((visibility("default"))) void ZqTestNote(const char* event) {
    ++Notes()[event];
}

namespace qmx::tbx {
namespace {

namespace fs = std::filesystem;

const char* const kTestLibraries[] = {"ZqTestGood", "ZqTestNoEntry", "ZqTestFailEntry"};

// Follows the link to the running executable, so the result doesn't depend on the working
// directory.
std::string ProgramFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// Maps a bare name to the file on disk: "ZqTestGood" becomes "libZqTestGood.so" in the program's
// folder. The tests register the same library as "ZqTestGood.dll".
std::string LibraryPath(const std::string& name) {
    return ProgramFolder() + "/lib" + name + ".so";
}

// Drops every outstanding load of a test library; returns how many there were.
int UnloadCompletely(const std::string& name) {
    int loads = 0;
    // RTLD_NOLOAD returns a handle only if the library is already loaded, but that handle counts
    // as a reference too. Each round therefore closes twice, once for this probe and once for a
    // load being dropped. A library opened twice takes two rounds and returns 2.
    while (void* handle = dlopen(LibraryPath(name).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(handle);
        dlclose(handle);
        ++loads;
    }
    return loads;
}

class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts left by an earlier test, or by its TearDown, would otherwise add to this one's.
        Notes().clear();
        ZqFactorySharedPtrT<IFoundationFactory> factory;
        ASSERT_EQ(ZqQueryFoundationFactory(&factory), 0);
        ASSERT_EQ(factory->CreateFoundation(0, "VEXAApi", nullptr, &m_foundation), 0);
    }

    // Cached libraries stay loaded for the process; unload them so that every
    // test starts from a clean process state.
    void TearDown() override {
        // The foundation goes first, while the libraries it loaded are still mapped. Locals of the
        // test body, such as factories, are already gone by now.
        m_foundation = ZqSharedPtrT<IFoundation>();
        for (const char* name : kTestLibraries) UnloadCompletely(name);
    }

    // An event that was never reported reads as 0, because the map creates the missing entry with
    // that value.
    int Note(const std::string& event) { return Notes()[event]; }

    ZqSharedPtrT<IFoundation> m_foundation;
};

TEST_F(FoundationTest, FactoryAndReservedOperations) {
    ZqFactorySharedPtrT<IFoundationFactory> factory;
    ASSERT_EQ(ZqQueryFoundationFactory(&factory), 0);
    EXPECT_EQ(test::RefCount(factory.Get()), 1);
    // On failure the output pointer must keep its old value; the tests below check this in the
    // same way.
    ISharedObject* untouched = nullptr;
    EXPECT_EQ(factory->CreateObject(&untouched), kZqErrNotImplemented);
    EXPECT_EQ(untouched, nullptr);
    IFoundation* none = nullptr;
    EXPECT_EQ(factory->CreateFoundation(0, nullptr, nullptr, &none), kZqErrInvalidArg);
    EXPECT_EQ(m_foundation->Reserved1(nullptr), kZqErrNotImplemented);
    EXPECT_EQ(m_foundation->Reserved2(nullptr), kZqErrNotImplemented);
    // The refused calls must not leave an extra reference behind.
    EXPECT_EQ(test::RefCount(m_foundation.Get()), 1);
}

// This program links only the core: the host facilities are not offered.
TEST_F(FoundationTest, HostFacilitiesAreNotOfferedWithoutTheirTarget) {
    // One variable serves as the output for all the calls. It is never reset between them, so a
    // single call that wrote to it would fail the null check from then on.
    void* out = nullptr;
    const std::function<int()> calls[] = {
        [&] { return m_foundation->CreateZqMutex(reinterpret_cast<IZqMutex**>(&out), false); },
        [&] { return m_foundation->CreateZqFile(reinterpret_cast<IZqFile**>(&out)); },
        [&] {
            return m_foundation->CreateZqEvent(false, false, reinterpret_cast<IZqEvent**>(&out));
        },
        [&] {
            return m_foundation->CreateZqCondVar(nullptr, reinterpret_cast<IZqCondVar**>(&out));
        },
        [&] { return m_foundation->CreateZqTimer(reinterpret_cast<IZqTimer**>(&out)); },
        [&] { return m_foundation->CreateZqRWLock(reinterpret_cast<IZqRWLock**>(&out)); },
        [&] { return m_foundation->CreateZqSemaphore(1, reinterpret_cast<IZqSemaphore**>(&out)); },
        [&] { return m_foundation->CreateZqThreadPool(reinterpret_cast<IZqThreadPool**>(&out)); },
        [&] { return m_foundation->CreateZqIncInteger(reinterpret_cast<IZqIncInteger**>(&out)); },
        [&] { return m_foundation->CreateZqBroadCast(reinterpret_cast<IZqBroadCast**>(&out)); },
        [&] {
            return m_foundation->CreateZqSychronizedObject(
                reinterpret_cast<IZqSychronizedObject**>(&out));
        },
        [&] { return m_foundation->CreateLoader(reinterpret_cast<ILoader**>(&out)); },
        [&] { return m_foundation->CreateZqThread(reinterpret_cast<IZqThread**>(&out)); },
        [&] { return ZqQueryOptionCollection(reinterpret_cast<IOptionCollection**>(&out)); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(call(), kZqErrNotImplemented);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(FoundationTest, ValueObjectsAndLoggers) {
    ZqSharedPtrT<IZqString> text;
    // The second argument limits the text, so 2 keeps "ab". Zero means the whole string, and a
    // null text gives an empty string whatever the length.
    ASSERT_EQ(m_foundation->CreateZqString("abcdef", 2, &text), 0);
    EXPECT_STREQ(text->CStr(), "ab");
    ASSERT_EQ(m_foundation->CreateZqString("abc", 0, &text), 0);
    EXPECT_STREQ(text->CStr(), "abc");
    ASSERT_EQ(m_foundation->CreateZqString(nullptr, 5, &text), 0);
    EXPECT_STREQ(text->CStr(), "");

    ZqSharedPtrT<IZqDictionary> byInt;
    ASSERT_EQ(m_foundation->CreateZqDictionary(kZqKindInt32, &byInt), 0);
    EXPECT_EQ(byInt->SetInt32("text", 1), kZqErrInvalidArg);  // the mode is the key kind
    ZqSharedPtrT<IZqArray> array;
    ZqSharedPtrT<IZqList> list;
    ZqSharedPtrT<IZqVariant> variant;
    ZqSharedPtrT<IZqBuffer> buffer;
    ZqSharedPtrT<IZqStringKeyValueCollection> collection;
    ZqSharedPtrT<IZqForwardList<IZqString>> strings;
    ZqSharedPtrT<IZqForwardList<IZqStringKeyValueCollection>> collections;
    EXPECT_EQ(m_foundation->CreateZqArray(&array), 0);
    EXPECT_EQ(m_foundation->CreateZqList(&list), 0);
    EXPECT_EQ(m_foundation->CreateZqVariant(&variant), 0);
    EXPECT_EQ(m_foundation->CreateZqBuffer(&buffer), 0);
    EXPECT_EQ(m_foundation->CreateZqStringKeyValueCollection(&collection), 0);
    EXPECT_EQ(m_foundation->CreateZqStringForwardList(&strings), 0);
    EXPECT_EQ(m_foundation->CreateZqCollectionForwardList(&collections), 0);
    // The creator hands over exactly one reference, which the smart pointer now owns.
    EXPECT_EQ(test::RefCount(collections.Get()), 1);

    ZqSharedPtrT<exl::ILogger> logger;
    ASSERT_EQ(m_foundation->CreateLogger("pfx", &logger), 0);
    ::testing::internal::CaptureStdout();
    logger->Info("started");
    // The output carries the level and the message, but not the "pfx" the logger was created with.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "info:started\n");
}

// Records the names it is asked for and answers with a fixed result. It never writes to the
// output, so even an answer of 0 leaves the caller without a logger.
class TestLoggerSource : public ZqSharedObjectImplT<ILoggerSource> {
public:
    explicit TestLoggerSource(int answer) : m_answer(answer) {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int CreateLogger(const char* name, exl::ILogger** out) override {
        names += std::string(name) + ";";
        return m_answer;
    }
    std::string names;

private:
    int m_answer;
};

TEST_F(FoundationTest, LoggerSourceMakesTheLoggers) {
    ZqFactorySharedPtrT<IFoundationFactory> factory;
    ASSERT_EQ(ZqQueryFoundationFactory(&factory), 0);
    ZqSharedPtrT<TestLoggerSource> refusing(new TestLoggerSource(kZqErrWrongKind));
    IFoundation* untouched = nullptr;
    // The foundation asks for a logger of its own while being created, so a refusal from the
    // source fails the creation with the same code.
    EXPECT_EQ(factory->CreateFoundation(0, "X", refusing.Get(), &untouched), kZqErrWrongKind);
    EXPECT_EQ(untouched, nullptr);

    // Declared before the foundation and so destroyed after it. The order matters because the
    // foundation holds no reference that would keep the source alive.
    ZqSharedPtrT<TestLoggerSource> source(new TestLoggerSource(0));
    ZqSharedPtrT<IFoundation> foundation;
    ASSERT_EQ(factory->CreateFoundation(0, "X", source.Get(), &foundation), 0);
    exl::ILogger* logger = nullptr;
    EXPECT_EQ(foundation->CreateLogger("pfx", &logger), 0);
    // "X" was requested by CreateFoundation for itself, and "pfx" by the CreateLogger call.
    EXPECT_EQ(source->names, "X;pfx;");
    EXPECT_EQ(test::RefCount(source.Get()), 1);  // not counted by the foundation
}

TEST_F(FoundationTest, RegistrationComparesFilesIgnoringCaseAndNamesWithCase) {
    EXPECT_EQ(m_foundation->RegisterComponent("C", 0, "ZqTestGood.dll", nullptr), 0);
    // Repeating a registration with the same file is accepted, even in different case. A different
    // file under the same name and id is a conflict.
    EXPECT_EQ(m_foundation->RegisterComponent("C", 0, "ZQTESTGOOD.DLL", nullptr), 0);
    EXPECT_EQ(m_foundation->RegisterComponent("C", 0, "ZqTestNoEntry.dll", nullptr),
              kZqErrComponentConflict);
    ZqSharedPtrT<IObjectFactory> factory;
    EXPECT_EQ(m_foundation->LoadFactory("C", 0, &factory), 0);  // still the first file
    EXPECT_EQ(m_foundation->LoadFactory("c", 0, &factory), kZqErrComponentNotRegistered);
    EXPECT_EQ(m_foundation->LoadFactory("D", 0, &factory), kZqErrComponentNotRegistered);
}

TEST_F(FoundationTest, IdZeroStandsForTheHighestRegisteredId) {
    m_foundation->RegisterComponent("C", 3, "ZqTestNoEntry.dll", nullptr);
    // Ids 3 and 7 point to different files, so the entry count of the good library shows that a
    // request for 0 chose 7.
    m_foundation->RegisterComponent("C", 7, "ZqTestGood.dll", nullptr);
    ZqSharedPtrT<IObjectFactory> factory;
    EXPECT_EQ(m_foundation->LoadFactory("C", 0, &factory), 0);
    EXPECT_EQ(Note("good.entry"), 1);
    // A known name with an unknown id has its own error, distinct from that of an unknown name.
    EXPECT_EQ(m_foundation->LoadFactory("C", 5, &factory), kZqErrComponentIdNotRegistered);
    EXPECT_EQ(m_foundation->LoadFactory("C", 3, &factory), kZqErrNoQueryEntry);

    // A negative id is not chosen for 0: with only -2 registered, the request fails.
    m_foundation->RegisterComponent("N", -2, "ZqTestGood.dll", nullptr);
    EXPECT_EQ(m_foundation->LoadFactory("N", 0, &factory), kZqErrComponentIdNotRegistered);
}

TEST_F(FoundationTest, EntryIsCachedAndTheLibraryLoadedOnce) {
    m_foundation->RegisterComponent("VEXAApi", 0, "ZqTestGood.dll", nullptr);
    ZqSharedPtrT<IObjectFactory> first;
    ASSERT_EQ(m_foundation->LoadFactory("VEXAApi", 0, &first), 0);
    EXPECT_EQ(Note("good.load"), 1);
    EXPECT_EQ(Note("good.entry"), 1);
    EXPECT_EQ(test::RefCount(first.Get()), 1);

    // The component cast its host to IFoundation; here its factory is cast back.
    auto* typed = dynamic_cast<test::ITestFactory*>(first.Get());
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed->Greeting(), "hello from the component");

    ZqSharedPtrT<IObjectFactory> second;
    ASSERT_EQ(m_foundation->LoadFactory("VEXAApi", 0, &second), 0);
    // The second request calls the entry again and gets a separate factory object, without opening
    // the library again.
    EXPECT_EQ(Note("good.entry"), 2);
    EXPECT_NE(first.Get(), second.Get());

    // Both factories must be released before the unload below, as their release code is in the
    // library.
    first = ZqSharedPtrT<IObjectFactory>();
    second = ZqSharedPtrT<IObjectFactory>();
    // This is what proves a single load. The load count alone could not, because opening a library
    // that is already mapped doesn't run its initialisation again.
    EXPECT_EQ(UnloadCompletely("ZqTestGood"), 1);
    EXPECT_EQ(Note("good.unload"), 1);
}

TEST_F(FoundationTest, FailuresLeaveNoTraceAndAreRetried) {
    struct Case {
        const char* file;
        const char* library;
        int result;
        bool entryCalled;
    };
    const Case cases[] = {
        {"ZqTestNoEntry.dll", "noentry", kZqErrNoQueryEntry, false},
        {"ZqTestFailEntry.dll", "failentry", kZqErrWrongKind, true},
    };
    for (const Case& c : cases) {
        // One string serves as both the component name and the prefix of the library's events.
        m_foundation->RegisterComponent(c.library, 0, c.file, nullptr);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            IObjectFactory* untouched = nullptr;
            EXPECT_EQ(m_foundation->LoadFactory(c.library, 0, &untouched), c.result);
            EXPECT_EQ(untouched, nullptr);
            const std::string library = c.library;
            // Counts that rise with each attempt show that nothing was kept: on attempt 2 the
            // library has been loaded twice and unloaded twice. Had the failed load been cached,
            // the load count would have stayed at 1.
            EXPECT_EQ(Note(library + ".load"), attempt) << c.file;
            EXPECT_EQ(Note(library + ".unload"), attempt) << c.file;
            // A library without an entry has nothing to call, so its count stays 0; the failing
            // entry is called again on each attempt.
            EXPECT_EQ(Note(library + ".entry"), c.entryCalled ? attempt : 0) << c.file;
        }
    }
    m_foundation->RegisterComponent("missing", 0, "ZqTestMissing.dll", nullptr);
    ZqSharedPtrT<IObjectFactory> factory;
    EXPECT_EQ(m_foundation->LoadFactory("missing", 0, &factory), kZqErrLoadLibrary);
}

TEST_F(FoundationTest, LoadLibraryDirectNeitherRegistersNorCaches) {
    ZqSharedPtrT<IObjectFactory> factory;
    void* module = nullptr;
    ASSERT_EQ(m_foundation->LoadLibraryDirect(nullptr, "ZqTestGood.dll", &factory, &module), 0);
    EXPECT_NE(module, nullptr);
    EXPECT_NE(dynamic_cast<test::ITestFactory*>(factory.Get()), nullptr);
    factory = ZqSharedPtrT<IObjectFactory>();
    // The module handle is the caller's means of ending a direct load. The factory was released
    // just before, while its code was still mapped.
    EXPECT_EQ(m_foundation->FreeComponentLibrary(module), 0);
    EXPECT_EQ(Note("good.unload"), 1);

    const std::string folder = ProgramFolder();
    // Without a module pointer the load still succeeds, but no handle comes back, so the test
    // drops the load itself. The returned 1 shows that exactly one was outstanding.
    ASSERT_EQ(m_foundation->LoadLibraryDirect(folder.c_str(), "ZqTestGood.dll", &factory, nullptr),
              0);
    factory = ZqSharedPtrT<IObjectFactory>();
    EXPECT_EQ(UnloadCompletely("ZqTestGood"), 1);

    EXPECT_EQ(m_foundation->LoadLibraryDirect("/nonexistent", "ZqTestGood.dll", &factory, &module),
              kZqErrLoadLibrary);
    EXPECT_EQ(m_foundation->LoadLibraryDirect(nullptr, "ZqTestFailEntry.dll", &factory, &module),
              kZqErrWrongKind);
    // When the entry fails, the library is unloaded before the call returns, so the caller has
    // nothing to free.
    EXPECT_EQ(Note("failentry.unload"), 1);
    EXPECT_EQ(m_foundation->LoadFactory("ZqTestGood", 0, &factory), kZqErrComponentNotRegistered);
}

TEST_F(FoundationTest, ComponentFilesArePlainNames) {
    // This path leads out of the program's folder and straight back in: for a folder named "bin"
    // it is "../bin/ZqTestGood.dll". The library does exist there, so the failure can't be put
    // down to a missing file.
    const std::string relative =
        "../" + fs::path(ProgramFolder()).filename().string() + "/ZqTestGood.dll";
    for (const std::string& file : {relative, std::string("sub/ZqTestGood.dll"), std::string(".."),
                                    std::string("ZqTest\nGood.dll")}) {
        // The result is ignored on purpose, since the check is that loading fails whatever
        // registration answered.
        m_foundation->RegisterComponent(file.c_str(), 0, file.c_str(), nullptr);
        ZqSharedPtrT<IObjectFactory> factory;
        EXPECT_EQ(m_foundation->LoadFactory(file.c_str(), 0, &factory), kZqErrLoadLibrary) << file;
    }
    // Shows that the good library was never mapped, not merely that an error was returned.
    EXPECT_EQ(Note("good.load"), 0);
}

// Adds a private temporary folder to the foundation fixture, so files from parallel or earlier
// runs can't collide.
class ReadFileTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable string,
        // which afterwards holds the path of the new folder.
        std::string pattern = (fs::temp_directory_path() / "zqread-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        FoundationTest::TearDown();
    }
    fs::path m_dir;
};

TEST_F(ReadFileTest, ReadsTheWholeFileAsTheCapacity) {
    const std::string path = (m_dir / "data.bin").string();
    // The explicit length of 6 keeps the zero byte and what follows it. The temporary stream is
    // closed at the end of the statement, so the bytes are on disk before they are read.
    std::ofstream(path, std::ios::binary) << std::string("he\0llo", 6);
    ZqSharedPtrT<IZqBuffer> buffer;
    ASSERT_EQ(m_foundation->ReadFileToBuffer(path.c_str(), &buffer), 0);
    EXPECT_EQ(buffer->GetCapacity(), 6u);
    // The contents count as capacity, not length, and the cursor stays at the start. The read
    // below therefore gets all 6 bytes without a Rewind, and stops there although the output has
    // room for 8.
    EXPECT_EQ(buffer->GetLength(), 0u);
    EXPECT_EQ(std::string(static_cast<char*>(buffer->GetData()), 6), std::string("he\0llo", 6));
    char out[8];
    std::uint32_t read = 0;
    EXPECT_EQ(buffer->Read(0, out, sizeof out, &read), 0);
    EXPECT_EQ(read, 6u);
}

TEST_F(ReadFileTest, EmptyMissingAndUnreadableFiles) {
    const std::string empty = (m_dir / "empty").string();
    // Creates the empty file. The braces matter: with parentheses this would declare a stream
    // variable named "empty".
    std::ofstream{empty};
    ZqSharedPtrT<IZqBuffer> buffer;
    ASSERT_EQ(m_foundation->ReadFileToBuffer(empty.c_str(), &buffer), 0);
    // An empty file still yields allocated storage, unlike a new buffer, whose data pointer is
    // null.
    EXPECT_NE(buffer->GetData(), nullptr);
    EXPECT_EQ(buffer->GetLength(), 0u);

    IZqBuffer* untouched = nullptr;
    EXPECT_EQ(m_foundation->ReadFileToBuffer((m_dir / "missing").c_str(), &untouched),
              kZqErrInvalidArg);
    EXPECT_EQ(untouched, nullptr);
    // A directory exists but can't be read as a file, and it gives the same error as a missing
    // path.
    EXPECT_EQ(m_foundation->ReadFileToBuffer(m_dir.c_str(), &untouched), kZqErrInvalidArg);
    const std::string locked = (m_dir / "locked").string();
    std::ofstream(locked) << "secret";
    // TearDown can still delete this file, because removal depends on the rights of the folder,
    // not of the file.
    fs::permissions(locked, fs::perms::none);
    if (access(locked.c_str(), R_OK) != 0) {  // root reads anything
        EXPECT_EQ(m_foundation->ReadFileToBuffer(locked.c_str(), &untouched), kZqErrInvalidArg);
        EXPECT_EQ(untouched, nullptr);
    }
}

}  // namespace
}  // namespace qmx::tbx
