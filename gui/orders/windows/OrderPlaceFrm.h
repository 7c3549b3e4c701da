#pragma once
#include <QDialog>
#include <memory>

#include <unordered_map>
#include "gui/orders/windows/OrderTicketRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The order ticket: one contract, one account, a price and a quantity, and BUY and SELL that
// hand the fields to the order service. Up to five exist; closing only hides one and the
// controller reuses it. It follows the main panel's contract and price unless Locked, and is
// topmost only while its on-top box is ticked.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class CButtonEx;
class OrderActionHelper;
struct OrderEntryFields;

class OrderPlaceFrm final : public QDialog, public PopupWindowBase<IOrderPlaceFrm> {
public:
    OrderPlaceFrm(ApplicationController& controller, AgentExecutor& executor,
                  OrderActionHelper* helper = nullptr, QWidget* parent = nullptr);
    ~OrderPlaceFrm() override;

    // Builds and fills the window (hidden), subscribed to settings changes.
    void CreateModeless();

    bool TakeClosedFlag() override;
    bool NeedsPlacement() const override { return needsPlacement_; }
    bool IsClosed() const override { return closed_; }
    void Shutdown() override;
    void GetLayout(SavedWindowRecord& record) const override;
    void SetLayout(const SavedWindowRecord& record) override;
    void SetContract(const std::wstring& code) override;
    void SetPrice(std::optional<double> price) override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    // BUY (1) and SELL (0).
    int OnPlace(int side);
    void OnAuctionToggled();
    // Enter or a pick: the account is taken and, with `broadcast`, told to every window.
    void OnAccountSelected(bool broadcast = true);
    void OnContractSearch();
    void OnAccountSearch();

    const qmx::ZqSharedPtrT<api::IContract>& contract() const { return contract_; }
    int accountColour() const { return accountColour_; }
    QLineEdit* Edit(int id) const;
    QCheckBox* Box(int id) const;
    QComboBox* Combo(int id) const;
    QLabel* Label(int id) const;
    CButtonEx* Button(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowAccount(const qmx::ZqSharedPtrT<api::IAccount>& account);
    // The account typed in the box, when the agent knows it and another account's holder is
    // named, is applied to this ticket alone: BUY and SELL tell no other window.
    void FollowTypedAccount();
    void ResolveTypedContract();
    void ApplyMarkupSettings();
    OrderEntryFields Fields();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    bool closed_ = true;
    bool needsPlacement_ = true;
    bool markupTicked_ = false;
    bool built_ = false;
    int accountColour_ = 0;
    std::wstring shownAccount_;  // whose holder the line under the account box names
    qmx::ZqSharedPtrT<api::IContract> contract_;
    std::unordered_map<int, int> orderTypes_;  // type combo entry -> order type
    struct Adapters;
    std::unique_ptr<Adapters> adapters_;
};

}  // namespace dorvane::vexa::frontend
