#pragma once
#include <QLineEdit>
#include <QObject>
#include <functional>
#include <memory>

#include "api/include/IContract.h"
#include "gui/common/ApiViews.h"
#include "gui/common/EditSteppers.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/UIMetrics.h"

class QLabel;
class QWidget;

// Small pieces the order windows share: the mouse wheel over a number field, a field's side
// colour, and the price step of an API contract.
namespace dorvane::vexa::frontend {

// Calls `step` (true for up) for every wheel turn over `edit` while `enabled` answers true;
// the turn is eaten then.
void StepOnWheel(QLineEdit& edit, std::function<bool()> enabled, std::function<void(bool)> step);

// The window's background in a COLORREF colour (the text colour: window_kit::PaintText).
void PaintBackground(QWidget& window, ColorRef colour);

// One tick of `contract` up or down on the edit (nothing without a contract).
void StepPriceOf(QLineEdit& edit, const qmx::ZqSharedPtrT<api::IContract>& contract, bool up);
void StepQuantityOf(QLineEdit& edit, bool up);

}  // namespace dorvane::vexa::frontend
