// The messaging delegate against an in-process client library: topics and field
// lists, translation, batches, owners, received items and the re-subscription schedule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "api/reference/messaging/ClientDelegator.h"
#include "api/reference/messaging/FieldPairs.h"
#include "platform/Clock.h"
#include "tests/api/reference/messaging/MessagingFakes.h"

namespace {

using namespace dorvane::vexa::api;
using namespace vexa::testing;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

const std::string kLocalPrefix = "\\RealTime\\FUTADVNET\\";
// The tests hand just the local prefix to initialize; topics under this one show that the delegate
// has a foreign prefix without being told.
const std::string kForeignPrefix = "\\RealTime\\FFADVNET\\";

// Local time is UTC in these tests; the clock is set by hand.
class FixedClock final : public ::vexa::platform::Clock {
public:
    // Steady time stands still. The tests move wall time alone, so a wait has to be measured with
    // Now() to be seen passing.
    std::uint64_t SteadyMilliseconds() override { return 0; }
    std::chrono::system_clock::time_point Now() override { return now; }
    void Set(int year, int month, int day, int hour, int minute, int second = 0) {
        // std::tm counts years from 1900 and months from 0, so year 2026 and month 12 are stored
        // as 126 and 11. timegm reads the fields as UTC, matching the TZ that SetUp sets.
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        now = std::chrono::system_clock::from_time_t(timegm(&tm));
    }
    void Advance(std::chrono::seconds by) { now += by; }
    std::chrono::system_clock::time_point now;
};

class Delegator : public ::testing::Test {
protected:
    // The time zone and the clock come first, so the delegate already finds them when it is built.
    // The environment replaces the library client, the password source and the waiting. The fake
    // is fetched after initialize, by which time the delegate has had it created through
    // createClient.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        clock.Set(2026, 12, 14, 10, 0);  // a Monday
        previous = ::vexa::platform::SetClock(&clock);
        MessagingEnvironment env;
        env.createClient = &CreateFakeClient;
        env.password = [] { return std::string("s3cret-from-settings"); };
        // Notes the requested pause instead of sleeping, so long batches run at once and their
        // pauses can be checked.
        env.pause = [this](std::chrono::milliseconds ms) { pauses.push_back(ms); };
        delegate = std::make_unique<ClientDelegator>(&handler, 1, &log, &contracts, env);
        delegate->initialize("127.0.0.1:1883", "alice", "http", false, kLocalPrefix);
        fake = CurrentFake();
        ASSERT_NE(fake, nullptr);
    }
    void TearDown() override {
        // The delegate goes first, while the client and the hand-set clock it uses still exist.
        // The fake is released after that, and the previous clock returns last.
        delegate.reset();
        fake->Release();
        ::vexa::platform::SetClock(previous);
    }
    // Filters the recorded requests by direction and keeps their order, so ElementsAre also checks
    // the order of asking.
    std::vector<std::string> Topics(bool subscribe) {
        std::vector<std::string> out;
        for (const auto& r : fake->Requests())
            if (r.subscribe == subscribe) out.push_back(r.topic);
        return out;
    }

    FixedClock clock;
    ::vexa::platform::Clock* previous = nullptr;
    RecordingHandler handler;
    RecordingLog log;
    FakeContracts contracts;
    std::vector<std::chrono::milliseconds> pauses;
    std::unique_ptr<ClientDelegator> delegate;
    FakeClient* fake = nullptr;
};

// Collects the quoted parts of a field list: {"fids":["P1"]} gives fids and P1, and the key is
// then dropped, leaving P1. The key must be present, since the last line skips the first element
// without a check.
std::vector<std::string> FidsOf(const std::string& list) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = list.find('"', at)) != std::string::npos) {
        const auto end = list.find('"', at + 1);
        out.push_back(list.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return std::vector<std::string>(out.begin() + 1, out.end());  // drop "fids"
}

TEST_F(Delegator, ConfiguresTheClientWithThePasswordSettingAndNeverLogsIt) {
    EXPECT_EQ(fake->config->password, "s3cret-from-settings");
    EXPECT_EQ(fake->config->instance, "alice");
    EXPECT_EQ(fake->config->address, "127.0.0.1:1883");
    EXPECT_EQ(fake->config->useTcp, 0);  // "http"
    EXPECT_EQ(fake->config->autoReconnect, 1);
    EXPECT_EQ(fake->config->restore, 1);
    EXPECT_EQ(fake->config->tls, 0);
    EXPECT_TRUE(delegate->opened());
    // Searches for the start of the password, so a line that held it cut short would be found as
    // well.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
    EXPECT_THAT(log.Lines(), ::testing::Contains("plain instance<alice>:[Run.true]"));
}

TEST_F(Delegator, FieldListSlots) {
    // Slot 8 runs from F001 to F089 and then adds F100, 90 ids in all, which puts F089 at index
    // 88.
    const auto korv = FidsOf(delegate->slot(8));
    ASSERT_EQ(korv.size(), 90u);
    EXPECT_EQ(korv.front(), "F001");
    EXPECT_EQ(korv[88], "F089");
    EXPECT_EQ(korv.back(), "F100");
    // One id fewer than slot 8: F017 is left out.
    const auto option = FidsOf(delegate->slot(9));
    ASSERT_EQ(option.size(), 89u);
    EXPECT_EQ(std::count(option.begin(), option.end(), "F017"), 0);
    const auto index = FidsOf(delegate->slot(10));
    const auto local = FidsOf(delegate->slot(11));
    ASSERT_EQ(index.size(), local.size());
    // The terms add up to 89. Slots 10 and 11 are equally long but name their fields differently:
    // one begins with F001, the other with P1.
    EXPECT_EQ(index.size(), 6u + 1 + 8 + 2 + 1 + 44 + 7 + 20);
    EXPECT_EQ(local.front(), "P1");
    EXPECT_EQ(index.front(), "F001");
    EXPECT_THAT(local, ::testing::Contains("P47"));
    EXPECT_EQ(std::count(local.begin(), local.end(), "P7"), 0);
    EXPECT_EQ(local.back(), "P419");
    EXPECT_EQ(delegate->slot(8).rfind("{\"fids\":[\"F001\",\"F002\"", 0), 0u);
    EXPECT_TRUE(delegate->slot(8).ends_with(",\"F089\",\"F100\"]}"));
    // The lists are compared as exact strings, so a stray blank would count as a difference.
    for (std::size_t s = 7; s <= 13; ++s) EXPECT_EQ(delegate->slot(s).find(' '), std::string::npos);
    EXPECT_EQ(delegate->slot(7), "{\"fids\":[\"T\"]}");
    EXPECT_EQ(delegate->slot(12), "{\"fids\":[\"P1\"]}");
}

TEST_F(Delegator, TopicsOfEachContractKind) {
    contracts.Add(L"ALBZ4", L"HKFE", true);
    contracts.Add(L"CLZ24", L"NYMEX", false);
    // A spread's topic drops the slash: exchange, both legs and a closing R give NYMEXCLZ24CLF25R.
    // The option below takes its folder from optionInfo and its name from feedCode, so CLZ24C80 is
    // asked for as LOZ4C80 under CMEOptFeed.
    auto spread = contracts.Add(L"CLZ24/CLF25", L"NYMEX", false);
    spread->spread = true;
    auto option = contracts.Add(L"CLZ24C80", L"NYMEX", false);
    option->feedCode = L"LOZ4C80";
    option->optionInfo = std::make_shared<entity::ForeignOptionsInfo>();
    option->optionInfo->feedFolder = L"CMEOptFeed";
    struct Case {
        std::wstring code;
        bool found;
        std::string topic;
        std::size_t fieldSlot;
    };
    // HSIZ4 is not added to the contracts here and still gets a topic, so the form of the code is
    // enough. MCHF25 and HSI24 end in a two-digit number and depend on the contract look-up
    // instead: the first is added below and found, the second is not.
    const Case cases[] = {
        {L"HSI_INDEX", true, "\\RealTime\\MAINIndex\\HSI_INDEX", 10},
        {L"HTI_INDEX", true, "\\RealTime\\MAINIndex\\HTI_INDEX", 10},
        {L"HSIZ4", true, "\\RealTime\\HKFEFeed\\HSIZ4", 11},
        {L"MCHF25", true, "\\RealTime\\HKFEFeed\\MCHF25", 11},  // "25" is a number: look-up
        {L"HSI24", false, "", 0},                               // looked up, unknown
        {L"HSI", false, "", 0},
        {L"CNHHK", true, "\\RealTime\\XQRNFeed\\CNHHK", 13},
        {L"ALBZ4", true, "\\RealTime\\HKFEFeed\\ALBZ4", 11},
        {L"CLZ24", true, "\\RealTime\\KORVFeeder\\NYMEXCLZ24R", 8},
        {L"CLZ24/CLF25", true, "\\RealTime\\KORVFeeder\\NYMEXCLZ24CLF25R", 8},
        {L"CLZ24C80", true, "\\RealTime\\CMEOptFeed\\LOZ4C80", 9},
    };
    contracts.Add(L"MCHF25", L"HKFE", true);
    for (const auto& c : cases) {
        std::string topic, fields;
        EXPECT_EQ(delegate->topicOfCode(c.code, topic, fields), c.found);
        if (!c.found) continue;
        EXPECT_EQ(topic, c.topic);
        EXPECT_EQ(fields, delegate->slot(c.fieldSlot));
        std::wstring code;
        // The way back must restore what the topic lost: the slash of the spread, and the contract
        // code CLZ24C80 in place of the feed code LOZ4C80.
        EXPECT_TRUE(delegate->codeOfTopic(topic, code));
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(Delegator, TopicKinds) {
    // The ending TIME wins over the account kinds: it gives 2 under the foreign prefix and 1
    // elsewhere, even in an unknown folder. Accounts are told by the prefix, feeds by the folder
    // name, and a topic that matches none of these is kind 8. Upper and lower case matter, so
    // \realtime\hkfefeed is kind 8 too.
    const std::pair<std::string, int> cases[] = {
        {kForeignPrefix + "TIME", 2},
        {kLocalPrefix + "TIME", 1},
        {"\\Anything\\TIME", 1},
        {kLocalPrefix + "ACC1", 3},
        {kForeignPrefix + "ACC1", 4},
        {"\\RealTime\\HKFEFeed\\HSIZ4", 5},
        {"\\RealTime\\KORVFeeder\\NYMEXCLZ24R", 6},
        {"\\RealTime\\FOptFeed\\X", 8},
        {"\\RealTime\\CMEOptFeed\\LOZ4C80", 8},
        {"\\RealTime\\MAINIndex\\HSI_INDEX", 9},
        {"\\RealTime\\XQRNFeed\\CNHHK", 10},
        {"\\realtime\\hkfefeed\\HSIZ4", 8},
    };
    for (const auto& [topic, kind] : cases) {
        std::wstring code;
        int got = 0;
        delegate->topicKind(topic, code, got);
        EXPECT_EQ(got, kind) << topic;
    }
    // Any text begins with an empty prefix, so an empty setting must switch the local account
    // match off instead of turning unrelated topics into accounts.
    delegate->setLocalPrefix("");
    std::wstring code;
    int got = 0;
    delegate->topicKind(kLocalPrefix + "ACC1", code, got);
    EXPECT_EQ(got, 8);
}

TEST(FieldTranslation, FirstPairWinsAndUnknownIdsPass) {
    EXPECT_EQ(TranslateFieldName(kFieldPairsF, "F033"), "F019");  // not re-translated to F034
    EXPECT_EQ(TranslateFieldName(kFieldPairsF, "F001"), "F000");
    EXPECT_EQ(TranslateFieldName(kFieldPairsIndex, "F015"), "F003");
    EXPECT_EQ(TranslateFieldName(kFieldPairsP, "P11"), "F011");
    EXPECT_EQ(TranslateFieldName(kFieldPairsFID, "FID13"), "F012");
    EXPECT_EQ(TranslateFieldName(kFieldPairsP, "P999"), "P999");
    EXPECT_EQ(kFieldPairsF.size(), 33u);
    EXPECT_EQ(kFieldPairsIndex.size(), 31u);
    EXPECT_EQ(kFieldPairsP.size(), 33u);
    EXPECT_EQ(kFieldPairsFID.size(), 6u);
    // Kind 3, the local account replies, has no table, so its field names reach the handler as
    // they were sent.
    EXPECT_TRUE(FieldPairsForKind(3).empty());
    // Comparing data() shows that kinds share the very same table, not an equal copy: 6 and 8 use
    // the F pairs, 5 and 1 the P pairs.
    EXPECT_EQ(FieldPairsForKind(6).data(), kFieldPairsF.data());
    EXPECT_EQ(FieldPairsForKind(8).data(), kFieldPairsF.data());
    EXPECT_EQ(FieldPairsForKind(9).data(), kFieldPairsIndex.data());
    EXPECT_EQ(FieldPairsForKind(10).data(), kFieldPairsFID.data());
    EXPECT_EQ(FieldPairsForKind(5).data(), kFieldPairsP.data());
    EXPECT_EQ(FieldPairsForKind(1).data(), kFieldPairsP.data());
}

TEST_F(Delegator, ABatchOf250SubmitsAfter100And200WithPausesAndAfterTheLast) {
    std::vector<std::wstring> codes;
    for (int i = 0; i < 250; ++i) codes.push_back(L"HSI" + std::to_wstring(1000 + i) + L"XA");
    fake->Forget();
    delegate->AddMultipleContracts(codes, L"page");
    EXPECT_EQ(fake->Requests().size(), 250u);
    // 100, 200, 250 from the batch, then the group's own final submit.
    EXPECT_THAT(fake->submitsAfter, ElementsAre(100, 200, 250, 250));
    // There is a pause after each full hundred but none after the last 50.
    EXPECT_THAT(pauses, ElementsAre(100ms, 100ms));
}

TEST_F(Delegator, OwnersAddReplaceAndRemove) {
    const std::string x = "\\RealTime\\HKFEFeed\\HSIX4", y = "\\RealTime\\HKFEFeed\\HSIY4",
                      z = "\\RealTime\\HKFEFeed\\HSIZ4";
    fake->Forget();
    delegate->AddMultipleContracts({L"HSIX4", L"HSIY4"}, L"A");
    EXPECT_THAT(Topics(true), ElementsAre(x, y));

    fake->Forget();
    // The last argument is the force flag: without it, a topic that is already subscribed for
    // another owner is not requested again.
    delegate->AddSingleContract(L"HSIY4", L"B", false);
    EXPECT_TRUE(fake->Requests().empty());  // already held by A
    fake->Forget();
    delegate->AddSingleContract(L"HSIY4", L"B", true);
    EXPECT_THAT(Topics(true), ElementsAre(y));  // force asks again
    EXPECT_THAT(delegate->topicOwners(y), ElementsAre("A", "B"));

    fake->Forget();
    // A's list goes from X, Y to Y, Z. X has no owner left and is dropped, Z is new, and Y needs
    // no request because B holds it throughout. Y's owners now read B, A, since A is put back at
    // the end.
    delegate->AddMultipleContracts({L"HSIY4", L"HSIZ4"}, L"A");  // replaces A's list
    EXPECT_THAT(Topics(false), ElementsAre(x));
    EXPECT_THAT(Topics(true), ElementsAre(z));  // y stays subscribed, not asked again
    EXPECT_THAT(delegate->topicOwners(y), ElementsAre("B", "A"));

    fake->Forget();
    // HSIX4 no longer belongs to A, but as a valid code it is enough to release the whole owner;
    // the codes passed in do not select which topics go.
    delegate->RemoveMultipleContracts({L"HSI", L"HSIX4"}, L"A");  // one valid code: all of A
    EXPECT_THAT(Topics(false), ElementsAre(z));                   // y is still B's
    EXPECT_TRUE(delegate->ownerTopics("A").empty());
    EXPECT_THAT(delegate->topicOwners(y), ElementsAre("B"));

    fake->Forget();
    delegate->RemoveSingleContract(L"HSI", L"B");  // no valid code: nothing happens
    EXPECT_TRUE(fake->Requests().empty());
    EXPECT_THAT(log.Lines(), ::testing::Contains(
                                 "plain instance<alice>:[RemoveContracts invalidate topic:[HSI]]"));
}

TEST_F(Delegator, ReceivedItemsAreClassifiedTranslatedAndCounted) {
    delegate->AddSingleContract(L"HSIZ4", L"A", false);
    delegate->AddAccount(L"ACC1", true);
    const std::string hsi = "\\RealTime\\HKFEFeed\\HSIZ4";
    fake->RaiseOpen();
    // One message with two items of type 2 gives the handler two updates, with sequences 2 and 3.
    // P11 becomes F011 by the P table; P999 has no pair and keeps its name.
    fake->Deliver(hsi, {{2, {{"P11", "23456"}, {"P999", "x"}}}, {2, {{"P12", "1"}}}});
    fake->Deliver(kLocalPrefix + "TIME", {{2, {{"T", "10:00:00"}}}});
    fake->Deliver(kLocalPrefix + "ACC1", {{2, {{"P1", "reply|text"}, {"P2", "x"}}}});
    fake->Deliver(hsi, {{1, {}}, {2, {{"P11", "9"}}}});  // first item not type 2: stop
    std::lock_guard<std::mutex> lock(handler.mutex);
    // Two updates from the contract topic and one account reply. The server time is not handed
    // over as data, and the value 9 behind the type 1 item does not arrive.
    ASSERT_EQ(handler.data.size(), 3u);
    EXPECT_EQ(handler.data[0].kind, 5);
    EXPECT_EQ(handler.data[0].update.code, L"HSIZ4");
    EXPECT_EQ(handler.data[0].update.sequence, 2);  // first item on a fresh topic
    EXPECT_THAT(handler.data[0].update.names, ElementsAre("F011", "P999"));
    EXPECT_THAT(handler.data[0].update.values, ElementsAre("23456", "x"));
    EXPECT_EQ(handler.data[1].update.sequence, 3);
    EXPECT_EQ(handler.data[2].kind, 3);
    EXPECT_EQ(handler.data[2].update.sequence, 0);
    EXPECT_THAT(handler.data[2].update.names, ElementsAre("P1", "P2"));  // untranslated
    // The line holds the value of the reply's first field; P2 and its value are not part of it.
    EXPECT_THAT(log.Lines(), ::testing::Contains("broadcast Info alice reply|text"));
    // The first message writes the minute's status line with its own item count.
    EXPECT_THAT(log.Lines(), ::testing::Contains("status " + hsi + " 2 2"));
    EXPECT_THAT(handler.states, ElementsAre(true));
}

// What the broker sends reaches the handler whole, but a log line keeps only the head of it.
TEST_F(Delegator, AHugeOrderReplyOrTopicIsLoggedCutToItsHead) {
    delegate->AddAccount(L"ACC1", true);
    fake->RaiseOpen();
    // 1024 * 1024 is the 1048576 named at the end of the expected broadcast line.
    const std::string reply(1024 * 1024, 'r');
    fake->Deliver(kLocalPrefix + "ACC1", {{2, {{"P1", reply}}}});
    // The leading folder part has 7 characters, so the topic is 100007 bytes long, the length that
    // the cut status line has to name.
    const std::string topic = "\\Other\\" + std::string(100000, 't');
    clock.Advance(60s);  // a new minute: the status line names the last topic
    fake->Deliver(topic, {{2, {{"P1", "x"}}}});
    {
        std::lock_guard<std::mutex> lock(handler.mutex);
        ASSERT_FALSE(handler.data.empty());
        EXPECT_EQ(handler.data[0].update.values[0].size(), reply.size());
    }
    const std::vector<std::string> lines = log.Lines();
    // The line is found by its start and then compared in full, so text left over after the cut
    // would show.
    const auto broadcast = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("broadcast Info alice ", 0) == 0;
    });
    ASSERT_NE(broadcast, lines.end());
    EXPECT_EQ(*broadcast, "broadcast Info alice " + std::string(512, 'r') + "...[1048576 bytes]");
    EXPECT_THAT(lines,
                ::testing::Contains("status " + topic.substr(0, 512) + "...[100007 bytes] 1 2"));
}

TEST_F(Delegator, OpenAndCloseReachTheHandlerOnceEach) {
    fake->RaiseClose();  // never opened: nothing
    // The handler is told about changes, not events: a close while already closed passes silently,
    // before the first open and again after the first real close.
    fake->RaiseOpen();
    EXPECT_TRUE(delegate->connected());
    fake->RaiseClose();
    fake->RaiseClose();
    std::lock_guard<std::mutex> lock(handler.mutex);
    EXPECT_THAT(handler.states, ElementsAre(true, false));
}

TEST_F(Delegator, CloseReleasesEveryTopicThenClosesAndTerminates) {
    delegate->AddSingleContract(L"HSIZ4", L"A", false);
    fake->Forget();
    delegate->Close(true);
    // One request with the topic * takes the place of a request per topic. The client is closed
    // first and terminated after that.
    EXPECT_THAT(fake->Requests(), ElementsAre(FakeRequest{"*", false, ""}));
    EXPECT_THAT(fake->calls, ElementsAre("close", "terminate"));
    // A message that still arrives after Close must not reach the handler.
    fake->Deliver("\\RealTime\\HKFEFeed\\HSIZ4", {{2, {{"P11", "1"}}}});
    EXPECT_TRUE(handler.data.empty());
}

TEST(RebookWindows, ByKindDayAndTime) {
    struct Case {
        int kind, wday, hour, minute;
        bool due;
    };
    // Days count from Sunday as 0, as in std::tm. A window includes its first minute and excludes
    // its end: kind 6 on Monday starts at 7:00, not 6:59. It runs past midnight, so Saturday 4:29
    // still belongs to it and 4:30 does not. Kind 5 has breaks: 12:00 is out, 16:29 in, 16:30 out
    // again and 17:15 back in.
    const Case cases[] = {
        {3, 0, 12, 0, true},  {1, 3, 2, 0, true},    {10, 6, 23, 59, true}, {6, 1, 6, 59, false},
        {6, 1, 7, 0, true},   {6, 1, 23, 59, true},  {6, 6, 4, 29, true},   {6, 6, 4, 30, false},
        {6, 6, 12, 0, false}, {6, 3, 4, 29, true},   {6, 3, 5, 0, false},   {6, 3, 7, 0, true},
        {5, 1, 8, 59, false}, {5, 1, 9, 0, true},    {5, 1, 11, 59, true},  {5, 1, 12, 0, false},
        {5, 1, 16, 29, true}, {5, 1, 16, 30, false}, {5, 1, 17, 14, false}, {5, 1, 17, 15, true},
        {5, 1, 18, 5, true},  {5, 1, 2, 0, false},   {9, 4, 2, 0, true},    {9, 4, 14, 0, true},
        {7, 6, 3, 59, true},  {7, 6, 9, 0, false},
    };
    for (const auto& c : cases) {
        const RebookRule* rule = RebookRuleFor(c.kind);
        // The rule is used through this pointer below, so a missing one has to end the test.
        ASSERT_NE(rule, nullptr);
        std::tm t{};
        t.tm_wday = c.wday;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ(rule->inWindow(t), c.due)
            << c.kind << " " << c.wday << " " << c.hour << ":" << c.minute;
    }
    // Kind 8 has no rule, so there is no schedule by which its topics could be asked for again.
    EXPECT_EQ(RebookRuleFor(8), nullptr);
    // The account test below counts on these two numbers: ten seconds between requests and a
    // hundred attempts.
    EXPECT_EQ(RebookRuleFor(3)->intervalSeconds, 10);
    EXPECT_EQ(RebookRuleFor(3)->retryLimit, 100);
    EXPECT_EQ(RebookRuleFor(6)->retryLimit, 10);
    EXPECT_EQ(RebookRuleFor(1)->retryLimit, 30);
}

TEST_F(Delegator, SilentAccountTopicIsAskedAgainEveryTenSecondsAHundredTimesThenGivenUp) {
    const std::string account = kLocalPrefix + "ACC1";
    delegate->AddAccount(L"ACC1", true);
    delegate->ReBookContract();  // not connected: nothing
    fake->RaiseOpen();
    ASSERT_THAT(delegate->pendingTopics(), ElementsAre(account));
    fake->Forget();
    int asked = 0;
    // 204 ticks of 5 seconds cover 1020 seconds, or 102 intervals of 10. Half of the ticks come
    // too early to ask, a hundred due ones send a request, and the ticks left over show that
    // nothing more follows.
    for (int tick = 0; tick < 2 * 102; ++tick) {  // every five seconds
        clock.Advance(5s);
        delegate->ReBookContract();
        asked = static_cast<int>(fake->Requests().size());
    }
    EXPECT_EQ(asked, 100);
    for (const auto& r : fake->Requests())
        EXPECT_EQ(r, (FakeRequest{account, true, "{\"fids\":[\"P1\"]}"}));
    // Giving up forgets the topic altogether: it is neither pending nor subscribed any more.
    EXPECT_TRUE(delegate->pendingTopics().empty());
    EXPECT_TRUE(delegate->subscribedTopics().empty());
}

TEST_F(Delegator, DataEndsTheRetriesAndSundayOrAFailureOnKind8AsksNothing) {
    const std::string account = kLocalPrefix + "ACC1";
    delegate->AddAccount(L"ACC1", true);
    fake->RaiseOpen();
    // An item with data shows that the topic is being served, so it leaves the pending list.
    fake->Deliver(account, {{2, {{"P1", "x"}}}});
    EXPECT_TRUE(delegate->pendingTopics().empty());
    fake->Deliver(account, {}, 128);  // a failure makes it pending again
    EXPECT_THAT(delegate->pendingTopics(), ElementsAre(account));
    // This topic is kind 8, for which there is no rule, so its failure adds nothing to the pending
    // list.
    fake->Deliver("\\RealTime\\CMEOptFeed\\X", {}, 128);
    EXPECT_THAT(delegate->pendingTopics(), ElementsAre(account));

    // Kind 3 is inside its window at Sunday noon, as the RebookWindows cases show, so the window
    // alone would not keep ReBookContract quiet here.
    clock.Set(2026, 12, 13, 12, 0);  // Sunday
    fake->RaiseOpen();
    fake->Forget();
    // 60 seconds exceed the 10 second interval of the account kind.
    clock.Advance(60s);
    delegate->ReBookContract();
    EXPECT_TRUE(fake->Requests().empty());
}

// The library may deliver a message (which takes the retry lock) on its own
// thread while a re-subscription is being requested and submitted.
TEST_F(Delegator, RebookWhileTheLibraryDeliversFromItsOwnThreadDoesNotDeadlock) {
    std::vector<std::wstring> codes;
    for (int i = 0; i < 150; ++i) codes.push_back(L"HSI" + std::to_wstring(1000 + i) + L"XB");
    delegate->AddMultipleContracts(codes, L"page");
    fake->RaiseOpen();
    // Delivers on a second thread and waits for it inside the client call. If ReBookContract held
    // the retry lock during a request or a submit, the delivery would wait for the lock and the
    // join for the delivery, and neither would end. Status 128 makes the delivery a failure, which
    // has to touch the pending list.
    auto deliverFromAnotherThread = [this] {
        std::thread t([this] { fake->Deliver("\\RealTime\\HKFEFeed\\HSI1000XB", {}, 128); });
        t.join();
    };
    // Set after the first subscription and the open, so the hooks run for the re-subscription;
    // they are cleared again before the fixture is torn down.
    fake->onRequest = deliverFromAnotherThread;
    fake->onSubmit = deliverFromAnotherThread;
    // Moves the clock on far enough for the topics to be due. SetUp starts on Monday at 10:00,
    // which lies within the window of kind 5.
    clock.Advance(60s);
    std::thread rebook([this] { delegate->ReBookContract(); });
    rebook.join();  // a deadlock would hang here (and the test time-out would catch it)
    fake->onRequest = nullptr;
    fake->onSubmit = nullptr;
    // The first 150 come from adding the codes, as the record was not cleared since; the rest must
    // come from ReBookContract.
    EXPECT_GE(fake->Requests().size(), 150u + 150u);
}

TEST(DelegatorOpen, AFailedOpenIsLoggedAndRequestsStillGoToTheClient) {
    RecordingHandler handler;
    RecordingLog log;
    MessagingEnvironment env;
    // No password source is set and the contract look-up below is null. The default password is
    // then expected, and AddServerTime has to manage without a look-up.
    env.createClient = CreateFailingOpenClient;
    {
        // The inner block destroys the delegate before the fake is released, and before the log is
        // read.
        ClientDelegator delegate(&handler, 1, &log, nullptr, env);
        delegate.initialize("127.0.0.1:1", "bob", "TCP", true, kLocalPrefix);
        EXPECT_FALSE(delegate.opened());
        EXPECT_EQ(CurrentFake()->config->useTcp, 1);
        EXPECT_EQ(CurrentFake()->config->tls, 1);
        EXPECT_EQ(CurrentFake()->config->password, kDefaultMessagingPassword);
        // false selects the foreign side: the topic carries the foreign prefix, and the request is
        // recorded although opening failed.
        delegate.AddServerTime(false);
        EXPECT_THAT(CurrentFake()->Requests(),
                    ElementsAre(FakeRequest{kForeignPrefix + "TIME", true, "{\"fids\":[\"T\"]}"}));
    }
    CurrentFake()->Release();
    EXPECT_THAT(log.Lines(), ::testing::Contains("plain instance<bob>:[failed to initialize]"));
    EXPECT_THAT(log.Lines(), ::testing::Contains("plain instance<bob>:[Run.false]"));
}

}  // namespace
