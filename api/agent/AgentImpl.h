#pragma once
// The API library's single entry object: owns the log, the stores, the boot addresses and the
// threads of the library, and turns the program's calls into store reads or session requests.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "api/agent/AgentServices.h"
#include "api/boot/BootInfo.h"
#include "api/diagnostics/LogFileWriter.h"
#include "api/diagnostics/PLoggerHelper.h"
#include "api/entities/SessionMessage.h"
#include "api/include/IAgent.h"
#include "api/reference/ReferenceStore.h"
#include "api/reference/messaging/MarketDataStore.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "api/session/SessionManager.h"
#include "api/trading/AssetsManager.h"
#include "framework/QueueThread.h"

namespace dorvane::vexa::api {

using AssetsQueue = qmx::tbx::QueueThread<AssetsManager>;
using SessionQueue = qmx::tbx::QueueThread<SessionManager>;

class AgentImpl final : public qmx::ZqSharedObjectImplT<IAgent> {
public:
    // Where the agent finds what it loads; the defaults are the program's folder.
    struct Environment {
        std::wstring clientLibrary;      // empty: libVEXAClient.so beside the program
        MessagingEnvironment messaging;  // the messaging client library
    };

    explicit AgentImpl(AgentEvent* sink, Environment environment = {});
    ~AgentImpl() override;

    // 0, or the first failing step's code (the agent is then closed).
    int initialize(const void* options);

    int connect(std::int32_t networkIndex) override;
    std::int32_t getNetworkIndex() override { return m_networkIndex.load(); }
    bool isGatewayOverridden() override { return m_bootInfo.gatewayOverridden(); }
    void shutdown(std::int32_t unused) override;
    void setLanguage(std::int32_t language) override;
    int createUnicodeStringList(qmx::ZqSharedPtrT<IUnicodeStringList>* out) override;
    int getLogger(IAppLogger** out) override;
    int login(const wchar_t* userId, const wchar_t* password,
              const qmx::ZqSharedPtrT<ILocationInfo>& location, bool verifyPasscode) override;
    void logout() override;
    int changePassword(const wchar_t* userId, const wchar_t* securityCode,
                       const wchar_t* oldPassword, const wchar_t* newPassword,
                       bool verifySecurityCode) override;

    bool lookupSupervisedLogin(const wchar_t* userId, std::int32_t* out) override;
    OptionalText getMessageText() override;
    OptionalText getTextList(bool newestFirst) override;
    int getLocationInfoList(qmx::ZqSharedPtrT<ObjectList<ILocationInfo>>* out) override;
    int getDefaultContractInfoList(
        std::int32_t kind, qmx::ZqSharedPtrT<ObjectList<IDefaultContractInfo>>* out) override;
    int getOpenInterestList(qmx::ZqSharedPtrT<ObjectList<IOpenInterestInfo>>* out) override;
    OptionalValue<double> getReferenceValues() override;
    int getContract(const wchar_t* code, qmx::ZqSharedPtrT<IContract>* out) override;
    int getContractFlags(const wchar_t* code, std::uint8_t* first, std::uint8_t* second,
                         std::uint8_t* type) override;
    int getAccounts(bool withForeign, qmx::ZqSharedPtrT<ObjectList<IAccount>>* out) override;
    int queryLocalContracts(std::int32_t year, std::int32_t month, wchar_t type,
                            const wchar_t* commodity, const wchar_t* series,
                            qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;
    int getExchanges(bool local, bool wantFutures, bool wantOptions,
                     qmx::ZqSharedPtrT<ObjectList<IExchange>>* out) override;
    int getFuturesOfExchange(const wchar_t* exchange, std::uint32_t mask,
                             qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;
    int queryForeignContracts(const wchar_t* exchange, const wchar_t* commodity, bool local,
                              std::uint32_t mask,
                              qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;
    int getAccount(const wchar_t* code, qmx::ZqSharedPtrT<IAccount>* out) override;
    int getTradingDates(const wchar_t* exchange, const wchar_t* commodity,
                        qmx::ZqSharedPtrT<ObjectList<ITradingDate>>* out) override;
    int getAccountProfile(qmx::ZqSharedPtrT<IAccountProfile>* out) override;
    int getExchangeValue(const wchar_t* exchange, std::int32_t* out) override;
    int queryContractsOfExchange(const wchar_t* exchange, const wchar_t* commodity,
                                 std::int32_t year, std::int32_t month, std::uint32_t mask,
                                 qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;
    int checkEstablishClient(const wchar_t* clientId, std::uint8_t* out) override;
    int getAccountCounts(std::int32_t* local, std::int32_t* foreign) override;
    int getOptionSeries(const wchar_t* exchange, qmx::ZqSharedPtrT<IUnicodeStringList>* commodities,
                        qmx::ZqSharedPtrT<IUnicodeStringList>* series) override;
    int getStrikeValues(const wchar_t* exchange, const wchar_t* commodity,
                        qmx::ZqSharedPtrT<IUnsignedIntList>* out) override;
    int getStrikeValuesOfMonth(const wchar_t* exchange, const wchar_t* commodity, std::int32_t year,
                               qmx::ZqSharedPtrT<IUnsignedIntList>* out) override;
    int queryOptionContracts(const wchar_t* exchange, const wchar_t* commodity, std::int32_t year,
                             std::int32_t month,
                             qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;

    int createSingleOrder(const qmx::ZqSharedPtrT<IContract>& contract,
                          qmx::ZqSharedPtrT<ISingleOrder>* out) override;
    int placeOrder(const qmx::ZqSharedPtrT<ISingleOrder>& order, std::int32_t requestKind) override;
    int queryOrders(bool local, std::int32_t kind,
                    qmx::ZqSharedPtrT<IOrderDetailView>* out) override;
    int recoverOrders(bool fetch) override;
    int queryRollTradeInfo(const wchar_t* text) override;
    int approveOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                     const qmx::ZqSharedPtrT<IOrderDetail>& order, const wchar_t* text4) override;
    int rejectOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                    const qmx::ZqSharedPtrT<IOrderDetail>& order, const wchar_t* text4) override;
    int queryAssets(const wchar_t* account, bool local, bool balances, bool positions,
                    bool positionsT, std::int32_t cookie) override;
    int requestQuote(const wchar_t* contractCode) override;
    int evaluatePosition(const qmx::ZqSharedPtrT<IPositionEvalParamList>& params,
                         std::int32_t cookie) override;
    int querySupervisorLimit(const wchar_t* text1, bool flag, const wchar_t* text2,
                             const wchar_t* text3, std::int32_t cookie) override;
    int queryServerTime(std::int32_t value) override;
    int queryMarginCallList(bool flag1, bool flag2, bool flag3, bool flag4,
                            std::int32_t cookie) override;
    int queryStopOrders(bool local, bool foreign, const wchar_t* text,
                        std::int32_t cookie) override;

    int getPriceDetail(const wchar_t* code,
                       qmx::ZqSharedPtrT<IMarketDataPriceDetail>* out) override;
    int enableSubscription(const wchar_t* userId, bool flag, std::int32_t number) override;
    int subscribeAccount(const wchar_t* account, bool local) override;
    int unsubscribeAccount(const wchar_t* account, bool local) override;
    int subscribeContract(const wchar_t* code, const wchar_t* kind, std::int32_t force) override;
    int unsubscribeContract(const wchar_t* code, const wchar_t* kind) override;
    int subscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) override;
    int unsubscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) override;

    int fetchUrl(const wchar_t* url, qmx::ZqSharedPtrT<qmx::IZqBuffer>* out) override;
    int createAccessor(const wchar_t* text, qmx::ZqSharedPtrT<IAccessor>* out) override;
    int createContractList(qmx::ZqSharedPtrT<ObjectList<IContract>>* out) override;
    int createPositionEvalParamList(qmx::ZqSharedPtrT<IPositionEvalParamList>* out) override;

    int sendSMS(const wchar_t* text, const qmx::ZqSharedPtrT<IOrderDetail>& order) override;
    int sendMarginCallSMS(const wchar_t* text1, const wchar_t* text2,
                          const wchar_t* text3) override;
    int inputMarginCallRemark(const wchar_t* text1, bool flag1, bool flag2, const wchar_t* text2,
                              const wchar_t* text3, double amount) override;

    int reconnectNow() override;

    // For tests of the request table: the session queue's messages are not handled until the
    // queue runs, so a test can hold the agent in a state with queued requests.
    SessionQueue* sessionQueue() const { return m_sessionQueue.get(); }
    // For tests: the store the data load fills and the reference queries read.
    ReferenceStore& referenceStore() { return m_referenceStore; }

private:
    // Pushes onto the session manager's queue; false when there is none or it is full.
    bool post(std::shared_ptr<SessionMessage> message);
    // After a reconnect of either link: the order books fetched again, joining a fetch queued.
    void recoverOrdersAfter(const char* reconnect);
    // The request operations' common tail: 0, or kErrNotReady for a refused push when the
    // operation reports it.
    int postRequest(std::shared_ptr<SessionMessage> message, bool reportPushFailure);
    void log(const char* action, const std::string& description);
    void stopNotifications();

    std::atomic<bool> m_closed{false};
    LogFileWriter m_logWriter;
    PLoggerHelper m_logger;
    ReferenceStore m_referenceStore;
    AgentServices m_services;
    MarketDataStore m_priceStore;
    BootInfo m_bootInfo;
    Environment m_environment;
    std::shared_ptr<NotifyChannel> m_notifyChannel;
    std::shared_ptr<NotifyQueue> m_notifyQueue;
    std::shared_ptr<SubsProcessor> m_subsProcessor;
    std::shared_ptr<AssetsQueue> m_assetsQueue;
    std::shared_ptr<SessionManager> m_sessionManager;
    std::shared_ptr<SessionQueue> m_sessionQueue;
    std::shared_ptr<AssetsManager> m_assetsManager;
    // What the accessors reach the stores through; they hold it weakly, so an accessor kept after
    // the agent is gone does nothing.
    std::shared_ptr<AccessorHost> m_accessorHost;
    std::atomic<std::int32_t> m_networkIndex{0};
    // The texts the two text getters hand out: each valid until the next call of its getter.
    std::mutex m_textLock;
    std::wstring m_messageText;
    std::wstring m_scratchText;
    bool m_notifyJoinPending = false;
};

}  // namespace dorvane::vexa::api
