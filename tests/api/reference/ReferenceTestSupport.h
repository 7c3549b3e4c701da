/*
 * Feeds scripted gateway answers to a ReferenceStore and reads the result back through the API
 * lists. DataSet loads the script of replies and gives the answer text for a Tag; its load() walks
 * DataLoadSteps in order and lets each step put its answer into the store. Most steps go through
 * Feed, which decodes the text and passes the records to a store handler, while a few hand a value
 * straight to a setter. Tests may also call Feed with text of their own. Texts and Codes turn the
 * returned lists into plain vectors for comparison.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/entities/ObjectListImpl.h"
#include "api/reference/ReferenceStore.h"
#include "api/util/TextParse.h"
#include "platform/TextCodec.h"
#include "tests/api/trading/decoder/DecoderTestSupport.h"
#include "tools/gatewaysim/ReplyScript.h"

namespace vexa_test {

using dorvane::vexa::api::ReferenceStore;

// Decodes one answer by the layout of its Tag and hands every record to a store handler.
template <typename T>
void Feed(std::int32_t tag, std::wstring_view text, ReferenceStore& store,
          void (ReferenceStore::*handler)(const T&)) {
    // T is deduced from the handler while the tag is a plain number, so a handler paired with the
    // wrong tag still compiles; the two have to be matched by hand. A new hub per call keeps
    // decoder state from passing from one answer to the next.
    api::GatewayDecoderHub hub;
    hub.decode<T>(tag, text, [&](const T& record) { (store.*handler)(record); });
}

// One export of the data load: its name, its Tag and how its answer reaches the store.
struct LoadStep {
    const char* exportName;
    std::int32_t tag;
    std::function<void(std::wstring_view, ReferenceStore&)> apply;
};

// The data load after login, in the session manager's order (user type and locations come with
// the login and the gateway's online state).
inline const std::vector<LoadStep>& DataLoadSteps() {
    using S = ReferenceStore;
    // The order matters to the store. Foreign contracts (223, 232) precede spreads (226) and
    // tradable codes (224), because rows for unknown codes are dropped. Foreign accounts (216)
    // precede local ones (158), because the link is made while the local row is handled. Margins
    // (210) follow the local contracts (164) for the same reason as the spreads. The list is built
    // once, at the first call.
    static const std::vector<LoadStep> steps = {
        {"GetUserType", 203, [](auto t, S& s) { Feed(203, t, s, &S::onUserType); }},
        {"GetVEXALocationInfo_QMX", 14, [](auto t, S& s) { Feed(14, t, s, &S::onLocation); }},
        {"GetAgreement", 175, [](auto t, S& s) { s.setAgreement(t); }},
        {"GetMessageC", 174, [](auto t, S& s) { Feed(174, t, s, &S::onMessage); }},
        {"GetPermission", 185, [](auto t, S& s) { Feed(185, t, s, &S::onPermission); }},
        {"GetMaxDContract", 162,
         [](auto t, S& s) { s.setMaxOrderQuantity(api::ParseIntText(t).value_or(0)); }},
        {"FFGetDefaultContract", 223, [](auto t, S& s) { Feed(223, t, s, &S::onForeignFuture); }},
        {"FFGetAcct", 216, [](auto t, S& s) { Feed(216, t, s, &S::onForeignAccount); }},
        {"FFGetOptionContract", 232, [](auto t, S& s) { Feed(232, t, s, &S::onOptionContract); }},
        {"FFGetOrderType", 248, [](auto t, S& s) { Feed(248, t, s, &S::onOrderType); }},
        {"FFGetSpread", 226, [](auto t, S& s) { Feed(226, t, s, &S::onSpread); }},
        {"initFFStrikePriceDecimal_WithEx", 391,
         [](auto t, S& s) { Feed(391, t, s, &S::onStrikeDecimalsEx); }},
        {"FFGetValPerPoint_WithEx", 265,
         [](auto t, S& s) { Feed(265, t, s, &S::onValuePerPoint); }},
        {"FFGetContractInfo_WithEx", 390,
         [](auto t, S& s) { Feed(390, t, s, &S::onForeignContractInfoEx); }},
        {"FFGetTradableContract", 224,
         [](auto t, S& s) { Feed(224, t, s, &S::onTradableContract); }},
        {"FFGetLastTradingDate_WithEx", 392,
         [](auto t, S& s) { Feed(392, t, s, &S::onForeignTradingDateEx); }},
        {"CheckSupervisor", 166, [](auto t, S& s) { s.setSupervisor(api::ParseBoolText(t)); }},
        {"SUV_GetAllLogin_AHFT", 254, [](auto t, S& s) { Feed(254, t, s, &S::onSupervisedLogin); }},
        {"GetEstablishClient_BlackList", 143,
         [](auto t, S& s) { Feed(143, t, s, &S::onBlackListedClient); }},
        {"GetContracts", 164, [](auto t, S& s) { Feed(164, t, s, &S::onLocalContract); }},
        {"GetContractMultiplier", 152,
         [](auto t, S& s) { Feed(152, t, s, &S::onContractMultiplier); }},
        {"GetDefaultContracts", 165, [](auto t, S& s) { Feed(165, t, s, &S::onDefaultContract); }},
        {"GetStockFutureName", 204, [](auto t, S& s) { Feed(204, t, s, &S::onStockFutureName); }},
        {"GetAcct", 158, [](auto t, S& s) { Feed(158, t, s, &S::onLocalAccount); }},
        {"GetDoneOrderInfo", 207, [](auto t, S& s) { Feed(207, t, s, &S::onDoneOrderInfo); }},
        {"GetStockFutureLotSize", 129,
         [](auto t, S& s) { Feed(129, t, s, &S::onStockFutureLotSize); }},
        {"GetExchRate", 252, [](auto t, S& s) { Feed(252, t, s, &S::onExchangeRate); }},
        {"GetInterestRate", 179, [](auto t, S& s) { s.setInterestRate(api::ParseDoubleText(t)); }},
        {"GetCMESubscription", 15, [](auto t, S& s) { Feed(15, t, s, &S::onCMESubscription); }},
        {"GetMarginTable", 210, [](auto t, S& s) { Feed(210, t, s, &S::onMarginTable); }},
        {"GetLastTradingDate", 178, [](auto t, S& s) { Feed(178, t, s, &S::onLocalTradingDate); }},
        {"GetOpenInterest", 188, [](auto t, S& s) { Feed(188, t, s, &S::onOpenInterest); }},
        {"GetIndexPreviousClosing", 202,
         [](auto t, S& s) { Feed(202, t, s, &S::onIndexPreviousClosing); }},
    };
    return steps;
}

// The demo market's answer to one Tag, read with the simulator's script reader.
class DataSet {
public:
    DataSet() {
        std::string error;
        // A script that cannot be read is reported here with the reader's own message, but
        // construction goes on; loaded() tells the caller whether to continue.
        loaded_ = script_.ParseFile(VEXA_REFERENCE_REPLIES, &error);
        EXPECT_TRUE(loaded_) << error;
    }

    bool loaded() const { return loaded_; }
    bool has(std::int32_t tag) const { return script_.HasTag(tag); }

    std::wstring answer(std::int32_t tag) const {
        const auto steps = script_.StepsFor(tag);
        // The data load asks once per Tag, so one scripted reply is expected. With several, the
        // failure is recorded and the first is used.
        EXPECT_EQ(steps.size(), 1u) << "tag " << tag;
        std::wstring text;
        // The script holds UTF-8, while the steps take wide text.
        EXPECT_TRUE(vexa::platform::Utf8ToWide(steps.front().text, text)) << "tag " << tag;
        return text;
    }

    // Runs the whole data load into `store`.
    void load(ReferenceStore& store) const {
        // The answer is a temporary that lives until apply returns, which is long enough for the
        // string view the step receives.
        for (const LoadStep& step : DataLoadSteps()) step.apply(answer(step.tag), store);
    }

private:
    vexa::gatewaysim::ReplyScript script_;
    bool loaded_ = false;
};

// Texts and codes of an object list, for comparing with an expected table.
template <typename T, typename Getter>
std::vector<std::wstring> Texts(api::ObjectList<T>* list, Getter getter) {
    std::vector<std::wstring> texts;
    // A null list gives an empty vector, so a test that expects entries fails in its comparison
    // instead of crashing here.
    if (list == nullptr) return texts;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<T> item;
        EXPECT_EQ(list->item(i, std::addressof(item)), 0);
        const api::OptionalText text = ((*item).*getter)();
        // An absent text becomes an empty string, so the result keeps one entry per list item and
        // positions still match the expected table.
        texts.emplace_back(text.HasValue() ? text.value : L"");
    }
    return texts;
}

inline std::vector<std::wstring> Codes(api::ObjectList<api::IContract>* list) {
    return Texts(list, &api::IContract::getCode);
}

}  // namespace vexa_test
