#pragma once
// The session's store of the user's local and foreign orders, and the place where every trading
// answer of the gateway becomes an object for the GUI.
//
// Orders live in two books (latest state per order number) and seven order lists (the GUI's
// tabs). Records placed in the books are never changed afterwards: a changed order is a new
// record, so an order object the GUI holds always reads one whole state. Positions, balances,
// margin calls, stop orders and the supervisor figures are not kept; their handlers build a
// result object and post it to the notification queue at once.
//
// Threads: the queue worker applies broadcast order replies; the session manager's thread runs
// the recoveries and the answer handlers; the GUI thread queries (and replays an export). One
// recursive lock guards the books, lists, status and progress maps and the recovery time; under
// it the manager takes only the reference store's lock, the notification queue's and the
// logger's.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/include/ApiTypes.h"
#include "api/include/IAppLogger.h"
#include "api/include/IOrderDetail.h"
#include "api/records/OrderInfo.h"
#include "api/records/TradingReplyRecords.h"
#include "api/reference/ReferenceStore.h"
#include "api/reference/messaging/NotifyProcessor.h"
#include "api/trading/decoder/GatewayDecoderHub.h"
#include "framework/QueueThread.h"

namespace dorvane::vexa::api {

// A message of the manager's queue: type 3 carries one local order-reply text, type 4 one
// foreign, both in the "|" form, with the last part of the topic it came on (an account, an AE
// code or "ALL"; empty when it came on none). The price-topic kinds that share the queue are
// ignored.
struct AssetsSubscriptMessage {
    AssetsSubscriptMessage(std::int32_t messageType, std::wstring messageText,
                           std::wstring messageTopicAccount = {})
        : type(messageType),
          text(std::move(messageText)),
          topicAccount(std::move(messageTopicAccount)) {}

    std::int32_t type;
    std::wstring text;
    std::wstring topicAccount;
};

inline constexpr std::int32_t kLocalOrderReplyMessage = 3;
inline constexpr std::int32_t kForeignOrderReplyMessage = 4;

class AssetsManager final
    : public qmx::tbx::QueueThreadHandler<std::shared_ptr<AssetsSubscriptMessage>> {
public:
    using OrderMap = std::unordered_map<std::wstring, std::shared_ptr<entity::OrderInfo>>;

    // One order list: its kind (1 to 7, see below) and its orders in order-number order. It
    // shares the records of its book. Beside the orders it counts them by reference number, so a
    // move asks in constant time whether the list holds an order of a reference; every change of
    // the orders goes through the members below to keep the count in step.
    struct ORDER_LIST {
        // One order of the list: its record and the detail the last query made over it, kept so
        // that the next query hands out the same object (a detail reads its record live, and
        // records are never rewritten) instead of making one per order again. A new record
        // drops the detail.
        struct Entry {
            explicit Entry(std::shared_ptr<entity::OrderInfo> orderRecord);
            std::shared_ptr<entity::OrderInfo> record;
            // "DN" with a traded quantity: a query asks its commodity whether to list it.
            bool doneTraded;
            qmx::ZqSharedPtrT<IOrderDetail> detail;
            const IContract* contract = nullptr;  // the one the detail was made with
        };
        // Ordered by order number: a query hands the orders out in the order a view's sort by
        // order number asks for (or its reverse), so sorting them again costs one pass.
        using Entries = std::map<std::wstring, Entry, std::less<>>;

        explicit ORDER_LIST(std::int32_t listKind) : kind(listKind) {}
        void clear() {
            orders.clear();
            references.clear();
        }
        Entries& entries() { return orders; }
        const Entries& entries() const { return orders; }
        // Adds the order or replaces the list's record of that order number (the record's own:
        // a list's keys are its records' order numbers).
        void assign(const std::shared_ptr<entity::OrderInfo>& record);
        // A new record of the same order number.
        void replace(Entries::iterator at, std::shared_ptr<entity::OrderInfo> record);
        void erase(const std::wstring& orderNo);
        void erase(Entries::iterator at);
        bool holdsReference(const std::wstring& referenceNo) const {
            return references.find(referenceNo) != references.end();
        }
        Entries::iterator find(const std::wstring& orderNo) { return orders.find(orderNo); }
        Entries::iterator end() { return orders.end(); }

        const std::int32_t kind;

    private:
        void count(const entity::OrderInfo& record);
        void uncount(const entity::OrderInfo& record);

        Entries orders;
        std::unordered_map<std::wstring, std::size_t> references;
    };

    // Kinds: local 1 pending, 2 working, 3 done, 4 need approval; foreign 5 pending,
    // 6 outstanding, 7 done.
    enum ListKind : std::int32_t {
        kLocalPending = 1,
        kLocalWorking = 2,
        kLocalDone = 3,
        kLocalApproval = 4,
        kForeignPending = 5,
        kForeignOutstanding = 6,
        kForeignDone = 7,
    };

    // `logger` may be null; `store` and the queue outlive the manager.
    AssetsManager(IAppLogger* logger, ReferenceStore& store,
                  std::shared_ptr<NotifyQueue> notifyQueue);
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;
    ~AssetsManager() = default;

    int initialize() { return 0; }
    int shutdown() { return 0; }

    // The queue worker's entry. A handler that throws is logged and the queue goes on. An
    // order reply that does not belong on its topic or carries a field that is not a number is
    // dropped with a log line.
    void Handle(std::shared_ptr<AssetsSubscriptMessage>* message) override;

    // The orders of one list as a new view (never null on success), by order number: local
    // kinds 0 to 3 and foreign kinds 0 to 2; kErrOrderListKind for any other, with *out
    // untouched. A done foreign order that traded is left out. An order whose record is
    // unchanged since the last query comes as the same detail object.
    int queryOrders(bool local, std::int32_t kind, qmx::ZqSharedPtrT<IOrderDetailView>* out);

    // Posts the "lists ready" notification of each book that holds orders; answers whether a
    // recovery has run since the last resetRecoveryTime.
    bool publishOrderLists();
    void resetRecoveryTime();

    // Order recovery and order replies.
    void recoverLocalOrders(const std::list<entity::RecoverOrders_VEXA_AHFTRespsonse>& records);
    void recoverForeignOrders(const std::list<entity::FFAllOrder_By_UserIdResponse>& records);
    void onLocalOrderReply(const entity::LocalOrderReply& reply);
    void onForeignOrderReply(const entity::ForeignOrderReply& reply);

    // Positions, balances, supervisor figures, margin calls and stop orders: each builds one
    // result and posts it. `answered` false (the gateway gave no answer) makes a result that
    // says so and holds no rows.
    void onAvgPrice(const std::wstring& account, bool flag, std::int32_t tag, bool answered,
                    const std::list<entity::GetAvgPriceResponse>& records);
    void onForeignFuturesPositions(
        const std::wstring& account, std::int32_t tag, bool answered,
        const std::list<entity::FFGetOpenPosition_WithLME_FFResponse>& records);
    void onForeignOptionPositions(
        const std::wstring& account, std::int32_t tag, bool answered,
        const std::list<entity::FFGetOpenPosition_WithLME_FFOResponse>& records);
    void onAllBalance(const std::wstring& account, entity::GetAllowanceResponse allowance,
                      std::int32_t tag, bool answered,
                      const std::list<entity::GetAllBalance_MultiCurrResponse>& records);
    void onForeignEquity(const std::wstring& account, entity::FFGetAllowanceResponse allowance,
                         std::int32_t tag, bool answered,
                         const std::list<entity::FFGetEquityResponse>& records);
    void onSupervisorBalance(const std::wstring& account, std::int32_t tag,
                             const entity::SGetAllBalance_MultiCurrResponse& record);
    void onSupervisorEquity(const std::wstring& account, std::int32_t tag,
                            const entity::GetSupervisorEquityResponse& record);
    void onMarginCallList(
        std::int32_t tag, bool flag,
        const std::list<entity::GetMarginCallList_WithNetOptValueResponse>& records);
    void onStopOrders(bool flag, const std::wstring& account, std::int32_t tag,
                      const std::list<entity::RecoverStopOrders_AHFTResponse>& records);

    // Copies of the book or of one list (kind 1 to 7; empty for another), for inspection.
    OrderMap bookSnapshot(bool local) const;
    OrderMap listSnapshot(std::int32_t kind) const;
    // The year of the last recovery's local time, 0 when none ran since the last reset.
    std::uint16_t lastRecoveryYear() const;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    using StatusMap = std::unordered_map<std::wstring, std::wstring>;
    // What the gateway has told of one order number: the final status it reached (empty while
    // it works) and the most lots it reported traded. The broker redelivers replies after a
    // restart and may hold them behind a recovery, so a reply can be older than the books.
    struct Progress {
        std::wstring finalStatus;
        std::int64_t traded = 0;
    };
    using ProgressMap = std::unordered_map<std::wstring, Progress>;

    ORDER_LIST& list(std::int32_t kind) {
        return *m_orderLists[static_cast<std::size_t>(kind - 1)];
    }
    ORDER_LIST* listForStatus(std::wstring_view status, bool local);
    bool findContractAndList(const std::wstring& code, const std::wstring& orderNo,
                             const std::wstring& status, bool local,
                             std::shared_ptr<entity::ContractInfo>& contract, ORDER_LIST*& target);
    static bool statusChanged(StatusMap& map, const std::wstring& orderNo,
                              const std::wstring& status);
    static void noteProgress(ProgressMap& map, const std::wstring& orderNo,
                             const std::wstring& referenceNo, const std::wstring& status,
                             std::int32_t traded);
    // Notes the reply's progress, or logs and answers false when it would take its order back
    // from a final state to a working one or lower its traded lots.
    bool replyIsCurrent(bool local, const std::wstring& orderNo, const std::wstring& referenceNo,
                        const std::wstring& status, std::int32_t traded);
    void clearBook(bool local);
    std::shared_ptr<entity::OrderInfo> moveOrder(ORDER_LIST& target, bool local,
                                                 const std::wstring& orderNo,
                                                 const std::wstring& referenceKey,
                                                 const std::shared_ptr<entity::OrderInfo>& record);
    static bool removeByReference(std::int32_t targetKind, const std::wstring& key,
                                  ORDER_LIST& from);
    bool replyAccepted(const AssetsSubscriptMessage& message, bool local,
                       const std::wstring& orderNo, const std::wstring& account,
                       const std::wstring& aeCode);
    void postOrderReply(const std::shared_ptr<entity::OrderInfo>& record,
                        const std::shared_ptr<entity::OrderInfo>& previous);
    void markRecoveryTime();

    // Pushes one notification; a refused push is logged, nothing else.
    void post(std::shared_ptr<entity::NotifyMessage> message);
    void log(const wchar_t* source, const wchar_t* action, const std::wstring& description);

    mutable std::recursive_mutex m_lock;
    IAppLogger* m_logger;
    ReferenceStore& m_store;
    std::shared_ptr<NotifyQueue> m_notifyQueue;
    [[maybe_unused]] GatewayDecoderHub m_decoder;
    SYSTEMTIME m_lastRecoveryTime{};
    OrderMap m_localOrders;
    OrderMap m_foreignOrders;
    std::array<std::unique_ptr<ORDER_LIST>, 7> m_orderLists;
    StatusMap m_localStatus;
    StatusMap m_foreignStatus;
    ProgressMap m_localProgress;
    ProgressMap m_foreignProgress;
};

using AssetsQueue = qmx::tbx::QueueThread<AssetsManager>;

}  // namespace dorvane::vexa::api
