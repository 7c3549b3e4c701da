/*
 * Keeps a page's window handle in a dynamic property of its widget; a page that was never given
 * one reads back as 0.
 */
#include "gui/common/TabPageMakers.h"

#include <QVariant>
#include <QWidget>

namespace dorvane::vexa::frontend {

namespace {
constexpr char kPageHandleProperty[] = "vexaPageHandle";
}  // namespace

void SetPageHandle(QWidget& page, WindowHandle handle) {
    page.setProperty(kPageHandleProperty, QVariant::fromValue<qulonglong>(handle));
}

WindowHandle PageHandle(const QWidget& page) {
    return static_cast<WindowHandle>(page.property(kPageHandleProperty).toULongLong());
}

}  // namespace dorvane::vexa::frontend
