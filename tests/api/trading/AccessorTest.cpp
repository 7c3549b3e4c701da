// The reply accessor: a message export replayed through it fills the reference store and the
// trading data manager as live answers would, and reaches the host as the same events.

#include "api/trading/AccessorImpl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/api/trading/TradingTestSupport.h"

namespace {

using namespace vexa_test;
using api::AccessorImpl;

// The agent as the accessor sees it.
class FakeAgent final : public api::AccessorHost {
public:
    FakeAgent(api::ReferenceStore& store, std::shared_ptr<api::AssetsManager> manager)
        : m_store(store), m_manager(std::move(manager)) {}

    api::ReferenceStore& referenceStore() override { return m_store; }
    std::shared_ptr<api::AssetsManager> assetsManager() override { return m_manager; }
    bool expandCompressedReply(std::string_view text, std::string& out) override {
        if (text != "!!compress~:~packed") return false;
        out = expanded;
        return true;
    }

    std::string expanded;

private:
    api::ReferenceStore& m_store;
    std::shared_ptr<api::AssetsManager> m_manager;
};

struct ExportRecord {
    std::string name;
    std::string data;
};

// The export file: three bytes of byte-order mark, then per record a name line, a size line and
// that many bytes of data followed by CR LF.
std::vector<ExportRecord> ReadExport(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<ExportRecord> records;
    std::size_t pos = 3;
    while (pos < bytes.size()) {
        const std::size_t nameEnd = bytes.find("\r\n", pos);
        if (nameEnd == std::string::npos) break;
        const std::size_t sizeEnd = bytes.find("\r\n", nameEnd + 2);
        if (sizeEnd == std::string::npos) break;
        const std::size_t size = std::stoul(bytes.substr(nameEnd + 2, sizeEnd - nameEnd - 2));
        records.push_back({bytes.substr(pos, nameEnd - pos), bytes.substr(sizeEnd + 2, size)});
        pos = sizeEnd + 2 + size + 2;
    }
    return records;
}

class AccessorTest : public ::testing::Test, public TradingFixture {
protected:
    std::shared_ptr<api::AssetsManager> shared =
        std::make_shared<api::AssetsManager>(&logger, replayStore, notifyQueue);
    api::ReferenceStore replayStore;  // starts empty: the export brings the market
    std::shared_ptr<FakeAgent> agent = std::make_shared<FakeAgent>(replayStore, shared);
    qmx::ZqSharedPtrT<api::IAccessor> accessor{new AccessorImpl(agent, L"ACC1")};

    int Deliver(const char* name, const std::string& text) {
        return accessor->deliver(name, text.c_str(), static_cast<std::int32_t>(text.size()));
    }
};

TEST_F(AccessorTest, ReplayOfAMessageExportFillsStoreManagerAndEvents) {
    const auto records = ReadExport(std::string(VEXA_TRADING_TEST_DATA) + "/Message_Export.log");
    ASSERT_EQ(records.size(), 35u);
    for (const auto& r : records) EXPECT_EQ(Deliver(r.name.c_str(), r.data), 0) << r.name;

    // Reference data.
    const auto* profile = replayStore.getProfileBlock();
    EXPECT_EQ(profile->userType, 2);
    EXPECT_TRUE(profile->supervisor);
    EXPECT_TRUE(profile->permission5);
    EXPECT_EQ(replayStore.localAccountCount(), 2);  // "getacct" in lower case changed nothing
    EXPECT_EQ(replayStore.foreignAccountCount(), 1);
    ASSERT_TRUE(replayStore.getInterestRate().has_value());
    EXPECT_EQ(*replayStore.getInterestRate(), 0.0125);
    EXPECT_EQ(replayStore.serverTime(), L"2026-12-14 09:15:00");
    EXPECT_EQ(replayStore.messagingServer(), L"127.0.0.1:1883");
    EXPECT_EQ(std::wstring(replayStore.agreementText()),
              L"本人同意以上條款 I agree to the terms above");
    std::wstring lines;
    replayStore.appendMessageLines(false, lines);
    EXPECT_NE(lines.find(L"系統將於今晚維護"), std::wstring::npos);
    std::uint8_t blackListed = 0;
    EXPECT_EQ(replayStore.isBlackListedClient(L"ZZZ2", &blackListed), 0);
    EXPECT_EQ(blackListed, 1);
    EXPECT_TRUE(replayStore.isSupervisedLogin(L"trader2", nullptr));
    for (const wchar_t* code : {L"HSIZ6", L"MHIH7", L"CLZ26", L"CLC26_3500C"}) {
        std::shared_ptr<entity::ContractInfo> contract;
        EXPECT_EQ(replayStore.findContract(code, &contract), 0)
            << ::vexa::platform::WideToUtf8(code);
    }

    // Orders: the recoveries, then the filled local order and the new foreign one.
    EXPECT_EQ(shared->listSnapshot(2).size(), 0u);
    EXPECT_EQ(shared->listSnapshot(3).size(), 2u);  // L2 withdrawn, L3 the fill of L1
    EXPECT_EQ(shared->listSnapshot(6).size(), 2u);  // F1 and F2

    // Events, in replay order.
    const auto events = Drain();
    EXPECT_EQ(Ops(events),
              "onOrderListReady 1; onOrderListReady 0; L3 DN 5/5 <- none; F2 OR 2/0 <- none; "
              "onBalanceResult 1; onPositionResult 1; onBalanceResult 1; onPositionResult 1; "
              "onPositionResult 1; onMultiCurrencyBalanceResult 0; onMultiCurrencyBalanceResult 0; "
              "onSupervisorEquityResult 0; onMarginCallListResult 1; onStopOrderResult 1");
    ASSERT_EQ(events.size(), 14u);
    // FFGetAllowance came before FFGetEquity: its figures travel with the foreign balances.
    EXPECT_EQ(events[4].balances->getAllowance().value, 2500.5);
    EXPECT_EQ(events[4].balances->getAllowanceNumber().value, 3);
    EXPECT_EQ(Narrow(events[4].balances->getAccount()), "ACC1");
    EXPECT_FALSE(events[5].positions->getSecondFlag());  // replayed local positions: flag false
    EXPECT_EQ(events[5].positions->getCookie(), 0);
    EXPECT_EQ(events[6].balances->getAllowance().value, 0.0);
    EXPECT_EQ(events[10].multiCurrency->getAmount3().value, 60.0);  // Roll form: 30 + 10 + 20
    EXPECT_TRUE(events[12].marginCalls->getSuccess().value);
    EXPECT_TRUE(events[13].stopOrders->getSuccess().value);
    EXPECT_EQ(Narrow(events[13].stopOrders->getQueryText()), "ACC1");
}

TEST_F(AccessorTest, EquityWithoutAllowanceCarriesZeros) {
    Deliver("FFGetEquity", "x~:~USD~:~1~:~2~:~3~:~4~:~5~:~6");
    const auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].balances->getAllowance().value, 0.0);
    EXPECT_EQ(events[0].balances->getAllowanceNumber().value, 0);
}

TEST_F(AccessorTest, SupervisorFlagFollowsTheText) {
    Deliver("CheckSupervisor", "TRUE");
    EXPECT_TRUE(replayStore.getProfileBlock()->supervisor);
    Deliver("CheckSupervisor", "yes");
    EXPECT_FALSE(replayStore.getProfileBlock()->supervisor);
}

TEST_F(AccessorTest, CompressedOptionContractsAreExpandedFirst) {
    agent->expanded =
        "NYMEX~:~CL~:~26~:~4~:~P~:~60~:~[P]60~:~CLP26_60P~:~CL Options~:~1~:~2~:~3~:~4~:~N~:~5~:~"
        "0.01~:~6~:~txt~:~x";
    EXPECT_EQ(Deliver("FFGetOptionContractCompact", "not compressed"), 0);
    std::shared_ptr<entity::ContractInfo> contract;
    EXPECT_NE(replayStore.findContract(L"CLP26_60P", &contract), 0);
    EXPECT_EQ(Deliver("FFGetOptionContractCompact", "!!compress~:~packed"), 0);
    EXPECT_EQ(replayStore.findContract(L"CLP26_60P", &contract), 0);
}

TEST_F(AccessorTest, AnAccessorOutlivingItsAgentDeliversNothing) {
    agent.reset();
    shared.reset();
    EXPECT_EQ(Deliver("GetAcct", "ABC123RT~:~Chan~:~AE1"), 0);
    EXPECT_EQ(replayStore.localAccountCount(), 0);
    EXPECT_EQ(Deliver("_QMX_BC_LOCAL_ORDER_REPLY_", "L1|ACC1|HSIZ6"), 0);
    EXPECT_EQ(Ops(Drain()), "none");
}

TEST_F(AccessorTest, NullAndEmptyTextsAreHarmless) {
    EXPECT_EQ(accessor->deliver(nullptr, "x", 1), 0);
    EXPECT_EQ(accessor->deliver("GetAcct", nullptr, 0), 0);
    EXPECT_EQ(accessor->deliver("GetServerTime", "", 0), 0);
    EXPECT_EQ(replayStore.serverTime(), L"");
    EXPECT_EQ(Deliver("GetInterestRate", "not a rate"), 0);
    EXPECT_FALSE(replayStore.getInterestRate().has_value());
}

}  // namespace
