/*
 * Checks the replay of an export, in which three lead bytes are followed by records of a name
 * line, a size line and that many data bytes. Parse runs it on bytes in memory and collects the
 * count, the deliveries and the trace, while the last test goes through a file. A record that
 * cannot be read ends the replay, and those before it stay counted and delivered.
 */
#include "gui/common/MessageExportReplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/TempDir.h"

namespace {

using namespace dorvane::vexa::frontend;

struct Delivery {
    std::string command, data;
    int size;
};

struct RecordingSink : ReplaySink {
    std::vector<Delivery> deliveries;
    void deliver(const char* command, const char* data, int size) override {
        // Copies both texts into strings, so they outlive the call. The copy stops at the first
        // zero byte, which is why the size is recorded separately.
        deliveries.push_back({command, data, size});
    }
};

struct ReplayRun {
    int count;
    std::vector<Delivery> deliveries;
    std::string trace;
};

ReplayRun Parse(const std::string& bytes) {
    RecordingSink sink;
    std::string trace;
    int count = ParseMessageExport(bytes.data(), bytes.size(), sink,
                                   [&trace](std::string_view line) { trace += line; });
    return {count, sink.deliveries, trace};
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(Replay, OneRecord) {
    ReplayRun run = Parse(kBom + "GetContracts\r\n5\r\nhello\r\n");
    EXPECT_EQ(run.count, 1);
    ASSERT_EQ(run.deliveries.size(), 1u);
    EXPECT_EQ(run.deliveries[0].command, "GetContracts");
    EXPECT_EQ(run.deliveries[0].data, "hello");
    EXPECT_EQ(run.deliveries[0].size, 5);
    // "%-30s" pads the name to 30 characters.
    EXPECT_EQ(run.trace,
              "offset:00000003 cmd:GetContracts" + std::string(18, ' ') + " dataSize:5\n");
}

// The count and the deliveries can differ: a record of size 0 is counted but not delivered. A size
// that is no number reads as 0, and the two bytes then skipped as the line end are B and its CR.
// Data is taken by size alone, so CR LF inside it does no harm, and the closing CR LF may be
// missing at the end of the input.
TEST(Replay, Cases) {
    struct Case {
        const char* name;
        // A string rather than a pointer, so that the row with a zero byte can give its length,
        // 11, and keep the bytes after the zero.
        std::string body;  // after the three lead bytes
        int count;
        std::vector<std::string> delivered;  // command=data
    } cases[] = {
        {"empty", "", 0, {}},
        {"zero size counts without delivery", "A\r\n0\r\n\r\nB\r\n2\r\nxy\r\n", 2, {"B=xy"}},
        // Reading goes on two bytes further: "\n1" becomes the next name, "z" its size.
        {"size text not a number", "A\r\nabc\r\nB\r\n1\r\nz\r\n", 2, {}},
        {"no CR LF after size line", "A\r\n3\r\nabc\r\nB\r\n3", 1, {"A=abc"}},
        {"name without CR LF", "A\r\n1\r\nq\r\nB", 1, {"A=q"}},
        {"leading blanks and sign in size", "A\r\n +2\r\nok\r\n", 1, {"A=ok"}},
        {"data may hold CR LF", "A\r\n4\r\n\r\n\r\n\r\n", 1, {"A=\r\n\r\n"}},
        {"negative size ends the replay", "A\r\n-5\r\nxxxxxx\r\nB\r\n1\r\nq\r\n", 0, {}},
        {"size past the end ends the replay", "A\r\n1\r\nq\r\nB\r\n99\r\nshort\r\n", 1, {"A=q"}},
        {"huge size ends the replay", "A\r\n99999999999999999999\r\nx\r\n", 0, {}},
        {"zero byte in data ends the replay", std::string("A\r\n3\r\na\0b\r\n", 11), 0, {}},
        {"last record without trailing CR LF", "A\r\n1\r\nq", 1, {"A=q"}},
    };
    for (const Case& c : cases) {
        ReplayRun run = Parse(kBom + c.body);
        EXPECT_EQ(run.count, c.count) << c.name;
        std::vector<std::string> got;
        for (const Delivery& d : run.deliveries) got.push_back(d.command + "=" + d.data);
        EXPECT_EQ(got, c.delivered) << c.name;
    }
    // A replay that ends on a bad size says so in the trace, which tells it apart from one that
    // reached the end.
    EXPECT_NE(Parse(kBom + "A\r\n-5\r\nxx").trace.find("replay stopped"), std::string::npos);
}

// The 30 in the trace format is a least width, so a name of 40 letters is written whole, followed
// by the one blank of the format.
TEST(Replay, ThreeBytesOnlyAndLongNames) {
    EXPECT_EQ(Parse(kBom).count, 0);
    std::string name(40, 'N');
    ReplayRun run = Parse(kBom + name + "\r\n1\r\nq\r\n");
    EXPECT_NE(run.trace.find("cmd:" + name + " dataSize:1"), std::string::npos);  // not cut
}

// A missing file and an empty one both give 0, and a null trace function is accepted. The sink is
// shared by the three calls, so its final size of 2 also shows that the first two delivered
// nothing.
TEST(Replay, FileMissingEmptyOrPresent) {
    vexa_test::TempDir dir;
    RecordingSink sink;
    const std::wstring path = (dir.path() / "Message_Export.log").wstring();
    EXPECT_EQ(ReplayMessageExportFile(path, sink, nullptr), 0);
    std::ofstream(dir.path() / "Message_Export.log").close();
    EXPECT_EQ(ReplayMessageExportFile(path, sink, nullptr), 0);
    // Binary mode keeps the CR LF pairs as written; text mode on Windows would add a second CR and
    // shift the data. The temporary stream closes at the end of the statement, before the replay
    // reads the file.
    std::ofstream(dir.path() / "Message_Export.log", std::ios::binary)
        << kBom << "GetAccounts\r\n3\r\nabc\r\nGetContracts\r\n2\r\nde\r\n";
    EXPECT_EQ(ReplayMessageExportFile(path, sink, nullptr), 2);
    ASSERT_EQ(sink.deliveries.size(), 2u);
    EXPECT_EQ(sink.deliveries[1].command, "GetContracts");
}

}  // namespace
