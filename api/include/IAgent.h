#pragma once
// The one interface through which the program uses the API library, and the factory that makes
// it. The program reaches both only through the library's "ZqQueryLib" entry. Slot order is part
// of the contract: never reorder, insert or remove an operation.
//
// Request operations return 0 when the request was queued (the outcome arrives later through
// AgentEvent) or kErrNotReady. Query operations answer at once from the library's stores. Text
// arguments are NUL-terminated; objects are handed out through out-parameters that take one
// reference for the caller.

#include <cstdint>

#include "api/include/AgentEvent.h"
#include "api/include/ApiTypes.h"
#include "api/include/IAccessor.h"
#include "api/include/IAccount.h"
#include "api/include/IAppLogger.h"
#include "api/include/IContract.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IObjectList.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IReferenceInfo.h"
#include "api/include/ISingleOrder.h"
#include "api/include/IValueLists.h"
#include "framework/IZqBuffer.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE IAgent : public qmx::ISharedObject {
public:
    // Session, agent state and factories.
    virtual int connect(std::int32_t networkIndex) = 0;
    virtual std::int32_t getNetworkIndex() = 0;
    virtual bool isGatewayOverridden() = 0;
    virtual void shutdown(std::int32_t unused) = 0;
    virtual void setLanguage(std::int32_t language) = 0;
    virtual int createUnicodeStringList(qmx::ZqSharedPtrT<IUnicodeStringList>* out) = 0;
    // The agent's own logger; it lives as long as the agent and is not counted.
    virtual int getLogger(IAppLogger** out) = 0;
    virtual int login(const wchar_t* userId, const wchar_t* password,
                      const qmx::ZqSharedPtrT<ILocationInfo>& location, bool verifyPasscode) = 0;
    virtual void logout() = 0;
    virtual int changePassword(const wchar_t* userId, const wchar_t* securityCode,
                               const wchar_t* oldPassword, const wchar_t* newPassword,
                               bool verifySecurityCode) = 0;

    // Reference data.
    virtual bool lookupSupervisedLogin(const wchar_t* userId, std::int32_t* out) = 0;
    // Each text stays valid until the next call of the same operation (a copy of the store's).
    virtual OptionalText getMessageText() = 0;
    virtual OptionalText getTextList(bool newestFirst) = 0;
    virtual int getLocationInfoList(qmx::ZqSharedPtrT<ObjectList<ILocationInfo>>* out) = 0;
    virtual int getDefaultContractInfoList(
        std::int32_t kind, qmx::ZqSharedPtrT<ObjectList<IDefaultContractInfo>>* out) = 0;
    virtual int getOpenInterestList(qmx::ZqSharedPtrT<ObjectList<IOpenInterestInfo>>* out) = 0;
    virtual OptionalValue<double> getReferenceValues() = 0;
    virtual int getContract(const wchar_t* code, qmx::ZqSharedPtrT<IContract>* out) = 0;
    virtual int getContractFlags(const wchar_t* code, std::uint8_t* first, std::uint8_t* second,
                                 std::uint8_t* type) = 0;
    virtual int getAccounts(bool withForeign, qmx::ZqSharedPtrT<ObjectList<IAccount>>* out) = 0;
    virtual int queryLocalContracts(std::int32_t year, std::int32_t month, wchar_t type,
                                    const wchar_t* commodity, const wchar_t* series,
                                    qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;
    virtual int getExchanges(bool local, bool wantFutures, bool wantOptions,
                             qmx::ZqSharedPtrT<ObjectList<IExchange>>* out) = 0;
    virtual int getFuturesOfExchange(const wchar_t* exchange, std::uint32_t mask,
                                     qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;
    virtual int queryForeignContracts(const wchar_t* exchange, const wchar_t* commodity, bool local,
                                      std::uint32_t mask,
                                      qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;
    virtual int getAccount(const wchar_t* code, qmx::ZqSharedPtrT<IAccount>* out) = 0;
    virtual int getTradingDates(const wchar_t* exchange, const wchar_t* commodity,
                                qmx::ZqSharedPtrT<ObjectList<ITradingDate>>* out) = 0;
    virtual int getAccountProfile(qmx::ZqSharedPtrT<IAccountProfile>* out) = 0;
    virtual int getExchangeValue(const wchar_t* exchange, std::int32_t* out) = 0;
    virtual int queryContractsOfExchange(const wchar_t* exchange, const wchar_t* commodity,
                                         std::int32_t year, std::int32_t month, std::uint32_t mask,
                                         qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;
    virtual int checkEstablishClient(const wchar_t* clientId, std::uint8_t* out) = 0;
    virtual int getAccountCounts(std::int32_t* local, std::int32_t* foreign) = 0;
    virtual int getOptionSeries(const wchar_t* exchange,
                                qmx::ZqSharedPtrT<IUnicodeStringList>* commodities,
                                qmx::ZqSharedPtrT<IUnicodeStringList>* series) = 0;
    virtual int getStrikeValues(const wchar_t* exchange, const wchar_t* commodity,
                                qmx::ZqSharedPtrT<IUnsignedIntList>* out) = 0;
    virtual int getStrikeValuesOfMonth(const wchar_t* exchange, const wchar_t* commodity,
                                       std::int32_t year,
                                       qmx::ZqSharedPtrT<IUnsignedIntList>* out) = 0;
    virtual int queryOptionContracts(const wchar_t* exchange, const wchar_t* commodity,
                                     std::int32_t year, std::int32_t month,
                                     qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;

    // Orders and trading data.
    virtual int createSingleOrder(const qmx::ZqSharedPtrT<IContract>& contract,
                                  qmx::ZqSharedPtrT<ISingleOrder>* out) = 0;
    // Only the low 8 bits of the request kind travel; it comes back in the order-placed result.
    virtual int placeOrder(const qmx::ZqSharedPtrT<ISingleOrder>& order,
                           std::int32_t requestKind) = 0;
    virtual int queryOrders(bool local, std::int32_t kind,
                            qmx::ZqSharedPtrT<IOrderDetailView>* out) = 0;
    virtual int recoverOrders(bool fetch) = 0;
    virtual int queryRollTradeInfo(const wchar_t* text) = 0;
    virtual int approveOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                             const qmx::ZqSharedPtrT<IOrderDetail>& order,
                             const wchar_t* text4) = 0;
    virtual int rejectOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                            const qmx::ZqSharedPtrT<IOrderDetail>& order, const wchar_t* text4) = 0;
    virtual int queryAssets(const wchar_t* account, bool local, bool balances, bool positions,
                            bool positionsT, std::int32_t cookie) = 0;
    virtual int requestQuote(const wchar_t* contractCode) = 0;
    virtual int evaluatePosition(const qmx::ZqSharedPtrT<IPositionEvalParamList>& params,
                                 std::int32_t cookie) = 0;
    virtual int querySupervisorLimit(const wchar_t* text1, bool flag, const wchar_t* text2,
                                     const wchar_t* text3, std::int32_t cookie) = 0;
    virtual int queryServerTime(std::int32_t value) = 0;
    virtual int queryMarginCallList(bool flag1, bool flag2, bool flag3, bool flag4,
                                    std::int32_t cookie) = 0;
    virtual int queryStopOrders(bool local, bool foreign, const wchar_t* text,
                                std::int32_t cookie) = 0;

    // Prices and subscriptions.
    virtual int getPriceDetail(const wchar_t* code,
                               qmx::ZqSharedPtrT<IMarketDataPriceDetail>* out) = 0;
    virtual int enableSubscription(const wchar_t* userId, bool flag, std::int32_t number) = 0;
    virtual int subscribeAccount(const wchar_t* account, bool local) = 0;
    virtual int unsubscribeAccount(const wchar_t* account, bool local) = 0;
    virtual int subscribeContract(const wchar_t* code, const wchar_t* kind, std::int32_t force) = 0;
    virtual int unsubscribeContract(const wchar_t* code, const wchar_t* kind) = 0;
    virtual int subscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) = 0;
    virtual int unsubscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) = 0;

    // Web resources and factories.
    virtual int fetchUrl(const wchar_t* url, qmx::ZqSharedPtrT<qmx::IZqBuffer>* out) = 0;
    virtual int createAccessor(const wchar_t* text, qmx::ZqSharedPtrT<IAccessor>* out) = 0;
    virtual int createContractList(qmx::ZqSharedPtrT<ObjectList<IContract>>* out) = 0;
    virtual int createPositionEvalParamList(qmx::ZqSharedPtrT<IPositionEvalParamList>* out) = 0;

    // Messages and margin calls.
    virtual int sendSMS(const wchar_t* text, const qmx::ZqSharedPtrT<IOrderDetail>& order) = 0;
    virtual int sendMarginCallSMS(const wchar_t* text1, const wchar_t* text2,
                                  const wchar_t* text3) = 0;
    virtual int inputMarginCallRemark(const wchar_t* text1, bool flag1, bool flag2,
                                      const wchar_t* text2, const wchar_t* text3,
                                      double amount) = 0;

    // Last, after the agreed slots. The trader asks for the lost gateway link now ("Recover
    // Order" while it is down): 0 when an attempt to bring it back starts now (or runs already);
    // else the milliseconds until the next attempt, when this pause's attempt went early already
    // (the back-off alone decides how many logins go); kErrNotFound when no lost link is being
    // brought back; kErrNotReady after shutdown. recoverOrders never tries the link.
    virtual int reconnectNow() = 0;

protected:
    ~IAgent() = default;
};

class VEXA_API_INTERFACE IAgentFactory : public qmx::IObjectFactory {
public:
    // `options` points at the program's StartOptions record (read during the call only); `sink`
    // is not counted and must outlive the agent. On 0 *out holds the new agent (what it held
    // before is released); on failure *out is untouched.
    virtual int createAgent(const void* options, AgentEvent* sink,
                            qmx::ZqSharedPtrT<IAgent>* out) = 0;

protected:
    ~IAgentFactory() = default;
};

}  // namespace dorvane::vexa::api
