/*
 * Drives file devices made by a ZqIOManager against real files in a temporary folder and compares
 * the exact events that a RecordingEndpoint logs. Attaching an endpoint opens the file, so open
 * errors come back from Attach, while reads and writes report later through the log. The test
 * thread waits on that log for a final event. It then runs an empty step on the work thread before
 * exact comparisons, so that steps queued earlier have finished and a stray late event would show.
 */
#include "client/io/ZqAsyncFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"
#include "tests/foundation/TempDir.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using test::IOSide;
using test::RecordingEndpoint;
using test::TempDir;
using test::WorkThread;

class ZqAsyncFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use `work` and
    // `manager` without checking them.
    void SetUp() override { ASSERT_TRUE(io.started); }

    std::string MakeFile(const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a device.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Members are destroyed in reverse order: the IO side goes before the folder that holds its
    // files.
    TempDir dir;
    IOSide io;
    // These two are references into `io` and must stay declared after it.
    WorkThread& work = io.work;
    ZqSharedPtrT<ZqIOManager>& manager = io.manager;
};

TEST_F(ZqAsyncFileTest, ReadsToTheEndOfTheFile) {
    // Two reads carry data, 8192 bytes and then 3. A third finds nothing and brings the ended
    // record with the no-data error.
    const std::string content(8192 + 3, 'f');
    const std::string path = MakeFile("in", content);
    RecordingEndpoint& reader = io.Endpoint();
    // The reader stops at the record that ends the file.
    reader.onInput = [&](ZqIORecord* item, bool*) {
        if (item->state == kZqIORecordEnded) reader.Detach();
    };
    ZqSharedPtrT<ZqIODevice> file = manager->CreateAsyncFile(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_TRUE(work.Run([&] {
        // Attach returns an error code, so false means that the file opened.
        EXPECT_FALSE(reader.Attach(file));
        reader.StartReadOnce();
    }));
    const std::string end = "input:5:2:0:" + std::to_string(kZqErrorNoData);
    ASSERT_TRUE(reader.log.WaitFor(end));
    ASSERT_TRUE(work.Run([] {}));
    // Detached at the end: no OnInputDone for the last read, no further read.
    EXPECT_EQ(reader.log.Events(),
              (std::vector<std::string>{"input:5:1:8192:0", "done", "input:5:1:3:0", "done", end}));
    EXPECT_EQ(reader.Received(), content);
    EXPECT_EQ(file->GetHandler(), nullptr);
}

// When a read is done the next one is already posted; a reader that stops
// there closes the file while that read may be running on an IO thread. The
// close waits for it (a thread sanitizer build shows the race otherwise), and
// the detached reader hears nothing more.
TEST_F(ZqAsyncFileTest, DetachWithAReadInFlightStopsCleanly) {
    struct StopAfterFirstRead : RecordingEndpoint {
        // The base method logs "done" first. Detaching before it would lose the event the test
        // waits for.
        void OnInputDone() override {
            RecordingEndpoint::OnInputDone();
            Detach();
        }
    };
    // Four blocks leave three unread after the first, so the read in flight at the detach has data
    // to deliver and would be noticed if it reported.
    const std::string path = MakeFile("long", std::string(4 * 8192, 'r'));
    // Whether the next read is running at the detach depends on timing; the rounds give the race
    // several chances.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        StopAfterFirstRead reader;
        ZqSharedPtrT<ZqIODevice> file = manager->CreateAsyncFile(path.c_str());
        ASSERT_TRUE(file);
        ASSERT_TRUE(work.Run([&] {
            EXPECT_FALSE(reader.Attach(file));
            reader.StartReadOnce();
        }));
        ASSERT_TRUE(reader.log.WaitFor("done"));
        ASSERT_TRUE(work.Run([] {}));
        EXPECT_EQ(reader.log.Events(), (std::vector<std::string>{"input:5:1:8192:0", "done"}));
        EXPECT_EQ(file->GetHandler(), nullptr);
    }
}

TEST_F(ZqAsyncFileTest, MissingFileFailsTheAttach) {
    RecordingEndpoint& reader = io.Endpoint();
    ZqSharedPtrT<ZqIODevice> file = manager->CreateAsyncFile(dir.File("missing").c_str());
    EXPECT_EQ(reader.Attach(file).value(), kZqErrorFileNotFound);
    reader.Detach();
}

TEST_F(ZqAsyncFileTest, WritesReportEachRecordAndFailuresReportNone) {
    const std::string path = dir.File("out");
    RecordingEndpoint& writer = io.Endpoint();
    ZqSharedPtrT<ZqIODevice> file = manager->CreateAsyncFile(path.c_str());
    // The mode must be set before Attach, which opens the file. The second device below keeps the
    // default mode, which refuses writes.
    static_cast<ZqAsyncFileProperty*>(file->GetProperty())->SetOpenMode(CreateAlways);
    ASSERT_TRUE(work.Run([&] {
        EXPECT_FALSE(writer.Attach(file));
        writer.Send("line one\n", 9);
        writer.Send("line two\n", 9);
    }));
    ASSERT_TRUE(writer.log.WaitFor("idle"));
    EXPECT_EQ(writer.log.Events(), (std::vector<std::string>{"sent:9", "sent:9", "idle"}));
    // Detaching closes the device's file before its content is read back.
    writer.Detach();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "line one\nline two\n");

    // Opened for reading only: the write fails and nothing is reported sent.
    RecordingEndpoint& refused = io.Endpoint();
    ZqSharedPtrT<ZqIODevice> readOnly = manager->CreateAsyncFile(path.c_str());
    ASSERT_TRUE(work.Run([&] {
        EXPECT_FALSE(refused.Attach(readOnly));
        refused.Send("lost", 4);
    }));
    ASSERT_TRUE(refused.log.WaitFor("idle"));
    // "idle" still arrives after the failed write, so a writer can't take it as proof that its
    // bytes were written.
    EXPECT_EQ(refused.log.Events(), (std::vector<std::string>{"idle"}));
    refused.Detach();
}

TEST_F(ZqAsyncFileTest, ClosingTheManagerDoesNotWaitForAFile) {
    const std::string path = MakeFile("open", "abc");
    RecordingEndpoint& reader = io.Endpoint();
    ZqSharedPtrT<ZqIODevice> file = manager->CreateAsyncFile(path.c_str());
    // No read is started: the file is just open and attached when the manager closes, and its
    // endpoint detaches afterwards.
    ASSERT_FALSE(reader.Attach(file));
    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    reader.Detach();
}

}  // namespace
}  // namespace ZqL::IO
