#include "gui/settings/SettingsWindows.h"

#include <QPointer>

#include "gui/common/WindowKit.h"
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
        // The main view it is placed in deletes it with its own children when it goes first (the
        // program ends its windows before its controller): whichever ends first ends it.
        auto* frame = new LocalMonthCodeFrm(context_, bridge_, metrics_, nullptr);
        monthCode_ = std::shared_ptr<LocalMonthCodeFrm>(
            frame, [alive = QPointer<LocalMonthCodeFrm>(frame)](LocalMonthCodeFrm*) {
                delete alive.data();
            });
        monthCode_->CreateFrame(mainView);
    }
    window_kit::ShowInFront(*monthCode_);
}

}  // namespace dorvane::vexa::frontend
