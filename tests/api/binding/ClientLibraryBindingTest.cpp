/*
 * Checks that the binding passes arguments to the client library, turns the answers into C++
 * values and writes a JSON trace of both without the secrets. In the fixture tests an answer is
 * scripted in the fake, the call goes through ClientLibraryBinding, and the result, the captured
 * log lines and the fake's own call log are compared. The fake's control functions must come from
 * the very copy the binding loaded, so the binding loads first. The last two tests do without the
 * fixture and look only at how entries are found.
 */
#include "api/binding/ClientLibraryBinding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "api/util/Folders.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "tests/api/binding/FakeClientLibrary.h"
#include "tests/api/diagnostics/LogCapture.h"

namespace dorvane::vexa::api {
namespace {

using nlohmann::json;

std::wstring Beside(const wchar_t* file) {
    // The name is appended as it is, so the folder has to end in a separator.
    return GetModuleFolder() + file;
}

// The fake's control functions, from the copy the binding loaded (dlopen gives the same one).
struct FakeControl {
    FakeControl() {
        // RTLD_NOLOAD yields a handle only if the library is already in the process. Scripts set
        // through it therefore reach the same globals that the bound exports read.
        handle = ::dlopen((::vexa::platform::WideToUtf8(Beside(L"libVEXAClientFake.so"))).c_str(),
                          RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return;
        script = reinterpret_cast<FakeClientScriptFn>(::dlsym(handle, "FakeClientScript"));
        reset = reinterpret_cast<FakeClientResetFn>(::dlsym(handle, "FakeClientReset"));
        callLog = reinterpret_cast<FakeClientCallLogFn>(::dlsym(handle, "FakeClientCallLog"));
        // The fake's state is global and lasts as long as the library stays loaded, so each test
        // begins by emptying it.
        reset();
    }
    ~FakeControl() {
        // Gives back only the reference taken by the dlopen above; the binding holds its own.
        if (handle != nullptr) ::dlclose(handle);
    }
    void* handle = nullptr;
    FakeClientScriptFn script = nullptr;
    FakeClientResetFn reset = nullptr;
    FakeClientCallLogFn callLog = nullptr;
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_binding.Load(Beside(L"libVEXAClientFake.so")), 0);
        m_fake = std::make_unique<FakeControl>();
        // Stops the test here if the handle or the symbol was not found, before a null function
        // pointer is called.
        ASSERT_NE(m_fake->script, nullptr);
    }

    // The lines as JSON (a line that does not parse is a discarded value).
    std::vector<json> Lines() {
        std::vector<json> lines;
        for (const std::string& line : m_log.Lines()) {
            lines.push_back(json::parse(line, nullptr, false));
        }
        return lines;
    }

    // The order matters: the binding keeps a pointer to the logger, and members are destroyed in
    // reverse, so the fake's handle goes first, then the binding, then the log.
    test::LogCapture m_log;
    ClientLibraryBinding m_binding{&m_log.logger};
    std::unique_ptr<FakeControl> m_fake;
};

TEST_F(BindingTest, TextResultsAndTheirTraceLines) {
    m_fake->script("CheckLogin", "OK~1");
    m_fake->script("GetAcct", nullptr);  // a null BSTR
    m_fake->script("GetUserType", "");   // an allocated empty one
    m_fake->script("GetAgreement", "\xE6\x97\xA5 \"quoted\" back\\slash\nnext");
    EXPECT_EQ(m_binding.CheckLogin("U1", "secret-pw", "PC1", 0), "OK~1");
    EXPECT_EQ(m_binding.GetAcct("U1"), "");
    EXPECT_EQ(m_binding.GetUserType("U1"), "");
    EXPECT_EQ(m_binding.GetAgreement("v1"), "\xE6\x97\xA5 \"quoted\" back\\slash\nnext");
    // Not scripted, so the fake answers an allocated empty text, as for GetUserType.
    EXPECT_EQ(m_binding.GetServerTime(), "");

    const std::vector<json> lines = Lines();
    // Five calls give nine lines, because a null BSTR writes no response line while an empty one
    // writes a response of size 0. The size counts UTF-8 bytes: the agreement text has 26
    // characters, the first of which takes 3 bytes, hence 28.
    const std::vector<json> expected = {
        {{"src", "API"},
         {"request", "CheckLogin"},
         {"params", {{"UserID", "U1"}, {"computerName", "PC1"}, {"relogin", "0"}}}},
        {{"src", "API"},
         {"response", "CheckLogin"},
         {"params", {{"data_size", "4"}, {"server_data", "OK~1"}}}},
        {{"src", "API"}, {"request", "GetAcct"}, {"params", {{"UserID", "U1"}}}},
        {{"src", "API"}, {"request", "GetUserType"}, {"params", {{"UserID", "U1"}}}},
        {{"src", "API"},
         {"response", "GetUserType"},
         {"params", {{"data_size", "0"}, {"server_data", ""}}}},
        {{"src", "API"}, {"request", "GetAgreement"}, {"params", {{"version", "v1"}}}},
        {{"src", "API"},
         {"response", "GetAgreement"},
         {"params",
          {{"data_size", "28"}, {"server_data", "\xE6\x97\xA5 \"quoted\" back\\slash\nnext"}}}},
        {{"src", "API"}, {"request", "GetServerTime"}, {"params", json::object()}},
        {{"src", "API"},
         {"response", "GetServerTime"},
         {"params", {{"data_size", "0"}, {"server_data", ""}}}},
    };
    EXPECT_EQ(lines,
              expected);  // every line parses: quotes, backslashes and the line break escaped
    // Searches the raw text as well, which does not depend on how the lines parse.
    EXPECT_EQ(m_log.Raw().find("secret-pw"), std::string::npos);
    // The export got the password; the trace did not.
    EXPECT_NE(std::string(m_fake->callLog()).find("CheckLogin(U1|secret-pw|PC1|0)"),
              std::string::npos);
}

TEST_F(BindingTest, NumbersFlagsAndMasks) {
    m_fake->script("GetMaxDContract", "7");
    m_fake->script("GetInterestRate", "1.25");
    m_fake->script("ApproveOrder_WIthLimit", "true");
    m_fake->script("ReConnectToServer", "false");
    m_fake->script("getePasswordKey", "KEY-123");
    m_fake->script("CInitConnectSession2", "SESSION-42");
    EXPECT_EQ(m_binding.GetMaxDContract("U1"), 7);
    EXPECT_DOUBLE_EQ(m_binding.GetInterestRate(), 1.25);
    EXPECT_TRUE(m_binding.ApproveOrder_WIthLimit(7654321, "ok", "boss"));
    EXPECT_FALSE(m_binding.ReConnectToServer());
    // Nothing is scripted for this export, so its number is 0; the call is here for its trace
    // line.
    EXPECT_EQ(
        m_binding.InputOrder_MultiCurr_AHFT_NEW("A1", "HSI", 3, 24, "HKFE", 1, 101.5, 5, "ae", 0,
                                                "me", 0, "order-pw", 2, "K1", "GUI", 1, "adv"),
        0);
    EXPECT_EQ(m_binding.ChangePwd("U1", "old-pw", "new-pw"), "");
    EXPECT_EQ(m_binding.TwoFA_VerifyPasscode("U1", "123456"), "");
    EXPECT_EQ(m_binding.getePasswordKey("U1"), "KEY-123");
    EXPECT_EQ(m_binding.CInitConnectSession2(), "SESSION-42");
    EXPECT_EQ(m_binding.isB2BAcct("A1", "SESSION-42"), "");
    m_binding.LogData("F", "U1", "1.0", "{\"a\":1}\n{\"forged\":true}");

    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[1]["params"], json({{"data_size", "1"}, {"server_data", "7"}}));
    EXPECT_EQ(lines[3]["params"]["server_data"], "1.250000");
    // The request line spells the name differently from the export, while the response line keeps
    // the export's own spelling.
    EXPECT_EQ(lines[4]["request"], "ApproveOrder_WithLimit");
    EXPECT_EQ(lines[4]["params"],
              json({{"OrderNo", "7654321"}, {"msg", "ok"}, {"InputBy", "boss"}}));
    EXPECT_EQ(lines[5]["response"], "ApproveOrder_WIthLimit");
    EXPECT_EQ(lines[5]["params"]["server_data"], "true");
    // A false flag is written as "failed", not as "false".
    EXPECT_EQ(lines[7]["params"]["server_data"], "failed");
    const json order = lines[8]["params"];
    EXPECT_EQ(order["pwd"], "******");
    EXPECT_EQ(order["price"], "101.500000");
    EXPECT_EQ(order["qty"], "5");
    EXPECT_EQ(order["AHFT"], "1");
    EXPECT_EQ(order["Advisory"], "adv");
    // The call has 18 arguments and the password keeps its key, so the masked field counts too.
    EXPECT_EQ(order.size(), 18u);
    EXPECT_EQ(lines[10]["params"], json({{"UserID", "U1"}, {"Opwd", "*"}, {"Npwd", "*"}}));
    EXPECT_EQ(lines[12]["params"], json({{"VEXA_Login", "U1"}, {"EnteredCode", "******"}}));
    // Only the text is masked: data_size still gives the real length, 7 for "KEY-123".
    EXPECT_EQ(lines[15]["params"], json({{"data_size", "7"}, {"server_data", "******"}}));
    EXPECT_EQ(lines[16]["request"], "CInitConnectSession");
    EXPECT_EQ(lines[17]["response"], "CInitConnectSession");
    EXPECT_EQ(lines[17]["params"]["server_data"], "******");
    // The account passed as the first argument is not traced at all.
    EXPECT_EQ(lines[18]["params"], json({{"SessionID", "******"}}));
    // LogData's Data goes in unquoted; its line break cannot start a line of its own.
    EXPECT_EQ(m_log.Lines()[20],
              "{\"src\":\"API\",\"request\":\"LogData\",\"params\":{\"Func\":\"F\",\"UserID\":"
              "\"U1\",\"Version\":\"1.0\",\"Data\":{\"a\":1}\\n{\"forged\":true}}}");
    const std::string raw = m_log.Raw();
    for (const char* secret : {"order-pw", "old-pw", "new-pw", "123456", "KEY-123", "SESSION-42"}) {
        EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
    }
}

// The second factor's enrolment texts can carry its secret: that answer is written masked.
TEST_F(BindingTest, TheSecondFactorEnrolmentAnswerIsMasked) {
    const std::string answer =
        "U1~:~otpauth://totp/VEXA:U1?secret=JBFHX9CSUMMI2IFV~:~Scan the code with your phone";
    m_fake->script("TwoFA_CheckUserExist", answer.c_str());
    // The caller gets the answer whole; the mask applies to the trace alone.
    EXPECT_EQ(m_binding.TwoFA_CheckUserExist("U1"), answer);
    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["params"], json({{"VEXA_Login", "U1"}}));
    EXPECT_EQ(lines[1]["params"]["server_data"], "******");
    EXPECT_EQ(m_log.Raw().find("JBFHX9CSUMMI2IFV"), std::string::npos);
}

TEST_F(BindingTest, CompactOptionListIsAskedWholeAndDecoded) {
    m_fake->script("FFGetOptionContractCompact", "plain text");
    // An answer without the "!!compress" marker decodes to nothing, though the trace still shows
    // it as received. The argument goes nowhere: both the trace and the fake's call log show an
    // empty one.
    EXPECT_EQ(m_binding.FFGetOptionContractCompact("ignored"), "");
    // "!!compress" form of "abc": zlib and base64 made by hand here.
    const std::string text = "abc";
    // compressBound gives the largest size the result can have; compress then sets size to the
    // real one, and the buffer is cut to it.
    uLongf size = compressBound(text.size());
    std::string stream(size, '\0');
    compress(reinterpret_cast<Bytef*>(stream.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), text.size());
    stream.resize(size);
    // Confirms the 11 written in the scripted answer below, whose parts are the marker, the plain
    // size 3, the compressed size 11 and the base64 text.
    ASSERT_EQ(stream.size(), 11u);
    m_fake->script("FFGetOptionContractCompact", "!!compress~:~3~:~11~:~eJxLTEoGAAJNASc=");
    EXPECT_EQ(m_binding.FFGetOptionContractCompact("x"), "abc");
    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["params"], json({{"params", ""}}));
    EXPECT_EQ(lines[1]["params"]["server_data"], "plain text");
    EXPECT_EQ(std::string(m_fake->callLog()),
              "FFGetOptionContractCompact()\nFFGetOptionContractCompact()\n");
}

TEST_F(BindingTest, UnloadClosesOnceAndLoggingOffWritesNothing) {
    // The first flag turns the trace off; the calls themselves must go on working.
    m_log.logger.setOptions(false, true, true);
    m_fake->script("GetAcct", "A1");
    EXPECT_EQ(m_binding.GetAcct("U1"), "A1");
    m_binding.Unload();
    // The second call finds nothing loaded, so CClose appears once in the call log. That log can
    // still be read because m_fake holds its own reference to the library.
    m_binding.Unload();
    EXPECT_FALSE(m_binding.Loaded());
    EXPECT_EQ(std::string(m_fake->callLog()), "GetAcct(U1)\nCClose()\n");
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST(BindingLoadTest, RealClientLibraryHasAllEntries) {
    // A null logger is accepted: the binding then loads without a trace.
    ClientLibraryBinding binding(nullptr);
    ASSERT_EQ(binding.Load(Beside(L"libVEXAClient.so")), 0);
    for (std::size_t i = 0; i < kBoundExportCount; ++i) {
        // EXPECT lets the loop go on, so one run names each entry that is null.
        EXPECT_NE(binding.Entry(static_cast<BoundExport>(i)), nullptr) << kBoundExportNames[i];
    }
}

TEST(BindingLoadTest, AMissingEntryStopsTheLookUp) {
    std::string debug;
    // The sink writes to a local variable, so it has to be put back before this test returns.
    const auto previous = ::vexa::platform::SetDebugSink([&](std::string_view t) { debug += t; });
    ClientLibraryBinding binding(nullptr);
    // EXPECT rather than ASSERT: an early return here would skip restoring the sink.
    EXPECT_EQ(binding.Load(Beside(L"libVEXAClientFakeNoServerTime.so")), kBindingEntryMissing);
    ::vexa::platform::SetDebugSink(previous);
    EXPECT_EQ(debug, "Failed to query function [GetServerTime].  result:[127]");
    // Entries found before the failure do not make the binding count as loaded.
    EXPECT_FALSE(binding.Loaded());
    for (std::size_t i = 0; i < kBoundExportCount; ++i) {
        // The four names before GetServerTime were found; nothing after it was looked up.
        EXPECT_EQ(binding.Entry(static_cast<BoundExport>(i)) != nullptr, i < 4)
            << kBoundExportNames[i];
    }
    // The same object can try again after a failure, and a file that cannot be loaded has its own
    // result code.
    EXPECT_EQ(binding.Load(Beside(L"libVEXAClientMissing.so")), kBindingLoadFailed);
}

}  // namespace
}  // namespace dorvane::vexa::api
