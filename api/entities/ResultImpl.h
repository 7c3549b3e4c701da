/*
 * Read-only objects that answer the GUI's result interfaces, stored in one of two ways. The first
 * group keeps a shared reference to a finished record and answers from it, so Create can hand back
 * the interface type at once. The second group owns its fields; where such a result has to be
 * filled in steps, Create returns the concrete type, and the producer completes it through adders,
 * indexed setters or public fields before passing it on. Constructors are private, so objects come
 * from Create. The classes declare no mutex, so filling must be finished before a reader on
 * another thread gets the object.
 */
#pragma once
// The result objects that reach the GUI through its event sink. Each is
// complete before it is posted and only read afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/entities/EntitySupport.h"
#include "api/entities/ResultMessages.h"
#include "api/include/IResults.h"

namespace dorvane::vexa::frontend {

// ---- message results: a shared reference to one result message record

class UserLoginResultImpl final : public qmx::ZqSharedObjectImplT<UserLoginResult> {
public:
    // Returns the interface type, since the object is complete as soon as it has its record. The
    // getters dereference that record without a check, so the pointer must not be null.
    static qmx::ZqSharedPtrT<UserLoginResult> Create(
        std::shared_ptr<const api::entity::UserLoginResultMessage> message);

    // An empty string in the record goes to OwnText like any other; this class makes no special
    // case of it.
    OptionalText getCode() const override { return OwnText(m_message->code); }
    OptionalText getMessage() const override { return OwnText(m_message->message); }
    OptionalText getExtra() const override { return OwnText(m_message->extra); }

    ~UserLoginResultImpl() override = default;

private:
    // Taken by value and moved, so a caller that gives up its pointer transfers its reference
    // instead of adding one.
    explicit UserLoginResultImpl(std::shared_ptr<const api::entity::UserLoginResultMessage> message)
        : m_message(std::move(message)) {}

    // Shared with whoever else holds the record, which therefore lives at least as long as this
    // object. The const keeps this class from altering what others may be reading.
    std::shared_ptr<const api::entity::UserLoginResultMessage> m_message;
};

// Has the shape of the login result but its own record type, so the two cannot be mixed up when a
// record is handed to Create.
class PasswordChangeResultImpl final : public qmx::ZqSharedObjectImplT<PasswordChangeResult> {
public:
    static qmx::ZqSharedPtrT<PasswordChangeResult> Create(
        std::shared_ptr<const api::entity::PasswordChangeResultMessage> message);

    OptionalText getCode() const override { return OwnText(m_message->code); }
    OptionalText getMessage() const override { return OwnText(m_message->message); }
    // The constructor of PasswordChangeResultMessage takes no argument for this text, so what
    // reaches OwnText here is an empty string.
    OptionalText getExtra() const override { return OwnText(m_message->extra); }

    ~PasswordChangeResultImpl() override = default;

private:
    explicit PasswordChangeResultImpl(
        std::shared_ptr<const api::entity::PasswordChangeResultMessage> message)
        : m_message(std::move(message)) {}

    std::shared_ptr<const api::entity::PasswordChangeResultMessage> m_message;
};

// Combines plain values, each wrapped by PresentValue, with an order that is handed out through a
// pointer argument. All of it comes from one record, so the answers belong together even when they
// are read at different times.
class OrderPlacedResultImpl final : public qmx::ZqSharedObjectImplT<OrderPlacedResult> {
public:
    static qmx::ZqSharedPtrT<OrderPlacedResult> Create(
        std::shared_ptr<const api::entity::OrderPlacedMessage> message);

    int getOrder(qmx::ZqSharedPtrT<api::ISingleOrder>* out) const override;
    OptionalValue<bool> getSuccess() const override {
        return api::PresentValue(m_message->success);
    }
    // Eight bits wide, like the field in UserPlaceOrderRequest. A kind of 258 given to that
    // request is stored as 2, so a caller that compares kinds must compare the reduced value.
    OptionalValue<std::uint8_t> getRequestKind() const override {
        return api::PresentValue(m_message->requestKind);
    }
    OptionalValue<bool> getStopOrder() const override {
        return api::PresentValue(m_message->stopOrder);
    }
    // Independent of getSuccess: the record takes both as separate arguments and nothing ties them
    // together, so neither should be derived from the other.
    OptionalValue<std::int32_t> getCode() const override {
        return api::PresentValue(m_message->code);
    }

    ~OrderPlacedResultImpl() override = default;

private:
    explicit OrderPlacedResultImpl(std::shared_ptr<const api::entity::OrderPlacedMessage> message)
        : m_message(std::move(message)) {}

    // The record also holds the order's pointer, so that pointer is kept for as long as this
    // result exists.
    std::shared_ptr<const api::entity::OrderPlacedMessage> m_message;
};

class SMSSendResultImpl final : public qmx::ZqSharedObjectImplT<SMSSendResult> {
public:
    static qmx::ZqSharedPtrT<SMSSendResult> Create(
        std::shared_ptr<const api::entity::SMSSendResultMessage> message);

    // The record's constructor fills this text from its mobileNumber argument, so it is not the
    // wording of the message that was sent.
    OptionalText getText() const override { return OwnText(m_message->text); }
    int getOrder(qmx::ZqSharedPtrT<api::IOrderDetail>* out) const override;
    // A plain bool, unlike the OptionalValue of the order result, so this answer has no way to be
    // absent.
    bool getSuccess() const override { return m_message->success; }

    ~SMSSendResultImpl() override = default;

private:
    explicit SMSSendResultImpl(std::shared_ptr<const api::entity::SMSSendResultMessage> message)
        : m_message(std::move(message)) {}

    std::shared_ptr<const api::entity::SMSSendResultMessage> m_message;
};

class RollTradeInfoResultImpl final : public qmx::ZqSharedObjectImplT<RollTradeInfoResult> {
public:
    static qmx::ZqSharedPtrT<RollTradeInfoResult> Create(
        std::shared_ptr<const api::entity::RollTradeInfoQueryResultMessage> message);

    OptionalText getQueryText() const override { return OwnText(m_message->queryText); }
    // Taken from the record's vector at each call, which gives a steady answer only because the
    // record is no longer filled once it is posted. Positions are numbered from 0: with three of
    // them the indexes are 0 to 2, and an empty record gives a count of 0.
    std::uint32_t count() const override {
        return static_cast<std::uint32_t>(m_message->positions.size());
    }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::ITradePosition>* out) const override;

    ~RollTradeInfoResultImpl() override = default;

private:
    explicit RollTradeInfoResultImpl(
        std::shared_ptr<const api::entity::RollTradeInfoQueryResultMessage> message)
        : m_message(std::move(message)) {}

    std::shared_ptr<const api::entity::RollTradeInfoQueryResultMessage> m_message;
};

// ---- query results: own fields and a vector of entity objects

class PositionQueryResultImpl final : public qmx::ZqSharedObjectImplT<PositionQueryResult> {
public:
    // Returns the concrete type because AddPosition is not part of the interface. The success
    // argument defaults to true, so the producer of a failed query has to pass false itself.
    // isLocal and secondFlag are neighbouring bools, and swapping them compiles without complaint.
    static qmx::ZqSharedPtrT<PositionQueryResultImpl> Create(bool isLocal, bool secondFlag,
                                                             std::wstring account,
                                                             std::int32_t cookie,
                                                             bool success = true);

    bool getIsLocal() const override { return m_isLocal; }
    bool getSecondFlag() const override { return m_secondFlag; }
    // Reads the same field as getSecondFlag, so the two answers cannot differ. A change to one
    // getter has to consider the other.
    bool getSecondFlagAgain() const override { return m_secondFlag; }
    std::int32_t getCookie() const override { return m_cookie; }
    OptionalText getAccount() const override { return OwnText(m_account); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_positions.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IPosition>* out) const override;
    OptionalValue<bool> getSuccess() const override { return api::PresentValue(m_success); }

    // Appends in call order and drops nothing, so the same pointer added twice counts twice.
    // push_back may move the vector's storage, so this must not run while another thread calls
    // count or item.
    void AddPosition(const qmx::ZqSharedPtrT<api::IPosition>& position) {
        m_positions.push_back(position);
    }

    ~PositionQueryResultImpl() override = default;

private:
    PositionQueryResultImpl(bool isLocal, bool secondFlag, std::wstring account,
                            std::int32_t cookie, bool success)
        : m_isLocal(isLocal),
          m_secondFlag(secondFlag),
          m_success(success),
          m_cookie(cookie),
          m_account(std::move(account)) {}

    // The const members are settled by the constructor; after that only m_positions can change,
    // and only until the result is posted.
    const bool m_isLocal;
    const bool m_secondFlag;
    const bool m_success;
    const std::int32_t m_cookie;
    const std::wstring m_account;
    std::vector<qmx::ZqSharedPtrT<api::IPosition>> m_positions;
};

class BalanceQueryResultImpl final : public qmx::ZqSharedObjectImplT<BalanceQueryResult> {
public:
    // The allowance, its number and the cookie are all arithmetic types, so swapped arguments
    // convert silently: 2.9 passed as allowanceNumber arrives as 2. Keep the order when calling or
    // extending this.
    static qmx::ZqSharedPtrT<BalanceQueryResultImpl> Create(bool isLocal, std::wstring account,
                                                            double allowance,
                                                            std::int32_t allowanceNumber,
                                                            std::int32_t cookie,
                                                            bool success = true);

    bool getIsLocal() const override { return m_isLocal; }
    std::int32_t getCookie() const override { return m_cookie; }
    OptionalText getAccount() const override { return OwnText(m_account); }
    // Does not look at m_success. A failed query still shows whatever figures Create was given, so
    // readers should check getSuccess first.
    OptionalValue<double> getAllowance() const override { return api::PresentValue(m_allowance); }
    OptionalValue<std::int32_t> getAllowanceNumber() const override {
        return api::PresentValue(m_allowanceNumber);
    }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_balances.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IBalance>* out) const override;
    OptionalValue<bool> getSuccess() const override { return api::PresentValue(m_success); }

    // Bound by the same order as AddPosition: every call comes before the result is posted.
    void AddBalance(const qmx::ZqSharedPtrT<api::IBalance>& balance) {
        m_balances.push_back(balance);
    }

    ~BalanceQueryResultImpl() override = default;

private:
    BalanceQueryResultImpl(bool isLocal, std::wstring account, double allowance,
                           std::int32_t allowanceNumber, std::int32_t cookie, bool success)
        : m_isLocal(isLocal),
          m_success(success),
          m_cookie(cookie),
          m_account(std::move(account)),
          m_allowance(allowance),
          m_allowanceNumber(allowanceNumber) {}

    const bool m_isLocal;
    const bool m_success;
    const std::int32_t m_cookie;
    const std::wstring m_account;
    const double m_allowance;
    const std::int32_t m_allowanceNumber;
    std::vector<qmx::ZqSharedPtrT<api::IBalance>> m_balances;
};

// Takes only the account and the cookie at creation, and the figures are written afterwards. There
// is no success flag, and a figure that was left alone is reported as 0.0, which a reader cannot
// tell from a real zero.
class SGetAllBalance_MultiCurrResultImpl final
    : public qmx::ZqSharedObjectImplT<SGetAllBalance_MultiCurrResult> {
public:
    // The concrete type is needed here because the amounts are public fields of this class and
    // cannot be reached through the interface.
    static qmx::ZqSharedPtrT<SGetAllBalance_MultiCurrResultImpl> Create(std::wstring account,
                                                                        std::int32_t cookie);

    std::int32_t getCookie() const override { return m_cookie; }
    OptionalText getAccount() const override { return OwnText(m_account); }
    OptionalValue<double> getAmount1() const override { return api::PresentValue(amount1); }
    OptionalValue<double> getAmount2() const override { return api::PresentValue(amount2); }
    OptionalValue<double> getAmount3() const override { return api::PresentValue(amount3); }
    // The one derived figure, added up at each call and not stored: with amount3 at 100.0 and
    // amount4 at 25.5 it gives 125.5. Both parts must therefore be set before it is read.
    OptionalValue<double> getAmount3Plus4() const override {
        return api::PresentValue(amount3 + amount4);
    }
    OptionalValue<double> getAmount4() const override { return api::PresentValue(amount4); }
    OptionalValue<double> getAmount5() const override { return api::PresentValue(amount5); }
    // Stands before getAmount6 but still reads amount7. These are overrides, so their order here
    // has no effect on the layout of the interface.
    OptionalValue<double> getAmount7() const override { return api::PresentValue(amount7); }
    OptionalValue<double> getAmount6() const override { return api::PresentValue(amount6); }
    OptionalValue<double> getAmount8() const override { return api::PresentValue(amount8); }

    // Set by the trading data manager before the result is posted.
    double amount1 = 0.0;
    double amount2 = 0.0;
    double amount3 = 0.0;
    double amount4 = 0.0;
    double amount5 = 0.0;
    double amount6 = 0.0;
    double amount7 = 0.0;
    double amount8 = 0.0;

    ~SGetAllBalance_MultiCurrResultImpl() override = default;

private:
    SGetAllBalance_MultiCurrResultImpl(std::wstring account, std::int32_t cookie)
        : m_cookie(cookie), m_account(std::move(account)) {}

    const std::int32_t m_cookie;
    const std::wstring m_account;
};

// Filled like the multi-currency result, through public fields on the concrete pointer, but with
// three figures and no derived one.
class GetSupervisorEquityResultImpl final
    : public qmx::ZqSharedObjectImplT<GetSupervisorEquityResult> {
public:
    static qmx::ZqSharedPtrT<GetSupervisorEquityResultImpl> Create(std::wstring account,
                                                                   std::int32_t cookie);

    std::int32_t getCookie() const override { return m_cookie; }
    OptionalText getAccount() const override { return OwnText(m_account); }
    // Before the field is written this gives 0.0 and not an absent value, because the fields start
    // at zero and go through PresentValue unconditionally.
    OptionalValue<double> getEquity1() const override { return api::PresentValue(equity1); }
    OptionalValue<double> getEquity2() const override { return api::PresentValue(equity2); }
    OptionalValue<double> getEquity3() const override { return api::PresentValue(equity3); }

    // Set by the trading data manager before the result is posted.
    double equity1 = 0.0;
    double equity2 = 0.0;
    double equity3 = 0.0;

    ~GetSupervisorEquityResultImpl() override = default;

private:
    GetSupervisorEquityResultImpl(std::wstring account, std::int32_t cookie)
        : m_cookie(cookie), m_account(std::move(account)) {}

    const std::int32_t m_cookie;
    const std::wstring m_account;
};

// The number of slots is fixed at creation and each detail goes to its own index, so details may
// be stored in any order and still come out in place.
class GetMarginCallList_WithNetOptValueResultImpl final
    : public qmx::ZqSharedObjectImplT<GetMarginCallList_WithNetOptValueResult> {
public:
    // The vector is sized to `entries`; the builder stores each detail at its index.
    static qmx::ZqSharedPtrT<GetMarginCallList_WithNetOptValueResultImpl> Create(
        std::int32_t cookie, bool success, std::size_t entries);

    std::int32_t getCookie() const override { return m_cookie; }
    OptionalValue<bool> getSuccess() const override { return api::PresentValue(m_success); }
    // Counts slots, not filled slots: created with 5 entries and given 3 details, it still answers
    // 5. A slot that was never set holds a default-constructed pointer, so the builder has to fill
    // them all if readers are to rely on each one.
    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_details.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail>* out) const override;

    // False (nothing stored) for an index at or past the entry count.
    bool SetDetail(std::size_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail> detail);

    ~GetMarginCallList_WithNetOptValueResultImpl() override = default;

private:
    // The parentheses in m_details(entries) pick the vector's size constructor, which makes that
    // many default-constructed pointers. With 0 entries the vector is empty and SetDetail has no
    // index it can accept.
    GetMarginCallList_WithNetOptValueResultImpl(std::int32_t cookie, bool success,
                                                std::size_t entries)
        : m_cookie(cookie), m_success(success), m_details(entries) {}

    const std::int32_t m_cookie;
    const bool m_success;
    std::vector<qmx::ZqSharedPtrT<api::IMarginCallDetail>> m_details;
};

// Uses the same slot scheme as the margin call result, and also keeps the query text so that it
// can be read back beside the cookie.
class StopOrderQueryResultImpl final : public qmx::ZqSharedObjectImplT<StopOrderQueryResult> {
public:
    // The vector is sized to `entries`; the builder stores each detail at its index.
    static qmx::ZqSharedPtrT<StopOrderQueryResultImpl> Create(bool success, std::wstring queryText,
                                                              std::int32_t cookie,
                                                              std::size_t entries);

    std::int32_t getCookie() const override { return m_cookie; }
    OptionalText getQueryText() const override { return OwnText(m_queryText); }
    OptionalValue<bool> getSuccess() const override { return api::PresentValue(m_success); }
    // SetDetail takes a size_t while this count and item use 32 bits. They address the same slots
    // as long as the number of entries fits in 32 bits.
    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_details.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IStopOrderDetail>* out) const override;

    // False (nothing stored) for an index at or past the entry count.
    bool SetDetail(std::size_t index, qmx::ZqSharedPtrT<api::IStopOrderDetail> detail);

    ~StopOrderQueryResultImpl() override = default;

private:
    StopOrderQueryResultImpl(bool success, std::wstring queryText, std::int32_t cookie,
                             std::size_t entries)
        : m_success(success),
          m_queryText(std::move(queryText)),
          m_cookie(cookie),
          m_details(entries) {}

    const bool m_success;
    const std::wstring m_queryText;
    const std::int32_t m_cookie;
    std::vector<qmx::ZqSharedPtrT<api::IStopOrderDetail>> m_details;
};

// Has nothing to fill after construction, so Create returns the interface type. There is no
// success flag, and a margin of 0.0 is passed on like any other value.
class PositionEvalResultImpl final : public qmx::ZqSharedObjectImplT<PositionEvalResult> {
public:
    static qmx::ZqSharedPtrT<PositionEvalResult> Create(std::int32_t cookie, double margin);

    std::int32_t getCookie() const override { return m_cookie; }
    OptionalValue<double> getMargin() const override { return api::PresentValue(m_margin); }

    ~PositionEvalResultImpl() override = default;

private:
    PositionEvalResultImpl(std::int32_t cookie, double margin)
        : m_cookie(cookie), m_margin(margin) {}

    const std::int32_t m_cookie;
    const double m_margin;
};

// Also complete at construction. The time is a struct, so it is handed out through a pointer
// argument, while the cookie is returned directly.
class QueryServerTimeResultImpl final : public qmx::ZqSharedObjectImplT<QueryServerTimeResult> {
public:
    static qmx::ZqSharedPtrT<QueryServerTimeResult> Create(std::int32_t cookie,
                                                           const api::SYSTEMTIME& time);

    std::int32_t getCookie() const override { return m_cookie; }
    int getTime(api::SYSTEMTIME* out) const override;

    ~QueryServerTimeResultImpl() override = default;

private:
    QueryServerTimeResultImpl(std::int32_t cookie, const api::SYSTEMTIME& time)
        : m_cookie(cookie), m_time(time) {}

    const std::int32_t m_cookie;
    // A copy held by value, so the SYSTEMTIME given to Create need not outlive that call.
    const api::SYSTEMTIME m_time;
};

// Starts empty and grows by appending. It has neither a cookie nor a success flag, so nothing in
// it links it to a particular request.
class MarketDataPriceUpdateResultImpl final
    : public qmx::ZqSharedObjectImplT<MarketDataPriceUpdateResult> {
public:
    static qmx::ZqSharedPtrT<MarketDataPriceUpdateResultImpl> Create();

    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_details.size()); }
    int find(const wchar_t* code,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override;
    int item(std::uint32_t index,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override;

    // Does not look for an earlier detail with the same code: adding two for one code leaves both
    // in the vector and raises count() by 2.
    void AddPriceDetail(const qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>& detail) {
        m_details.push_back(detail);
    }

    ~MarketDataPriceUpdateResultImpl() override = default;

private:
    MarketDataPriceUpdateResultImpl() = default;

    std::vector<qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>> m_details;
};

}  // namespace dorvane::vexa::frontend
