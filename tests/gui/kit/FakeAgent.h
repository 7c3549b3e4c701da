#pragma once
// A scripted IAgent for the GUI's tests: reference data the test fills (contracts, accounts,
// profile, prices), results the test chooses per operation, and a log of the calls that change
// something ("subscribeContract HSIZ4 QRC:HSIZ4 1"). Safe to call from several threads (the
// notification thread releases quotes while the GUI thread ticks).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ApiFakes.h"
#include "api/include/IAgent.h"
#include "framework/IFoundation.h"

namespace vexa_test {

class FakeNotificationThread;

class FakeAgent final : public qmx::ZqSharedObjectImplT<api::IAgent> {
public:
    FakeAgent();
    ~FakeAgent() override;

    // Reference data and trading data; fill before the code under test runs.
    std::map<std::wstring, qmx::ZqSharedPtrT<api::IContract>> contracts;
    std::map<std::wstring, std::array<std::uint8_t, 3>> contractFlags;
    std::vector<qmx::ZqSharedPtrT<api::IAccount>> localAccounts, foreignAccounts;
    qmx::ZqSharedPtrT<FakeApiProfile> profile = MakeApi<FakeApiProfile>();
    std::map<std::wstring, qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>> prices;
    std::map<std::wstring, std::int32_t> exchangeValues;
    // Logins a supervisor oversees, with their number (lookupSupervisedLogin).
    std::map<std::wstring, std::int32_t> supervisedLogins;
    // The order lists queryOrders hands out by (local, kind), as new views of these orders;
    // a pair without an entry answers kErrNotReady.
    std::map<std::pair<bool, std::int32_t>, std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>>
        orderLists;
    // Accounts on the black-record list (checkEstablishClient).
    std::vector<std::wstring> blackRecords;
    // Each approveOrder and rejectOrder call: its five texts (the order as its number).
    struct Decision {
        bool approve = false;
        std::wstring version, reason, record, orderNo, deficit;
    };
    std::vector<Decision> Decisions() const;
    // When set, these calls defer to them once logged and recorded (a kit that stands in for
    // the library's books and the gateway, LibraryBooks): queryOrders, placeOrder (when its
    // result is 0), approveOrder and rejectOrder (likewise), queryStopOrders (likewise).
    std::function<int(bool local, std::int32_t kind, qmx::ZqSharedPtrT<api::IOrderDetailView>*)>
        queryOrdersHook;
    std::function<int(const qmx::ZqSharedPtrT<api::ISingleOrder>&, std::int32_t requestKind)>
        placeOrderHook;
    std::function<int(const Decision&, const qmx::ZqSharedPtrT<api::IOrderDetail>&)> decideHook;
    std::function<int(const std::wstring& text, std::int32_t cookie)> queryStopOrdersHook;
    std::wstring messageText, textList;
    // What queryLocalContracts lists, by "year/month/type/product" (others: an empty list).
    std::map<std::wstring, std::vector<qmx::ZqSharedPtrT<api::IContract>>> localContracts;
    // Bodies fetchUrl hands out by address (others: an empty buffer).
    std::map<std::wstring, std::string> pages;
    // The list queryOrders hands out (null: the call fails).
    qmx::ZqSharedPtrT<FakeOrderDetailView> orderList;
    std::int32_t networkIndex = 0;
    bool gatewayOverridden = false;

    // A futures contract with its flags ('Y','Y','F').
    qmx::ZqSharedPtrT<FakeApiContract> AddContract(const std::wstring& code, bool local = true);
    qmx::ZqSharedPtrT<FakeApiAccount> AddAccount(const std::wstring& code, bool local = true);

    // The result of an operation by its name ("placeOrder", "login", ...); 0 unless set.
    void SetResult(const std::string& operation, int result);
    // The calls logged so far, and a wait for one to appear.
    std::vector<std::wstring> Calls() const;
    void ClearCalls();
    int CountCalls(const std::wstring& prefix) const;
    std::vector<qmx::ZqSharedPtrT<api::ISingleOrder>> PlacedOrders() const;
    // Lets go of the orders placed so far (a test that runs many programs over one agent).
    void ForgetPlacedOrders();

    // A notification thread stopped (and joined) by shutdown, as the library's own is.
    void AttachNotificationThread(FakeNotificationThread* thread) { notifications_ = thread; }
    bool IsShutDown() const;
    // Runs inside shutdown, after the attached thread stopped.
    std::function<void()> onShutdown;
    // The logger handed out by getLogger; lines it receives.
    std::vector<std::wstring> LoggerLines() const;

    // IAgent.
    int connect(std::int32_t networkIndex) override;
    std::int32_t getNetworkIndex() override { return networkIndex; }
    bool isGatewayOverridden() override { return gatewayOverridden; }
    void shutdown(std::int32_t unused) override;
    void setLanguage(std::int32_t language) override;
    int createUnicodeStringList(qmx::ZqSharedPtrT<api::IUnicodeStringList>* out) override;
    int getLogger(api::IAppLogger** out) override;
    int login(const wchar_t* userId, const wchar_t* password,
              const qmx::ZqSharedPtrT<api::ILocationInfo>& location, bool verifyPasscode) override;
    void logout() override;
    int changePassword(const wchar_t* userId, const wchar_t* securityCode,
                       const wchar_t* oldPassword, const wchar_t* newPassword,
                       bool verifySecurityCode) override;
    bool lookupSupervisedLogin(const wchar_t* userId, std::int32_t* out) override;
    api::OptionalText getMessageText() override;
    api::OptionalText getTextList(bool newestFirst) override;
    int getLocationInfoList(qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>>* out) override;
    int getDefaultContractInfoList(
        std::int32_t kind,
        qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>>* out) override;
    int getOpenInterestList(
        qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>>* out) override;
    api::OptionalValue<double> getReferenceValues() override { return {}; }
    int getContract(const wchar_t* code, qmx::ZqSharedPtrT<api::IContract>* out) override;
    int getContractFlags(const wchar_t* code, std::uint8_t* first, std::uint8_t* second,
                         std::uint8_t* type) override;
    int getAccounts(bool withForeign,
                    qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>>* out) override;
    int queryLocalContracts(std::int32_t year, std::int32_t month, wchar_t type,
                            const wchar_t* commodity, const wchar_t* series,
                            qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int getExchanges(bool local, bool wantFutures, bool wantOptions,
                     qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>>* out) override;
    int getFuturesOfExchange(const wchar_t* exchange, std::uint32_t mask,
                             qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int queryForeignContracts(const wchar_t* exchange, const wchar_t* commodity, bool local,
                              std::uint32_t mask,
                              qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int getAccount(const wchar_t* code, qmx::ZqSharedPtrT<api::IAccount>* out) override;
    int getTradingDates(const wchar_t* exchange, const wchar_t* commodity,
                        qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>>* out) override;
    int getAccountProfile(qmx::ZqSharedPtrT<api::IAccountProfile>* out) override;
    int getExchangeValue(const wchar_t* exchange, std::int32_t* out) override;
    int queryContractsOfExchange(const wchar_t* exchange, const wchar_t* commodity,
                                 std::int32_t year, std::int32_t month, std::uint32_t mask,
                                 qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int checkEstablishClient(const wchar_t* clientId, std::uint8_t* out) override;
    int getAccountCounts(std::int32_t* local, std::int32_t* foreign) override;
    int getOptionSeries(const wchar_t* exchange,
                        qmx::ZqSharedPtrT<api::IUnicodeStringList>* commodities,
                        qmx::ZqSharedPtrT<api::IUnicodeStringList>* series) override;
    int getStrikeValues(const wchar_t* exchange, const wchar_t* commodity,
                        qmx::ZqSharedPtrT<api::IUnsignedIntList>* out) override;
    int getStrikeValuesOfMonth(const wchar_t* exchange, const wchar_t* commodity, std::int32_t year,
                               qmx::ZqSharedPtrT<api::IUnsignedIntList>* out) override;
    int queryOptionContracts(const wchar_t* exchange, const wchar_t* commodity, std::int32_t year,
                             std::int32_t month,
                             qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int createSingleOrder(const qmx::ZqSharedPtrT<api::IContract>& contract,
                          qmx::ZqSharedPtrT<api::ISingleOrder>* out) override;
    int placeOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                   std::int32_t requestKind) override;
    int queryOrders(bool local, std::int32_t kind,
                    qmx::ZqSharedPtrT<api::IOrderDetailView>* out) override;
    int recoverOrders(bool fetch) override;
    int queryRollTradeInfo(const wchar_t* text) override;
    int approveOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                     const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                     const wchar_t* text4) override;
    int rejectOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                    const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                    const wchar_t* text4) override;
    int queryAssets(const wchar_t* account, bool local, bool balances, bool positions,
                    bool positionsT, std::int32_t cookie) override;
    int requestQuote(const wchar_t* contractCode) override;
    int evaluatePosition(const qmx::ZqSharedPtrT<api::IPositionEvalParamList>& params,
                         std::int32_t cookie) override;
    int querySupervisorLimit(const wchar_t* text1, bool flag, const wchar_t* text2,
                             const wchar_t* text3, std::int32_t cookie) override;
    int queryServerTime(std::int32_t value) override;
    int queryMarginCallList(bool flag1, bool flag2, bool flag3, bool flag4,
                            std::int32_t cookie) override;
    int queryStopOrders(bool local, bool foreign, const wchar_t* text,
                        std::int32_t cookie) override;
    int getPriceDetail(const wchar_t* code,
                       qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) override;
    int enableSubscription(const wchar_t* userId, bool flag, std::int32_t number) override;
    int subscribeAccount(const wchar_t* account, bool local) override;
    int unsubscribeAccount(const wchar_t* account, bool local) override;
    int subscribeContract(const wchar_t* code, const wchar_t* kind, std::int32_t force) override;
    int unsubscribeContract(const wchar_t* code, const wchar_t* kind) override;
    int subscribeContracts(api::IUnicodeStringList* codes, const wchar_t* kind) override;
    int unsubscribeContracts(api::IUnicodeStringList* codes, const wchar_t* kind) override;
    int fetchUrl(const wchar_t* url, qmx::ZqSharedPtrT<qmx::IZqBuffer>* out) override;
    int createAccessor(const wchar_t* text, qmx::ZqSharedPtrT<api::IAccessor>* out) override;
    int createContractList(qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* out) override;
    int createPositionEvalParamList(qmx::ZqSharedPtrT<api::IPositionEvalParamList>* out) override;
    int sendSMS(const wchar_t* text, const qmx::ZqSharedPtrT<api::IOrderDetail>& order) override;
    int sendMarginCallSMS(const wchar_t* text1, const wchar_t* text2,
                          const wchar_t* text3) override;
    int inputMarginCallRemark(const wchar_t* text1, bool flag1, bool flag2, const wchar_t* text2,
                              const wchar_t* text3, double amount) override;
    int reconnectNow() override;

    // What the accessor of createAccessor received: (name, text) in order.
    std::vector<std::pair<std::string, std::string>> Delivered() const;

private:
    class Logger;
    class Accessor;
    void Log(std::wstring line);
    int Decide(const Decision& decision, const qmx::ZqSharedPtrT<api::IOrderDetail>& order);
    int ResultOf(const std::string& operation) const;

    mutable std::mutex mutex_;
    std::vector<std::wstring> calls_;
    std::map<std::string, int> results_;
    std::vector<qmx::ZqSharedPtrT<api::ISingleOrder>> placed_;
    std::vector<std::pair<std::string, std::string>> delivered_;
    std::vector<Decision> decisions_;
    std::unique_ptr<Logger> logger_;
    FakeNotificationThread* notifications_ = nullptr;
    bool shutDown_ = false;
    std::wstring scratch_;
};

// Makes FakeAgents and remembers the sink and the options record it was given.
class FakeAgentFactory final : public qmx::ZqSharedObjectImplT<api::IAgentFactory> {
public:
    int CreateObject(qmx::ISharedObject** out) override;
    int createAgent(const void* options, api::AgentEvent* sink,
                    qmx::ZqSharedPtrT<api::IAgent>* out) override;
    int result = 0;  // non-zero: createAgent fails with it
    qmx::ZqSharedPtrT<FakeAgent> agent = MakeApi<FakeAgent>();
    api::AgentEvent* sink = nullptr;
    std::wstring productVersion;  // as the options record carried it
};

// A foundation whose component steps fail on demand; LoadFactory hands out `factory`.
class FakeFoundation final : public qmx::ZqSharedObjectImplT<qmx::tbx::IFoundation> {
public:
    int registerResult = 0;
    int loadResult = 0;
    qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
    std::vector<std::string> calls;
    int CreateZqString(const char*, int, qmx::IZqString**) override;
    int ReadFileToBuffer(const char*, qmx::IZqBuffer**) override;
    int CreateZqBuffer(qmx::IZqBuffer**) override;
    int CreateZqArray(qmx::IZqArray**) override;
    int CreateZqList(qmx::IZqList**) override;
    int CreateZqVariant(qmx::IZqVariant**) override;
    int CreateZqDictionary(int, qmx::IZqDictionary**) override;
    int CreateZqStringKeyValueCollection(qmx::IZqStringKeyValueCollection**) override;
    int CreateZqStringForwardList(qmx::IZqForwardList<qmx::IZqString>**) override;
    int CreateZqCollectionForwardList(
        qmx::IZqForwardList<qmx::IZqStringKeyValueCollection>**) override;
    int CreateZqMutex(qmx::tbx::IZqMutex**, bool) override;
    int CreateZqFile(qmx::tbx::IZqFile**) override;
    int CreateZqEvent(bool, bool, qmx::tbx::IZqEvent**) override;
    int CreateZqCondVar(qmx::tbx::IZqCondVarPredicate*, qmx::tbx::IZqCondVar**) override;
    int CreateZqTimer(qmx::tbx::IZqTimer**) override;
    int CreateZqRWLock(qmx::tbx::IZqRWLock**) override;
    int CreateZqSemaphore(int, qmx::tbx::IZqSemaphore**) override;
    int CreateZqThreadPool(qmx::tbx::IZqThreadPool**) override;
    int CreateZqIncInteger(qmx::tbx::IZqIncInteger**) override;
    int CreateZqBroadCast(qmx::tbx::IZqBroadCast**) override;
    int CreateZqSychronizedObject(qmx::tbx::IZqSychronizedObject**) override;
    int CreateLoader(qmx::tbx::ILoader**) override;
    int CreateLogger(const char*, qmx::exl::ILogger**) override;
    int Reserved1(void*) override;
    int LoadLibraryDirect(const char*, const char*, qmx::IObjectFactory**, void**) override;
    int LoadFactory(const char* name, int id, qmx::IObjectFactory** out) override;
    int FreeComponentLibrary(void*) override;
    int RegisterComponent(const char* name, int id, const char* file, void*) override;
    int Reserved2(void*) override;
    int CreateZqThread(qmx::tbx::IZqThread**) override;
};

class FakeFoundationFactory final : public qmx::ZqSharedObjectImplT<qmx::tbx::IFoundationFactory> {
public:
    int createResult = 0;
    qmx::ZqSharedPtrT<FakeFoundation> foundation = MakeApi<FakeFoundation>();
    std::string name;  // the name CreateFoundation was given
    int CreateObject(qmx::ISharedObject** out) override;
    int CreateFoundation(int reserved, const char* name, qmx::tbx::ILoggerSource* loggerSource,
                         qmx::tbx::IFoundation** out) override;
};

// The foundation-factory query of AgentExecutor::startup, answering with Installed() (set by
// the test; none gives `QueryResult()`).
struct FakeFoundationQuery {
    static qmx::ZqSharedPtrT<FakeFoundationFactory>& Installed();
    static int& QueryResult();
    static int Query(qmx::tbx::IFoundationFactory** out);
};

}  // namespace vexa_test
