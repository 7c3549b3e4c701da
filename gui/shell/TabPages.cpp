#include "gui/shell/TabPages.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace dorvane::vexa::frontend {

namespace {

constexpr int kItemHeight = 20;
constexpr int kItemPadding = 12;

QColor FromColorRef(unsigned c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

MarkedTabBar::MarkedTabBar(bool multiRow, QWidget* parent) : QWidget(parent), multiRow_(multiRow) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

int MarkedTabBar::addTab(const QString& text) {
    texts_.push_back(text);
    dirty_ = true;
    if (current_ < 0) current_ = 0;
    update();
    return count() - 1;
}

QString MarkedTabBar::tabText(int index) const {
    return index >= 0 && index < count() ? texts_[static_cast<std::size_t>(index)] : QString();
}

void MarkedTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    dirty_ = true;
    update();
}

void MarkedTabBar::setMark(int index, unsigned colour) {
    mark_ = index;
    markColour_ = colour;
    update();
}

void MarkedTabBar::click(int index) {
    if (index < 0 || index >= count()) return;
    const bool changed = index != current_;
    setCurrentIndex(index);
    if (changed && onSelected) onSelected(index);
}

QRect MarkedTabBar::tabRect(int index) const {
    layoutItems();
    return index >= 0 && index < count() ? rects_[static_cast<std::size_t>(index)] : QRect();
}

int MarkedTabBar::itemsHeight() const {
    layoutItems();
    int bottom = 0;
    for (const QRect& r : rects_) bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

void MarkedTabBar::resizeEvent(QResizeEvent*) {
    dirty_ = true;
}

// Rows fill from the top; like a multi-line tab control, the row holding the selected item
// moves next to the pages (the bottom row), and every row is stretched to the full width.
void MarkedTabBar::layoutItems() const {
    if (!dirty_) return;
    dirty_ = false;
    rects_.assign(texts_.size(), QRect());
    const QFontMetrics fm(font());
    const int width = std::max(1, this->width());
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = fm.horizontalAdvance(texts_[static_cast<std::size_t>(i)]) + kItemPadding;
        if (multiRow_ && used > 0 && used + w > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
    }
    // The selected item's row goes to the bottom.
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        if (std::find(rows[r].begin(), rows[r].end(), current_) != rows[r].end()) {
            std::swap(rows[r], rows.back());
            break;
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int natural = 0;
        for (int i : rows[r])
            natural += fm.horizontalAdvance(texts_[static_cast<std::size_t>(i)]) + kItemPadding;
        const bool stretch = multiRow_ && rows.size() > 1;
        int x = 0;
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const int i = rows[r][k];
            int w = fm.horizontalAdvance(texts_[static_cast<std::size_t>(i)]) + kItemPadding;
            if (stretch && natural > 0) {
                w = k + 1 == rows[r].size() ? width - x : w * width / natural;
            }
            rects_[static_cast<std::size_t>(i)] =
                QRect(x, static_cast<int>(r) * kItemHeight, w, kItemHeight);
            x += w;
        }
    }
}

void MarkedTabBar::paintEvent(QPaintEvent*) {
    layoutItems();
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    for (int i = 0; i < count(); ++i) {
        QRect r = rects_[static_cast<std::size_t>(i)];
        const bool selected = i == current_;
        if (!selected) r.adjust(0, 2, 0, 0);
        painter.fillRect(r, selected ? palette().color(QPalette::Window) : face);
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.topLeft(), r.topRight());
        painter.setPen(dark);
        painter.drawLine(r.topRight(), r.bottomRight());
        // The caption 3 pixels right and 2 down of the item's corner.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         texts_[static_cast<std::size_t>(i)]);
        if (i == mark_) {
            const QRect item = rects_[static_cast<std::size_t>(i)];
            painter.fillRect(QRect(QPoint(item.right() + 1 - 22, item.top() + 2),
                                   QPoint(item.right() + 1 - 3 - 1, item.bottom() + 1 - 2 - 1)),
                             FromColorRef(markColour_));
        }
    }
}

void MarkedTabBar::mousePressEvent(QMouseEvent* event) {
    layoutItems();
    for (int i = 0; i < count(); ++i) {
        if (rects_[static_cast<std::size_t>(i)].contains(event->position().toPoint())) {
            click(i);
            return;
        }
    }
}

}  // namespace dorvane::vexa::frontend
