/*
 * Runs a search picker modally for the length of one call and reduces its outcome to a bool plus
 * the chosen view.
 */
#include "gui/services/dialogs/PickerDialogs.h"

#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/AccountSearchFrm.h"
#include "gui/services/dialogs/ContractSearchFrm.h"

namespace dorvane::vexa::frontend {

bool PickerDialogs::RunContractSearch(bool showForeignTab,
                                      std::shared_ptr<const ContractView>& chosen) {
    ContractSearchFrm picker(source_, showForeignTab);
    if (picker.DoModal() != kIdOk) return false;
    std::shared_ptr<const ContractView> contract = picker.GetSelectedContract();
    // Confirming without a selection counts as a cancel and leaves `chosen` unchanged.
    if (!contract) return false;
    chosen = std::move(contract);
    return true;
}

bool PickerDialogs::RunAccountSearch(std::shared_ptr<const AccountView>& chosen) {
    AccountSearchFrm picker(metrics_, source_);
    // Any result but kIdCancel goes on to the selection, whose own code decides.
    if (picker.DoModal() == kIdCancel) return false;
    return picker.GetSelectedAccount(chosen) == 0;
}

}  // namespace dorvane::vexa::frontend
