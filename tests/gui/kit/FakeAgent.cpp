/*
 * Plays the trading agent and the foundation that loads it, from tables the test fills. Most
 * requests follow one path: a text line goes into the call log, then the code set with SetResult
 * comes back, 0 when none was set, and for some of them a test hook has the last word. Plain
 * lookups skip the log and answer from the tables. One mutex guards the recordings and some
 * tables; ResultOf and Log take it themselves, so no method may hold it when calling them. The
 * contract, price and account tables are read without it, so a test fills them before other
 * threads use the agent. The foundation part hands out the agent's factory and notes what was
 * asked for.
 */
#include "FakeAgent.h"

#include <algorithm>
#include <utility>

#include "NotificationThread.h"
#include "api/include/IAccessor.h"
#include "api/include/StartOptions.h"
#include "framework/IZqBuffer.h"
#include "framework/ZqValueObjects.h"
#include "platform/TextCodec.h"

namespace vexa_test {

namespace {

// A null text is logged as "(null)", which keeps it apart from an empty one; building a
// std::wstring from a null pointer would be undefined.
std::wstring W(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring(L"(null)");
}
// Flags pass through here too: true is logged as 1 and false as 0.
std::wstring N(long long value) {
    return std::to_wstring(value);
}

// A string list that copies its texts. A null text is dropped without an error, so count() can be
// lower than the number of append calls.
class FakeStringList final : public qmx::ZqSharedObjectImplT<api::IUnicodeStringList> {
public:
    std::vector<std::wstring> items;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(items.size()); }
    void clear() override { items.clear(); }
    void append(const wchar_t* text) override {
        if (text != nullptr) items.emplace_back(text);
    }
    // The returned pointer leads into `items`, so it holds only until the list is changed or
    // released. An index past the end gives a default OptionalText.
    api::OptionalText item(std::uint32_t index) const override {
        if (index >= items.size()) return {};
        return api::OptionalText{items[index].c_str(), 1};
    }
};

// The evaluation list: "code:long:short" per position added.
class FakeEvalList final : public qmx::ZqSharedObjectImplT<api::IPositionEvalParamList> {
public:
    // Filled by addPosition alone; append drops its position objects. evaluatePosition reads the
    // entries to write them into the call log.
    std::vector<std::wstring> entries;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(entries.size()); }
    void clear() override { entries.clear(); }
    void append(const qmx::ZqSharedPtrT<api::ITradePosition>&) override {}
    // No position object is kept, so there is none to hand out at any index, whatever count()
    // says.
    int item(std::uint32_t, qmx::ZqSharedPtrT<api::ITradePosition>*) const override {
        return api::kErrIndexOutOfRange;
    }
    // A null code or a negative quantity is refused and leaves the list as it was; zero is
    // accepted on both sides.
    int addPosition(const wchar_t* code, std::int32_t longQuantity,
                    std::int32_t shortQuantity) override {
        if (code == nullptr || longQuantity < 0 || shortQuantity < 0)
            return static_cast<int>(0x8300000eu);
        // Code HSIZ6 with 2 long and 0 short becomes "HSIZ6:2:0".
        entries.push_back(std::wstring(code) + L":" + std::to_wstring(longQuantity) + L":" +
                          std::to_wstring(shortQuantity));
        return 0;
    }
};

// Wraps `items` in a new list object on each call, so a caller that appends to its list leaves the
// fake's tables alone. No items is still a success: the caller gets an empty list and 0. Only a
// null `out` is an error.
template <typename T>
int MakeList(const std::vector<qmx::ZqSharedPtrT<T>>& items,
             qmx::ZqSharedPtrT<api::ObjectList<T>>* out) {
    if (out == nullptr) return api::kErrNotReady;
    auto list = MakeApi<FakeObjectList<T>>();
    for (const auto& item : items) list->append(item);
    *out = list.Get();
    return 0;
}

}  // namespace

// The agent's logger: keeps every line.
class FakeAgent::Logger final : public api::IAppLogger {
public:
    // Only stores the reference, as it runs while the agent itself is still being constructed.
    explicit Logger(FakeAgent& agent) : agent_(agent) {}
    void debugText(const char* s, const char* t) override { Keep(L"debug", s, t); }
    void infoText(const char* s, const char* t) override { Keep(L"info", s, t); }
    // The middle text is not kept in the narrow params calls, while the wide ones below keep all
    // three.
    void debugParams(const char* s, const char*, const char* p) override { Keep(L"debug", s, p); }
    void infoParams(const char* s, const char*, const char* p) override { Keep(L"info", s, p); }
    void debugDesc(const wchar_t* s, const wchar_t* a, const wchar_t* d) override {
        KeepW(L"debug", s, a, d);
    }
    void infoDesc(const wchar_t* s, const wchar_t* a, const wchar_t* d) override {
        KeepW(L"info", s, a, d);
    }
    void warningDesc(const wchar_t* s, const wchar_t* a, const wchar_t* d) override {
        KeepW(L"warning", s, a, d);
    }
    void debugParamsW(const wchar_t* s, const wchar_t* a, const wchar_t* p) override {
        KeepW(L"debug", s, a, p);
    }
    void infoParamsW(const wchar_t* s, const wchar_t* a, const wchar_t* p) override {
        KeepW(L"info", s, a, p);
    }
    // Guarded by the agent's mutex, not by one of its own; FakeAgent::LoggerLines copies it under
    // the same lock.
    std::vector<std::wstring> lines;

private:
    // Brings the UTF-8 calls into the wide form. Null texts become empty here, so "(null)" appears
    // only for the wide calls. The empty middle part leaves two spaces: debugText("net", "up") is
    // kept as "debug net  up".
    void Keep(const wchar_t* level, const char* source, const char* text) {
        KeepW(level, ::vexa::platform::Utf8ToWide(source ? source : "").c_str(), L"",
              ::vexa::platform::Utf8ToWide(text ? text : "").c_str());
    }
    void KeepW(const wchar_t* level, const wchar_t* s, const wchar_t* a, const wchar_t* d) {
        // The agent's mutex is not recursive, so agent code must not write to the logger while
        // holding it.
        std::lock_guard lock(agent_.mutex_);
        lines.push_back(std::wstring(level) + L" " + W(s) + L" " + W(a) + L" " + W(d));
    }
    FakeAgent& agent_;
};

// Made by createAccessor; what is delivered through it ends up in the agent's list, so Delivered()
// shows the texts of all accessors together in order of arrival. It holds a plain reference and
// must not be used after the agent is gone.
class FakeAgent::Accessor final : public qmx::ZqSharedObjectImplT<api::IAccessor> {
public:
    explicit Accessor(FakeAgent& agent) : agent_(agent) {}
    int deliver(const char* name, const char* text, std::int32_t) override {
        std::lock_guard lock(agent_.mutex_);
        // Null name or text is stored as empty, since std::string cannot be built from null. The
        // number that comes with them is not recorded.
        agent_.delivered_.emplace_back(name ? name : "", text ? text : "");
        return 0;
    }

private:
    FakeAgent& agent_;
};

// Defined here because Logger is a complete type only in this file, which make_unique needs.
FakeAgent::FakeAgent() : logger_(std::make_unique<Logger>(*this)) {}
// Defaulted here and not in the header: destroying the owned logger also needs the complete
// Logger.
FakeAgent::~FakeAgent() = default;

// Makes the contract known to getContract and getContractFlags; a second call with the same code
// replaces the first entry. The returned pointer and the table share one object, so the test can
// still change it afterwards. queryLocalContracts reads a table of its own, `localContracts`,
// which is not filled here.
qmx::ZqSharedPtrT<FakeApiContract> FakeAgent::AddContract(const std::wstring& code, bool local) {
    auto contract = MakeApi<FakeApiContract>();
    contract->code = code;
    contract->local = local;
    contract->type = 'F';
    contracts[code] = contract.Get();
    // The three bytes getContractFlags hands out, in the order first, second, type.
    contractFlags[code] = {'Y', 'Y', 'F'};
    return contract;
}

// Appends without looking for duplicates: with the same code added twice, getAccountCounts counts
// both while getAccount finds the first.
qmx::ZqSharedPtrT<FakeApiAccount> FakeAgent::AddAccount(const std::wstring& code, bool local) {
    auto account = MakeApi<FakeApiAccount>();
    account->localCode = code;
    account->local = local ? 1 : 0;
    (local ? localAccounts : foreignAccounts).emplace_back(account.Get());
    return account;
}

// The code stays in force for every later call until it is set again. `operation` must be spelled
// as in the method's own ResultOf call, such as "connect"; for a method that never asks ResultOf,
// such as queryOrders or subscribeAccount, it has no effect.
void FakeAgent::SetResult(const std::string& operation, int result) {
    std::lock_guard lock(mutex_);
    results_[operation] = result;
}

// An operation without an entry succeeds with 0, so a test sets only the failures it wants. The
// lookup does not insert anything.
int FakeAgent::ResultOf(const std::string& operation) const {
    std::lock_guard lock(mutex_);
    auto it = results_.find(operation);
    return it == results_.end() ? 0 : it->second;
}

// Takes the mutex itself, so it is called after a method's own locked block has ended. Calls from
// several threads are listed in the order in which they got the lock.
void FakeAgent::Log(std::wstring line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
}

// Returns a copy, so the test can walk through it while other threads go on logging.
std::vector<std::wstring> FakeAgent::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Clears the orders only; their "placeOrder" lines stay in the call log until ClearCalls.
void FakeAgent::ForgetPlacedOrders() {
    std::lock_guard lock(mutex_);
    placed_.clear();
}

void FakeAgent::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Counts by the start of the line, so the prefix decides how narrow the count is:
// "subscribeContract" also counts the "subscribeContracts" lines, while "subscribeContract " with
// the space does not. An empty prefix counts every line.
int FakeAgent::CountCalls(const std::wstring& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

// The vector is a copy but the orders in it are the very objects that were placed, so later
// changes to them show up here.
std::vector<qmx::ZqSharedPtrT<api::ISingleOrder>> FakeAgent::PlacedOrders() const {
    std::lock_guard lock(mutex_);
    return placed_;
}

std::vector<std::pair<std::string, std::string>> FakeAgent::Delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

bool FakeAgent::IsShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

std::vector<std::wstring> FakeAgent::LoggerLines() const {
    std::lock_guard lock(mutex_);
    return logger_->lines;
}

// The index is noted even when the result set for "connect" is a failure.
int FakeAgent::connect(std::int32_t index) {
    Log(L"connect " + N(index));
    networkIndex = index;
    return ResultOf("connect");
}

// Only the first call does anything; a repeated one returns before it logs, stops or calls the
// hook.
void FakeAgent::shutdown(std::int32_t) {
    {
        // Testing and setting the flag under one lock lets a single caller through when two
        // threads shut down at once. The block ends before Log, which takes the same mutex.
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
    }
    Log(L"shutdown");
    // Done without the lock, so code running on the notification thread can still enter the agent.
    // The test's hook comes after this, once the stop has been requested.
    if (notifications_ != nullptr) notifications_->Stop();
    if (onShutdown) onShutdown();
}

void FakeAgent::setLanguage(std::int32_t language) {
    Log(L"setLanguage " + N(language));
}

int FakeAgent::createUnicodeStringList(qmx::ZqSharedPtrT<api::IUnicodeStringList>* out) {
    if (out == nullptr) return api::kErrNotReady;
    *out = MakeApi<FakeStringList>().Get();
    return 0;
}

int FakeAgent::getLogger(api::IAppLogger** out) {
    // The agent keeps ownership: the caller gets a plain pointer that is valid as long as the
    // agent lives.
    if (out == nullptr) return api::kErrNotReady;
    *out = logger_.get();
    return 0;
}

// The last word of the line tells the two steps apart: user DEMO01 is logged as "login DEMO01
// password", or as "login DEMO01 code" when `verifyPasscode` is set.
int FakeAgent::login(const wchar_t* userId, const wchar_t*,
                     const qmx::ZqSharedPtrT<api::ILocationInfo>&, bool verifyPasscode) {
    // The password is never logged.
    Log(L"login " + W(userId) + (verifyPasscode ? L" code" : L" password"));
    return ResultOf("login");
}

void FakeAgent::logout() {
    Log(L"logout");
}

// Of the texts only the user is logged; the three others are left out of the line.
int FakeAgent::changePassword(const wchar_t* userId, const wchar_t*, const wchar_t*, const wchar_t*,
                              bool verifySecurityCode) {
    Log(L"changePassword " + W(userId) + (verifySecurityCode ? L" code" : L""));
    return ResultOf("changePassword");
}

// `out` is written only when the user is in the table, and may be null when just the yes or no is
// wanted.
bool FakeAgent::lookupSupervisedLogin(const wchar_t* userId, std::int32_t* out) {
    if (userId == nullptr || *userId == 0) return false;
    const auto it = supervisedLogins.find(userId);
    if (it == supervisedLogins.end()) return false;
    if (out != nullptr) *out = it->second;
    return true;
}

api::OptionalText FakeAgent::getMessageText() {
    // Points into the member itself, so the text must not be changed while a caller still reads
    // it.
    return api::OptionalText{messageText.c_str(), 1};
}

// The text is copied to `scratch_` under the lock, so the pointer stays good when the test
// replaces `textList`. The next call overwrites it, so a caller must be done with one answer
// before asking again.
api::OptionalText FakeAgent::getTextList(bool) {
    std::lock_guard lock(mutex_);
    scratch_ = textList;
    return api::OptionalText{scratch_.c_str(), 1};
}

// Has no table behind it: the caller gets an empty list and success, as from the other queries
// here that pass {}.
int FakeAgent::getLocationInfoList(qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>>* out) {
    return MakeList<api::ILocationInfo>({}, out);
}

int FakeAgent::getDefaultContractInfoList(
    std::int32_t, qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>>* out) {
    return MakeList<api::IDefaultContractInfo>({}, out);
}

int FakeAgent::getOpenInterestList(
    qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>>* out) {
    return MakeList<api::IOpenInterestInfo>({}, out);
}

// The codes tell a bad call from a missing entry: kErrNotReady for a null argument, kErrNotFound
// for an unknown code. `out` is left untouched in both cases.
int FakeAgent::getContract(const wchar_t* code, qmx::ZqSharedPtrT<api::IContract>* out) {
    if (code == nullptr || out == nullptr) return api::kErrNotReady;
    auto it = contracts.find(code);
    if (it == contracts.end()) return api::kErrNotFound;
    *out = it->second;
    return 0;
}

// Each output may be null and is then skipped; an unknown code writes none of them.
int FakeAgent::getContractFlags(const wchar_t* code, std::uint8_t* first, std::uint8_t* second,
                                std::uint8_t* type) {
    if (code == nullptr) return api::kErrNotReady;
    auto it = contractFlags.find(code);
    if (it == contractFlags.end()) return api::kErrNotFound;
    if (first) *first = it->second[0];
    if (second) *second = it->second[1];
    if (type) *type = it->second[2];
    return 0;
}

int FakeAgent::getAccounts(bool withForeign,
                           qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>>* out) {
    // Works on a copy, as the foreign accounts are appended to it. The local ones therefore come
    // first in the result.
    std::vector<qmx::ZqSharedPtrT<api::IAccount>> all = localAccounts;
    if (withForeign) all.insert(all.end(), foreignAccounts.begin(), foreignAccounts.end());
    return MakeList<api::IAccount>(all, out);
}

int FakeAgent::queryLocalContracts(std::int32_t year, std::int32_t month, wchar_t type,
                                   const wchar_t* commodity, const wchar_t*,
                                   qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    // The key a test must use in `localContracts`: year 2026, month 12, type F and commodity HSI
    // give "2026/12/F/HSI". The month is not padded, so March is "3" and not "03", and a null
    // commodity reads "(null)".
    const std::wstring key =
        N(year) + L"/" + N(month) + L"/" + std::wstring(1, type) + L"/" + W(commodity);
    std::vector<qmx::ZqSharedPtrT<api::IContract>> found;
    {
        // Only the lookup is locked; the hits are copied out, so the list is built without the
        // mutex. A key that is not there gives an empty list and success.
        std::lock_guard lock(mutex_);
        auto it = localContracts.find(key);
        if (it != localContracts.end()) found = it->second;
    }
    return MakeList<api::IContract>(found, out);
}

int FakeAgent::getExchanges(bool, bool, bool,
                            qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>>* out) {
    return MakeList<api::IExchange>({}, out);
}

int FakeAgent::getFuturesOfExchange(const wchar_t*, std::uint32_t,
                                    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    return MakeList<api::IContract>({}, out);
}

int FakeAgent::queryForeignContracts(const wchar_t*, const wchar_t*, bool, std::uint32_t,
                                     qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    return MakeList<api::IContract>({}, out);
}

int FakeAgent::getAccount(const wchar_t* code, qmx::ZqSharedPtrT<api::IAccount>* out) {
    if (code == nullptr || out == nullptr) return api::kErrNotReady;
    // Local accounts are searched first, so a code present in both lists gives the local account.
    for (const auto* list : {&localAccounts, &foreignAccounts}) {
        for (const auto& account : *list) {
            const api::OptionalText c = account->getLocalCode();
            if (c.HasValue() && c.value != nullptr && std::wstring(c.value) == code) {
                *out = account;
                return 0;
            }
        }
    }
    return api::kErrNotFound;
}

int FakeAgent::getTradingDates(const wchar_t*, const wchar_t*,
                               qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>>* out) {
    return MakeList<api::ITradingDate>({}, out);
}

int FakeAgent::getAccountProfile(qmx::ZqSharedPtrT<api::IAccountProfile>* out) {
    if (out == nullptr) return api::kErrNotReady;
    *out = profile.Get();
    return 0;
}

int FakeAgent::getExchangeValue(const wchar_t* exchange, std::int32_t* out) {
    // A null name is answered like an unknown exchange, unlike in getContract, where null gives
    // kErrNotReady.
    if (exchange == nullptr) return api::kErrNotFound;
    auto it = exchangeValues.find(exchange);
    if (it == exchangeValues.end()) return api::kErrNotFound;
    if (out) *out = it->second;
    return 0;
}

int FakeAgent::queryContractsOfExchange(const wchar_t*, const wchar_t*, std::int32_t, std::int32_t,
                                        std::uint32_t,
                                        qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    return MakeList<api::IContract>({}, out);
}

// The answer is in `out`, not in the result: 1 when the client is in `blackRecords`, otherwise 0,
// and the call itself succeeds either way. A null client counts as not listed.
int FakeAgent::checkEstablishClient(const wchar_t* clientId, std::uint8_t* out) {
    if (out) *out = 0;
    for (const auto& code : blackRecords)
        if (out && clientId && code == clientId) *out = 1;
    return 0;
}

int FakeAgent::getAccountCounts(std::int32_t* local, std::int32_t* foreign) {
    if (local) *local = static_cast<std::int32_t>(localAccounts.size());
    if (foreign) *foreign = static_cast<std::int32_t>(foreignAccounts.size());
    return 0;
}

// Both lists come back new and empty. Either pointer may be null: createUnicodeStringList refuses
// it without writing, and its result is not passed on.
int FakeAgent::getOptionSeries(const wchar_t*, qmx::ZqSharedPtrT<api::IUnicodeStringList>* a,
                               qmx::ZqSharedPtrT<api::IUnicodeStringList>* b) {
    createUnicodeStringList(a);
    createUnicodeStringList(b);
    return 0;
}

// Reports that there are no strikes and leaves the output pointer as it was;
// getStrikeValuesOfMonth does the same.
int FakeAgent::getStrikeValues(const wchar_t*, const wchar_t*,
                               qmx::ZqSharedPtrT<api::IUnsignedIntList>*) {
    return api::kErrNotFound;
}

int FakeAgent::getStrikeValuesOfMonth(const wchar_t*, const wchar_t*, std::int32_t,
                                      qmx::ZqSharedPtrT<api::IUnsignedIntList>*) {
    return api::kErrNotFound;
}

int FakeAgent::queryOptionContracts(const wchar_t*, const wchar_t*, std::int32_t, std::int32_t,
                                    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    return MakeList<api::IContract>({}, out);
}

int FakeAgent::createSingleOrder(const qmx::ZqSharedPtrT<api::IContract>& contract,
                                 qmx::ZqSharedPtrT<api::ISingleOrder>* out) {
    if (out == nullptr) return api::kErrNotReady;
    auto order = MakeApi<FakeSingleOrder>();
    // Without a contract the order is still created, with its code left at the default. A contract
    // that has no code gives the order an empty one.
    if (contract)
        order->contractCode = Text(contract->getCode().HasValue() && contract->getCode().value
                                       ? contract->getCode().value
                                       : L"");
    *out = order.Get();
    return 0;
}

// Logs each attempt but keeps the order only when the result set for "placeOrder" is 0. The hook
// then decides what the caller gets; the order stays in PlacedOrders() even if the hook returns an
// error.
int FakeAgent::placeOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                          std::int32_t requestKind) {
    // Read before the locked block below, because ResultOf takes the same mutex.
    const int rc = ResultOf("placeOrder");
    {
        std::lock_guard lock(mutex_);
        if (rc == 0) placed_.push_back(order);
    }
    // A null order is logged with action -1 instead of being dereferenced.
    Log(L"placeOrder " + N(order ? order->getAction() : -1) + L" " + N(requestKind));
    // Called with the mutex free and the order already recorded, so the hook may use
    // PlacedOrders() or Calls().
    if (rc == 0 && placeOrderHook) return placeOrderHook(order, requestKind);
    return rc;
}

// Answers from the first source there is: the hook, the list stored for this pair of `local` and
// `kind`, then the general `orderList`. With none of them the result is kErrNotReady. SetResult
// plays no part here.
int FakeAgent::queryOrders(bool local, std::int32_t kind,
                           qmx::ZqSharedPtrT<api::IOrderDetailView>* out) {
    Log(L"queryOrders " + N(local) + L" " + N(kind));
    // Comes before the lock, so the hook may call the agent's own methods. It gets `out` unchecked
    // and has to cope with null itself.
    if (queryOrdersHook) return queryOrdersHook(local, kind, out);
    std::lock_guard<std::mutex> lock(mutex_);
    if (out == nullptr) return api::kErrNotReady;
    auto it = orderLists.find({local, kind});
    if (it != orderLists.end()) {
        // A new view on each call, filled with the stored orders, whereas `orderList` below is
        // handed out as the same object every time.
        auto view = MakeApi<FakeOrderView>();
        view->orders = it->second;
        *out = qmx::ZqSharedPtrT<api::IOrderDetailView>(view.Get());
    } else if (orderList) {
        *out = qmx::ZqSharedPtrT<api::IOrderDetailView>(orderList.Get());
    } else {
        return api::kErrNotReady;
    }
    return 0;
}

int FakeAgent::recoverOrders(bool fetch) {
    Log(L"recoverOrders " + N(fetch));
    return ResultOf("recoverOrders");
}

int FakeAgent::queryRollTradeInfo(const wchar_t* text) {
    Log(L"queryRollTradeInfo " + W(text));
    return ResultOf("queryRollTradeInfo");
}

// Differs from rejectOrder only in the flag that opens the decision. Null texts are recorded as
// "(null)", a missing order as an empty order number.
int FakeAgent::approveOrder(const wchar_t* version, const wchar_t* reason, const wchar_t* record,
                            const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                            const wchar_t* deficit) {
    return Decide({true, W(version), W(reason), W(record),
                   order ? W(order->getOrderNumber().value) : std::wstring(), W(deficit)},
                  order);
}

int FakeAgent::rejectOrder(const wchar_t* version, const wchar_t* reason, const wchar_t* record,
                           const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                           const wchar_t* deficit) {
    return Decide({false, W(version), W(reason), W(record),
                   order ? W(order->getOrderNumber().value) : std::wstring(), W(deficit)},
                  order);
}

// The common end of approveOrder and rejectOrder. The log line holds just the operation's name;
// the details are in Decisions().
int FakeAgent::Decide(const Decision& decision, const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    const char* operation = decision.approve ? "approveOrder" : "rejectOrder";
    Log(decision.approve ? L"approveOrder" : L"rejectOrder");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the result is looked up, so a decision that the test makes fail is kept
        // as well, unlike a failed order in placeOrder.
        decisions_.push_back(decision);
    }
    const int rc = ResultOf(operation);
    // The hook runs only when no failure was set, and without the lock; its return value replaces
    // the 0.
    if (rc == 0 && decideHook) return decideHook(decision, order);
    return rc;
}

std::vector<FakeAgent::Decision> FakeAgent::Decisions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decisions_;
}

int FakeAgent::queryAssets(const wchar_t* account, bool local, bool balances, bool positions,
                           bool positionsT, std::int32_t cookie) {
    // The three flags after `local` are written without spaces: account A12345, local, balances
    // only, cookie 7 gives "queryAssets A12345 1 100 7".
    Log(L"queryAssets " + W(account) + L" " + N(local) + N(balances) + N(positions) +
        N(positionsT) + L" " + N(cookie));
    return ResultOf("queryAssets");
}

int FakeAgent::requestQuote(const wchar_t* code) {
    Log(L"requestQuote " + W(code));
    return ResultOf("requestQuote");
}

int FakeAgent::evaluatePosition(const qmx::ZqSharedPtrT<api::IPositionEvalParamList>& params,
                                std::int32_t cookie) {
    std::wstring line = L"evaluatePosition " + N(cookie);
    // Only a list made by createPositionEvalParamList has entries that can be read here. For
    // another implementation, or null, the line ends after the cookie. With cookie 5 and one
    // position it reads "evaluatePosition 5 HSIZ6:2:0".
    if (const auto* list = dynamic_cast<const FakeEvalList*>(params.Get()))
        for (const std::wstring& entry : list->entries) line += L" " + entry;
    Log(std::move(line));
    return ResultOf("evaluatePosition");
}

int FakeAgent::querySupervisorLimit(const wchar_t*, bool, const wchar_t*, const wchar_t*,
                                    std::int32_t cookie) {
    Log(L"querySupervisorLimit " + N(cookie));
    return ResultOf("querySupervisorLimit");
}

int FakeAgent::queryServerTime(std::int32_t value) {
    Log(L"queryServerTime " + N(value));
    return ResultOf("queryServerTime");
}

int FakeAgent::queryMarginCallList(bool, bool, bool, bool, std::int32_t cookie) {
    Log(L"queryMarginCallList " + N(cookie));
    return ResultOf("queryMarginCallList");
}

int FakeAgent::queryStopOrders(bool, bool, const wchar_t* text, std::int32_t cookie) {
    // The cookie stands before the text, so a count by prefix can pick out one request whatever
    // its text.
    Log(L"queryStopOrders " + N(cookie) + L" " + W(text));
    const int rc = ResultOf("queryStopOrders");
    // The hook receives the text as it is logged, so a null arrives as "(null)".
    if (rc == 0 && queryStopOrdersHook) return queryStopOrdersHook(W(text), cookie);
    return rc;
}

// Leaves no line in the call log, so tests cannot count price lookups with CountCalls.
int FakeAgent::getPriceDetail(const wchar_t* code,
                              qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) {
    if (code == nullptr || out == nullptr) return api::kErrNotReady;
    auto it = prices.find(code);
    if (it == prices.end()) return api::kErrNotFound;
    *out = it->second;
    return 0;
}

int FakeAgent::enableSubscription(const wchar_t* userId, bool flag, std::int32_t number) {
    Log(L"enableSubscription " + W(userId) + L" " + N(flag) + L" " + N(number));
    return ResultOf("enableSubscription");
}

// Succeeds whatever SetResult says, as does unsubscribeAccount; only the log line shows that it
// was called.
int FakeAgent::subscribeAccount(const wchar_t* account, bool local) {
    Log(L"subscribeAccount " + W(account) + L" " + N(local));
    return 0;
}

int FakeAgent::unsubscribeAccount(const wchar_t* account, bool local) {
    Log(L"unsubscribeAccount " + W(account) + L" " + N(local));
    return 0;
}

int FakeAgent::subscribeContract(const wchar_t* code, const wchar_t* kind, std::int32_t force) {
    Log(L"subscribeContract " + W(code) + L" " + W(kind) + L" " + N(force));
    return ResultOf("subscribeContract");
}

int FakeAgent::unsubscribeContract(const wchar_t* code, const wchar_t* kind) {
    Log(L"unsubscribeContract " + W(code) + L" " + W(kind));
    return ResultOf("unsubscribeContract");
}

int FakeAgent::subscribeContracts(api::IUnicodeStringList* codes, const wchar_t* kind) {
    std::wstring line = L"subscribeContracts " + W(kind);
    // The codes follow the kind in list order, and an item without a value is logged as "(null)".
    // A null list ends the loop at once, leaving only the kind.
    for (std::uint32_t i = 0; codes != nullptr && i < codes->count(); ++i) {
        const api::OptionalText code = codes->item(i);
        line += L" " + W(code.HasValue() ? code.value : nullptr);
    }
    Log(std::move(line));
    return ResultOf("subscribeContracts");
}

int FakeAgent::unsubscribeContracts(api::IUnicodeStringList* codes, const wchar_t* kind) {
    // Logs how many codes there were, not which ones, unlike subscribeContracts; a null list
    // counts as 0.
    Log(L"unsubscribeContracts " + W(kind) + L" " + N(codes ? codes->count() : 0));
    return ResultOf("unsubscribeContracts");
}

// Never reports a missing page: an address that is not in `pages` gives success and an empty
// buffer.
int FakeAgent::fetchUrl(const wchar_t* url, qmx::ZqSharedPtrT<qmx::IZqBuffer>* out) {
    Log(L"fetchUrl " + W(url));
    if (out == nullptr) return api::kErrNotReady;
    qmx::ZqSharedPtrT<qmx::IZqBuffer> buffer;
    if (qmx::CreateBufferObject(&buffer) != 0) return api::kErrNotReady;
    std::string body;
    {
        // The body is copied out under the lock, so filling the buffer does not hold up other
        // calls.
        std::lock_guard lock(mutex_);
        auto it = pages.find(url ? url : L"");
        if (it != pages.end()) body = it->second;
    }
    if (!body.empty()) buffer->Write(body.data(), static_cast<std::uint32_t>(body.size()));
    *out = buffer;
    return 0;
}

int FakeAgent::createAccessor(const wchar_t* text, qmx::ZqSharedPtrT<api::IAccessor>* out) {
    Log(L"createAccessor " + W(text));
    // The set result is checked before `out`, so a failure chosen by the test comes back even when
    // `out` is null.
    const int rc = ResultOf("createAccessor");
    if (rc != 0) return rc;
    if (out == nullptr) return api::kErrNotReady;
    *out = MakeApi<Accessor>(*this).Get();
    return 0;
}

int FakeAgent::createContractList(qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) {
    return MakeList<api::IContract>({}, out);
}

// The list made here is the type evaluatePosition looks for when it logs the positions.
int FakeAgent::createPositionEvalParamList(qmx::ZqSharedPtrT<api::IPositionEvalParamList>* out) {
    if (out == nullptr) return api::kErrNotReady;
    *out = MakeApi<FakeEvalList>().Get();
    return 0;
}

int FakeAgent::sendSMS(const wchar_t* text, const qmx::ZqSharedPtrT<api::IOrderDetail>&) {
    Log(L"sendSMS " + W(text));
    return ResultOf("sendSMS");
}

int FakeAgent::sendMarginCallSMS(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3) {
    Log(L"sendMarginCallSMS " + W(text1) + L" " + W(text2) + L" " + W(text3));
    return ResultOf("sendMarginCallSMS");
}

int FakeAgent::inputMarginCallRemark(const wchar_t* text1, bool flag1, bool flag2,
                                     const wchar_t* text2, const wchar_t* text3, double amount) {
    // The two flags are joined and the amount has six decimals, as std::to_wstring writes it:
    // true, false and 1500.5 appear as "10" and "1500.500000".
    Log(L"inputMarginCallRemark " + W(text1) + L" " + N(flag1) + N(flag2) + L" " + W(text2) + L" " +
        W(text3) + L" " + std::to_wstring(amount));
    return ResultOf("inputMarginCallRemark");
}

int FakeAgent::reconnectNow() {
    Log(L"reconnectNow");
    return ResultOf("reconnectNow");
}

// ---- factories

int FakeAgentFactory::CreateObject(qmx::ISharedObject** out) {
    // Cleared before the refusal, so a caller that ignores the result finds null and not an old
    // pointer.
    if (out) *out = nullptr;
    return api::kErrNotReady;
}

int FakeAgentFactory::createAgent(const void* options, api::AgentEvent* eventSink,
                                  qmx::ZqSharedPtrT<api::IAgent>* out) {
    // The sink and the version are noted before the result is checked, so a test can read them
    // after a start it made fail.
    sink = eventSink;
    if (options != nullptr) {
        // The cast is unchecked: `options` must point to an api::StartOptions. With null the
        // earlier `productVersion` stays.
        const auto* record = static_cast<const api::StartOptions*>(options);
        productVersion = ::vexa::platform::Utf16ToWide(record->productVersion);
    }
    if (result != 0) return result;
    if (out == nullptr) return api::kErrNotReady;
    *out = agent.Get();
    return 0;
}

// One fixed code for the parts of the foundation that the fake does not offer; the output pointers
// are not touched. The use supplies the semicolon, and the macro is undefined again after the last
// of them.
#define VEXA_FAKE_NOT_IMPLEMENTED return static_cast<int>(0x89000001u)
int FakeFoundation::CreateZqString(const char*, int, qmx::IZqString**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::ReadFileToBuffer(const char*, qmx::IZqBuffer**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
// The exception among these creators: buffers are real ones, from the same function fetchUrl uses.
int FakeFoundation::CreateZqBuffer(qmx::IZqBuffer** out) {
    return qmx::CreateBufferObject(out);
}
int FakeFoundation::CreateZqArray(qmx::IZqArray**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqList(qmx::IZqList**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqVariant(qmx::IZqVariant**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqDictionary(int, qmx::IZqDictionary**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqStringKeyValueCollection(qmx::IZqStringKeyValueCollection**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqStringForwardList(qmx::IZqForwardList<qmx::IZqString>**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqCollectionForwardList(
    qmx::IZqForwardList<qmx::IZqStringKeyValueCollection>**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqMutex(qmx::tbx::IZqMutex**, bool) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqFile(qmx::tbx::IZqFile**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqEvent(bool, bool, qmx::tbx::IZqEvent**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqCondVar(qmx::tbx::IZqCondVarPredicate*, qmx::tbx::IZqCondVar**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqTimer(qmx::tbx::IZqTimer**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqRWLock(qmx::tbx::IZqRWLock**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqSemaphore(int, qmx::tbx::IZqSemaphore**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqThreadPool(qmx::tbx::IZqThreadPool**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqIncInteger(qmx::tbx::IZqIncInteger**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqBroadCast(qmx::tbx::IZqBroadCast**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqSychronizedObject(qmx::tbx::IZqSychronizedObject**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateLoader(qmx::tbx::ILoader**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateLogger(const char*, qmx::exl::ILogger**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::Reserved1(void*) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::LoadLibraryDirect(const char*, const char*, qmx::IObjectFactory**, void**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::FreeComponentLibrary(void*) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::Reserved2(void*) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
int FakeFoundation::CreateZqThread(qmx::tbx::IZqThread**) {
    VEXA_FAKE_NOT_IMPLEMENTED;
}
#undef VEXA_FAKE_NOT_IMPLEMENTED

// Noted as name, id and file, with nulls as empty: "RegisterComponent agent 3 lib.so". The pointer
// in the last argument is not recorded. Nothing is loaded, and LoadFactory does not check that a
// component was registered.
int FakeFoundation::RegisterComponent(const char* name, int id, const char* file, void*) {
    calls.push_back(std::string("RegisterComponent ") + (name ? name : "") + " " +
                    std::to_string(id) + " " + (file ? file : ""));
    return registerResult;
}

int FakeFoundation::LoadFactory(const char* name, int id, qmx::IObjectFactory** out) {
    calls.push_back(std::string("LoadFactory ") + (name ? name : "") + " " + std::to_string(id));
    // The failure set by the test wins over the checks below; the call has been noted by then in
    // either case.
    if (loadResult != 0) return loadResult;
    // Without a factory put in by the test, loading fails in the same way as with a null `out`.
    if (out == nullptr || !factory) return api::kErrNotReady;
    return factory.CopyTo(out);
}

int FakeFoundationFactory::CreateObject(qmx::ISharedObject** out) {
    if (out) *out = nullptr;
    return api::kErrNotReady;
}

int FakeFoundationFactory::CreateFoundation(int, const char* foundationName,
                                            qmx::tbx::ILoggerSource*, qmx::tbx::IFoundation** out) {
    // Kept even when the creation then fails, with null stored as an empty name.
    name = foundationName ? foundationName : "";
    if (createResult != 0) return createResult;
    if (out == nullptr) return api::kErrNotReady;
    // Held as the interface type first, because `out` takes a pointer to the interface and not to
    // the fake class.
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> held(foundation.Get());
    return held.CopyTo(out);
}

// One slot for the whole process, created on first use. It is returned by reference so a test can
// put its factory in and take it out; what is left in it is seen by the next test.
qmx::ZqSharedPtrT<FakeFoundationFactory>& FakeFoundationQuery::Installed() {
    static qmx::ZqSharedPtrT<FakeFoundationFactory> installed;
    return installed;
}

// Shared by the process like the installed factory: a failure set here lasts until a test puts it
// back to 0.
int& FakeFoundationQuery::QueryResult() {
    static int result = 0;
    return result;
}

// A code set in QueryResult() wins even when a factory is installed; with no code and no factory
// the answer is kErrNotReady.
int FakeFoundationQuery::Query(qmx::tbx::IFoundationFactory** out) {
    if (QueryResult() != 0) return QueryResult();
    if (!Installed()) return api::kErrNotReady;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> held(Installed().Get());
    return held.CopyTo(out);
}

}  // namespace vexa_test
