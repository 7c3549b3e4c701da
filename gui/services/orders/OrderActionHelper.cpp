/*
 * Checks what a trader or a rule enters for an order, builds the request from it and hands it to
 * the agent. Entry methods test the contract first, because whether it is local decides which
 * account rules and trading right apply; account, price and quantity follow. Submit is the common
 * exit: it notes the request in the ledger, calls placeOrder and drops the note when the agent
 * refuses. An amend travels as a cancel whose new values wait in the executor until
 * SendPendingAmend builds the re-input. Refusals are shown at once or, while a KeepRefusals lives,
 * gathered as text.
 */
#include "gui/services/orders/OrderActionHelper.h"

#include <cmath>
#include <memory>

#include "api/util/TextParse.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/services/orders/AdvisoryNotices.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/settings/UserSettings.h"
#include "platform/SystemTime.h"

namespace dorvane::vexa::frontend {
namespace {

// Numbers of the texts that LoadLocalizedString fetches. Some texts carry a placeholder filled in
// here: %1 takes an order number or the order desk's phone number, %f a price deviation. The texts
// for an unknown account and for too large a quantity get the value appended instead.
constexpr int kTextEnterAccount = 5362;
constexpr int kTextNoLongerOpen = 9651;
constexpr int kTextChangedSinceAsked = 9652;
constexpr int kTextNoSuchAccount = 5363;
constexpr int kTextEnterContract = 5364;
constexpr int kTextContractNotFound = 5365;
constexpr int kTextQuoteOnly = 5366;
constexpr int kTextEnterQuantity = 5367;
constexpr int kTextQuantityNotWhole = 5368;
constexpr int kTextQuantityAboveLimit = 5369;
constexpr int kTextEnterStopPrice = 5370;
constexpr int kTextStopPriceNotNumber = 5371;
constexpr int kTextStopPriceOutOfRange = 5372;
constexpr int kTextEnterPrice = 5373;
constexpr int kTextPriceNotNumber = 5374;
constexpr int kTextPriceOutOfRange = 5375;
constexpr int kTextPriceDeviated = 5376;
constexpr int kTextCallOrderDesk = 5377;
constexpr int kTextNewQuantityAboveOld = 5420;
constexpr int kTextNotTradable = 5198;
constexpr int kTextMarkupNotNumber = 9520;

// Bound for entered prices on both sides of zero, itself included: -100000 and 100000 pass,
// 100000.5 is refused. Negative prices are therefore valid input.
constexpr double kPriceLimit = 100000.0;

// Set by Create, cleared by Destroy or by the destructor of the instance it points to. Pointers
// handed out by Instance dangle after that.
OrderActionHelper* g_instance = nullptr;
// While a KeepRefusals lives: what the checks refuse, kept instead of shown.
std::wstring* g_kept = nullptr;

// Refusals that a caller may want to collect go through here rather than straight to
// ShowInfoDialog. Several refusals kept by one KeepRefusals are joined by a space, in the order
// they came.
void TellRefusal(const std::wstring& text) {
    if (g_kept == nullptr) {
        ShowInfoDialog(text);
        return;
    }
    if (!g_kept->empty()) *g_kept += L" ";
    *g_kept += text;
}

void Tell(int textId) {
    TellRefusal(LoadLocalizedString(textId));
}

// The field's text without white space at either end, written back when that changed it.
std::wstring TrimField(EditField& field) {
    const std::wstring text = field.text();
    std::wstring trimmed = api::TrimText(text);
    if (trimmed != text) field.setText(trimmed);
    return trimmed;
}

// A contract that does not say whether it is local counts as foreign here. The answer picks the
// trading right, the account code and whether a ticket may choose its order type.
bool IsLocal(const api::IContract& contract) {
    const auto local = contract.getIsLocal();
    return local.HasValue() && local.value;
}

// The ticket's order type: auction, the type chosen for a foreign future, else limit.
std::uint32_t TicketOrderType(const api::IContract& contract, bool auction,
                              const FormCombo& orderType, const OrderTypeMap& orderTypes) {
    // The auction box wins over the combo and over the contract's kind, so this test has to come
    // first.
    if (auction) return kOrderTypeAuction;
    const char letter = contract.getType();
    // Local contracts and types C and P ignore the combo: whatever is selected there, they go out
    // as limit orders.
    if (IsLocal(contract) || letter == 'C' || letter == 'P') return kOrderTypeLimit;
    const int selection = orderType.currentSelection();
    if (selection < 0) return kOrderTypeLimit;
    // A selection the map does not know is sent as a limit order, never as type 0.
    const auto entry = orderTypes.find(selection);
    // The stored type is signed; requiring it to be above 0 also keeps a negative entry from
    // turning into a huge unsigned type. An entry of 0 or -1 gives the limit type.
    return entry != orderTypes.end() && entry->second > 0
               ? static_cast<std::uint32_t>(entry->second)
               : kOrderTypeLimit;
}

// A NaN passes every comparison; only a number within the bounds is a price.
bool WithinPriceRange(double value) {
    // Two positive tests joined by &&, so a NaN fails and is refused. Asking instead whether the
    // value lies below or above the bounds would let it through.
    return value >= -kPriceLimit && value <= kPriceLimit;
}

// Takes the setter as a member pointer so that one absence test serves several fields. When the
// text is missing or null the setter is not called.
void SetText(void (api::ISingleOrder::*setter)(const wchar_t*), api::ISingleOrder& order,
             const api::OptionalText& text) {
    if (text.HasValue() && text.value != nullptr) (order.*setter)(text.value);
}

// What the user is told of a price field: empty, not a number, beyond the bounds.
struct PriceTexts {
    int empty, notNumber, outOfRange;
};
constexpr PriceTexts kPriceTexts{kTextEnterPrice, kTextPriceNotNumber, kTextPriceOutOfRange};
constexpr PriceTexts kStopPriceTexts{kTextEnterStopPrice, kTextStopPriceNotNumber,
                                     kTextStopPriceOutOfRange};

// Turns text into a price in three steps, each with its own message. The output is written only on
// success, so a caller's earlier value survives a refusal.
bool ReadPrice(const std::wstring& text, const PriceTexts& texts, double& price) {
    if (text.empty()) {
        Tell(texts.empty);
        return false;
    }
    const OptionalDouble value = ParseOptionalDouble(text);
    if (!value) {
        Tell(texts.notNumber);
        return false;
    }
    if (!WithinPriceRange(*value)) {
        Tell(texts.outOfRange);
        return false;
    }
    price = *value;
    return true;
}

// A field over a value the program computed (no window shows it).
class ValueField final : public EditField {
public:
    // Lets plain values pass through the same field-based checks as typed ones. Trimming writes
    // back into text_, and the caret call does nothing, so StopOrder's refusal paths need no
    // special case.
    explicit ValueField(std::wstring text) : text_(std::move(text)) {}
    std::wstring text() const override { return text_; }
    void setText(const std::wstring& text) override { text_ = text; }
    void placeCaretAtEndAndFocus() override {}

private:
    std::wstring text_;
};

// An infinity or NaN becomes a lone dash rather than a formatted number, so it meets the text
// checks in ReadPrice like any other entry.
std::wstring PriceValueText(double value) {
    return std::isfinite(value) ? FormatOptionalDouble(value, true) : std::wstring(L"-");
}

// What a cancel or a re-input repeats of the order it follows: the side, the session, the
// account and the AE.
void CopyOrderParty(const api::IOrderDetail& detail, api::ISingleOrder& order) {
    // Fields the detail does not give are left unset on the new order instead of being filled with
    // 0.
    if (const auto side = detail.getInteger1(); side.HasValue())
        order.setSide(static_cast<std::uint32_t>(side.value));
    order.setInputSource(kOrderClassNormal);
    if (const auto session = detail.getInteger5(); session.HasValue())
        order.setAhft(static_cast<std::uint32_t>(session.value));
    SetText(&api::ISingleOrder::setAccount, order, detail.getText4());
    SetText(&api::ISingleOrder::setAe, order, detail.getText8());
}

// Whether the order still stands in the books as it stood when the trader was asked about it
// (its open lots and its price); he is told when it does not. A list that cannot be read says
// nothing against it.
bool StandsAsAsked(api::IAgent* agent, const api::IOrderDetail& asked) {
    if (agent == nullptr) return true;
    const auto isLocal = asked.getIsLocal();
    // A missing flag means local here, the opposite of IsLocal above, so the awaiting-approval
    // list is then searched as well.
    const bool local = !isLocal.HasValue() || isLocal.value != 0;
    const std::wstring number = TextOrEmpty(asked.getOrderNumber());
    const std::wstring identity = OrderIdentity(asked);
    // Puts the order number in place of the first %1, shows the text and returns false, so its
    // result can be returned directly. It calls ShowInfoDialog itself, so a living KeepRefusals
    // does not catch this text.
    const auto tell = [&number](int textId) {
        std::wstring text = LoadLocalizedString(textId);
        if (const auto at = text.find(L"%1"); at != std::wstring::npos) text.replace(at, 2, number);
        ShowInfoDialog(text);
        return false;
    };
    // The pending, working and (local) awaiting-approval lists.
    for (const std::int32_t kind : {0, 1, 3}) {
        if (!local && kind == 3) continue;
        qmx::ZqSharedPtrT<api::IOrderDetailView> view;
        // One unreadable list ends the search with true. Going on could report an order as no
        // longer open when it merely sits in the list that failed.
        if (agent->queryOrders(local, kind, std::addressof(view)) != 0 || !view) return true;
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> now;
            if (view->item(i, std::addressof(now)) != 0 || !now || OrderIdentity(*now) != identity)
                continue;
            // Open lots and price decide. An order asked about at 5 lots that now has 3 open
            // counts as changed, and the trader is told.
            const bool same = ToOptional(now->getInteger3()) == ToOptional(asked.getInteger3()) &&
                              ToOptional(now->getNumber1()) == ToOptional(asked.getNumber1());
            return same || tell(kTextChangedSinceAsked);
        }
    }
    // Reached only when the lists that apply were all read and no readable item matched the order.
    return tell(kTextNoLongerOpen);
}

}  // namespace

// ---- lifetime

KeepRefusals::KeepRefusals() : previous_(g_kept) {
    // The previous target is saved so that these objects can nest: refusals go to the innermost
    // one, and the outer one collects again afterwards. They must end in reverse order of
    // creation, as scoped locals do.
    g_kept = &text_;
}

KeepRefusals::~KeepRefusals() {
    g_kept = previous_;
}

OrderActionHelper* OrderActionHelper::Create(OrderServiceHost* host, AgentExecutor* executor) {
    // Only the first successful call builds the helper; later calls return it and ignore their
    // arguments. Null comes back when nothing exists yet and either argument is null.
    if (g_instance == nullptr && host != nullptr && executor != nullptr)
        g_instance = new OrderActionHelper(*host, *executor);
    return g_instance;
}

OrderActionHelper* OrderActionHelper::Instance() {
    return g_instance;
}

void OrderActionHelper::Destroy() {
    delete g_instance;
    g_instance = nullptr;
}

OrderActionHelper::OrderActionHelper(OrderServiceHost& host, AgentExecutor& executor,
                                     AdvisoryNoticeRunner* notices)
    : host_(host), executor_(executor), agent_(executor.getAgent()), notices_(notices) {
    // The agent and the profile are fetched once, here. profile_ may stay null, and the checks
    // allow for it: CheckQuantity then takes a limit of 0 and AskAdvisory a user type of -1. Host
    // and executor are kept as references and must outlive the helper.
    if (agent_) agent_->getAccountProfile(std::addressof(profile_));
}

OrderActionHelper::~OrderActionHelper() {
    if (g_instance == this) g_instance = nullptr;
}

// ---- checks

bool OrderActionHelper::HasTradingRight(const api::IContract& contract) {
    // Asks the host for the profile at each call instead of using profile_, which dates from
    // construction. Without a profile there is no right to trade.
    const qmx::ZqSharedPtrT<api::IAccountProfile> profile = host_.getAccountProfile();
    if (!profile) return false;
    const ProfileRights rights = ReadProfileRights(*profile);
    return IsLocal(contract) ? rights.localTrading : rights.foreignTrading;
}

// Three faults are told, but a missing trading right is not: the result is then false with no
// message, and TellMissingTradingRight can supply it. The output contract has already been set in
// that case, so callers must go by the result alone.
bool OrderActionHelper::CheckContract(const std::wstring& code,
                                      qmx::ZqSharedPtrT<api::IContract>& contract) {
    if (code.empty()) {
        Tell(kTextEnterContract);
        return false;
    }
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!agent_ || agent_->getContract(code.c_str(), std::addressof(found)) != 0 || !found) {
        Tell(kTextContractNotFound);
        return false;
    }
    const auto tradable = found->getIsTradable();
    if (!tradable.HasValue() || !tradable.value) {
        Tell(kTextQuoteOnly);
        return false;
    }
    contract = found;
    return HasTradingRight(*found);
}

// Returns true only when it has told the refusal itself. Faults that CheckContract names give
// false without a word, which keeps the user from being told twice.
bool OrderActionHelper::TellMissingTradingRight(const std::wstring& code) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (code.empty() || !agent_ || agent_->getContract(code.c_str(), std::addressof(found)) != 0 ||
        !found)
        return false;  // the contract check names the fault
    const auto tradable = found->getIsTradable();
    if (!tradable.HasValue() || !tradable.value) return false;  // told as quotes only
    if (HasTradingRight(*found)) return false;
    Tell(kTextNotTradable);
    return true;
}

// Which test applies depends on the contract, so the contract must have been found first. The
// outputs are written only once the account has passed, and accountCode is the record's code for
// that market, which need not be the text typed.
bool OrderActionHelper::CheckAccount(const std::wstring& code, bool localContract,
                                     std::wstring& accountCode, std::wstring& aeCode,
                                     qmx::ZqSharedPtrT<api::IAccount>& account) {
    if (code.empty()) {
        Tell(kTextEnterAccount);
        return false;
    }
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (!agent_ || agent_->getAccount(code.c_str(), std::addressof(found)) != 0 || !found) {
        TellRefusal(LoadLocalizedString(kTextNoSuchAccount) + L" " + code);
        return false;
    }
    if (localContract) {
        const api::OptionalText state = found->getStatusLetter();
        // Any given status other than A stops a local order. An account that gives no status
        // passes.
        if (state.HasValue() && TextOrEmpty(state) != L"A") {
            TellRefusal(kAccountStateError);
            return false;
        }
    } else {
        const api::OptionalText kind = found->getForeignType();
        // For a foreign contract the status is not looked at; type P is refused, with the order
        // desk's phone number put in place of %1.
        if (kind.HasValue() && TextOrEmpty(kind) == L"P") {
            std::wstring text = LoadLocalizedString(kTextCallOrderDesk);
            const std::size_t at = text.find(L"%1");
            if (at != std::wstring::npos) text.replace(at, 2, OrderDeskPhone());
            TellRefusal(text);
            return false;
        }
    }
    accountCode = TextOrEmpty(localContract ? found->getLocalCode() : found->getForeignCode());
    aeCode = TextOrEmpty(found->getAeCode());
    account = found;
    return true;
}

bool OrderActionHelper::CheckQuantity(const std::wstring& text, std::int32_t& quantity) {
    if (text.empty()) {
        Tell(kTextEnterQuantity);
        return false;
    }
    const OptionalInt value = ParseOptionalInt(text);
    // Zero and negative counts share the not-whole message. Refusing them here keeps the later
    // casts to uint32_t from wrapping: -1 would become 4294967295.
    if (!value || *value <= 0) {
        Tell(kTextQuantityNotWhole);
        return false;
    }
    // Without a profile the limit is 0, so even 1 lot is refused. The limit itself is allowed:
    // with a limit of 50, 50 passes and 51 does not.
    const std::int32_t limit = profile_ ? profile_->getMaxDContract() : 0;
    if (*value > limit) {
        TellRefusal(LoadLocalizedString(kTextQuantityAboveLimit) + L" " + FormatInt(limit));
        return false;
    }
    quantity = *value;
    return true;
}

bool OrderActionHelper::CheckStopPrice(const std::wstring& text, double& stopPrice) {
    return ReadPrice(text, kStopPriceTexts, stopPrice);
}

// Reads the price, then may ask about its distance from the last price. Whatever is missing for
// that second part (settings off, no agent, no last price) makes it pass. price is written before
// the question, so it is set even when the user declines, and declining counts as a failed check.
bool OrderActionHelper::CheckPrice(const qmx::ZqSharedPtrT<api::IContract>& contract,
                                   const std::wstring& text, bool checkDeviation, double& price) {
    if (!ReadPrice(text, kPriceTexts, price)) return false;
    if (!checkDeviation || !contract) return true;

    const UserSettings& settings = host_.getUserSettings();
    const bool priceRule = settings.getPromptPrice();
    const bool percentRule = settings.getPromptStockFuturesPrice();
    if (!priceRule && !percentRule) return true;
    const std::wstring code = TextOrEmpty(contract->getCode());
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> detail;
    if (!agent_ || agent_->getPriceDetail(code.c_str(), std::addressof(detail)) != 0 || !detail)
        return true;
    const auto last = detail->getLastPrice();
    if (!last.HasValue()) return true;

    std::optional<double> allowed;
    // A fixed distance and, for stock futures, a percentage can both apply; the smaller one
    // counts. With a last price of 20000, 2 percent gives 400, and a fixed 300 then wins: 20300
    // passes, 20350 is asked about.
    if (priceRule) allowed = static_cast<double>(settings.getWarningPrice());
    const auto stockFuture = contract->getIsStockFuture();
    if (percentRule && stockFuture.HasValue() && stockFuture.value) {
        const double byPercent = std::abs(static_cast<double>(settings.getWaningPercent())) /
                                 100.0 * std::abs(last.value);
        allowed = allowed ? std::min(*allowed, byPercent) : byPercent;
    }
    if (!allowed) return true;
    const double deviation = std::abs(last.value - price);
    // The negated form lets a NaN last price through without a question, since no such comparison
    // with NaN is true. A deviation equal to the allowance passes too.
    if (!(deviation > *allowed)) return true;
    std::wstring question = LoadLocalizedString(kTextPriceDeviated);
    const std::size_t at = question.find(L"%f");
    if (at != std::wstring::npos) question.replace(at, 2, FormatDouble(deviation));
    return ShowConfirmDialog(question);
}

// Compares with last_, the values Remember stored at the latest placement. Account and contract
// match regardless of case; the price must be exactly equal, so 20000 and 20000.5 are different
// orders. With the setting off the answer is no.
void OrderActionHelper::CheckDuplicate(const std::wstring& account, const std::wstring& contract,
                                       double price, std::int32_t side, std::int32_t quantity,
                                       bool& duplicate) const {
    duplicate = false;
    if (!host_.getUserSettings().getPromptDuplicateOrder()) return;
    auto same = [](const std::wstring& a, const std::wstring& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::towlower(static_cast<std::wint_t>(a[i])) !=
                std::towlower(static_cast<std::wint_t>(b[i])))
                return false;
        return true;
    };
    duplicate = same(account, last_.account) && same(contract, last_.contract) &&
                price == last_.price && side == last_.side && quantity == last_.quantity;
}

bool OrderActionHelper::CheckContractAndAccount(EditField& contract, EditField& account,
                                                FieldError& fieldError) {
    qmx::ZqSharedPtrT<api::IContract> dropped;
    return CheckContractAndAccount(contract, account, fieldError, dropped);
}

// The contract goes first because the account check needs its market. On a refusal the caret goes
// to the field at fault and fieldError names it; on success fieldError is left as it was.
bool OrderActionHelper::CheckContractAndAccount(EditField& contract, EditField& account,
                                                FieldError& fieldError,
                                                qmx::ZqSharedPtrT<api::IContract>& contractOut) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(TrimField(contract), found)) {
        contract.placeCaretAtEndAndFocus();
        fieldError = kFieldErrorContract;
        return false;
    }
    std::wstring accountCode, aeCode;
    qmx::ZqSharedPtrT<api::IAccount> accountFound;
    if (!CheckAccount(TrimField(account), IsLocal(*found), accountCode, aeCode, accountFound)) {
        account.placeCaretAtEndAndFocus();
        fieldError = kFieldErrorAccount;
        return false;
    }
    contractOut = found;
    return true;
}

// Adds the price to the contract and account check, without the deviation question.
// CheckStoredOrderEntry adds the quantity to this, and CheckStopOrderEntry the markup to that, so
// the first fault in that order is the one told.
bool OrderActionHelper::CheckAlertEntry(EditField& contract, EditField& account, EditField& price,
                                        FieldError& fieldError) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContractAndAccount(contract, account, fieldError, found)) return false;
    double value = 0;
    if (!CheckPrice(found, TrimField(price), false, value)) {
        price.placeCaretAtEndAndFocus();
        fieldError = kFieldErrorPrice;
        return false;
    }
    return true;
}

bool OrderActionHelper::CheckStoredOrderEntry(EditField& contract, EditField& account,
                                              EditField& price, EditField& quantity,
                                              FieldError& fieldError) {
    if (!CheckAlertEntry(contract, account, price, fieldError)) return false;
    std::int32_t value = 0;
    if (!CheckQuantity(TrimField(quantity), value)) {
        quantity.placeCaretAtEndAndFocus();
        fieldError = kFieldErrorQuantity;
        return false;
    }
    return true;
}

bool OrderActionHelper::CheckStopOrderEntry(EditField& contract, EditField& account,
                                            EditField& price, EditField& quantity,
                                            EditField& markup, FieldError& fieldError) {
    if (!CheckStoredOrderEntry(contract, account, price, quantity, fieldError)) return false;
    if (ParseOptionalDouble(markup.text()).has_value()) return true;
    // An Add that does nothing without a word leaves the trader believing his stop is placed.
    Tell(kTextMarkupNotNumber);
    markup.placeCaretAtEndAndFocus();
    return false;
}

// True for the user's own login id at any hour. For another account it takes a supervisor and a
// lookup that succeeds with value 0, and then the local time decides.
bool OrderActionHelper::IsOutsideCheckedHours(
    AgentExecutor& executor, const qmx::ZqSharedPtrT<api::IAccountProfile>& profile,
    const std::wstring& account) {
    if (executor.isLoginId(account)) return true;
    if (!profile || profile->isSupervisor() == 0) return false;
    const qmx::ZqSharedPtrT<api::IAgent> agent = executor.getAgent();
    std::int32_t value = -1;
    if (!agent || !agent->lookupSupervisedLogin(account.c_str(), &value) || value != 0)
        return false;
    const ::vexa::platform::SYSTEMTIME now = ::vexa::platform::GetLocalTime();
    // The checked hours run from 04:00 up to but not including 17:15: 03:59 and 17:15 are outside,
    // 04:00 and 17:14 are inside.
    return now.wHour < 4 || now.wHour > 17 || (now.wHour == 17 && now.wMinute >= 15);
}

// ---- operations

qmx::ZqSharedPtrT<api::ISingleOrder> OrderActionHelper::NewOrder(
    const qmx::ZqSharedPtrT<api::IContract>& contract) {
    // Yields a null pointer both without an agent and when creation fails; resetting it on failure
    // means callers need only the one test.
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    if (agent_ && agent_->createSingleOrder(contract, std::addressof(order)) != 0) order = {};
    return order;
}

bool OrderActionHelper::ConfirmPlace(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                     const std::wstring& account, const std::wstring& contract,
                                     double price, std::int32_t side, std::int32_t quantity) {
    // With the prompt setting off, the host is not asked and the order counts as confirmed, so the
    // duplicate check does not run either. The host gets that check as a callback.
    return !host_.getUserSettings().getPromptPlaceOrder() || host_.confirmOrder(order, [&] {
        bool duplicate = false;
        CheckDuplicate(account, contract, price, side, quantity, duplicate);
        return duplicate;
    });
}

// The order gets the codes from the account record for the contract's market, not the typed text.
// It is changed only after the account has passed.
bool OrderActionHelper::CheckOrderAccount(api::ISingleOrder& order, const std::wstring& account,
                                          bool localContract) {
    std::wstring accountCode, aeCode;
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (!CheckAccount(account, localContract, accountCode, aeCode, found)) return false;
    order.setAccount(accountCode.c_str());
    order.setAe(aeCode.c_str());
    return true;
}

void OrderActionHelper::Remember(const std::wstring& account, const std::wstring& contract,
                                 double price, std::int32_t side, std::int32_t quantity) {
    // Replaces the whole record, so CheckDuplicate sees just the latest order. Callers store
    // before they send, so a request the agent refuses is remembered as well.
    last_ = LastOrder{account, contract, price, side, quantity};
}

// True means the ticket may go on, whether or not it is an advisory order; isAdvisory tells which.
// A missing or unticked box passes straight through.
bool OrderActionHelper::AskAdvisory(CheckField* advisory, bool& isAdvisory) {
    isAdvisory = false;
    if (advisory == nullptr || !advisory->isChecked()) return true;
    // Cleared before anything is asked, so the tick holds for one attempt only, however the
    // questions end.
    advisory->setChecked(false);
    DialogAdvisoryNotices dialogs;
    AdvisoryNoticeRunner& notices = notices_ != nullptr ? *notices_ : dialogs;
    const std::int32_t userType = profile_ ? profile_->getUserType() : -1;
    // User types 0 and 2 may declare the order advisory; declining stops it. Any other type, and
    // -1 for no profile, gets the reminder and the order stops.
    if (userType == 0 || userType == 2) {
        if (!notices.confirmAdvisoryDeclaration()) return false;
        isAdvisory = true;
        return true;
    }
    notices.showAdvisoryReminder();
    return false;
}

bool OrderActionHelper::TellIfLinkDown() const {
    if (executor_.gatewayUp() || executor_.sessionEnded()) return false;
    // The same box as the order the library kept back says (a plain one: the text is long).
    const std::wstring text = LoadLocalizedString(kTextGatewayLinkDown);
    if (g_kept != nullptr)
        TellRefusal(text);
    else
        ShowMessage(text);
    return true;
}

// Checks field by field and stops at the first fault with the caret in that field. The order is
// filled as checks pass and reaches the agent only after the advisory question, the confirmation
// and a last look at the price.
int OrderActionHelper::PlaceOrderFromTicket(int side, EditField& account,
                                            const FormCombo& orderType, EditField& contract,
                                            EditField& price, EditField& quantity,
                                            EditField* stopPrice, const CheckField& auctionOrder,
                                            const CheckField& tPlusOne, CheckField* advisory,
                                            const OrderTypeMap& orderTypes) {
    if (TellIfLinkDown()) return kOrderNotSent;
    const std::wstring contractText = TrimField(contract);
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(contractText, found)) {
        contract.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setAction(kRequestPlace);
    order->setSide(static_cast<std::uint32_t>(side));
    order->setInputSource(kOrderClassNormal);
    order->setAhft(tPlusOne.isChecked() ? kSessionTPlusOne : 0);

    const std::wstring accountText = TrimField(account);
    if (!CheckOrderAccount(*order, accountText, IsLocal(*found))) {
        account.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }

    const bool ao = auctionOrder.isChecked();
    const std::uint32_t type = TicketOrderType(*found, ao, orderType, orderTypes);
    // Neither an auction order nor a market order has a price that could deviate.
    const bool checkDeviation = !ao && type != static_cast<std::uint32_t>(kOrderTypeMarket);
    double priceValue = 0;
    // A question held by the idle lock comes back after the market moved: the price is checked
    // again against the price now, until no lock came between the check and the answer.
    std::uint64_t away = window_kit::AwaySpells();
    // If the lock counter moved while the user was being asked, the price is checked again. away
    // is updated before that check, so another lock during it causes another round. With no lock
    // the check runs once.
    const auto priceChecked = [&] {
        if (!CheckPrice(found, TrimField(price), checkDeviation, priceValue)) return false;
        while (away != window_kit::AwaySpells()) {
            away = window_kit::AwaySpells();
            if (!CheckPrice(found, TrimField(price), checkDeviation, priceValue)) return false;
        }
        return true;
    };
    if (!priceChecked()) {
        price.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setPrice(priceValue);

    std::int32_t quantityValue = 0;
    if (!CheckQuantity(TrimField(quantity), quantityValue)) {
        quantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setQuantity(static_cast<std::uint32_t>(quantityValue));
    order->setOrderType(type);

    if (stopPrice != nullptr) {
        double stopValue = 0;
        if (!CheckStopPrice(TrimField(*stopPrice), stopValue)) {
            stopPrice->placeCaretAtEndAndFocus();
            return kOrderNotSent;
        }
        order->setStopPrice(stopValue);
    }

    order->setAdvisory(false);
    bool isAdvisory = false;
    // Asked after the field checks, so the tick is not used up by an attempt that fails on a
    // mistyped field.
    if (!AskAdvisory(advisory, isAdvisory)) return kOrderNotSent;
    if (isAdvisory) order->setAdvisory(true);

    bool confirmed = false;
    {
        // Held by the lock, the confirmation comes back only once the order's own checks pass
        // again against the books and the market now (a price that deviates now is asked first).
        const window_kit::AskAgainOnlyIf stillChecks([&] {
            // Taken first, so the loop after the confirmation repeats the price check only for a
            // lock that came after these checks began. The values read here go into local
            // variables and only the verdict counts.
            away = window_kit::AwaySpells();
            qmx::ZqSharedPtrT<api::IContract> now;
            std::wstring accountCode, aeCode;
            qmx::ZqSharedPtrT<api::IAccount> accountNow;
            double priceNow = 0;
            std::int32_t quantityNow = 0;
            return CheckContract(contractText, now) &&
                   CheckAccount(accountText, IsLocal(*now), accountCode, aeCode, accountNow) &&
                   CheckPrice(found, TrimField(price), checkDeviation, priceNow) &&
                   CheckQuantity(TrimField(quantity), quantityNow);
        });
        confirmed = ConfirmPlace(order, accountText, contractText, priceValue, side, quantityValue);
    }
    if (!confirmed) return kOrderNotSent;
    // The confirmation's OK sends only once the price stands against the market now.
    while (away != window_kit::AwaySpells()) {
        away = window_kit::AwaySpells();
        if (!CheckPrice(found, TrimField(price), checkDeviation, priceValue)) return kOrderNotSent;
    }
    Remember(accountText, contractText, priceValue, side, quantityValue);
    return Submit(order, 1);
}

// Builds the cancel from the order detail, so nothing typed is checked. confirm alone decides
// whether the user is asked; unlike ConfirmPlace, no user setting is consulted here.
int OrderActionHelper::CancelOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail,
                                   bool confirm) {
    if (!detail) return kOrderNotSent;
    if (TellIfLinkDown()) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::IContract> contract;
    detail->getContract(std::addressof(contract));
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(contract);
    if (!order) return kOrderNotSent;
    SetText(&api::ISingleOrder::setOrderNumber, *order, detail->getOrderNumber());
    order->setAction(kRequestCancel);
    CopyOrderParty(*detail, *order);
    if (const auto price = detail->getNumber1(); price.HasValue()) order->setPrice(price.value);
    // The quantity is the open lots, so an order of 10 with 4 already filled is cancelled for the
    // remaining 6.
    if (const auto quantity = detail->getInteger3(); quantity.HasValue())
        order->setQuantity(static_cast<std::uint32_t>(quantity.value));
    if (const auto type = detail->getOrderTypeId(); type.HasValue())
        order->setOrderType(static_cast<std::uint32_t>(type.value));
    if (const auto stop = detail->getNumber3(); stop.HasValue()) order->setStopPrice(stop.value);
    order->setAdvisory(false);
    if (confirm) {
        // Held by the lock, asked again only of an order that still stands as it did.
        const window_kit::AskAgainOnlyIf stillStands(
            [this, &detail] { return StandsAsAsked(agent_.Get(), *detail); });
        if (!host_.confirmOrder(order, [] { return false; })) return kOrderNotSent;
    }
    return Submit(order, 1);
}

// Sends a cancel for the current lots and leaves the new price, stop and quantity waiting in the
// executor under the order number. Those new values do not go onto the cancel itself.
int OrderActionHelper::AmendOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail,
                                  EditField& price, EditField* limitPrice,
                                  EditField& currentQuantity, EditField& newQuantity) {
    if (!detail) return kOrderNotSent;
    if (TellIfLinkDown()) return kOrderNotSent;
    // The amend waits under the order number; an order without one cannot be amended (its
    // cancel would go out with nothing to re-input).
    const std::wstring orderNumber = TextOrEmpty(detail->getOrderNumber());
    if (orderNumber.empty()) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::IContract> contract;
    detail->getContract(std::addressof(contract));
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(contract);
    if (!order) return kOrderNotSent;
    order->setOrderNumber(orderNumber.c_str());
    order->setAction(kRequestCancel);

    double priceValue = 0;
    if (!CheckPrice(contract, TrimField(price), false, priceValue)) {
        price.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    // Empty when no field was given, so a queued amend can tell no stop price from a stop price of
    // 0.
    std::optional<double> queuedStop;
    if (limitPrice != nullptr) {
        double stopValue = 0;
        if (!CheckStopPrice(TrimField(*limitPrice), stopValue)) {
            limitPrice->placeCaretAtEndAndFocus();
            return kOrderNotSent;
        }
        queuedStop = stopValue;
    }
    std::int32_t current = 0;
    if (!CheckQuantity(TrimField(currentQuantity), current)) {
        currentQuantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setQuantity(static_cast<std::uint32_t>(current));
    std::int32_t wanted = 0;
    if (!CheckQuantity(TrimField(newQuantity), wanted)) {
        newQuantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    // An amend may keep or lower the lots but not raise them: from 5 lots, 5 and 3 pass and 6 is
    // refused. Equal lots allow a change of price alone.
    if (wanted > current) {
        ShowMessage(LoadLocalizedString(kTextNewQuantityAboveOld));
        newQuantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }

    // Queued before the cancel goes, with that cancel: the withdrawal's reply may come before
    // the cancel's answer, and only that cancel's acceptance lets the re-input go. A cancel that
    // does not go out must not leave its re-input behind; an earlier amend whose cancel is on its
    // way is kept.
    std::shared_ptr<const AgentExecutor::PendingAmend> earlier;
    executor_.takePendingAmend(orderNumber, earlier);
    executor_.queuePendingAmend(detail, priceValue, queuedStop, wanted, order);
    const int result = Submit(order, 1);
    // An exit while its outcome is unknown names the amend, not a bare cancel.
    if (result == 0) Requests().MarkAmend(order.Get(), priceValue);
    // A refused cancel removes the entry queued above and restores the earlier one, together with
    // the cancel it belongs to.
    if (result != 0) {
        std::shared_ptr<const AgentExecutor::PendingAmend> dropped;
        executor_.takePendingAmend(orderNumber, dropped);
        if (earlier)
            executor_.queuePendingAmend(earlier->order, earlier->price, earlier->limitPrice,
                                        earlier->quantity, earlier->cancel);
    }
    return result;
}

// Builds the re-input from the original order's party and type plus the values given. It runs no
// field checks and asks nothing; AmendOrder checks the typed values before it queues them. An
// absent price or stop price is left unset.
int OrderActionHelper::SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail,
                                        std::optional<double> price,
                                        std::optional<double> stopPrice, std::int32_t quantity) {
    // Nothing open is nothing to re-input (and a negative count must never become unsigned).
    if (!detail || quantity <= 0) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::IContract> contract;
    detail->getContract(std::addressof(contract));
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(contract);
    if (!order) return kOrderNotSent;
    order->setAction(kRequestReinput);
    CopyOrderParty(*detail, *order);
    if (const auto type = detail->getOrderTypeId(); type.HasValue())
        order->setOrderType(static_cast<std::uint32_t>(type.value));
    if (price) order->setPrice(*price);
    order->setQuantity(static_cast<std::uint32_t>(quantity));
    if (stopPrice) order->setStopPrice(*stopPrice);
    order->setAdvisory(false);
    return Submit(order, 1);
}

// Places a limit order from plain values, without a confirmation and without touching last_ or
// lastSent_. Refusals by the contract and account checks are still told; the guard on the numbers
// refuses silently.
int OrderActionHelper::PlaceOrderValues(const std::wstring& contract, const std::wstring& account,
                                        int side, double price, double stopPrice,
                                        std::int32_t quantity, int sessionFlag) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(contract, found)) return kOrderNotSent;
    // Unchecked values still never reach the wire as a wrapped count or a NaN.
    if (quantity <= 0 || side < 0 || !std::isfinite(price) || !std::isfinite(stopPrice))
        return kOrderNotSent;
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setAction(kRequestPlace);
    order->setSide(static_cast<std::uint32_t>(side));
    order->setInputSource(kOrderClassNormal);
    order->setAhft(static_cast<std::uint32_t>(sessionFlag));
    order->setAccount(account.c_str());
    std::wstring accountCode, aeCode;
    qmx::ZqSharedPtrT<api::IAccount> accountFound;
    if (!CheckAccount(account, IsLocal(*found), accountCode, aeCode, accountFound))
        return kOrderNotSent;
    order->setAe(aeCode.c_str());
    order->setPrice(price);
    order->setQuantity(static_cast<std::uint32_t>(quantity));
    order->setOrderType(kOrderTypeLimit);
    order->setStopPrice(stopPrice);
    order->setAdvisory(false);
    return Submit(order, 0);
}

// Serves both a person and a rule; interactive adds the link test and the confirmation and picks
// request kind 1 instead of 0. With no edit fields to focus, error reports the field at fault to
// the caller.
int OrderActionHelper::PlaceQuickOrder(const std::wstring& contract, const std::wstring& account,
                                       int orderType, int side, const std::wstring& price,
                                       bool hasStopPrice, const std::wstring& stopPrice,
                                       const std::wstring& quantity, int sessionFlag,
                                       const std::wstring& orderClass, bool interactive,
                                       int* error) {
    int ignored = 0;
    int& fieldError = error != nullptr ? *error : ignored;
    fieldError = kFieldErrorNotSent;
    // A rule's order (not interactive) goes to the library, which answers it as not sent.
    if (interactive && TellIfLinkDown()) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(contract, found)) {
        fieldError = kFieldErrorContract;
        return kOrderNotSent;
    }
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setAction(kRequestPlace);
    order->setSide(static_cast<std::uint32_t>(side));
    order->setOrderType(static_cast<std::uint32_t>(orderType));
    order->setAhft(static_cast<std::uint32_t>(sessionFlag));
    order->setInputSource(orderClass.c_str());
    order->setAdvisory(false);

    if (!CheckOrderAccount(*order, account, IsLocal(*found))) {
        fieldError = kFieldErrorAccount;
        return kOrderNotSent;
    }
    double priceValue = 0;
    if (!CheckPrice(found, price, false, priceValue)) {
        fieldError = kFieldErrorPrice;
        return kOrderNotSent;
    }
    order->setPrice(priceValue);
    std::int32_t quantityValue = 0;
    if (!CheckQuantity(quantity, quantityValue)) {
        fieldError = kFieldErrorQuantity;
        return kOrderNotSent;
    }
    order->setQuantity(static_cast<std::uint32_t>(quantityValue));
    // hasStopPrice decides, not the text, so an empty stop price with the flag set is refused. A
    // bad stop price is reported as a price error, like the limit price.
    if (hasStopPrice) {
        double stopValue = 0;
        if (!CheckStopPrice(stopPrice, stopValue)) {
            fieldError = kFieldErrorPrice;
            return kOrderNotSent;
        }
        order->setStopPrice(stopValue);
    }
    if (interactive && !ConfirmPlace(order, account, contract, priceValue, side, quantityValue)) {
        fieldError = kFieldErrorNotSent;
        return kOrderNotSent;
    }
    Remember(account, contract, priceValue, side, quantityValue);
    const int result = Send(order, interactive ? 1 : 0);
    fieldError = result == 0 ? kFieldErrorNone : kFieldErrorAgent;
    return result;
}

// Common body of placing and replacing a stop order. checksOnly runs the same checks and returns 0
// before anything is sent, so 0 then means only that the entry would pass. No confirmation is
// asked here.
int OrderActionHelper::StopOrder(int kind, const std::wstring& stopOrderNo, int side,
                                 EditField& account, EditField& contract, EditField& triggerPrice,
                                 int triggerObject, int triggerCondition,
                                 const std::wstring& contractCode, const std::wstring& limitPrice,
                                 EditField& quantity, EditField* markup, int sessionFlag,
                                 bool checksOnly) {
    const std::wstring contractText = TrimField(contract);
    const std::wstring givenCode = api::TrimText(contractCode);
    // A replacement uses only the given code, and CheckContract refuses it when that is empty. A
    // new stop falls back to the contract field, so the order and its trigger then share one
    // contract.
    const std::wstring code =
        kind == kRequestReplaceStop || !givenCode.empty() ? givenCode : contractText;
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(code, found)) {
        contract.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setAction(kind);
    if (kind == kRequestReplaceStop) order->setOrderNumber(stopOrderNo.c_str());
    order->setSide(static_cast<std::uint32_t>(side));
    order->setOrderType(kOrderTypeLimit);
    // The trigger contract comes from the field, while the order itself was created on the
    // contract looked up from code; the two can differ.
    order->setTriggerContract(contractText.c_str());
    order->setInputSource(kOrderClassStop);
    order->setAhft(static_cast<std::uint32_t>(sessionFlag));

    if (!CheckOrderAccount(*order, TrimField(account), IsLocal(*found))) {
        account.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }

    double trigger = 0;
    if (!CheckPrice(found, TrimField(triggerPrice), false, trigger)) {
        triggerPrice.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setStopPrice(trigger);

    const std::wstring limitText = api::TrimText(limitPrice);
    // An empty limit text with a markup field derives the price from the trigger: at trigger 20000
    // and markup 10, side 1 gives 20010 and any other side 19990. A markup that does not parse
    // leaves the price at the trigger. Without a markup field, an empty limit text is refused by
    // CheckPrice.
    double priceValue = trigger;
    if (limitText.empty() && markup != nullptr) {
        const OptionalDouble points = ParseOptionalDouble(TrimField(*markup));
        if (points && std::isfinite(*points))
            priceValue = side == 1 ? trigger + *points : trigger - *points;
    } else if (!CheckPrice(found, limitText, false, priceValue)) {
        // The limit price comes as plain text with no field of its own, so the caret goes to the
        // trigger price.
        triggerPrice.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setPrice(priceValue);

    std::int32_t quantityValue = 0;
    if (!CheckQuantity(TrimField(quantity), quantityValue)) {
        quantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setQuantity(static_cast<std::uint32_t>(quantityValue));
    order->setStopCompareSide(triggerObject);
    order->setStopCompareDirection(triggerCondition);
    if (checksOnly) return 0;
    return Send(order, 0);
}

int OrderActionHelper::PlaceStopOrder(int side, EditField& account, EditField& contract,
                                      EditField& triggerPrice, int triggerObject,
                                      int triggerCondition, const std::wstring& contractCode,
                                      const std::wstring& limitPrice, EditField& quantity,
                                      EditField& markup, int sessionFlag) {
    return StopOrder(kRequestPlaceStop, {}, side, account, contract, triggerPrice, triggerObject,
                     triggerCondition, contractCode, limitPrice, quantity, &markup, sessionFlag);
}

int OrderActionHelper::AmendStopOrder(const std::wstring& stopOrderNo, int side, EditField& account,
                                      EditField& contract, EditField& triggerPrice,
                                      int triggerObject, int triggerCondition,
                                      const std::wstring& contractCode,
                                      const std::wstring& limitPrice, EditField& quantity,
                                      int sessionFlag, bool checksOnly) {
    // No markup field is passed, so an amended stop order must be given its limit price.
    return StopOrder(kRequestReplaceStop, api::TrimText(stopOrderNo), side, account, contract,
                     triggerPrice, triggerObject, triggerCondition, contractCode, limitPrice,
                     quantity, nullptr, sessionFlag, checksOnly);
}

// Sets only the contract, number and account of the stop order; no side, price or quantity. The
// contract still has to pass CheckContract, including the trading right.
int OrderActionHelper::WithdrawStopOrder(const qmx::ZqSharedPtrT<api::IStopOrderDetail>& stop) {
    if (!stop) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(api::TrimText(TextOrEmpty(stop->getOrderContract())), found))
        return kOrderNotSent;
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    SetText(&api::ISingleOrder::setOrderNumber, *order, stop->getOrderNumber());
    order->setAction(kRequestWithdrawStop);
    SetText(&api::ISingleOrder::setAccount, *order, stop->getAccount());
    return Submit(order, 0);
}

// Sends a limit order that names the stop order it comes from. checksOnly ends after the field
// checks, before the confirmation, so the user is not asked and last_ is not changed.
int OrderActionHelper::ConvertStopToOrder(const std::wstring& stopOrderNo, int side,
                                          EditField& account, EditField& contract, EditField& price,
                                          EditField& quantity, int sessionFlag, bool checksOnly) {
    const std::wstring contractText = TrimField(contract);
    qmx::ZqSharedPtrT<api::IContract> found;
    if (!CheckContract(contractText, found)) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setAction(kRequestStopToOrder);
    order->setSide(static_cast<std::uint32_t>(side));
    order->setOrderType(kOrderTypeLimit);
    const std::wstring number = api::TrimText(stopOrderNo);
    order->setOrderNumber(number.c_str());
    order->setAhft(static_cast<std::uint32_t>(sessionFlag));
    order->setInputSource(kOrderClassNormal);
    order->setAdvisory(false);

    const std::wstring accountText = TrimField(account);
    if (!CheckOrderAccount(*order, accountText, IsLocal(*found))) {
        account.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    double priceValue = 0;
    if (!CheckPrice(found, TrimField(price), false, priceValue)) {
        price.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setPrice(priceValue);
    // The one price entered serves as both the limit and the stop price of the request.
    order->setStopPrice(priceValue);
    std::int32_t quantityValue = 0;
    if (!CheckQuantity(TrimField(quantity), quantityValue)) {
        quantity.placeCaretAtEndAndFocus();
        return kOrderNotSent;
    }
    order->setQuantity(static_cast<std::uint32_t>(quantityValue));
    if (checksOnly) return 0;
    if (!ConfirmPlace(order, accountText, contractText, priceValue, side, quantityValue))
        return kOrderNotSent;
    Remember(accountText, contractText, priceValue, side, quantityValue);
    return Submit(order, 1);
}

int OrderActionHelper::Submit(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                              std::int32_t requestKind) {
    if (!agent_ || !order) return kOrderNotSent;
    // Noted as it goes, with the books as they are now: what its answer or, failing that, the
    // books will be read against.
    Requests().NoteSend(*agent_, order);
    const int result = agent_->placeOrder(order, requestKind);
    // A nonzero result means the agent did not take the request, so its note is dropped; otherwise
    // the ledger would keep an entry with no answer to come. Callers get the agent's code back
    // unchanged.
    if (result != 0) Requests().Drop(order.Get());
    return result;
}

// Submit plus a record of the order in lastSent_. It is set before the send, so it holds the order
// even when the agent refuses it.
int OrderActionHelper::Send(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                            std::int32_t requestKind) {
    lastSent_ = order;
    return Submit(order, requestKind);
}

// Wraps the values as fields so that StopOrder applies its usual checks to them. The contract
// serves both as the trigger contract and as the order's code.
int OrderActionHelper::PlaceStopOrderValues(int side, const std::wstring& account,
                                            const std::wstring& contract, double trigger,
                                            int triggerObject, int triggerCondition, double price,
                                            std::int32_t quantity, int sessionFlag) {
    ValueField accountField(account), contractField(contract);
    ValueField triggerField(PriceValueText(trigger)), quantityField(FormatInt(quantity));
    return StopOrder(kRequestPlaceStop, {}, side, accountField, contractField, triggerField,
                     triggerObject, triggerCondition, contract, PriceValueText(price),
                     quantityField, nullptr, sessionFlag);
}

// Withdraws a stop order from its number, account and contract alone. An empty number is refused
// without a message, before the contract is looked up.
int OrderActionHelper::WithdrawStopOrderNumber(const std::wstring& contract,
                                               const std::wstring& account,
                                               const std::wstring& stopOrderNo) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (stopOrderNo.empty() || !CheckContract(contract, found)) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setOrderNumber(stopOrderNo.c_str());
    order->setAction(kRequestWithdrawStop);
    order->setAccount(account.c_str());
    return Send(order, 0);
}

// Cancels an order from given values, with no order detail to copy from; no price is set. Testing
// the quantity before the cast keeps a negative count from wrapping.
int OrderActionHelper::WithdrawOrderNumber(const std::wstring& contract,
                                           const std::wstring& account, const std::wstring& orderNo,
                                           int side, std::int32_t quantity) {
    qmx::ZqSharedPtrT<api::IContract> found;
    if (orderNo.empty() || quantity <= 0 || !CheckContract(contract, found)) return kOrderNotSent;
    qmx::ZqSharedPtrT<api::ISingleOrder> order = NewOrder(found);
    if (!order) return kOrderNotSent;
    order->setOrderNumber(orderNo.c_str());
    order->setAction(kRequestCancel);
    order->setSide(static_cast<std::uint32_t>(side));
    order->setInputSource(kOrderClassNormal);
    order->setAccount(account.c_str());
    order->setQuantity(static_cast<std::uint32_t>(quantity));
    order->setOrderType(kOrderTypeLimit);
    order->setAdvisory(false);
    return Send(order, 0);
}

}  // namespace dorvane::vexa::frontend
