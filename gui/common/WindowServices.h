#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"

// What the list and window helpers use of the agent, the application and the windows. The
// shell adapts the API library's objects and its Qt windows to these; tests implement them.
namespace dorvane::vexa::frontend {

// An order list as the trading data holds it.
class OrderListSource {
public:
    virtual ~OrderListSource() = default;
    virtual int getCount() const = 0;
    // nullptr when the order at `index` cannot be handed out.
    virtual std::shared_ptr<const OrderView> getItem(int index) const = 0;
};

// The agent's contract, subscription and account services.
class ContractAgent {
public:
    virtual ~ContractAgent() = default;
    // nullptr when no contract has the code.
    virtual std::shared_ptr<const ContractView> getContract(const std::wstring& code) = 0;
    virtual bool isLocal(const ContractView& contract) const = 0;
    virtual void subscribeContract(const std::wstring& code, const std::wstring& kind,
                                   int flags) = 0;
    virtual void unsubscribeContract(const std::wstring& code, const std::wstring& kind) = 0;
    virtual bool getAccountCounts(int& local, int& foreign) = 0;
    virtual bool getAccounts(bool includeForeign,
                             std::vector<std::shared_ptr<const AccountView>>& accounts) = 0;
};

// Hands out the agent for one call; nullptr when there is none (before login, at exit).
class ContractAgentSource {
public:
    virtual ~ContractAgentSource() = default;
    virtual std::shared_ptr<ContractAgent> getAgent() = 0;
};

class AccountProfile {
public:
    virtual ~AccountProfile() = default;
    virtual bool hasLocalTradingRight() const = 0;
    virtual bool hasForeignTradingRight() const = 0;
};

// The application as the helpers see it.
class AppContext {
public:
    virtual ~AppContext() = default;
    // nullptr before login.
    virtual std::shared_ptr<const AccountProfile> getAccountProfile() const = 0;
};

// A window or control with a text: an edit field, a static text, a window caption.
class TextControl {
public:
    virtual ~TextControl() = default;
    virtual std::wstring GetText() const = 0;
    virtual void SetText(const std::wstring& text) = 0;
};

// A window that can be kept above the others while a dialog of its own is open.
class TopmostWindow {
public:
    virtual ~TopmostWindow() = default;
    virtual void SetTopmost(bool topmost) = 0;
};

// The modal contract and account search dialogs.
class SearchDialogs {
public:
    virtual ~SearchDialogs() = default;
    // True with a contract when the user chose one and confirmed.
    virtual bool RunContractSearch(bool showForeignTab,
                                   std::shared_ptr<const ContractView>& chosen) = 0;
    // True with an account when the dialog was not cancelled and an account was chosen.
    virtual bool RunAccountSearch(std::shared_ptr<const AccountView>& chosen) = 0;
};

}  // namespace dorvane::vexa::frontend
