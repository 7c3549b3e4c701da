#pragma once
// The reference data of the session: profile, accounts, exchanges with their order types,
// commodities, local and foreign contracts, option parameters, trading dates, open interest,
// default-contract groups, locations and the texts of the data load. Filled by one handler per
// decoded reply record; read by the agent's queries and by contract look-ups from any thread.
//
// One recursive mutex guards the tables. The records are shared with the objects handed to the
// GUI, which read them under each record's own lock; the store rewrites a record only under
// that lock (and never holds two record locks at once), so a reader sees the old or the new
// record whole. Nothing is ever removed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IContract.h"
#include "api/include/IObjectList.h"
#include "api/include/IReferenceInfo.h"
#include "api/include/IValueLists.h"
#include "api/records/AccountInfo.h"
#include "api/records/AccountReplyRecords.h"
#include "api/records/ContractInfo.h"
#include "api/records/ContractReplyRecords.h"
#include "api/records/ReferenceInfo.h"

namespace dorvane::vexa::api {

class ReferenceStore {
public:
    template <typename T>
    using Table = std::unordered_map<std::wstring, std::shared_ptr<T>>;
    using AccountTable = Table<entity::AccountInfo>;
    using ContractList = ObjectList<IContract>;

    ReferenceStore();
    ReferenceStore(const ReferenceStore&) = delete;
    ReferenceStore& operator=(const ReferenceStore&) = delete;

    // Handlers, one decoded record each.
    void onLocation(const entity::VEXALocationResponse& record);
    void onUserType(const entity::UserTypeResponse& record);
    void onCMESubscription(const entity::CMESubscriptionResponse& record);
    void onPermission(const entity::PermissionResponse& record);
    void onMessage(const entity::GetMessageResponse& record);
    void onLocalContract(const entity::LocalContractSettlementPriceResponse& record);
    void onContractMultiplier(const entity::LocalContractMultiplierResponse& record);
    void onForeignFuture(const entity::ForeignFuturesResponse& record);
    void onValuePerPoint(const entity::FFGetValPerPointResponse& record);
    void onForeignContractInfo(const entity::FFGetContractInfoResponse& record);
    void onForeignContractInfoEx(const entity::FFGetContractInfo_WithExResponse& record);
    void onOptionContract(const entity::FFGetOptionContractResponse& record);
    void onOrderType(const entity::FFGetOrderTypeResponse& record);
    void onSpread(const entity::FFGetSpreadResponse& record);
    void onStrikeDecimals(const entity::InitFFStrikePriceDecimalRepsonse& record);
    void onStrikeDecimalsEx(const entity::InitFFStrikePriceDecimal_WithExRepsonse& record);
    void onTradableContract(const std::wstring& code);
    void onExchangeRate(const entity::GetExchRateResponse& record);
    void onMarginTable(const entity::GetMarginTableResponse& record);
    void onLocalTradingDate(const entity::GetLastTradingDateResponse& record);
    void onForeignTradingDate(const entity::FFGetLastTradingDateResponse& record);
    void onForeignTradingDateEx(const entity::FFGetLastTradingDate_WithExResponse& record);
    void onOpenInterest(const entity::GetOpenInterestResponse& record);
    void onIndexPreviousClosing(const entity::GetIndexPreviousClosingResponse& record);
    void onLocalAccount(const entity::GetAcctResponse& record);
    void onForeignAccount(const entity::FFGetAcctResponse& record);
    void onSupervisedLogin(const std::wstring& login);
    void onBlackListedClient(const std::wstring& account);
    void onDoneOrderInfo(const entity::GetDoneOrderInfoResponse& record);
    void onStockFutureName(const entity::GetStockFutureNameResponse& record);
    void onStockFutureLotSize(const entity::GetStockFutureLotSizeResponse& record);
    void onDefaultContract(const entity::GetDefaultContractsResponse& record);

    // Setters for the answers the caller converts itself.
    void setAgreement(std::wstring_view text);
    void setServerTime(std::wstring_view text);
    void setMessagingServer(std::wstring_view text);
    void setSupervisor(bool supervisor);
    void setInterestRate(std::optional<double> rate);
    // 0 is stored as 5.
    void setMaxOrderQuantity(std::int32_t quantity);

    // Reads for the agent, the trading data manager and the subscriptions. The profile block
    // lives as long as the store; read it under its lock. The account tables are returned as
    // their codes in load order.
    const entity::AccountProfile* getProfileBlock() const { return &m_profile; }
    std::vector<std::wstring> getLocalAccountTable() const;
    std::vector<std::wstring> getForeignAccountTable() const;
    std::wstring serverTime() const;
    std::wstring messagingServer() const;

    // Queries. Results: 0, kErrNotFound for an unknown code, key or exchange,
    // kErrIndexOutOfRange for an unknown default-contract group, kErrNotReady for a null out.
    // A failed query leaves its out-parameter as it was.
    bool isSupervisedLogin(std::wstring_view login, std::int32_t* out) const;
    // A copy: a data load may rewrite the agreement at any time.
    std::wstring agreementText() const;
    void appendMessageLines(bool newestFirst, std::wstring& text) const;
    int getLocationInfoList(qmx::ZqSharedPtrT<ObjectList<ILocationInfo>>* out) const;
    int getDefaultContractInfoList(std::int32_t group,
                                   qmx::ZqSharedPtrT<ObjectList<IDefaultContractInfo>>* out) const;
    int getOpenInterestList(qmx::ZqSharedPtrT<ObjectList<IOpenInterestInfo>>* out) const;
    std::optional<double> getInterestRate() const;
    int getContract(std::wstring_view code, qmx::ZqSharedPtrT<IContract>* out);
    int getContractTypeInfo(std::wstring_view code, std::uint8_t* local, std::uint8_t* tradable,
                            std::uint8_t* type) const;
    int getLocalAccounts(ObjectList<IAccount>* list) const;
    int getForeignAccounts(ObjectList<IAccount>* list) const;
    int queryLocalContracts(std::int32_t year, std::int32_t month, char type,
                            std::wstring_view commodity, std::wstring_view weekly,
                            qmx::ZqSharedPtrT<ContractList>* out);
    int getExchanges(bool local, bool wantFutures, bool wantOptions,
                     qmx::ZqSharedPtrT<ObjectList<IExchange>>* out) const;
    int getContractsOfExchange(std::wstring_view exchange, std::uint32_t mask,
                               qmx::ZqSharedPtrT<ContractList>* out);
    int queryContracts(std::wstring_view exchange, std::wstring_view commodity, bool local,
                       std::uint32_t mask, qmx::ZqSharedPtrT<ContractList>* out);
    int getAccount(std::wstring_view code, qmx::ZqSharedPtrT<IAccount>* out);
    int getTradingDates(std::wstring_view exchange, std::wstring_view commodity,
                        qmx::ZqSharedPtrT<ObjectList<ITradingDate>>* out) const;
    int getAccountProfile(qmx::ZqSharedPtrT<IAccountProfile>* out);
    int getExchangeSubscription(std::wstring_view exchange, std::int32_t* out) const;
    int queryContractsOfExchange(std::wstring_view exchange, std::wstring_view commodity,
                                 std::int32_t year, std::int32_t month, std::uint32_t mask,
                                 qmx::ZqSharedPtrT<ContractList>* out);
    int isBlackListedClient(std::wstring_view account, std::uint8_t* out) const;
    std::int32_t localAccountCount() const;
    std::int32_t foreignAccountCount() const;
    int getOptionSeries(std::wstring_view exchange,
                        qmx::ZqSharedPtrT<IUnicodeStringList>* commodities,
                        qmx::ZqSharedPtrT<IUnicodeStringList>* series) const;
    int getOptionYears(std::wstring_view exchange, std::wstring_view commodity,
                       qmx::ZqSharedPtrT<IUnsignedIntList>* out) const;
    int getOptionMonths(std::wstring_view exchange, std::wstring_view commodity, std::int32_t year,
                        qmx::ZqSharedPtrT<IUnsignedIntList>* out) const;
    int queryOptionContracts(std::wstring_view exchange, std::wstring_view commodity,
                             std::int32_t year, std::int32_t month,
                             qmx::ZqSharedPtrT<ContractList>* out);

    // Look-ups by code: the foreign table first, then the local one.
    int findContract(std::wstring_view code, std::shared_ptr<entity::ContractInfo>* out) const;

    // Keys of the commodity, option and trading-date tables ("%s#%s", "%s_%s"), cut as their
    // 128-character buffer cuts them.
    static std::wstring JoinKey(std::wstring_view first, wchar_t separator,
                                std::wstring_view second);

    // The foreign account code a local account maps to, and whether that account is stored.
    std::pair<std::wstring, bool> mapLocalToForeignAccount(std::wstring_view localCode) const;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    using ContractRecords = std::vector<std::shared_ptr<entity::ContractInfo>>;

    template <typename T>
    static std::shared_ptr<T> Find(const Table<T>& table, std::wstring_view key) {
        const auto found = table.find(std::wstring(key));
        return found == table.end() ? nullptr : found->second;
    }

    std::shared_ptr<entity::ExchangeInfo> getOrCreateExchange(std::wstring_view code, bool local,
                                                              bool visible, bool hasFutures,
                                                              bool hasOptions);
    std::shared_ptr<entity::CommodityInfo> getOrCreateCommodity(std::wstring_view commodityCode,
                                                                std::wstring_view exchangeCode,
                                                                bool local, bool visible,
                                                                bool hasFutures, bool hasOptions);
    std::shared_ptr<entity::ContractInfo> getOrCreateContract(
        Table<entity::ContractInfo>& table, std::wstring_view code, std::wstring_view commodityCode,
        std::wstring_view exchangeCode, bool local, bool visible, bool hasFutures, bool hasOptions);
    std::shared_ptr<entity::AccountInfo> getOrCreateAccount(AccountTable& table,
                                                            std::vector<std::wstring>& order,
                                                            bool local, std::wstring_view key);
    std::shared_ptr<entity::CommodityInfo> findCommodity(std::wstring_view exchangeCode,
                                                         std::wstring_view commodityCode) const;
    const Table<entity::ContractInfo>* tableOfExchange(std::wstring_view exchange) const;
    ContractRecords optionsOf(std::wstring_view exchange, std::wstring_view commodity) const;
    qmx::ZqSharedPtrT<IContract> contractObject(const std::shared_ptr<entity::ContractInfo>& r);
    void deliverContracts(ContractRecords records, qmx::ZqSharedPtrT<ContractList>* out);

    mutable std::recursive_mutex m_mutex;
    entity::AccountProfile m_profile;
    std::unordered_map<std::int32_t, std::shared_ptr<entity::UserSubsView>> m_defaultContractGroups;
    AccountTable m_localAccounts;
    std::vector<std::wstring> m_localAccountOrder;
    AccountTable m_foreignAccounts;
    std::vector<std::wstring> m_foreignAccountOrder;
    std::unordered_map<std::wstring, qmx::ZqSharedPtrT<IAccount>> m_accountObjects;
    qmx::ZqSharedPtrT<IAccountProfile> m_profileObject;
    std::unordered_set<std::wstring> m_supervisedLogins;
    std::unordered_set<std::wstring> m_blackListedClients;
    std::wstring m_agreement;
    std::vector<std::wstring> m_messageLines;
    std::wstring m_messagingServer;
    std::wstring m_serverTime;
    std::vector<std::shared_ptr<entity::VEXALocationInfo>> m_locations;
    Table<entity::ExchangeInfo> m_exchanges;
    Table<entity::CommodityInfo> m_commodities;
    Table<entity::LastTradingDateList> m_tradingDateLists;
    std::unordered_map<std::wstring, qmx::ZqSharedPtrT<IContract>> m_contractObjects;
    std::optional<double> m_interestRate;
    Table<entity::ContractInfo> m_localContracts;
    Table<entity::OpenInterest> m_openInterest;
    std::shared_ptr<entity::OrderTypeInfo> m_defaultOrderType;
    Table<entity::ForeignOptionsInfo> m_optionInfos;
    Table<entity::ContractInfo> m_foreignContracts;
};

}  // namespace dorvane::vexa::api
