#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IAgent.h"
#include "api/include/IContract.h"
#include "gui/common/OrderTypeCodes.h"
#include "gui/services/windowkit/EntryControls.h"

// Helpers the main view, the order ticket, the trade windows and the tab pages share: tab
// switching and the contract broadcast to pages, the account combo boxes, the order-entry
// fields with their order-type map, and the main panel's rules for a loaded contract and a
// picked price. GUI thread only.
namespace dorvane::vexa::frontend {

class AccountQuickSearchTable;
class EventBridge;
class MessageRouter;
class UserSettings;

// Entry index of the type combo box -> order-type id of that entry.
using OrderTypeMap = std::unordered_map<int, int>;

inline constexpr int kTextPriceCaption = 5244;      // "PRICE"
inline constexpr int kTextStopPriceCaption = 5246;  // the price edit holds the trigger price
inline constexpr int kTextContractNotTradable = 5198;

// The order-entry controls (ids shared by the main panel and the order ticket). `advisory`
// is the main panel's only (may be null); the others must be set.
struct OrderEntryFields {
    TextWindowControl* priceCaption = nullptr;  // 1054
    TextWindowControl* contract = nullptr;      // 1010
    TextWindowControl* price = nullptr;         // 1018
    TextWindowControl* quantity = nullptr;      // 1020
    TextWindowControl* limitPrice = nullptr;    // 1031
    WindowControl* typeCaption = nullptr;       // 1056
    ComboBoxControl* type = nullptr;            // 1043
    WindowControl* limitCaption = nullptr;      // 1057
    WindowControl* limitSpin = nullptr;         // 1033
    CheckBoxControl* markupBy = nullptr;        // 1156
    TextWindowControl* markupValue = nullptr;   // 1157
    CheckBoxControl* auctionOrder = nullptr;    // 1024
    CheckBoxControl* tPlusOne = nullptr;        // 1030
    CheckBoxControl* advisory = nullptr;        // 1027
};

// Hides (and then tells) every page but `index`, then tells and shows that one.
void ShowTabPage(const std::vector<PageWindow*>& pages, MessageRouter& router, int index);
// Sends every page the contract code (WM_VEXA_PAGES_SET_CONTRACT).
void BroadcastContractToPages(const std::vector<PageWindow*>& pages, MessageRouter& router,
                              const std::wstring& code);

// Lists the account ids of the quick-search table, keeping the combo's text.
void FillAccountCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table);
// The selected entry (or the typed text), a nick name replaced by its account id (letter case
// ignored). False with message 5363 when the agent does not know the account, and nothing
// broadcast; a known one is broadcast when asked.
bool SelectAccountFromCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table,
                            EventBridge* bridge, api::IAgent* agent,
                            qmx::ZqSharedPtrT<api::IAccount>& account, bool broadcast);
// The typed text, a nick name replaced by its account id (letter case ignored): false without a
// message when empty, false with message 5363 when unknown.
bool ResolveAccountFromCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table,
                             api::IAgent* agent);
// ResolveAccountFromCombo for a text of its own: `text` becomes the nick name's account id.
bool ResolveTypedAccount(const AccountQuickSearchTable& table, api::IAgent* agent,
                         std::wstring& text);

// An account box's text as typed names an account the agent knows, other than the one the window
// applied last: an order sent now would go to an account the window does not show. No message.
bool IsOtherKnownAccount(const std::wstring& typed, const std::wstring& applied,
                         api::IAgent* agent);

// Price caption "PRICE"; empty contract, price, quantity and limit price; the type and
// limit-price controls hidden.
void ResetOrderEntryFields(const OrderEntryFields& fields);
// "0" with Auction Order checked; else the contract's last price; else "0".
void FillPriceWithLast(api::IAgent* agent, const OrderEntryFields& fields);
// Puts the contract into the fields: code, last price, the default quantity, and the
// controls of its kind (local, option or foreign futures with the exchange's order types).
void LoadContractIntoOrderEntry(api::IAgent* agent, const UserSettings& settings,
                                const qmx::ZqSharedPtrT<api::IContract>& contract,
                                OrderTypeMap& orderTypes, const OrderEntryFields& fields);
// The type combo's selection changed: quantity 1, then the price and limit-price controls of
// the chosen type.
void ApplyOrderTypeSelection(api::IAgent* agent, const OrderTypeMap& orderTypes,
                             const OrderEntryFields& fields);

// What the main view does with a code loaded into its quote part; the view runs the steps.
struct QuoteContractLoad {
    qmx::ZqSharedPtrT<api::IContract> contract;  // empty: unknown, the panel stays cleared
    bool showNotTradable = false;  // message 5198 (also for a known contract without quotes)
    bool miniIndex = false;        // best depth columns captioned "B -M" and "A -M"
    bool ownDepthFont = false;     // a listed product: the depth list's own font
    bool subscribe = false;        // its prices are subscribed ("TOP")
    std::wstring name;             // the contract name label
};
QuoteContractLoad ResolveQuoteContract(api::IAgent* agent, const std::wstring& code);

// Picked prices reach the order entry only while it trades the contract the quote part shows.
bool AcceptsPickedPrice(const qmx::ZqSharedPtrT<api::IContract>& quoteContract,
                        const qmx::ZqSharedPtrT<api::IContract>& orderContract);
// The price edit's text for a price choice: with Auction Order "0"; choices 0 (a bid cell) and
// 1 (an ask cell) read `text` as the price ("0" when it is no number); other choices read it
// as a contract code and take its best bid (17), last price (18) or best ask (others): "0"
// without a price record, empty when the record lacks that price. With "Markup By" the points
// are added for choices 0, 17 and 18 and taken off for the others.
std::wstring PriceChoiceText(api::IAgent* agent, const std::wstring& text, int choice,
                             bool auctionOrder, bool markupBy, int markupPoints);

}  // namespace dorvane::vexa::frontend
