#include "gui/settings/SettingsWindows.h"

#include "gui/settings/LocalMonthCodeFrm.h"
#include "gui/settings/LocalOCOSettingFrm.h"

namespace dorvane::vexa::frontend {

SettingsWindows::SettingsWindows(SettingsContext& context, EventBridge& bridge,
                                 const UIMetrics& metrics)
    : context_(context), bridge_(bridge), metrics_(metrics) {}

SettingsWindows::~SettingsWindows() = default;

std::shared_ptr<LocalOCOSettingFrm> SettingsWindows::showLocalOCOSettingFrm() {
    if (!ocoSetting_) {
        ocoSetting_ = std::make_shared<LocalOCOSettingFrm>(context_, bridge_, metrics_, nullptr);
        ocoSetting_->CreateFrame();
    }
    return ocoSetting_;
}

void SettingsWindows::showLocalMonthCodeFrm(QWidget* mainView) {
    if (!monthCode_) {
        monthCode_ = std::make_shared<LocalMonthCodeFrm>(context_, bridge_, metrics_, nullptr);
        monthCode_->CreateFrame(mainView);
    }
    monthCode_->show();
}

}  // namespace dorvane::vexa::frontend
