/*
 * Adapts the objects of the API library to the view interfaces that the GUI reads. A view holds a
 * shared pointer to its API object and asks it anew on each getter call; only the rights of
 * ApiAccountProfile are read once, at construction. Control starts at ExecutorAgentSource, which
 * wraps the executor's agent in ApiContractAgent; that class looks up contracts and accounts and
 * wraps what it finds, and a contract view leads on to its commodity and exchange. Getters use
 * their pointer without a test, so each place here that makes a view first checks the call's
 * result and the pointer.
 */
#include "gui/common/ApiViews.h"

#include <memory>

#include "gui/common/AgentExecutor.h"

namespace dorvane::vexa::frontend {

// Keeps "no value" apart from "empty": a text without a value gives nullopt, while one that has a
// value but a null pointer gives an empty string. The characters are copied, so the result does
// not depend on how long the API object lives.
OptionalText ToOptionalText(const api::OptionalText& text) {
    if (!text.HasValue()) return std::nullopt;
    return std::wstring(text.value != nullptr ? text.value : L"");
}

// Folds the absent, the null and the empty text into one empty string, for fields whose callers
// need no distinction between them. Use ToOptionalText where a missing value must stay visible.
std::wstring TextOrEmpty(const api::OptionalText& text) {
    return text.HasValue() && text.value != nullptr ? std::wstring(text.value) : std::wstring();
}

// ---- exchange, commodity, contract

ApiExchangeView::ApiExchangeView(qmx::ZqSharedPtrT<api::IExchange> exchange)
    : exchange_(std::move(exchange)) {}

std::wstring ApiExchangeView::getCode() const {
    return TextOrEmpty(exchange_->getCode());
}

ApiCommodityView::ApiCommodityView(qmx::ZqSharedPtrT<api::ICommodity> commodity)
    : commodity_(std::move(commodity)) {}

std::wstring ApiCommodityView::getCode() const {
    return TextOrEmpty(commodity_->getProductCode());
}

// Null when the call returns nonzero or leaves the pointer empty; both are tested because the view
// would dereference an empty pointer. A new view is made on each call, so two views of one
// exchange compare unequal by address.
std::shared_ptr<const ExchangeView> ApiCommodityView::getExchange() const {
    qmx::ZqSharedPtrT<api::IExchange> exchange;
    if (commodity_->getExchange(std::addressof(exchange)) != 0 || !exchange) return nullptr;
    return std::make_shared<ApiExchangeView>(std::move(exchange));
}

// Stays nullopt when the commodity does not say; ApiContractAgent::isLocal then takes it as not
// local.
std::optional<bool> ApiCommodityView::isLocal() const {
    return ToOptional(commodity_->getIsLocal());
}

std::wstring ApiCommodityView::getName(int language) const {
    return TextOrEmpty(commodity_->getName(language));
}

std::optional<std::int32_t> ApiCommodityView::getContractSize() const {
    return ToOptional(commodity_->getMultiplier());
}

ApiContractView::ApiContractView(qmx::ZqSharedPtrT<api::IContract> contract)
    : contract_(std::move(contract)) {}

std::wstring ApiContractView::getCode() const {
    return TextOrEmpty(contract_->getCode());
}

// Same two tests as ApiCommodityView::getExchange. Callers must expect null, as
// ApiContractAgent::isLocal does.
std::shared_ptr<const CommodityView> ApiContractView::getCommodity() const {
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    if (contract_->getCommodity(std::addressof(commodity)) != 0 || !commodity) return nullptr;
    return std::make_shared<ApiCommodityView>(std::move(commodity));
}

// Read from the contract itself, so it needs no commodity lookup and can answer even where
// getCommodity gives null.
std::wstring ApiContractView::getCommodityCode() const {
    return TextOrEmpty(contract_->getProductCode());
}

// The step through unsigned char prevents sign extension: a signed char holding the byte 0xC1
// would widen to 0xFFC1 in a 16-bit wchar_t, but this way it becomes 0x00C1.
wchar_t ApiContractView::getType() const {
    return static_cast<wchar_t>(static_cast<unsigned char>(contract_->getType()));
}

// 0 stands for "no value", which cannot be mistaken for a real month.
int ApiContractView::getMonth() const {
    return ToOptional(contract_->getMonth()).value_or(0);
}

int ApiContractView::getYear() const {
    return ToOptional(contract_->getYear()).value_or(0);
}

// 0 when the contract carries none. hasSecondMonth does not look at this value but at the spread
// flag.
int ApiContractView::getSecondMonth() const {
    return ToOptional(contract_->getSecondMonth()).value_or(0);
}

// Three answers: nullopt when the spread flag has no value, otherwise 1 for a spread and 0 for a
// single contract.
std::optional<std::uint8_t> ApiContractView::hasSecondMonth() const {
    const auto spread = ToOptional(contract_->getIsSpread());
    if (!spread) return std::nullopt;
    return static_cast<std::uint8_t>(*spread ? 1 : 0);
}

std::optional<bool> ApiContractView::isWeekly() const {
    return ToOptional(contract_->getIsWSeries());
}

// Unlike ApiCommodityView::getName, this keeps a missing name as nullopt instead of turning it
// into an empty string.
OptionalText ApiContractView::getName(int language) const {
    return ToOptionalText(contract_->getName(language));
}

std::optional<bool> ApiContractView::isStockFuture() const {
    return ToOptional(contract_->getIsStockFuture());
}

// No default step is put in for a missing one, so a caller must test the value before dividing or
// rounding by it.
std::optional<double> ApiContractView::getPriceStep() const {
    return ToOptional(contract_->getPriceStep());
}

// ---- account

ApiAccountView::ApiAccountView(qmx::ZqSharedPtrT<api::IAccount> account)
    : account_(std::move(account)) {}

// The local code serves as the id; the foreign code is a separate field, given by getForeignId.
OptionalText ApiAccountView::getId() const {
    return ToOptionalText(account_->getLocalCode());
}
OptionalText ApiAccountView::getName() const {
    return ToOptionalText(account_->getClientName());
}
OptionalText ApiAccountView::getAECode() const {
    return ToOptionalText(account_->getAeCode());
}
OptionalText ApiAccountView::getForeignId() const {
    return ToOptionalText(account_->getForeignCode());
}
OptionalText ApiAccountView::getStatus() const {
    return ToOptionalText(account_->getStatusLetter());
}

// ---- order

ApiOrderView::ApiOrderView(qmx::ZqSharedPtrT<api::IOrderDetail> order) : order_(std::move(order)) {}

OptionalText ApiOrderView::getOrderNo() const {
    return ToOptionalText(order_->getOrderNumber());
}
OptionalText ApiOrderView::getReferenceNo() const {
    return ToOptionalText(order_->getReferenceNumber());
}
OptionalText ApiOrderView::getContractCode() const {
    return ToOptionalText(order_->getContractCode());
}
// From here on many order fields are known to the API only by type and number. The pairing of
// number and meaning is made in these getters, and since neighbours share a type, a swapped number
// compiles and shows the wrong column.
OptionalText ApiOrderView::getAccountId() const {
    return ToOptionalText(order_->getText4());
}
OptionalText ApiOrderView::getOrderTime() const {
    return ToOptionalText(order_->getText5());
}
OptionalText ApiOrderView::getStatus() const {
    return ToOptionalText(order_->getStatus());
}
// The raw integer, passed on without translation or range check.
std::optional<std::int32_t> ApiOrderView::getSide() const {
    return ToOptional(order_->getInteger1());
}
std::optional<std::int32_t> ApiOrderView::getOrderType() const {
    return ToOptional(order_->getOrderTypeId());
}
OptionalText ApiOrderView::getOrderTypeName(int language) const {
    return ToOptionalText(order_->getOrderTypeName(language));
}
// Integer3 is the ordered quantity; the filled part is Integer4, read by getFilledQuantity.
std::optional<std::int32_t> ApiOrderView::getQuantity() const {
    return ToOptional(order_->getInteger3());
}
// Number1 is the order's price, Number2 the executed price and Number3 the stop price.
std::optional<double> ApiOrderView::getPrice() const {
    return ToOptional(order_->getNumber1());
}
std::optional<double> ApiOrderView::getExecutedPrice() const {
    return ToOptional(order_->getNumber2());
}
OptionalText ApiOrderView::getExecutedTime() const {
    return ToOptionalText(order_->getText7());
}
OptionalText ApiOrderView::getInputer() const {
    return ToOptionalText(order_->getText9());
}
OptionalText ApiOrderView::getWithdrawnBy() const {
    return ToOptionalText(order_->getText10());
}
OptionalText ApiOrderView::getMessage() const {
    return ToOptionalText(order_->getText11());
}
std::optional<std::int32_t> ApiOrderView::getSession() const {
    return ToOptional(order_->getInteger5());
}
std::optional<std::int32_t> ApiOrderView::getFilledQuantity() const {
    return ToOptional(order_->getInteger4());
}
OptionalText ApiOrderView::getAECode() const {
    return ToOptionalText(order_->getText8());
}
std::optional<bool> ApiOrderView::isLocal() const {
    return ToOptional(order_->getIsLocal());
}
std::optional<double> ApiOrderView::getStopPrice() const {
    return ToOptional(order_->getNumber3());
}

// ---- margin call

ApiMarginCallView::ApiMarginCallView(qmx::ZqSharedPtrT<api::IMarginCallDetail> detail)
    : detail_(std::move(detail)) {}

// The numbers of the margin call fields do not follow the order of these getters: the remark is
// Text6, the inputter Text7 and the update time Text4.
OptionalText ApiMarginCallView::getType() const {
    return ToOptionalText(detail_->getText1());
}
OptionalText ApiMarginCallView::getAccountId() const {
    return ToOptionalText(detail_->getText2());
}
OptionalText ApiMarginCallView::getCurrency() const {
    return ToOptionalText(detail_->getText3());
}
OptionalText ApiMarginCallView::getRemark() const {
    return ToOptionalText(detail_->getText6());
}
OptionalText ApiMarginCallView::getInputBy() const {
    return ToOptionalText(detail_->getText7());
}
OptionalText ApiMarginCallView::getUpdateTime() const {
    return ToOptionalText(detail_->getText4());
}
std::optional<double> ApiMarginCallView::getBalanceCF() const {
    return ToOptional(detail_->getFigure1());
}
std::optional<double> ApiMarginCallView::getPL() const {
    return ToOptional(detail_->getFigure2());
}
std::optional<double> ApiMarginCallView::getEquity() const {
    return ToOptional(detail_->getFigure3());
}
std::optional<double> ApiMarginCallView::getInitialMargin() const {
    return ToOptional(detail_->getFigure4());
}
std::optional<double> ApiMarginCallView::getMaintenanceMargin() const {
    return ToOptional(detail_->getFigure5());
}
std::optional<double> ApiMarginCallView::getMaintenanceExcess() const {
    return ToOptional(detail_->getFigure6());
}
// Figure8, not the number after the Figure6 of getMaintenanceExcess.
std::optional<double> ApiMarginCallView::getNetOptionValue() const {
    return ToOptional(detail_->getFigure8());
}
std::optional<bool> ApiMarginCallView::getOptionPosition() const {
    return ToOptional(detail_->getFlag1());
}
std::optional<bool> ApiMarginCallView::getShowEveryDay() const {
    return ToOptional(detail_->getFlag2());
}

// ---- prices

ApiPriceDetailView::ApiPriceDetailView(qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price)
    : price_(std::move(price)) {}

// A plain count with no "no value" state, unlike the optional price fields below.
std::uint64_t ApiPriceDetailView::getVersion() const {
    return price_->getUpdateCount();
}
std::wstring ApiPriceDetailView::getCode() const {
    return TextOrEmpty(price_->getCode());
}
std::optional<double> ApiPriceDetailView::getBestBid() const {
    return ToOptional(price_->getBestBid());
}
std::optional<double> ApiPriceDetailView::getBestAsk() const {
    return ToOptional(price_->getBestAsk());
}
std::optional<double> ApiPriceDetailView::getLastPrice() const {
    return ToOptional(price_->getLastPrice());
}
std::optional<double> ApiPriceDetailView::getOpenPrice() const {
    return ToOptional(price_->getOpenPrice());
}
std::optional<double> ApiPriceDetailView::getHighPrice() const {
    return ToOptional(price_->getHighPrice());
}
std::optional<double> ApiPriceDetailView::getLowPrice() const {
    return ToOptional(price_->getLowPrice());
}
std::optional<double> ApiPriceDetailView::getPreviousClose() const {
    return ToOptional(price_->getPreviousClose());
}
std::optional<double> ApiPriceDetailView::getChange() const {
    return ToOptional(price_->getChange());
}
std::optional<std::int32_t> ApiPriceDetailView::getTurnover() const {
    return ToOptional(price_->getTurnover());
}
std::optional<std::int32_t> ApiPriceDetailView::getVolume() const {
    return ToOptional(price_->getVolume());
}
std::optional<bool> ApiPriceDetailView::getBidIsAo() const {
    return ToOptional(price_->getBidIsAo());
}
std::optional<bool> ApiPriceDetailView::getAskIsAo() const {
    return ToOptional(price_->getAskIsAo());
}
// The level goes to the API as given, here and in the three getters that follow: nothing is
// shifted or range-checked on the way.
std::optional<double> ApiPriceDetailView::getBidPrice(unsigned level) const {
    return ToOptional(price_->getBidPrice(level));
}
std::optional<double> ApiPriceDetailView::getAskPrice(unsigned level) const {
    return ToOptional(price_->getAskPrice(level));
}
std::optional<std::int32_t> ApiPriceDetailView::getBidQuantity(unsigned level) const {
    return ToOptional(price_->getBidQuantity(level));
}
std::optional<std::int32_t> ApiPriceDetailView::getAskQuantity(unsigned level) const {
    return ToOptional(price_->getAskQuantity(level));
}
std::optional<std::int32_t> ApiPriceDetailView::getF002() const {
    return ToOptional(price_->getF002());
}
std::optional<std::int32_t> ApiPriceDetailView::getF004() const {
    return ToOptional(price_->getF004());
}
std::optional<std::int32_t> ApiPriceDetailView::getF005() const {
    return ToOptional(price_->getF005());
}
std::optional<double> ApiPriceDetailView::getF047() const {
    return ToOptional(price_->getF047());
}
// The three text fields come back empty when they have no value, whereas the numeric fields give
// nullopt.
std::wstring ApiPriceDetailView::getF000Text() const {
    return TextOrEmpty(price_->getF000Text());
}
std::wstring ApiPriceDetailView::getF040Text() const {
    return TextOrEmpty(price_->getF040Text());
}
std::wstring ApiPriceDetailView::getF201Text() const {
    return TextOrEmpty(price_->getF201Text());
}

// Null covers three cases alike: no result behind the view, a code the result does not find, and
// an entry without a price.
std::shared_ptr<const PriceDetailView> ApiPriceUpdateView::findPrice(
    const std::wstring& code) const {
    if (result_ == nullptr) return nullptr;
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
    if (result_->find(code.c_str(), std::addressof(price)) != 0 || !price) return nullptr;
    return std::make_shared<ApiPriceDetailView>(std::move(price));
}

// The position handed to `visit` is the entry's index in the result, not a running count, so it
// can be given to priceAt. With three entries of which the second has no code, the visitor gets 0
// and 2. The code is only a view of the price object's text; a visitor that keeps it must copy it.
void ApiPriceUpdateView::forEachCode(
    const std::function<void(std::wstring_view code, std::size_t position)>& visit) const {
    if (result_ == nullptr) return;
    const std::uint32_t count = result_->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
        if (result_->item(i, std::addressof(price)) != 0 || !price) continue;
        const api::OptionalText code = price->getCode();
        // The null test matters because building a wstring_view from a null pointer is undefined.
        // An empty but present code is still visited.
        if (code.HasValue() && code.value != nullptr) visit(code.value, i);
    }
}

std::shared_ptr<const PriceDetailView> ApiPriceUpdateView::priceAt(std::size_t position) const {
    // The range is tested on the full size_t before the cast below: where size_t has 64 bits,
    // position 4294967296 would otherwise be cut to 0 and return the first price.
    if (result_ == nullptr || position >= result_->count()) return nullptr;
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
    if (result_->item(static_cast<std::uint32_t>(position), std::addressof(price)) != 0 || !price)
        return nullptr;
    return std::make_shared<ApiPriceDetailView>(std::move(price));
}

// ---- profile

// The profile's rights, one table: which byte of the profile grants what.
ProfileRights ReadProfileRights(const api::IAccountProfile& profile) {
    ProfileRights rights;
    // Any nonzero byte grants the right, so 2 counts the same as 1.
    rights.allowsTPlusOne = profile.getPermission1() != 0;
    rights.allowsOCOOrders = profile.getPermission2() != 0;
    rights.canEnterOrders = profile.getPermission3() != 0;
    rights.localTrading = profile.getPermission4() != 0;
    rights.foreignTrading = profile.getPermission5() != 0;
    // Approval follows the supervisor flag, not one of the numbered permissions.
    rights.canApprove = profile.isSupervisor() != 0;
    rights.maxOrderQuantity = profile.getMaxDContract();
    rights.userType = profile.getUserType();
    return rights;
}

// `rights_` is read through `profile_`, not through the parameter, which has been moved from by
// then. This needs `profile_` declared before `rights_` in the class, as members are initialised
// in declaration order. Without a profile the rights are those of a default ProfileRights. They
// are a snapshot: later changes in the profile do not reach them.
ApiAccountProfile::ApiAccountProfile(qmx::ZqSharedPtrT<api::IAccountProfile> profile)
    : profile_(std::move(profile)),
      rights_(profile_ ? ReadProfileRights(*profile_) : ProfileRights{}) {}

// ---- agent services

ApiContractAgent::ApiContractAgent(qmx::ZqSharedPtrT<api::IAgent> agent)
    : agent_(std::move(agent)) {}

// Null when the agent returns nonzero or gives no contract. Each call wraps anew, so compare
// contracts by code, not by pointer.
std::shared_ptr<const ContractView> ApiContractAgent::getContract(const std::wstring& code) {
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (agent_->getContract(code.c_str(), std::addressof(contract)) != 0 || !contract)
        return nullptr;
    return std::make_shared<ApiContractView>(std::move(contract));
}

bool ApiContractAgent::isLocal(const ContractView& contract) const {
    // A contract that wraps an API object answers from its own flag; the pointer form of
    // dynamic_cast gives null for any other ContractView, which is then judged by its commodity.
    if (auto* api = dynamic_cast<const ApiContractView*>(&contract)) {
        const auto local = ToOptional(api->api()->getIsLocal());
        return local && *local;
    }
    auto commodity = contract.getCommodity();
    const auto local = commodity ? commodity->isLocal() : std::nullopt;
    // A missing commodity or an unknown flag ends as false, so false means "not known to be
    // local", not "known to be foreign".
    return local && *local;
}

void ApiContractAgent::subscribeContract(const std::wstring& code, const std::wstring& kind,
                                         int flags) {
    agent_->subscribeContract(code.c_str(), kind.c_str(), flags);
}

// Takes the same code and kind as subscribeContract but no flags, so a subscriber has to remember
// both texts.
void ApiContractAgent::unsubscribeContract(const std::wstring& code, const std::wstring& kind) {
    agent_->unsubscribeContract(code.c_str(), kind.c_str());
}

bool ApiContractAgent::getAccountCounts(int& local, int& foreign) {
    // The counts go into locals first, so on failure the caller's variables keep their values.
    std::int32_t l = 0;
    std::int32_t f = 0;
    if (agent_->getAccountCounts(&l, &f) != 0) return false;
    local = l;
    foreign = f;
    return true;
}

// Appends without clearing, so a vector that is passed in twice holds the accounts twice. False
// means that no list came and nothing was added; true may still come with no accounts.
bool ApiContractAgent::getAccounts(bool includeForeign,
                                   std::vector<std::shared_ptr<const AccountView>>& accounts) {
    qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>> list;
    if (agent_->getAccounts(includeForeign, std::addressof(list)) != 0 || !list) return false;
    const std::uint32_t count = list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IAccount> account;
        // An entry that cannot be read is skipped and the rest are kept: of five with one
        // unreadable, four are added and the result is still true.
        if (list->item(i, std::addressof(account)) != 0 || !account) continue;
        accounts.push_back(std::make_shared<ApiAccountView>(std::move(account)));
    }
    return true;
}

std::shared_ptr<const AccountView> ApiContractAgent::getAccount(const std::wstring& id) const {
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (agent_->getAccount(id.c_str(), std::addressof(account)) != 0 || !account) return nullptr;
    return std::make_shared<ApiAccountView>(std::move(account));
}

// Null while the executor has no agent, so callers must test it. The wrapper shares ownership of
// the agent object, but AgentExecutor::shutdown shuts that agent down even if a wrapper is still
// held.
std::shared_ptr<ContractAgent> ExecutorAgentSource::getAgent() {
    qmx::ZqSharedPtrT<api::IAgent> agent = executor_.getAgent();
    if (!agent) return nullptr;
    return std::make_shared<ApiContractAgent>(std::move(agent));
}

}  // namespace dorvane::vexa::frontend
