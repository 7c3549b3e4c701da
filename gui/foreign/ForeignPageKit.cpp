/*
 * Builds labels in Arial with an optional filled background, and converts dialog units and list
 * sizes into rectangles, so that pages using these helpers share one look and scale.
 */
#include "gui/foreign/ForeignPageKit.h"

#include <QPalette>

#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend::foreign_kit {

QLabel* ArialLabel(int controlId, const QString& text, int height, int weight, ColorRef colour,
                   QWidget* parent, const ColorRef* background) {
    auto* label = window_kit::Named(new QLabel(text, parent), controlId);
    label->setFont(ToQFont(L"Arial", height, weight));
    window_kit::PaintText(*label, colour);
    SetLabelBackground(*label, background);
    return label;
}

void SetLabelBackground(QLabel& label, const ColorRef* background) {
    QPalette palette = label.palette();
    // A null background leaves the palette's Window colour alone and only turns the fill off, so a
    // label coloured earlier shows its parent behind it again.
    if (background != nullptr) palette.setColor(QPalette::Window, ToQColor(*background));
    label.setAutoFillBackground(background != nullptr);
    label.setPalette(palette);
}

QRect Du(int x, int y, int width, int height) {
    return info_kit::Du(x, y, width, height);
}

Rect WindowRect(const QWidget& list) {
    return Rect{0, 0, list.width(), list.height()};
}

}  // namespace dorvane::vexa::frontend::foreign_kit
