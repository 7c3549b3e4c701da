/*
 * Turns received price updates into stored price records and serves read-only detail objects over
 * a snapshot of such a record. MergePriceFields looks each id up in three tables, one per stored
 * type, and parses the text to suit the table that knows it. Ids that need more than a plain store
 * are left out of the tables and handled one by one after them. The level getters only check the
 * level and read the snapshot.
 */
#include "api/entities/MarketDataPriceDetailImpl.h"

#include <string_view>

#include "api/util/TextParse.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

using api::entity::MarketDataPrice;

namespace {

// Feed id -> record member, for the fields that are stored as they arrive.
// clang-format off
#define VEXA_PRICE_INT_FIELDS(X) \
    X("F004", f004)              \
    X("F005", f005)              \
    X("F017", turnover)          \
    X("F016", volume)            \
    X("F002", f002)              \
    X("F028", bidQuantities[0])  \
    X("F029", bidQuantities[1])  \
    X("F030", bidQuantities[2])  \
    X("F031", bidQuantities[3])  \
    X("F032", bidQuantities[4])  \
    X("F033", askQuantities[0])  \
    X("F034", askQuantities[1])  \
    X("F035", askQuantities[2])  \
    X("F036", askQuantities[3])  \
    X("F037", askQuantities[4])

// The first bid and ask prices (index 0) are missing here on purpose: "F018" and "F023" may carry
// "AO" instead of a number and go through ApplyLevel1.
#define VEXA_PRICE_DOUBLE_FIELDS(X) \
    X("F012", openPrice)            \
    X("F013", highPrice)            \
    X("F041", lowPrice)             \
    X("F011", lastPrice)            \
    X("F047", f047)                 \
    X("F019", bidPrices[1])         \
    X("F020", bidPrices[2])         \
    X("F021", bidPrices[3])         \
    X("F022", bidPrices[4])         \
    X("F024", askPrices[1])         \
    X("F025", askPrices[2])         \
    X("F026", askPrices[3])         \
    X("F027", askPrices[4])

#define VEXA_PRICE_TEXT_FIELDS(X) \
    X("F000", f000Text)           \
    X("F201", f201Text)

// Ties an id to an accessor function. A pointer to member would not do, as it cannot name an array
// element such as bidPrices[1].
template <typename T>
struct FieldRow {
    std::string_view id;
    T& (*member)(MarketDataPrice&);
};

// Makes a table row from a pair: "F019" with bidPrices[1] gives a lambda returning r.bidPrices[1]
// by reference. It captures nothing, so it converts to the function pointer, and a member of
// another type than the table's does not compile.
#define VEXA_PRICE_ROW(id, member) {id, [](MarketDataPrice& r) -> auto& { return r.member; }},
constexpr FieldRow<std::optional<std::int32_t>> kIntFields[] = {VEXA_PRICE_INT_FIELDS(VEXA_PRICE_ROW)};
constexpr FieldRow<std::optional<double>> kDoubleFields[] = {VEXA_PRICE_DOUBLE_FIELDS(VEXA_PRICE_ROW)};
constexpr FieldRow<std::wstring> kTextFields[] = {VEXA_PRICE_TEXT_FIELDS(VEXA_PRICE_ROW)};
#undef VEXA_PRICE_ROW
// clang-format on

constexpr std::string_view kBidLevel1 = "F018";
constexpr std::string_view kAskLevel1 = "F023";
constexpr std::string_view kReferencePrice = "F003";
constexpr std::string_view kF040 = "F040";
constexpr std::string_view kAtAuction = "AO";

// Returns the address of the member inside `record`, or null when this table lacks the id, which
// lets the caller try the next table.
template <typename T, std::size_t N>
T* MemberOf(const FieldRow<T> (&rows)[N], MarketDataPrice& record, std::string_view id) {
    for (const auto& row : rows) {
        if (row.id == id) return &row.member(record);
    }
    return nullptr;
}

// Level 1 of a side: the at-auction flag first; a price (not "AO") goes to
// level 1 and to the best price.
void ApplyLevel1(std::optional<bool>& atAuction, std::optional<double>& level1,
                 std::optional<double>& best, std::string_view text) {
    // Set on each call, so a price after "AO" clears the flag again. On "AO" the prices keep their
    // earlier values, so the flag has to be read along with them.
    atAuction = text == kAtAuction;
    if (*atAuction) return;
    level1 = api::ParsePlainDecimalText(text);
    best = level1;
}

}  // namespace

qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> MarketDataPriceDetailImpl::Create(
    std::shared_ptr<MarketDataPrice> snapshot) {
    // The getters dereference the record without a check, so there must be one.
    if (!snapshot) snapshot = std::make_shared<MarketDataPrice>();
    return qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>(
        new MarketDataPriceDetailImpl(std::move(snapshot)));
}

// Levels count from 0, so level 0 reads what "F028" stored. A level of kLevels or more gives an
// absent value instead of reading past the array.
OptionalValue<std::int32_t> MarketDataPriceDetailImpl::getBidQuantity(std::uint32_t level) const {
    return level < MarketDataPrice::kLevels ? FromOptional(m_price->bidQuantities[level])
                                            : OptionalValue<std::int32_t>{};
}

OptionalValue<double> MarketDataPriceDetailImpl::getBidPrice(std::uint32_t level) const {
    return level < MarketDataPrice::kLevels ? FromOptional(m_price->bidPrices[level])
                                            : OptionalValue<double>{};
}

OptionalValue<std::int32_t> MarketDataPriceDetailImpl::getAskQuantity(std::uint32_t level) const {
    return level < MarketDataPrice::kLevels ? FromOptional(m_price->askQuantities[level])
                                            : OptionalValue<std::int32_t>{};
}

OptionalValue<double> MarketDataPriceDetailImpl::getAskPrice(std::uint32_t level) const {
    return level < MarketDataPrice::kLevels ? FromOptional(m_price->askPrices[level])
                                            : OptionalValue<double>{};
}

void MergePriceFields(MarketDataPrice& record, const std::vector<PriceField>& fields) {
    // Whether the reference price was known before this update decides
    // whether "F003" may set it.
    const bool referenceKnown = record.previousClose.has_value();
    for (const auto& [name, value] : fields) {
        const std::string_view id = name;
        // No id stands in two tables, so the order of these lookups does not affect the result. A
        // repeated id overwrites what came before it.
        if (auto* number = MemberOf(kIntFields, record, id)) {
            *number = api::ParsePlainIntText(value);
        } else if (auto* real = MemberOf(kDoubleFields, record, id)) {
            *real = api::ParsePlainDecimalText(value);
        } else if (auto* text = MemberOf(kTextFields, record, id)) {
            *text = ::vexa::platform::Utf8ToWide(value);
        } else if (id == kBidLevel1) {
            ApplyLevel1(record.bidIsAo, record.bidPrices[0], record.bestBid, value);
        } else if (id == kAskLevel1) {
            ApplyLevel1(record.askIsAo, record.askPrices[0], record.bestAsk, value);
        } else if (id == kReferencePrice) {
            // A reference price known before the update is kept. If it was unknown, each "F003" of
            // this update applies and the last one stands.
            if (!referenceKnown) record.previousClose = api::ParsePlainDecimalText(value);
        } else if (id == kF040) {
            // A lone dash is stored as "0"; any other text is kept as received.
            record.f040Text =
                value == "-" ? std::wstring(L"0") : ::vexa::platform::Utf8ToWide(value);
        }
    }
    // Done after the loop, so the two prices may arrive in either order or in separate updates:
    // 101.5 against 100 gives 1.5. While either is absent the change is left as it was.
    if (record.lastPrice && record.previousClose)
        record.change = *record.lastPrice - *record.previousClose;
}

}  // namespace dorvane::vexa::frontend
