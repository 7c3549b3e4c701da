/*
 * Adapts a Qt line edit and the application controller to TextControl and AppContext; both
 * adapters hold plain references, so the edit and the controller must outlive them.
 */
#pragma once
#include <QLineEdit>
#include <memory>
#include <string>

#include "gui/common/ApiViews.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/controller/ApplicationController.h"

// What the shared contract look-ups read of a window: a code edit and the user's rights.
namespace dorvane::vexa::frontend {

class LineEditText final : public TextControl {
public:
    explicit LineEditText(QLineEdit& edit) : edit_(edit) {}
    std::wstring GetText() const override { return edit_.text().toStdWString(); }
    void SetText(const std::wstring& text) override { window_kit::SetEditText(edit_, text); }

private:
    QLineEdit& edit_;
};

class ControllerAppContext final : public AppContext {
public:
    explicit ControllerAppContext(ApplicationController& controller) : controller_(controller) {}
    std::shared_ptr<const AccountProfile> getAccountProfile() const override {
        // The controller's non-const overload is chosen here and returns by value; binding to a
        // const reference keeps that temporary alive until the return.
        const auto& profile = controller_.getAccountProfile();
        // Null while the controller holds no profile, otherwise a new wrapper on each call.
        return profile ? std::make_shared<ApiAccountProfile>(profile) : nullptr;
    }

private:
    ApplicationController& controller_;
};

}  // namespace dorvane::vexa::frontend
