#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/include/IAccount.h"
#include "api/include/IAgent.h"
#include "api/include/IContract.h"
#include "api/include/IOrderDetail.h"
#include "api/include/ISingleOrder.h"
#include "gui/common/EditSteppers.h"
#include "gui/common/OrderTypeCodes.h"
#include "gui/settings/FormReaders.h"
#include "gui/settings/SettingsContext.h"

// The one order service of the program: every window that places, amends, cancels or
// withdraws an order goes through it. It checks what the user typed (showing one message per
// refusal and moving the focus to the field that failed), asks the advisory and confirmation
// questions, fills an ISingleOrder and hands it to the agent. The gateway's answer arrives
// later as events; nothing here waits for the network.
//
// Everything runs on the GUI thread.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class UserSettings;

// Which field of a one-click order or an entry check failed, or what became of the order.
using FieldError = std::int32_t;
inline constexpr FieldError kFieldErrorNone = 0;     // handed to the agent, accepted
inline constexpr FieldError kFieldErrorAgent = 1;    // handed to the agent, refused
inline constexpr FieldError kFieldErrorNotSent = 2;  // not sent (e.g. confirmation refused)
inline constexpr FieldError kFieldErrorAccount = 4;
inline constexpr FieldError kFieldErrorContract = 5;
inline constexpr FieldError kFieldErrorQuantity = 6;
inline constexpr FieldError kFieldErrorPrice = 7;  // the price, or a one-click stop price

// Request kinds of ISingleOrder::setAction.
enum OrderRequestKind : std::int32_t {
    kRequestPlace = 1,
    kRequestPlaceStop = 2,
    kRequestCancel = 3,
    kRequestWithdrawStop = 4,
    kRequestReinput = 5,
    kRequestReplaceStop = 6,  // withdraw a stop-limit order, then place a new one
    kRequestStopToOrder = 7,  // withdraw a stop-limit order, then place a normal order
};

// Every action refused before anything was sent returns this.
inline constexpr int kOrderNotSent = static_cast<int>(0x83000001u);
inline constexpr std::uint32_t kSessionTPlusOne = 512;
inline constexpr wchar_t kOrderClassNormal[] = L"NC";
inline constexpr wchar_t kOrderClassStop[] = L"OS";

// The fixed account-state message (the same in every language).
inline constexpr wchar_t kAccountStateError[] = L"Account State Error !";

// A check box as the order service sees it.
class CheckField {
public:
    virtual ~CheckField() = default;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
};

// While one lives, what the order service's checks refuse is kept here instead of shown: the
// orders a rule sends by itself (an OCO leg, an automatic rule's order) ask nothing, and the
// rule tells the refusal once, after the event that made it send. GUI thread only.
class KeepRefusals {
public:
    KeepRefusals();
    ~KeepRefusals();
    KeepRefusals(const KeepRefusals&) = delete;
    KeepRefusals& operator=(const KeepRefusals&) = delete;
    // The refusals' messages, in the order they came; empty when none.
    const std::wstring& text() const { return text_; }

private:
    std::wstring text_;
    std::wstring* previous_;
};

// Entry index of an order-type combo box -> order-type code; each order-entry window owns one.
using OrderTypeMap = std::unordered_map<int, int>;

// What the order service needs of the application controller. The controller implements it
// and must outlive the service.
class OrderServiceHost {
public:
    virtual ~OrderServiceHost() = default;
    // The logged-in user's settings: the [Form] switches PromptPrice, PromptStockFuturesPrice,
    // PromptDuplicateOrder, PromptPlaceOrder and the numbers WarningPrice and WaningPercent.
    virtual UserSettings& getUserSettings() = 0;
    // The logged-in user's profile as the controller keeps it: the trading rights the contract
    // check asks for (empty: no right).
    virtual qmx::ZqSharedPtrT<api::IAccountProfile> getAccountProfile() = 0;
    // Shows the order progress window modally in its confirmation role for `order`
    // (confirmation on, sent on, `duplicate` choosing the duplicate wording). True on OK;
    // Cancel and the close box give false. `duplicate` is read when the window opens and again
    // when the idle lock's hold shows it again: orders sent meanwhile change the last one.
    virtual bool confirmOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                              const std::function<bool()>& duplicate) = 0;
};

// Runs the two advisory notices modally (the program's are the dialogs of AdvisoryNotices.h;
// tests answer through window_kit::SetDialogRunner).
class AdvisoryNoticeRunner {
public:
    virtual ~AdvisoryNoticeRunner() = default;
    // The staff declaration: true when the user answers "Yes".
    virtual bool confirmAdvisoryDeclaration() = 0;
    // The client reminder; whatever closes it, the order is not sent.
    virtual void showAdvisoryReminder() = 0;
};

class OrderActionHelper final : public QuickOrderPlacer {
public:
    // Makes the one service (once, after the executor has started) and keeps it as the
    // instance; a second call returns the first object. Neither pointer is owned.
    static OrderActionHelper* Create(OrderServiceHost* host, AgentExecutor* executor);
    // The object made by Create, or nullptr before it.
    static OrderActionHelper* Instance();
    // Forgets the instance (the program's end; tests).
    static void Destroy();

    // Takes the agent from the executor and its profile; the last-order memory starts empty.
    // `notices` (not owned) replaces the dialogs of AdvisoryNotices.h; nullptr keeps them.
    OrderActionHelper(OrderServiceHost& host, AgentExecutor& executor,
                      AdvisoryNoticeRunner* notices = nullptr);
    ~OrderActionHelper() override;
    OrderActionHelper(const OrderActionHelper&) = delete;
    OrderActionHelper& operator=(const OrderActionHelper&) = delete;

    // ---- checks: each refusal shows one message (unless noted) and returns false.

    // Empty, unknown, quote-only, or (silently) no trading right for the contract's market.
    bool CheckContract(const std::wstring& code, qmx::ZqSharedPtrT<api::IContract>& contract);
    // The contract check refuses a contract the user has no right to trade without a word;
    // a window that would only move the focus then asks this first. For a known, tradable
    // contract without the right: "Contract NOT Tradable" is shown and true returned. The
    // code is looked up as it stands.
    bool TellMissingTradingRight(const std::wstring& code);
    // `localContract` is the contract's own flag. Out: the code to send (local or foreign
    // code), the AE code and the account.
    bool CheckAccount(const std::wstring& code, bool localContract, std::wstring& accountCode,
                      std::wstring& aeCode, qmx::ZqSharedPtrT<api::IAccount>& account);
    // A whole number from 1 to the profile's largest order quantity; the text as it stands.
    bool CheckQuantity(const std::wstring& text, std::int32_t& quantity);
    // A number from -100000 to 100000; with `checkDeviation` the deviation prompt may ask.
    bool CheckPrice(const qmx::ZqSharedPtrT<api::IContract>& contract, const std::wstring& text,
                    bool checkDeviation, double& price);
    bool CheckStopPrice(const std::wstring& text, double& stopPrice);
    // Whether this order repeats the last one sent (only while PromptDuplicateOrder is on).
    void CheckDuplicate(const std::wstring& account, const std::wstring& contract, double price,
                        std::int32_t side, std::int32_t quantity, bool& duplicate) const;

    // Entry checks over edit fields (trimmed in place first). On failure the failing field
    // has the focus and `fieldError` says which it was.
    bool CheckContractAndAccount(EditField& contract, EditField& account, FieldError& fieldError);
    bool CheckContractAndAccount(EditField& contract, EditField& account, FieldError& fieldError,
                                 qmx::ZqSharedPtrT<api::IContract>& contractOut);
    bool CheckAlertEntry(EditField& contract, EditField& account, EditField& price,
                         FieldError& fieldError);
    bool CheckStoredOrderEntry(EditField& contract, EditField& account, EditField& price,
                               EditField& quantity, FieldError& fieldError);
    // `price` is the stop's trigger price. Also the markup must be a number (as typed): an empty
    // or other text is told ("Please enter number for Markup By.") and takes the focus.
    bool CheckStopOrderEntry(EditField& contract, EditField& account, EditField& price,
                             EditField& quantity, EditField& markup, FieldError& fieldError);

    // While the gateway link is down, says so (kept by a KeepRefusals) and returns true: the
    // action asks nothing and sends nothing. A session the server ended is told by the order's
    // OK instead. Every operation the trader starts asks it first, before any question.
    bool TellIfLinkDown() const;

    // The done-order notice gate: true for the user's own login, and for a login the
    // supervisor oversees (value 0) before 04:00 or from 17:15 on (platform/Clock.h).
    static bool IsOutsideCheckedHours(AgentExecutor& executor,
                                      const qmx::ZqSharedPtrT<api::IAccountProfile>& profile,
                                      const std::wstring& account);

    // ---- operations: kOrderNotSent when refused before the agent, else placeOrder's result.

    // BUY (side 1) and SELL (side 0) of the order panel and the order ticket. `stopPrice` is
    // the limit-price field, given only while it is visible; `advisory` only by the order
    // panel (it is cleared when it was ticked).
    int PlaceOrderFromTicket(int side, EditField& account, const FormCombo& orderType,
                             EditField& contract, EditField& price, EditField& quantity,
                             EditField* stopPrice, const CheckField& auctionOrder,
                             const CheckField& tPlusOne, CheckField* advisory,
                             const OrderTypeMap& orderTypes);
    // Cancels the order as it stands; with `confirm` the confirmation asks first.
    int CancelOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order, bool confirm);
    // Sends a cancel of the current quantity and queues the changed order in the executor
    // under the order number; the hub re-inputs it (SendPendingAmend) when the withdrawal
    // arrives. `limitPrice` only while the amend window shows it. 0 lets the window hide.
    int AmendOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order, EditField& price,
                   EditField* limitPrice, EditField& currentQuantity, EditField& newQuantity);
    // The re-input of a queued amend: no check, no confirmation.
    int SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                         std::optional<double> price, std::optional<double> stopPrice,
                         std::int32_t quantity);
    // An order from plain values: contract and account checked, no confirmation.
    int PlaceOrderValues(const std::wstring& contract, const std::wstring& account, int side,
                         double price, double stopPrice, std::int32_t quantity, int sessionFlag);
    // The one-click order of the trade windows, the function-key page and the price alerts.
    // The texts are checked as they stand (not trimmed). `error` (may be null) takes the
    // FieldError: the callers focus their contract field on 5 and account field on 4.
    int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account, int orderType,
                        int side, const std::wstring& price, bool hasStopPrice,
                        const std::wstring& stopPrice, const std::wstring& quantity,
                        int sessionFlag, const std::wstring& orderClass, bool interactive,
                        int* error) override;
    // A stop-limit order. `contractCode` (when not empty) names the contract, else the
    // contract field does; an empty `limitPrice` takes trigger ± markup.
    int PlaceStopOrder(int side, EditField& account, EditField& contract, EditField& triggerPrice,
                       int triggerObject, int triggerCondition, const std::wstring& contractCode,
                       const std::wstring& limitPrice, EditField& quantity, EditField& markup,
                       int sessionFlag);
    int WithdrawStopOrder(const qmx::ZqSharedPtrT<api::IStopOrderDetail>& stopOrder);
    // The same from plain values (the OCO rules' legs): a stop order of `contract` that it
    // triggers itself, at `price` once the trigger is met.
    int PlaceStopOrderValues(int side, const std::wstring& account, const std::wstring& contract,
                             double trigger, int triggerObject, int triggerCondition, double price,
                             std::int32_t quantity, int sessionFlag);
    int WithdrawStopOrderNumber(const std::wstring& contract, const std::wstring& account,
                                const std::wstring& stopOrderNo);
    // Withdraws the open quantity (at most `quantity`) of an order known by its number.
    int WithdrawOrderNumber(const std::wstring& contract, const std::wstring& account,
                            const std::wstring& orderNo, int side, std::int32_t quantity);
    // The order the last operation handed to the agent (its answer names it).
    const qmx::ZqSharedPtrT<api::ISingleOrder>& LastSentOrder() const { return lastSent_; }
    // With `checksOnly`, AmendStopOrder and ConvertStopToOrder run their checks (a refusal is
    // told and its field focused) and send nothing, asking nothing: 0 when the fields would go
    // out. A window checks its fields so before it asks the user to go on.
    int AmendStopOrder(const std::wstring& stopOrderNo, int side, EditField& account,
                       EditField& contract, EditField& triggerPrice, int triggerObject,
                       int triggerCondition, const std::wstring& contractCode,
                       const std::wstring& limitPrice, EditField& quantity, int sessionFlag,
                       bool checksOnly = false);
    // Replaces a stop-limit order by a normal order at the price (sent as price and stop).
    int ConvertStopToOrder(const std::wstring& stopOrderNo, int side, EditField& account,
                           EditField& contract, EditField& price, EditField& quantity,
                           int sessionFlag, bool checksOnly = false);

    const qmx::ZqSharedPtrT<api::IAgent>& getAgent() const { return agent_; }

private:
    struct LastOrder {
        std::wstring account;
        std::wstring contract;
        double price = 0;
        std::int32_t side = 0;
        std::int32_t quantity = 0;
    };
    bool HasTradingRight(const api::IContract& contract);
    qmx::ZqSharedPtrT<api::ISingleOrder> NewOrder(
        const qmx::ZqSharedPtrT<api::IContract>& contract);
    bool AskAdvisory(CheckField* advisory, bool& isAdvisory);
    // Checks the account typed for an order and names it and its AE on the order.
    bool CheckOrderAccount(api::ISingleOrder& order, const std::wstring& account,
                           bool localContract);
    // The user's go-ahead where the settings ask for one, told whether the order repeats the
    // last one.
    bool ConfirmPlace(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                      const std::wstring& account, const std::wstring& contract, double price,
                      std::int32_t side, std::int32_t quantity);
    void Remember(const std::wstring& account, const std::wstring& contract, double price,
                  std::int32_t side, std::int32_t quantity);
    int StopOrder(int kind, const std::wstring& stopOrderNo, int side, EditField& account,
                  EditField& contract, EditField& triggerPrice, int triggerObject,
                  int triggerCondition, const std::wstring& contractCode,
                  const std::wstring& limitPrice, EditField& quantity, EditField* markup,
                  int sessionFlag, bool checksOnly = false);

    OrderServiceHost& host_;
    AgentExecutor& executor_;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    qmx::ZqSharedPtrT<api::IAccountProfile> profile_;
    // Hands the order to the agent and remembers it as the last one sent.
    int Send(const qmx::ZqSharedPtrT<api::ISingleOrder>& order, std::int32_t requestKind);
    // Hands the order to the agent. A new order that gets a window is noted with the books as
    // they are (SentOrders), for the case that its answer never comes.
    int Submit(const qmx::ZqSharedPtrT<api::ISingleOrder>& order, std::int32_t requestKind);

    LastOrder last_;
    AdvisoryNoticeRunner* notices_;
    qmx::ZqSharedPtrT<api::ISingleOrder> lastSent_;
};

}  // namespace dorvane::vexa::frontend
