/*
 * Keeps a local and a foreign order book, with order lists, last statuses and progress figures,
 * and turns gateway records into notifications. An order reply comes off the queue in Handle, is
 * checked against its topic and text, tested for age and repetition, routed to a list by contract
 * and status, moved there and posted with the record it replaces. A recovery clears a book and
 * rebuilds it through the same routing. One lock guards all this and is held while an order change
 * is posted, so notifications follow the order of the changes. Position and balance answers pass
 * the books by.
 */
#include "api/trading/AssetsManager.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>

#include "api/entities/OrderDetailImpl.h"
#include "api/entities/PositionImpl.h"
#include "api/entities/ResultImpl.h"
#include "api/reference/ContractCodes.h"
#include "api/util/LogText.h"
#include "platform/SystemTime.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {

using entity::NotifyMessage;
using entity::OrderInfo;

namespace {

// A query the gateway did not answer has no rows, whatever came with it.
template <typename T>
const std::list<T>& RowsOf(bool answered, const std::list<T>& records) {
    // Static, because the function returns a reference: an empty list made on the spot would be
    // gone before the caller's loop reads it.
    static const std::list<T> none;
    return answered ? records : none;
}

// Orders in these states are kept out of the books and of the progress figures; their last status
// is still recorded, and their replies are still posted.
bool IsStopStatus(std::wstring_view status) {
    return status == L"SO" || status == L"SP" || status == L"SW";
}

// No order leaves these: a re-input after a withdrawal is a new order with a number of its own.
bool IsFinal(std::wstring_view status) {
    return status == L"DN" || status == L"WD" || status == L"RJ";
}

// The states of a fill. moveOrder settles the referenced order by lots for these, and noteProgress
// credits the lots to that order.
bool IsDoneOrPartlyDone(std::wstring_view status) {
    return status == L"DN" || status == L"PD";
}

std::optional<std::uint32_t> Unsigned(std::int32_t value) {
    // The result always holds a value, zero included. A negative number keeps its bit pattern: -1
    // becomes 4294967295.
    return static_cast<std::uint32_t>(value);
}

// Bought minus sold as the 32-bit pattern the gateway's arithmetic gives; read signed, so a
// short position is negative (never a huge positive number), and never an overflow.
std::int32_t NetQuantity(std::int32_t bought, std::int32_t sold) {
    // Unsigned subtraction wraps instead of overflowing: 2 bought and 5 sold give 4294967293,
    // which reads as -3 when signed.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bought) -
                                     static_cast<std::uint32_t>(sold));
}

// Local recovery records and local replies carry the same fields under the same names.
template <typename LocalRecord>
void FillLocal(const LocalRecord& r, OrderInfo& o) {
    // Copies by member name, so both record types must keep these names. The contract is not set
    // here: the caller gives it to the OrderInfo constructor. The record must be filled before it
    // enters a list, which files it by order number and counts it by reference number.
    o.orderNo = r.orderNo;
    o.referenceNo = r.referenceNo;
    o.contractCode = r.contractCode;
    o.account = r.account;
    o.orderTime = r.orderTime;
    o.status = r.status;
    o.side = Unsigned(r.side);
    o.orderType = Unsigned(r.orderType);
    o.quantity = Unsigned(r.quantity);
    o.tradedQuantity = Unsigned(r.tradedQuantity);
    o.price = r.price;
    o.executedPrice = r.executedPrice;
    o.executedTime = r.executedTime;
    o.aeCode = r.aeCode;
    o.inputBy = r.inputBy;
    o.withdrawnBy = r.withdrawnBy;
    o.message = r.message;
    o.session = Unsigned(r.session);
}

// Foreign recovery records and foreign replies: the same members, at other field positions.
template <typename ForeignRecord>
void FillForeign(const ForeignRecord& r, const std::wstring& status, OrderInfo& o) {
    // The status comes separately because a reply's WP is turned into WD before this call, and the
    // record must show the status it was routed by.
    o.orderNo = r.orderNo;
    // A reference of 0 means no other order, so the order refers to itself: order 1001 with
    // reference 0 is stored with reference 1001 and can be found by that number when it changes
    // lists.
    o.referenceNo = r.referenceNo == L"0" ? r.orderNo : r.referenceNo;
    o.contractCode = r.contractCode;
    o.account = r.account;
    o.orderTime = r.orderTime;
    o.status = status;
    o.side = Unsigned(r.side);
    o.orderType = Unsigned(r.orderType);
    o.quantity = Unsigned(r.quantity);
    o.tradedQuantity = Unsigned(r.tradedQuantity);
    o.price = r.price;
    o.executedPrice = r.executedPrice;
    o.executedTime = r.executedTime;
    o.aeCode = r.aeCode;
    o.inputBy = r.inputBy;
    o.withdrawnBy = r.withdrawnBy;
    o.message = r.message;
    o.text19 = r.text19;
    o.text20 = r.text20;
    o.text21 = r.text21;
    o.number23 = Unsigned(r.number23);
    o.number24 = Unsigned(r.number24);
    o.conditionPrice = r.conditionPrice;
}

// Tells whether the order's contract belongs to a local commodity; an order without a contract or
// a commodity counts as not local.
bool CommodityIsLocal(const OrderInfo& order) {
    if (!order.contract) return false;
    std::shared_ptr<entity::CommodityInfo> commodity;
    {
        // The pointer is copied under the contract's lock, which is released before the
        // commodity's lock is taken, so the two are not held together here. The copy keeps the
        // commodity alive in between.
        RecordReadLock lock(order.contract->lock);
        commodity = order.contract->commodity;
    }
    if (!commodity) return false;
    RecordReadLock lock(commodity->lock);
    return commodity->local;
}

template <typename Interface, typename Impl>
qmx::ZqSharedPtrT<Interface> AsInterface(const qmx::ZqSharedPtrT<Impl>& impl) {
    return qmx::ZqSharedPtrT<Interface>(impl.Get());
}

}  // namespace

AssetsManager::AssetsManager(IAppLogger* logger, ReferenceStore& store,
                             std::shared_ptr<NotifyQueue> notifyQueue)
    : m_logger(logger), m_store(store), m_notifyQueue(std::move(notifyQueue)) {
    // Kinds start at 1 and indexes at 0: the list at index 0 has kind 1. Kind 0 is free to mean no
    // list in queryOrders.
    for (std::size_t i = 0; i < m_orderLists.size(); ++i) {
        m_orderLists[i] = std::make_unique<ORDER_LIST>(static_cast<std::int32_t>(i + 1));
    }
}

// ---- queue worker

void AssetsManager::Handle(std::shared_ptr<AssetsSubscriptMessage>* message) {
    // An empty message is skipped, and a message of a type other than the two reply types falls
    // through without effect.
    if (message == nullptr || !*message) return;
    const AssetsSubscriptMessage& m = **message;
    // A failure while one reply is handled is logged and ends here, so the queue goes on with the
    // next reply.
    try {
        if (m.type == kLocalOrderReplyMessage) {
            entity::LocalOrderReply reply;
            // Decoding comes first because the acceptance test needs the reply's number, account
            // and AE code. The reply methods take the lock themselves; none is held during
            // decoding and testing.
            if (GatewayDecoderHub::decodeOrderReply(m.text, reply) &&
                replyAccepted(m, true, reply.orderNo, reply.account, reply.aeCode)) {
                onLocalOrderReply(reply);
            }
        } else if (m.type == kForeignOrderReplyMessage) {
            entity::ForeignOrderReply reply;
            if (GatewayDecoderHub::decodeOrderReply(m.text, reply) &&
                replyAccepted(m, false, reply.orderNo, reply.account, reply.aeCode)) {
                onForeignOrderReply(reply);
            }
        }
    } catch (const std::exception& e) {
        log(L"AssetsManager", L"order reply failed",
            L"type:" + std::to_wstring(m.type) + L" error:" +
                ::vexa::platform::Utf8ToWide(LogValue(e.what())));
    } catch (...) {
        log(L"AssetsManager", L"order reply failed", L"type:" + std::to_wstring(m.type));
    }
}

// The topic names the account whose replies it carries; the topic of every account ("ALL") and
// the topic of an AE code carry several. A reply naming another account is accepted only for
// one of the user's own accounts.
bool AssetsManager::replyAccepted(const AssetsSubscriptMessage& m, bool local,
                                  const std::wstring& orderNo, const std::wstring& account,
                                  const std::wstring& aeCode) {
    // Texts from outside are logged short.
    auto shown = [](const std::wstring& text) { return text.substr(0, 32); };
    // Order numbers are whole numbers (a cancel or an approval sends one as such): a reply
    // numbered otherwise would show as an order nobody can act on.
    const bool wholeNumber =
        !orderNo.empty() && std::all_of(orderNo.begin(), orderNo.end(),
                                        [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    // The test for an empty text is needed because all_of is true for an empty range. So 12345
    // passes, while an empty text, -5 and 12a are dropped.
    if (!wholeNumber) {
        log(L"AssetsManager", L"order reply dropped",
            L"order:" + shown(orderNo) + L" the order number is not a whole number");
        return false;
    }
    std::int32_t badField = -1;
    // Looks at the text again rather than at the decoded reply, whose number fields are already
    // integers. The call sets badField to the position that the log line names.
    if (!GatewayDecoderHub::orderReplyNumbersValid(m.text, local, badField)) {
        log(L"AssetsManager", L"order reply dropped",
            L"order:" + shown(orderNo) + L" field " + std::to_wstring(badField) +
                L" is not a number");
        return false;
    }
    // The cheap comparisons come first, so the account tables are read only for a reply they do
    // not settle. A message without a topic account is accepted whatever account it names.
    if (m.topicAccount.empty() || account == m.topicAccount || m.topicAccount == L"ALL" ||
        aeCode == m.topicAccount) {
        return true;
    }
    // The table must be that of the reply's own market: an account in the other market's table
    // does not count.
    const auto own = local ? m_store.getLocalAccountTable() : m_store.getForeignAccountTable();
    if (std::find(own.begin(), own.end(), account) != own.end()) return true;
    log(L"AssetsManager", L"order reply dropped",
        L"order:" + shown(orderNo) + L" account:" + shown(account) + L" is not the topic's " +
            shown(m.topicAccount));
    return false;
}

// ---- queries

int AssetsManager::queryOrders(bool local, std::int32_t kind,
                               qmx::ZqSharedPtrT<IOrderDetailView>* out) {
    // Held until the view is complete: the loop walks the list's entries and also writes the
    // details it makes back into them.
    Lock lock(m_lock);
    std::int32_t listKind = 0;
    // Maps the caller's kind, counted from 0 within each market, to the list's own kind: local 0
    // to 3 become 1 to 4, foreign 0 to 2 become 5 to 7. Local 4 or foreign 3 stays 0 and is
    // refused.
    if (local && kind >= 0 && kind <= 3) listKind = kind + 1;
    if (!local && kind >= 0 && kind <= 2) listKind = kind + 5;
    if (listKind == 0) return kErrOrderListKind;
    if (out == nullptr) return kErrNotReady;
    ORDER_LIST& orders = list(listKind);
    auto view = frontend::OrderDetailViewImpl::Create();
    // An upper bound: the filter in the loop may leave some entries out.
    view->reserve(orders.entries().size());
    // A list holds many orders of few contracts: each contract is looked up once.
    std::unordered_map<std::wstring, qmx::ZqSharedPtrT<IContract>> contracts;
    for (auto& [orderNo, entry] : orders.entries()) {
        const OrderInfo& record = *entry.record;
        // A done order with traded lots is shown only when its commodity is local. The commodity
        // decides this, not the market that was asked for, and it is read anew at each query.
        if (entry.doneTraded && !CommodityIsLocal(record)) continue;
        auto found = contracts.find(record.contractCode);
        if (found == contracts.end()) {
            qmx::ZqSharedPtrT<IContract> contract;
            // The result is not tested: a code the store does not know leaves the pointer empty,
            // and that is remembered too, so such a code is also looked up once per query. Its
            // orders are shown with an empty contract.
            m_store.getContract(record.contractCode, std::addressof(contract));
            found = contracts.emplace(record.contractCode, std::move(contract)).first;
        }
        // The detail made last time serves again while the store gives the same contract.
        if (!entry.detail || entry.contract != found->second.Get()) {
            // A new record brings a new entry without a detail, so a changed order gets here as
            // well. The contract is remembered beside the detail as a bare pointer, for comparison
            // only.
            entry.detail = frontend::OrderDetailImpl::Create(entry.record, found->second);
            entry.contract = found->second.Get();
        }
        view->append(entry.detail, orderNo);  // the list's key is its record's order number
    }
    *out = AsInterface<IOrderDetailView>(view);
    return 0;
}

// Announces the books as they stand, without fetching. An empty book is not announced.
bool AssetsManager::publishOrderLists() {
    Lock lock(m_lock);
    if (!m_localOrders.empty())
        post(std::make_shared<NotifyMessage>(entity::kNotifyLocalOrdersReady));
    if (!m_foreignOrders.empty()) {
        post(std::make_shared<NotifyMessage>(entity::kNotifyForeignOrdersReady));
    }
    // A year of 0 stands for no recovery since the last reset, so the caller learns whether the
    // announced books come from one.
    return m_lastRecoveryTime.wYear > 0;
}

void AssetsManager::resetRecoveryTime() {
    Lock lock(m_lock);
    // Clears the mark alone: the books keep their orders, and publishOrderLists gives false until
    // the next recovery sets the time again.
    m_lastRecoveryTime.wYear = 0;
}

std::uint16_t AssetsManager::lastRecoveryYear() const {
    Lock lock(m_lock);
    return m_lastRecoveryTime.wYear;
}

AssetsManager::OrderMap AssetsManager::bookSnapshot(bool local) const {
    Lock lock(m_lock);
    // The map is copied and its records are shared. They can be read after the lock is gone
    // because a change to an order puts a new record in the book and leaves the old one as it was.
    return local ? m_localOrders : m_foreignOrders;
}

AssetsManager::OrderMap AssetsManager::listSnapshot(std::int32_t kind) const {
    Lock lock(m_lock);
    // Takes the list's own kind, 1 to 7, not the market-based kind of queryOrders. This test also
    // guards the index below, where kind 0 would wrap to a huge number.
    if (kind < 1 || kind > 7) return {};
    OrderMap orders;
    for (const auto& [orderNo, entry] : m_orderLists[static_cast<std::size_t>(kind - 1)]->entries())
        orders.emplace(orderNo, entry.record);
    return orders;
}

// ---- routing

AssetsManager::ORDER_LIST* AssetsManager::listForStatus(std::wstring_view status, bool local) {
    // Gives the list an order in this status belongs to, or null, on which findContractAndList
    // rejects the record. The stop states appear here so that they count as known; the callers do
    // not move such orders into the list they get.
    if (local) {
        if (status == L"OS" || status == L"OP" || IsStopStatus(status)) return &list(kLocalWorking);
        if (status == L"PA") {
            // The same status goes to different lists by role: a supervisor has the order in the
            // approval list, another user in the pending list. The profile's lock is taken while
            // the manager's is held, so code that holds the profile's lock must not call into the
            // manager.
            const entity::AccountProfile* profile = m_store.getProfileBlock();
            RecordReadLock read(profile->lock);
            return &list(profile->supervisor ? kLocalApproval : kLocalPending);
        }
        if (status == L"WD" || status == L"DN" || status == L"RJ") return &list(kLocalDone);
        return nullptr;
    }
    // Partly done orders count as outstanding here, so a foreign order leaves this list on a done,
    // withdrawn or rejected status, or when moveOrder finds no lots left.
    if (status == L"OS" || status == L"OP" || status == L"PW" || status == L"OR" ||
        status == L"PD" || status == L"RP" || status == L"SP" || status == L"SW") {
        return &list(kForeignOutstanding);
    }
    if (status == L"PE") return &list(kForeignPending);
    if (status == L"WD" || status == L"DN" || status == L"RJ") return &list(kForeignDone);
    return nullptr;
}

bool AssetsManager::findContractAndList(const std::wstring& code, const std::wstring& orderNo,
                                        const std::wstring& status, bool local,
                                        std::shared_ptr<entity::ContractInfo>& contract,
                                        ORDER_LIST*& target) {
    // The contract is looked up first, so a record with both an unknown contract and an unknown
    // status is logged for its contract. The two outputs are to be used only after a true result.
    if (m_store.findContract(code, std::addressof(contract)) != 0 || !contract) {
        log(L"query Contract", L"query contract not found",
            L"order:" + LogValue(orderNo) + L" contract:" + LogValue(code));
        return false;
    }
    target = listForStatus(status, local);
    if (target == nullptr) {
        log(L"query status", L"status not match",
            L"order:[" + LogValue(orderNo) + L"] status:[" + LogValue(status) + L"]");
        return false;
    }
    return true;
}

bool AssetsManager::statusChanged(StatusMap& map, const std::wstring& orderNo,
                                  const std::wstring& status) {
    // One lookup both inserts a new order and finds a known one. An order seen for the first time
    // counts as changed; after that the status text alone is compared.
    auto [it, inserted] = map.try_emplace(orderNo, status);
    if (inserted) return true;
    if (it->second == status) return false;
    it->second = status;
    return true;
}

void AssetsManager::noteProgress(ProgressMap& map, const std::wstring& orderNo,
                                 const std::wstring& referenceNo, const std::wstring& status,
                                 std::int32_t traded) {
    Progress& progress = map[orderNo];
    // A final status stays once set: a later working status does not clear it, which lets
    // replyIsCurrent recognise that status as old.
    if (IsFinal(status)) progress.finalStatus = status;
    // Keeps the highest count seen, so records may be noted in any order without the figure going
    // back.
    progress.traded = std::max<std::int64_t>(progress.traded, traded);
    // A fill's lots are lots its order traded: the order's own record never reports fewer.
    if (IsDoneOrPartlyDone(status) && !referenceNo.empty() && referenceNo != L"0" &&
        referenceNo != orderNo) {
        // The fill's lots are not added up, they only raise the floor. Fills of 3 and 2 lots for
        // order 1001 leave its figure at 3, and a reply for 1001 that reports 2 traded is then
        // known to be old.
        Progress& order = map[referenceNo];
        order.traded = std::max<std::int64_t>(order.traded, traded);
    }
}

// Tests a reply against what is known of its order and, if it passes, records it as the new state.
// It must run before statusChanged: an old reply would otherwise overwrite the last status before
// being dropped.
bool AssetsManager::replyIsCurrent(bool local, const std::wstring& orderNo,
                                   const std::wstring& referenceNo, const std::wstring& status,
                                   std::int32_t traded) {
    // A stop order's replies never touch the books.
    if (IsStopStatus(status)) return true;
    ProgressMap& map = local ? m_localProgress : m_foreignProgress;
    if (auto it = map.find(orderNo); it != map.end()) {
        const Progress& known = it->second;
        // Old means a working status after a final one, or fewer lots than already reported. With
        // WD known, a late OS is dropped; with 5 lots known, a reply with 3 is dropped and one
        // with 5 passes. One final status may follow another.
        if ((!known.finalStatus.empty() && !IsFinal(status)) || traded < known.traded) {
            log(L"AssetsManager", L"order reply dropped",
                L"order:" + LogValue(orderNo) + L" " + LogValue(status) + L", " +
                    std::to_wstring(traded) + L" traded, is older than the order's " +
                    (known.finalStatus.empty() ? L"" : known.finalStatus + L", ") +
                    std::to_wstring(known.traded) + L" traded");
            return false;
        }
    }
    // Reached by accepted replies and by orders not seen before, so a dropped reply leaves the
    // figures alone.
    noteProgress(map, orderNo, referenceNo, status, traded);
    return true;
}

void AssetsManager::clearBook(bool local) {
    if (local) {
        // Orders, statuses and progress are cleared together. A status left behind would make the
        // first reply that repeats it look unchanged, and old progress could make replies after
        // the recovery look out of date.
        m_localOrders.clear();
        m_localStatus.clear();
        m_localProgress.clear();
        for (std::int32_t kind : {kLocalPending, kLocalWorking, kLocalApproval}) list(kind).clear();
    } else {
        m_foreignOrders.clear();
        m_foreignStatus.clear();
        m_foreignProgress.clear();
        for (std::int32_t kind : {kForeignPending, kForeignOutstanding, kForeignDone}) {
            list(kind).clear();
        }
    }
}

// Puts the record into its book and list and takes the order it refers to out of the lists it has
// left. Gives back the record the book held before, or null for a new order, which the reply
// notification shows beside the new one. The caller holds the lock.
std::shared_ptr<OrderInfo> AssetsManager::moveOrder(ORDER_LIST& target, bool local,
                                                    const std::wstring& orderNo,
                                                    const std::wstring& referenceKey,
                                                    const std::shared_ptr<OrderInfo>& record) {
    OrderMap& book = local ? m_localOrders : m_foreignOrders;
    std::shared_ptr<OrderInfo> previous;
    if (auto it = book.find(orderNo); it != book.end()) {
        previous = std::exchange(it->second, record);
    } else {
        book.emplace(orderNo, record);
    }
    // Comes before the removals below. Those skip the target list, so the record just filed there
    // is not taken out again.
    target.assign(record);

    // Without a fill, this is a change of list: order 1001 going from PA to OS is filed in the
    // working list and then removed from the pending and approval lists. A withdrawn order is
    // filed as done and leaves all the working lists.
    if (!IsDoneOrPartlyDone(record->status)) {
        static constexpr std::int32_t kLocalWorkingLists[] = {kLocalPending, kLocalWorking,
                                                              kLocalApproval};
        static constexpr std::int32_t kForeignWorkingLists[] = {kForeignPending,
                                                                kForeignOutstanding};
        if (local) {
            for (std::int32_t kind : kLocalWorkingLists) {
                removeByReference(target.kind, referenceKey, list(kind));
            }
        } else {
            for (std::int32_t kind : kForeignWorkingLists) {
                removeByReference(target.kind, referenceKey, list(kind));
            }
        }
        return previous;
    }
    if (local) {
        // A local fill removes the referenced order once its traded lots equal its quantity: 5 of
        // 5 removes it, 3 of 5 leaves it working. If the order is not in the list, erase does
        // nothing.
        if (record->tradedQuantity == record->quantity) list(kLocalWorking).erase(referenceKey);
        return previous;
    }
    ORDER_LIST& outstanding = list(kForeignOutstanding);
    auto root = outstanding.find(referenceKey);
    // The referenced order may not be in the list, for instance because earlier fills used it up;
    // then there is nothing to reduce.
    if (root == outstanding.end()) return previous;
    // A foreign fill carries its own lots as its quantity: the root order, still working at the
    // gateway, keeps the lots the fill left open and leaves the list only when none are.
    const std::int32_t left = static_cast<std::int32_t>(root->second.record->quantity.value_or(0) -
                                                        record->quantity.value_or(0));
    if (left > 0) {
        // The root order keeps the quantity still open. Published as a new record: the GUI may
        // be reading the old one.
        auto reduced = std::make_shared<OrderInfo>(*root->second.record);
        reduced->quantity = static_cast<std::uint32_t>(left);
        // The book is changed only when it holds the very record that the list holds. If it
        // already has another one for this order, that one stays.
        if (auto inBook = m_foreignOrders.find(referenceKey);
            inBook != m_foreignOrders.end() && inBook->second == root->second.record) {
            // Done before the list's replacement: afterwards the list would hold the new record
            // and the comparison above would fail, and the pointer has been moved away.
            inBook->second = reduced;
        }
        outstanding.replace(root, std::move(reduced));
    } else {
        outstanding.erase(root);
    }
    return previous;
}

bool AssetsManager::removeByReference(std::int32_t targetKind, const std::wstring& key,
                                      ORDER_LIST& from) {
    // The reference counts answer quickly whether any record in the list refers to this order,
    // which spares the lists without one.
    if (from.kind == targetKind || !from.holdsReference(key)) return false;
    // Removes the order whose own number is the key. Fills in the same list that merely refer to
    // it stay.
    from.erase(key);
    return true;
}

// ---- order lists

AssetsManager::ORDER_LIST::Entry::Entry(std::shared_ptr<OrderInfo> orderRecord)
    : record(std::move(orderRecord)),
      doneTraded(record->status == L"DN" && record->tradedQuantity.value_or(0) != 0) {}

// Adds the record under its order number or replaces the one there. The counts stay right either
// way: replace does its own counting, so the count at the end is for a new entry only.
void AssetsManager::ORDER_LIST::assign(const std::shared_ptr<OrderInfo>& record) {
    auto [it, inserted] = orders.try_emplace(record->orderNo, record);
    if (!inserted) {
        replace(it, record);
        return;
    }
    count(*record);
}

void AssetsManager::ORDER_LIST::replace(Entries::iterator at, std::shared_ptr<OrderInfo> record) {
    // The old record is uncounted before it is overwritten, as the new one may have another
    // reference number. A fresh entry also drops the detail made from the old record.
    uncount(*at->second.record);
    at->second = Entry(std::move(record));
    count(*at->second.record);
}

void AssetsManager::ORDER_LIST::erase(const std::wstring& orderNo) {
    if (auto it = orders.find(orderNo); it != orders.end()) erase(it);
}

void AssetsManager::ORDER_LIST::erase(Entries::iterator at) {
    // Uncounting reads the record, so it has to come before the entry is erased.
    uncount(*at->second.record);
    orders.erase(at);
}

void AssetsManager::ORDER_LIST::count(const OrderInfo& record) {
    // With order 1001 and one fill for it in the list, the count of 1001 is 2. This holds as long
    // as a record's reference number does not change while the record is in a list.
    ++references[record.referenceNo];
}

void AssetsManager::ORDER_LIST::uncount(const OrderInfo& record) {
    auto it = references.find(record.referenceNo);
    // A count that reaches zero is removed rather than kept, so the map does not grow with orders
    // that are gone.
    if (it != references.end() && --it->second == 0) references.erase(it);
}

// ---- recovery and replies

void AssetsManager::markRecoveryTime() {
    // The callers hold the lock. The year is above 0 from here on, which is the mark that
    // publishOrderLists reports.
    m_lastRecoveryTime = ::vexa::platform::GetLocalTime();
}

void AssetsManager::recoverLocalOrders(
    const std::list<entity::RecoverOrders_VEXA_AHFTRespsonse>& records) {
    // Held over the whole rebuild, so a query or a reply sees the book before or after the
    // recovery, not half filled.
    Lock lock(m_lock);
    clearBook(true);
    // Set before the records are read, so a recovery without orders counts as one too.
    markRecoveryTime();
    for (const auto& r : records) {
        // Every record tells how far its order got, the done order's own record included.
        if (!IsStopStatus(r.status)) {
            // The recovery is the new starting point: its records set the progress without being
            // tested against it, and later replies are measured by it.
            noteProgress(m_localProgress, r.orderNo, r.referenceNo, r.status, r.tradedQuantity);
        }
        std::shared_ptr<entity::ContractInfo> contract;
        ORDER_LIST* target = nullptr;
        // A record with an unknown contract or status is left out by itself, and the rest of the
        // list is still taken.
        if (!findContractAndList(r.contractCode, r.orderNo, r.status, true, contract, target)) {
            continue;
        }
        // The order's own done record is not shown as an order; its lots and its final status were
        // noted above.
        if (r.orderNo == r.referenceNo && r.status == L"DN") continue;
        auto record = std::make_shared<OrderInfo>(contract);
        FillLocal(r, *record);
        if (!IsStopStatus(r.status)) moveOrder(*target, true, r.orderNo, r.referenceNo, record);
        // Recorded for stop orders as well, so a later reply that merely repeats this status is
        // not posted again.
        m_localStatus[r.orderNo] = r.status;
    }
    // Posted even when no record came, so the receiver learns that the book was renewed.
    post(std::make_shared<NotifyMessage>(entity::kNotifyLocalOrdersReady));
}

void AssetsManager::recoverForeignOrders(
    const std::list<entity::FFAllOrder_By_UserIdResponse>& records) {
    Lock lock(m_lock);
    clearBook(false);
    markRecoveryTime();
    for (const auto& r : records) {
        const std::wstring status = r.status == L"WP" ? std::wstring(L"WD") : r.status;
        if (!IsStopStatus(status)) {
            // Noted before the record is routed, so one that is left out below still counts for
            // the age test of later replies.
            noteProgress(m_foreignProgress, r.orderNo, r.referenceNo, status, r.tradedQuantity);
        }
        std::shared_ptr<entity::ContractInfo> contract;
        ORDER_LIST* target = nullptr;
        if (!findContractAndList(r.contractCode, r.orderNo, r.status, false, contract, target)) {
            continue;
        }
        // A waiting or withdrawn record that refers to another order is not listed as an order of
        // its own.
        if ((r.status == L"PW" || r.status == L"WD") && r.orderNo != r.referenceNo) continue;
        auto record = std::make_shared<OrderInfo>(contract);
        FillForeign(r, r.status, *record);
        if (!IsStopStatus(r.status)) moveOrder(*target, false, r.orderNo, r.referenceNo, record);
        m_foreignStatus[r.orderNo] = r.status;
    }
    post(std::make_shared<NotifyMessage>(entity::kNotifyForeignOrdersReady));
}

void AssetsManager::onLocalOrderReply(const entity::LocalOrderReply& reply) {
    Lock lock(m_lock);
    // The order of the tests matters: age first, since it protects the last status, then
    // repetition, then contract and status. A reply stopped further down has already left its
    // progress and status behind.
    if (!replyIsCurrent(true, reply.orderNo, reply.referenceNo, reply.status, reply.tradedQuantity))
        return;
    if (!statusChanged(m_localStatus, reply.orderNo, reply.status)) return;
    std::shared_ptr<entity::ContractInfo> contract;
    ORDER_LIST* target = nullptr;
    if (!findContractAndList(reply.contractCode, reply.orderNo, reply.status, true, contract,
                             target)) {
        return;
    }
    // The order's own done reply is not posted, as in the recovery.
    if (reply.orderNo == reply.referenceNo && reply.status == L"DN") return;
    auto record = std::make_shared<OrderInfo>(contract);
    FillLocal(reply, *record);
    // Stays null for a stop order and for an order the book did not hold; the notification then
    // carries no earlier record.
    std::shared_ptr<OrderInfo> previous;
    if (!IsStopStatus(reply.status)) {
        previous = moveOrder(*target, true, reply.orderNo, reply.referenceNo, record);
    }
    postOrderReply(record, previous);
}

void AssetsManager::onForeignOrderReply(const entity::ForeignOrderReply& reply) {
    Lock lock(m_lock);
    // WP is treated as WD from here on, so the age test, the last status, the list and the stored
    // record all agree. Without this, WP would find no list and the reply would be dropped.
    const std::wstring status = reply.status == L"WP" ? std::wstring(L"WD") : reply.status;
    if (!replyIsCurrent(false, reply.orderNo, reply.referenceNo, status, reply.tradedQuantity))
        return;
    if (!statusChanged(m_foreignStatus, reply.orderNo, status)) return;
    std::shared_ptr<entity::ContractInfo> contract;
    ORDER_LIST* target = nullptr;
    if (!findContractAndList(reply.contractCode, reply.orderNo, status, false, contract, target)) {
        return;
    }
    if ((status == L"PW" || status == L"WD") && reply.orderNo != reply.referenceNo) return;
    auto record = std::make_shared<OrderInfo>(contract);
    FillForeign(reply, status, *record);
    std::shared_ptr<OrderInfo> previous;
    if (!IsStopStatus(status)) {
        // The same replacement of 0 as in FillForeign. The key must equal the reference number
        // stored in the record, or moveOrder would look for an order numbered 0 and leave the old
        // entry in its list.
        const std::wstring& referenceKey =
            reply.referenceNo == L"0" ? reply.orderNo : reply.referenceNo;
        previous = moveOrder(*target, false, reply.orderNo, referenceKey, record);
    }
    postOrderReply(record, previous);
}

// Posts the order as it is now together with what it was before. Both details get the contract of
// the new record, and it may be empty when the store does not know the code. Called with the lock
// held, which keeps the messages in the order of the changes.
void AssetsManager::postOrderReply(const std::shared_ptr<OrderInfo>& record,
                                   const std::shared_ptr<OrderInfo>& previous) {
    qmx::ZqSharedPtrT<IContract> contract;
    m_store.getContract(record->contractCode, std::addressof(contract));
    auto reply = std::make_shared<entity::OrderReplyMessage>(
        frontend::OrderDetailImpl::Create(record, contract),
        frontend::OrderDetailImpl::Create(previous, contract));
    post(std::make_shared<NotifyMessage>(entity::kNotifyOrderReply, std::move(reply)));
}

// ---- positions, balances, supervisor figures, margin calls, stop orders

void AssetsManager::onAvgPrice(const std::wstring& account, bool flag, std::int32_t tag,
                               bool answered,
                               const std::list<entity::GetAvgPriceResponse>& records) {
    // Created with the answered mark and posted in either case, so the receiver can tell an
    // account without positions from a query that got no answer. The books are not touched, so no
    // lock is taken.
    auto result = frontend::PositionQueryResultImpl::Create(true, flag, account, tag, answered);
    for (const auto& r : RowsOf(answered, records)) {
        qmx::ZqSharedPtrT<IContract> contract;
        // A local position is built on the store's contract, so a row whose code is unknown there
        // is left out.
        if (m_store.getContract(r.contractCode, std::addressof(contract)) != 0 || !contract)
            continue;
        auto info = std::make_shared<entity::PositionInfo>();
        info->contractCode = r.contractCode;
        info->boughtQuantity = r.boughtQuantity;
        info->soldQuantity = r.soldQuantity;
        // The local record brings its own net quantity; the two foreign methods work it out from
        // the bought and sold lots.
        info->netQuantity = r.netQuantity;
        info->boughtPrice = r.boughtPrice;
        info->soldPrice = r.soldPrice;
        info->netPrice = r.netPrice;
        info->profitLoss = r.profitLoss;
        result->AddPosition(frontend::PositionImpl::Create(std::move(info), contract));
    }
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::PositionQueryResult>(result)));
}

void AssetsManager::onForeignFuturesPositions(
    const std::wstring& account, std::int32_t tag, bool answered,
    const std::list<entity::FFGetOpenPosition_WithLME_FFResponse>& records) {
    auto result = frontend::PositionQueryResultImpl::Create(false, true, account, tag, answered);
    for (const auto& r : RowsOf(answered, records)) {
        std::wstring code;
        std::wstring lmeCommodity;
        // The code is put together from the row's parts instead of being looked up in the store. A
        // row whose parts give no code is skipped and the others are kept.
        if (!buildForeignFuturesCode(r.exchange, r.commodity, r.month, r.year, code,
                                     lmeCommodity)) {
            continue;
        }
        auto info = std::make_shared<entity::PositionInfo>();
        info->contractCode = code;
        info->exchange = r.exchange;
        info->commodity = r.commodity;
        info->productType = L"F";
        info->month = r.month;
        info->year = r.year;
        info->boughtQuantity = r.boughtQuantity;
        info->soldQuantity = r.soldQuantity;
        info->netQuantity = NetQuantity(r.boughtQuantity, r.soldQuantity);
        info->boughtPrice = r.boughtPrice;
        info->soldPrice = r.soldPrice;
        info->netPrice = r.netPrice;
        info->profitLoss = r.profitLoss;
        // The position gets the commodity text from the code building in place of a contract
        // object.
        result->AddPosition(frontend::PositionImpl::Create(std::move(info), lmeCommodity));
    }
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::PositionQueryResult>(result)));
}

void AssetsManager::onForeignOptionPositions(
    const std::wstring& account, std::int32_t tag, bool answered,
    const std::list<entity::FFGetOpenPosition_WithLME_FFOResponse>& records) {
    auto result = frontend::PositionQueryResultImpl::Create(false, false, account, tag, answered);
    for (const auto& r : RowsOf(answered, records)) {
        std::wstring code;
        // For an option the type and the strike are part of the code as well, and the type also
        // becomes the product type below.
        if (!buildForeignOptionCode(r.commodity, r.month, r.year, r.type, r.strike, code)) continue;
        auto info = std::make_shared<entity::PositionInfo>();
        info->contractCode = code;
        info->exchange = r.exchange;
        info->commodity = r.commodity;
        info->strike = r.strike;
        info->productType = r.type;
        info->month = r.month;
        info->year = r.year;
        info->boughtQuantity = r.boughtQuantity;
        info->soldQuantity = r.soldQuantity;
        info->netQuantity = NetQuantity(r.boughtQuantity, r.soldQuantity);
        info->boughtPrice = r.boughtPrice;
        info->soldPrice = r.soldPrice;
        info->profitLoss = r.profitLoss;
        // The code is used twice, in the record and as the text given with the position; it is
        // copied into the record, so it is still whole here.
        result->AddPosition(frontend::PositionImpl::Create(std::move(info), code));
    }
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::PositionQueryResult>(result)));
}

void AssetsManager::onAllBalance(
    const std::wstring& account, entity::GetAllowanceResponse allowance, std::int32_t tag,
    bool answered, const std::list<entity::GetAllBalance_MultiCurrResponse>& records) {
    // The allowance figures belong to the whole answer and go into the result itself, while each
    // record below becomes a balance of its own, named by its key.
    auto result = frontend::BalanceQueryResultImpl::Create(true, account, allowance.allowance,
                                                           allowance.multiple, tag, answered);
    for (const auto& r : RowsOf(answered, records)) {
        auto info = std::make_shared<entity::BalanceInfo>(r.key);
        info->cheque = r.cheque;
        info->cashTransfer = r.cashTransfer;
        info->baseBalance = r.baseBalance;
        info->floatingPL = r.floatingPL;
        info->allowance = r.allowance;
        info->marginLimit = r.marginLimit;
        info->margin = r.margin;
        result->AddBalance(frontend::BalanceImpl::Create(std::move(info)));
    }
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::BalanceQueryResult>(result)));
}

void AssetsManager::onForeignEquity(const std::wstring& account,
                                    entity::FFGetAllowanceResponse allowance, std::int32_t tag,
                                    bool answered,
                                    const std::list<entity::FFGetEquityResponse>& records) {
    auto result = frontend::BalanceQueryResultImpl::Create(false, account, allowance.allowance,
                                                           allowance.multiple, tag, answered);
    for (const auto& r : RowsOf(answered, records)) {
        // The foreign record has no cheque or margin figures to copy, so those members keep the
        // values that BalanceInfo starts with.
        auto info = std::make_shared<entity::BalanceInfo>(r.key);
        info->cashTransfer = r.cashTransfer;
        info->baseBalance = r.baseBalance;
        info->floatingPL = r.floatingPL;
        info->balance8 = r.balance8;
        info->balance9 = r.balance9;
        info->balance10 = r.balance10;
        result->AddBalance(frontend::BalanceImpl::Create(std::move(info)));
    }
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::BalanceQueryResult>(result)));
}

void AssetsManager::onSupervisorBalance(const std::wstring& account, std::int32_t tag,
                                        const entity::SGetAllBalance_MultiCurrResponse& r) {
    // Makes one result for one record: an answer with several records reaches the receiver as
    // several notifications.
    auto result = frontend::SGetAllBalance_MultiCurrResultImpl::Create(account, tag);
    result->amount1 = r.cheque;
    result->amount2 = r.cashTransfer;
    // The one figure worked out here: the balance with cheques and transfers added. A balance of
    // 1000, a cheque of 200 and a transfer of -50 give 1150.
    result->amount3 = r.balance + r.cheque + r.cashTransfer;
    result->amount4 = r.floatingPL;
    result->amount5 = r.allowance;
    result->amount6 = r.marginLimit;
    result->amount7 = r.margin;
    result->amount8 = r.marginWithOutstanding;
    post(std::make_shared<NotifyMessage>(
        AsInterface<frontend::SGetAllBalance_MultiCurrResult>(result)));
}

void AssetsManager::onSupervisorEquity(const std::wstring& account, std::int32_t tag,
                                       const entity::GetSupervisorEquityResponse& r) {
    auto result = frontend::GetSupervisorEquityResultImpl::Create(account, tag);
    result->equity1 = r.singleTradeLimit;
    result->equity2 = r.approvalEquity;
    result->equity3 = r.totalApproved;
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::GetSupervisorEquityResult>(result)));
}

void AssetsManager::onMarginCallList(
    std::int32_t tag, bool flag,
    const std::list<entity::GetMarginCallList_WithNetOptValueResponse>& records) {
    auto result =
        frontend::GetMarginCallList_WithNetOptValueResultImpl::Create(tag, flag, records.size());
    // The result is created with as many places as there are records, and each place is filled
    // once, in the order of the answer.
    std::size_t index = 0;
    for (const auto& r : records)
        result->SetDetail(index++, frontend::MarginCallDetailImpl::Create(r));
    post(std::make_shared<NotifyMessage>(
        AsInterface<frontend::GetMarginCallList_WithNetOptValueResult>(result)));
}

void AssetsManager::onStopOrders(bool flag, const std::wstring& account, std::int32_t tag,
                                 const std::list<entity::RecoverStopOrders_AHFTResponse>& records) {
    // Stop orders are not kept in a book: the list is handed on as it came. With the lock, this
    // waits for a running recovery or reply, so its notification does not fall in between their
    // steps.
    Lock lock(m_lock);
    auto result = frontend::StopOrderQueryResultImpl::Create(flag, account, tag, records.size());
    std::size_t index = 0;
    for (const auto& r : records)
        result->SetDetail(index++, frontend::StopOrderDetailImpl::Create(r));
    post(std::make_shared<NotifyMessage>(AsInterface<frontend::StopOrderQueryResult>(result)));
}

// ---- output

void AssetsManager::post(std::shared_ptr<NotifyMessage> message) {
    // Read before the push, so the log line below does not depend on the message afterwards.
    const std::int32_t type = message->type;
    // Without a queue, or when the queue refuses the message, the notification is logged and given
    // up; it is not tried again, and the caller is not told.
    if (m_notifyQueue && m_notifyQueue->Push(message)) return;
    log(L"AssetsManager", L"notification dropped", L"type:" + std::to_wstring(type));
}

void AssetsManager::log(const wchar_t* source, const wchar_t* action,
                        const std::wstring& description) {
    // A manager without a logger works the same and stays silent.
    if (m_logger != nullptr) m_logger->infoDesc(source, action, description.c_str());
}

}  // namespace dorvane::vexa::api
