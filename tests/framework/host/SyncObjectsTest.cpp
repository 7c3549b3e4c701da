// Mutex, event, condition variable, reader-writer lock, semaphore and file
// objects, made through the foundation.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/ZqPlatform.h"
#include "framework/host/ILoader.h"
#include "framework/host/ZqHostObjects.h"
#include "tests/framework/host/HostTestSupport.h"

namespace qmx::tbx {
namespace {

using test::MakeFoundation;
using test::RefCount;

// The member initialiser makes a new foundation for every test, so a derived fixture can override
// SetUp without calling a base version.
class SyncObjectsTest : public ::testing::Test {
protected:
    ZqSharedPtrT<IFoundation> foundation = MakeFoundation();
};

// Linking the host facilities is what makes the foundation offer them: each
// creator hands out an object whose one reference is the caller's.
TEST_F(SyncObjectsTest, FoundationCreatorsHandOutOneReference) {
    // Creating a condition variable needs a predicate. This one only fills the parameter, as no
    // test step here waits on it.
    struct NeverHolds : IZqCondVarPredicate {
        virtual ~NeverHolds() = default;
        bool Check() override { return false; }
        void OnWaitResult(int) override {}
    } predicate;
    // Each entry wraps one creator and returns its object as the common base, or null when the
    // creator reports an error. Raw pointers are used on purpose: a smart pointer would manage the
    // very reference that is being counted.
    const std::vector<std::pair<const char*, std::function<ISharedObject*()>>> creators = {
        {"mutex",
         [&]() -> ISharedObject* {
             IZqMutex* o = nullptr;
             return foundation->CreateZqMutex(&o, false) == 0 ? o : nullptr;
         }},
        {"file",
         [&]() -> ISharedObject* {
             IZqFile* o = nullptr;
             return foundation->CreateZqFile(&o) == 0 ? o : nullptr;
         }},
        {"event",
         [&]() -> ISharedObject* {
             IZqEvent* o = nullptr;
             return foundation->CreateZqEvent(true, false, &o) == 0 ? o : nullptr;
         }},
        {"condvar",
         [&]() -> ISharedObject* {
             IZqCondVar* o = nullptr;
             return foundation->CreateZqCondVar(&predicate, &o) == 0 ? o : nullptr;
         }},
        {"timer",
         [&]() -> ISharedObject* {
             IZqTimer* o = nullptr;
             return foundation->CreateZqTimer(&o) == 0 ? o : nullptr;
         }},
        {"rwlock",
         [&]() -> ISharedObject* {
             IZqRWLock* o = nullptr;
             return foundation->CreateZqRWLock(&o) == 0 ? o : nullptr;
         }},
        {"semaphore",
         [&]() -> ISharedObject* {
             IZqSemaphore* o = nullptr;
             return foundation->CreateZqSemaphore(1, &o) == 0 ? o : nullptr;
         }},
        {"pool",
         [&]() -> ISharedObject* {
             IZqThreadPool* o = nullptr;
             return foundation->CreateZqThreadPool(&o) == 0 ? o : nullptr;
         }},
        {"counter",
         [&]() -> ISharedObject* {
             IZqIncInteger* o = nullptr;
             return foundation->CreateZqIncInteger(&o) == 0 ? o : nullptr;
         }},
        {"broadcast",
         [&]() -> ISharedObject* {
             IZqBroadCast* o = nullptr;
             return foundation->CreateZqBroadCast(&o) == 0 ? o : nullptr;
         }},
        {"keyed lock",
         [&]() -> ISharedObject* {
             IZqSychronizedObject* o = nullptr;
             return foundation->CreateZqSychronizedObject(&o) == 0 ? o : nullptr;
         }},
        {"loader",
         [&]() -> ISharedObject* {
             ILoader* o = nullptr;
             return foundation->CreateLoader(&o) == 0 ? o : nullptr;
         }},
        {"thread",
         [&]() -> ISharedObject* {
             IZqThread* o = nullptr;
             return foundation->CreateZqThread(&o) == 0 ? o : nullptr;
         }},
    };
    for (const auto& [name, create] : creators) {
        SCOPED_TRACE(name);
        ISharedObject* object = create();
        ASSERT_NE(object, nullptr);
        // AddRef returns the new count, so 2 means that the object started with exactly one
        // reference. The two releases take it to 1 and then to 0, after which the pointer must not
        // be used.
        EXPECT_EQ(object->AddRef(), 2);
        EXPECT_EQ(object->Release(), 1);
        EXPECT_EQ(object->Release(), 0);
    }
}

TEST_F(SyncObjectsTest, EventsLetWaitersThroughByTheirResetMode) {
    struct Case {
        const char* name;
        bool manualReset;
        bool initiallySet;
        std::vector<int> waits;  // wait codes of successive 0 ms waits
    };
    // The second wait is what tells the modes apart. An automatic event is used up by the first
    // wait that gets through, so the next one times out, while a manual event stays set for both.
    const Case cases[] = {
        {"auto, set at creation", false, true, {kZqWaitSignalled, kZqWaitTimeout}},
        {"auto, not set", false, false, {kZqWaitTimeout, kZqWaitTimeout}},
        {"manual, set at creation", true, true, {kZqWaitSignalled, kZqWaitSignalled}},
        {"manual, not set", true, false, {kZqWaitTimeout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZqSharedPtrT<IZqEvent> event;
        ASSERT_EQ(foundation->CreateZqEvent(c.manualReset, c.initiallySet, &event), 0);
        for (const int expected : c.waits) EXPECT_EQ(event->Wait(0), expected);
        // Set, then Reset: nothing waits through.
        event->Set();
        event->Reset();
        EXPECT_EQ(event->Wait(0), kZqWaitTimeout);
    }
}

// Three threads wait on one automatic event, and each Set must let exactly one of them through.
TEST_F(SyncObjectsTest, AutoResetEventReleasesOneWaiterPerSet) {
    ZqSharedPtrT<IZqEvent> event;
    ASSERT_EQ(CreateEventObject(false, false, &event), 0);
    std::mutex lock;
    std::condition_variable passed;
    int through = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // A thread whose wait runs out leaves without counting, so the check of the count
            // fails and the test does not hang.
            if (event->Wait(10'000) != kZqWaitSignalled) return;
            std::lock_guard<std::mutex> guard(lock);
            ++through;
            passed.notify_all();
        });
    }
    for (int i = 1; i <= 3; ++i) {
        // The next Set comes only after the previous waiter has been counted. Two quick Sets could
        // fall together, since an event that is already set cannot be set twice, and one thread
        // would be left waiting.
        event->Set();
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before sleeping, so a waiter that notified earlier is not
        // missed. It accepts more than i, and the equality check after it then catches an event
        // that let two threads through.
        passed.wait_for(guard, std::chrono::seconds(10), [&] { return through >= i; });
        EXPECT_EQ(through, i);
    }
    for (auto& t : waiters) t.join();
}

TEST_F(SyncObjectsTest, SemaphoreCountsDownToZeroAndNeverAboveItsMaximum) {
    ZqSharedPtrT<IZqSemaphore> semaphore;
    ASSERT_EQ(foundation->CreateZqSemaphore(2, &semaphore), 0);
    struct Step {
        const char* action;
        int expected;
    };
    // The semaphore starts full with two counts, so the third wait times out. Later, three
    // releases on the empty semaphore leave it at 2 and not 3: two waits succeed and the next one
    // times out. The release beyond the maximum still returns 0.
    const Step steps[] = {
        {"wait", kZqWaitSignalled},
        {"wait", kZqWaitSignalled},
        {"wait", kZqWaitTimeout},
        {"release", 0},
        {"wait", kZqWaitSignalled},
        {"wait", kZqWaitTimeout},
        // Three releases on an empty semaphore of maximum 2 give back two counts.
        {"release", 0},
        {"release", 0},
        {"release", 0},
        {"wait", kZqWaitSignalled},
        {"wait", kZqWaitSignalled},
        {"wait", kZqWaitTimeout},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++ << " " << s.action);
        const std::string action = s.action;
        EXPECT_EQ(action == "wait" ? semaphore->Wait(0) : semaphore->ReleaseCount(), s.expected);
    }
    // A semaphore whose creation failed waits as failed.
    ZqSharedPtrT<IZqSemaphore> broken;
    // With a maximum of 0 the object is still handed out with result 0. The failure is remembered
    // inside and shows at the first wait.
    ASSERT_EQ(CreateSemaphoreObject(0, &broken), 0);
    EXPECT_EQ(broken->Wait(0), kZqWaitFailed);
}

TEST_F(SyncObjectsTest, MutexIsReentrantAndRefusesOtherThreads) {
    ZqSharedPtrT<IZqMutex> mutex;
    ASSERT_EQ(foundation->CreateZqMutex(&mutex, false), 0);
    EXPECT_NE(mutex->NativeHandle(), nullptr);
    EXPECT_EQ(mutex->Lock(), 0);
    // The same thread takes the mutex a second time, which must neither block nor fail.
    EXPECT_EQ(mutex->TryLock(), 0);
    int other = -1;
    // The try has to come from another thread, because the owner would succeed again. The join
    // makes the result readable here.
    std::thread([&] { other = mutex->TryLock(); }).join();
    EXPECT_EQ(other, kZqErrSystem);
    // Two unlocks match the two locks. After only one the mutex would still belong to this thread.
    mutex->Unlock();
    mutex->Unlock();
    std::thread([&] {
        other = mutex->TryLock();
        // A mutex is released by the thread that took it, so the helper thread unlocks before it
        // ends.
        if (other == 0) mutex->Unlock();
    }).join();
    EXPECT_EQ(other, 0);
}

TEST_F(SyncObjectsTest, ReaderWriterLockSharesReadersAndExcludesWriters) {
    ZqSharedPtrT<IZqRWLock> lock;
    ASSERT_EQ(foundation->CreateZqRWLock(&lock), 0);
    // Init is called before the first lock.
    ASSERT_EQ(lock->Init(), 0);
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<bool> violated{false};
    std::atomic<int> maxReaders{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each of the six threads makes 100 of its 300 rounds as a writer and 200 as a
                // reader. Adding the thread number shifts the pattern, so readers and writers meet
                // all the time.
                if ((t + i) % 3 == 0) {
                    lock->LockExclusive();
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another writer is inside. A reader inside at this moment is a violation too.
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
                    writers.fetch_sub(1);
                    lock->UnlockExclusive();
                } else {
                    lock->LockShared();
                    const int now = readers.fetch_add(1) + 1;
                    // A reader counts itself first and then looks for writers. The counters change
                    // only while the lock is held, so a writer seen here was let in together with
                    // a reader.
                    if (writers.load() != 0) violated = true;
                    int seen = maxReaders.load();
                    while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
                    }
                    readers.fetch_sub(1);
                    lock->UnlockShared();
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(violated.load());

    // Two readers hold it at once, and a writer waits for both.
    lock->LockShared();
    int shared = -1;
    // The second reader runs on another thread while this one still holds its shared lock.
    std::thread([&] {
        shared = lock->LockShared();
        lock->UnlockShared();
    }).join();
    EXPECT_EQ(shared, 0);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock->LockExclusive();
        written = true;
        lock->UnlockExclusive();
    });
    zq_sleep(20);  // a short bound: shows that the writer does not get in meanwhile
    EXPECT_FALSE(written.load());
    // This was the last shared lock. The writer can now go on, and the join would hang if it did
    // not.
    lock->UnlockShared();
    writer.join();
    EXPECT_TRUE(written.load());
}

TEST_F(SyncObjectsTest, ConditionVariableWaitsForItsPredicate) {
    // The predicate for the wait, which also collects the code that each wait reports. The flag is
    // atomic because the main thread sets it while the waiter may be checking it. The vector has
    // no lock, so it is read only after the waiter has been joined.
    struct Flag : IZqCondVarPredicate {
        virtual ~Flag() = default;
        bool Check() override { return ready.load(); }
        void OnWaitResult(int code) override { results.push_back(code); }
        std::atomic<bool> ready{false};
        std::vector<int> results;
    } flag;
    ZqSharedPtrT<IZqCondVar> condition;
    ASSERT_EQ(foundation->CreateZqCondVar(&flag, &condition), 0);
    EXPECT_EQ(condition->Wait(1), kZqWaitTimeout);

    int woken = -1;
    // The thread may check the flag before or after it is set. Both ways end in the same result,
    // so the test needs no timing between the two threads.
    std::thread waiter([&] { woken = condition->Wait(kZqInfinite); });
    // The flag comes before the notification, because a waiter that wakes up checks it again and
    // would go back to sleep if it were still false.
    flag.ready = true;
    condition->Notify(true);
    waiter.join();
    EXPECT_EQ(woken, kZqWaitSignalled);
    // Already holding: no sleep, and the result is still reported.
    EXPECT_EQ(condition->Wait(0), kZqWaitSignalled);
    // One code per wait, in order: the timeout of the first, then 0 for each of the two that found
    // the flag set.
    EXPECT_EQ(flag.results, std::vector<int>({kZqWaitTimeout, 0, 0}));
}

// Gives each test its own folder with a file of ten known bytes. The process id and the test's
// name in the path keep runs at the same time apart.
class FileObjectTest : public SyncObjectsTest {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("vexa-file-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        path = (folder / "data.bin").string();
        // The stream is a temporary that is closed at the end of the statement, so the bytes are
        // in the file before a test opens it.
        std::ofstream(path, std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string path;
};

TEST_F(FileObjectTest, OpenRefusesMisuseWithOneCode) {
    ZqSharedPtrT<IZqFile> file;
    ASSERT_EQ(foundation->CreateZqFile(&file), 0);
    // The first flag asks for writing and the second for reading. With neither of them the open is
    // refused.
    EXPECT_EQ(file->Open(path.c_str(), false, false, false), kZqErrInvalidArg);
    EXPECT_EQ(file->Open((folder / "missing").c_str(), false, true, false), kZqErrInvalidArg);
    char buffer[4];
    // The odd start value shows that a refused call leaves the count alone.
    std::uint32_t moved = 77;
    EXPECT_EQ(file->Read(buffer, 4, &moved, true), kZqErrInvalidArg);
    EXPECT_EQ(file->Write(buffer, 4, &moved, true), kZqErrInvalidArg);
    EXPECT_EQ(moved, 77u);
    EXPECT_EQ(file->Flush(), kZqErrInvalidArg);
    EXPECT_EQ(file->SeekToBegin(), kZqErrInvalidArg);
    EXPECT_EQ(file->SeekToEnd(), kZqErrInvalidArg);
    // The file is now open for reading, so the refusal that follows is due to the null buffer
    // alone.
    ASSERT_EQ(file->Open(path.c_str(), false, true, false), 0);
    EXPECT_EQ(file->Read(nullptr, 4, &moved, true), kZqErrInvalidArg);
}

// Reads of a ten-byte file, from the start.
TEST_F(FileObjectTest, ReadsStopAtTheEndOrAfterOneTransfer) {
    struct Case {
        std::uint32_t length;
        bool all;
        std::uint32_t expected;
    };
    // Reaching the end is no error: asking for 64 bytes returns 0 with a count of 10, whether one
    // transfer or all was asked for. A length of 0 moves nothing, but the count is still written,
    // replacing the 99.
    const Case cases[] = {
        {4, true, 4}, {4, false, 4}, {10, true, 10}, {64, true, 10}, {64, false, 10}, {0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.all ? " all" : " once"));
        ZqSharedPtrT<IZqFile> file;
        ASSERT_EQ(CreateFileObject(&file), 0);
        ASSERT_EQ(file->Open(path.c_str(), false, true, false), 0);
        std::string buffer(64, '\0');
        std::uint32_t moved = 99;
        EXPECT_EQ(file->Read(buffer.data(), c.length, &moved, c.all), 0);
        EXPECT_EQ(moved, c.expected);
        EXPECT_EQ(buffer.substr(0, moved), std::string("0123456789").substr(0, c.expected));
    }
    // From a pipe one transfer is what is there; all waits for the rest.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    // Opening this path gives the file object a descriptor of its own on the same pipe, so the
    // test can feed it through the write end.
    const std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
    ZqSharedPtrT<IZqFile> stream;
    ASSERT_EQ(CreateFileObject(&stream), 0);
    ASSERT_EQ(stream->Open(pipePath.c_str(), false, true, false), 0);
    char buffer[8] = {};
    std::uint32_t moved = 0;
    // Eight bytes are asked for but only three are there, and a single transfer returns with
    // those.
    EXPECT_EQ(stream->Read(buffer, 8, &moved, false), 0);
    EXPECT_EQ(moved, 3u);
    ASSERT_EQ(write(fds[1], "defgh", 5), 5);
    // Closing the only write end marks the end of the data. With it open, reading all 8 bytes
    // would wait for three more after "defgh".
    close(fds[1]);
    EXPECT_EQ(stream->Read(buffer, 8, &moved, true), 0);
    EXPECT_EQ(moved, 5u);
    close(fds[0]);
}

TEST_F(FileObjectTest, WritesReplaceAndAppend) {
    ZqSharedPtrT<IZqFile> file;
    ASSERT_EQ(CreateFileObject(&file), 0);
    // The third flag empties the existing file: the ten digits from the set-up are gone when the
    // content is read back.
    ASSERT_EQ(file->Open(path.c_str(), true, true, true), 0);
    std::uint32_t moved = 0;
    EXPECT_EQ(file->Write("abc", 3, &moved, true), 0);
    EXPECT_EQ(moved, 3u);
    EXPECT_EQ(file->Flush(), 0);
    EXPECT_EQ(file->SeekToEnd(), 0);
    // The count is optional, and a null pointer in its place is accepted.
    EXPECT_EQ(file->Write("de", 2, nullptr, true), 0);
    // Reading and writing share one position, which stands at the end after the writes.
    EXPECT_EQ(file->SeekToBegin(), 0);
    char buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, 8, &moved, true), 0);
    EXPECT_EQ(std::string(buffer, moved), "abcde");
    file->Close();
    // After Close the object answers like one that was never opened.
    EXPECT_EQ(file->Read(buffer, 8, &moved, true), kZqErrInvalidArg);
}

// Two threads write blocks of one letter through the same object. A block with both letters would
// mean that two writes had mixed, while the order of the blocks does not matter.
TEST_F(FileObjectTest, ConcurrentWritesDoNotInterleave) {
    ZqSharedPtrT<IZqFile> file;
    ASSERT_EQ(CreateFileObject(&file), 0);
    ASSERT_EQ(file->Open(path.c_str(), true, false, true), 0);
    const std::string a(4096, 'a');
    const std::string b(4096, 'b');
    std::thread first([&] {
        for (int i = 0; i < 50; ++i) file->Write(a.data(), 4096, nullptr, true);
    });
    std::thread second([&] {
        for (int i = 0; i < 50; ++i) file->Write(b.data(), 4096, nullptr, true);
    });
    first.join();
    second.join();
    file->Close();
    // The buffer has room for twice the expected amount, so surplus data shows up as a wrong size
    // and is not cut off unseen.
    std::string content(200 * 4096, '\0');
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    content.resize(std::fread(content.data(), 1, content.size(), in));
    std::fclose(in);
    // 50 blocks from each thread make 100. This is an ASSERT because the loop takes that many
    // blocks out of the content.
    ASSERT_EQ(content.size(), 100u * 4096);
    for (std::size_t block = 0; block < 100; ++block) {
        const std::string chunk = content.substr(block * 4096, 4096);
        EXPECT_TRUE(chunk == a || chunk == b) << "block " << block;
    }
}

}  // namespace
}  // namespace qmx::tbx
