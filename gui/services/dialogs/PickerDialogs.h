#pragma once
#include <memory>

#include "gui/common/WindowServices.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/dialogs/PickerSource.h"

// The shared code's modal pickers (SearchDialogs): OpenAccountSearch, OpenContractSearch and
// the settings pages reach the account and contract pickers through this; the main view's "S"
// buttons call RunAccountSearch / RunContractSearch(true, ...) the same way.
namespace dorvane::vexa::frontend {

class PickerDialogs final : public SearchDialogs {
public:
    // Both must outlive the object.
    PickerDialogs(const UIMetrics& metrics, PickerSource& source)
        : metrics_(metrics), source_(source) {}
    bool RunContractSearch(bool showForeignTab,
                           std::shared_ptr<const ContractView>& chosen) override;
    bool RunAccountSearch(std::shared_ptr<const AccountView>& chosen) override;

private:
    const UIMetrics& metrics_;
    PickerSource& source_;
};

}  // namespace dorvane::vexa::frontend
