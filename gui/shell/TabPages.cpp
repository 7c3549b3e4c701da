/*
 * Draws a bar of tab items, one of them current and at most one marked, and shows the same items
 * to assistive tools. Mouse, arrow keys and the accessible press action all end in click, which
 * changes the current item and then calls onSelected. Changes to the items, the selection or the
 * size only set dirty_; layoutItems works out rects_ again when painting, a mouse press or a
 * geometry query next needs them. The accessible objects hold no copy of the captions or
 * rectangles but ask the bar each time.
 */
#include "gui/shell/TabPages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <set>

namespace dorvane::vexa::frontend {

namespace {

constexpr int kItemHeight = 20;
// Added to the caption's width to give an item's natural width, before any stretching.
constexpr int kItemPadding = 12;

// Red is in the lowest byte and blue in the third: 0x0000FF gives (255, 0, 0), red, and 0x00FFFF
// gives (255, 255, 0), yellow.
QColor FromColorRef(unsigned c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// One item of the bar as assistive tools see it: a page tab named by its caption (without the
// blanks that only reserve width), selected when it is the current item, pressed to select it.
class MarkedTabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MarkedTabAccessible(MarkedTabBar* bar, int index) : bar_(bar), index_(index) {}
    int index() const { return index_; }

    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // An item is no QObject of its own; tools find its place through parent() and the bar's
    // child().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? bar_->tabText(index_).trimmed() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        const QRect r = bar_->tabRect(index_);
        // Tools expect screen coordinates, while tabRect is relative to the bar.
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = bar_->currentIndex() == index_;
        // Keyboard focus belongs to the bar as a whole, so the current item is reported as the
        // focused one.
        s.focused = s.selected && bar_->hasFocus();
        s.invisible = !bar_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Goes through click, so onSelected runs just as for the mouse.
        if (name == pressAction() && isValid()) bar_->click(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null when the bar is destroyed, so an item that outlives it reports itself invalid
    // instead of reaching into freed memory.
    QPointer<MarkedTabBar> bar_;
    int index_;
};

// The bar itself: a page tab list whose children are its items.
class MarkedTabBarAccessible final : public QAccessibleWidget {
public:
    explicit MarkedTabBarAccessible(MarkedTabBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~MarkedTabBarAccessible() override {
        // The items were registered with QAccessible by child(), so they have to be deleted there
        // by id.
        for (QAccessible::Id id : tabs_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }
    // Items are made on first demand and then kept, so an index gives the same object each time;
    // indexOfChild relies on that. Asking for index 3 first grows tabs_ to four ids, of which 0 to
    // 2 stay 0, meaning not made yet.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (static_cast<std::size_t>(index) >= tabs_.size())
            tabs_.resize(static_cast<std::size_t>(index) + 1, 0);
        QAccessible::Id& id = tabs_[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new MarkedTabAccessible(bar(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || child->role() != QAccessible::PageTab) return -1;
        const int index = static_cast<const MarkedTabAccessible*>(child)->index();
        // Compares the objects themselves: an item of another bar may carry the same index but is
        // not this bar's child.
        return this->child(index) == child ? index : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (bar()->tabRect(i).contains(local)) return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

private:
    MarkedTabBar* bar() const { return static_cast<MarkedTabBar*>(widget()); }
    // Mutable because child() is const by Qt's interface and yet fills it.
    mutable std::vector<QAccessible::Id> tabs_;
};

// The bars alive. Qt asks the factory about every object it meets, some of them half built or
// half destroyed, which no cast may touch; a bar is known by its address.
std::set<const QObject*>& LiveBars() {
    static std::set<const QObject*> bars;
    return bars;
}

// Returning null for other objects leaves them to Qt's other factories. The cast is made only
// after the address was found in LiveBars().
QAccessibleInterface* MarkedTabBarFactory(const QString&, QObject* object) {
    return LiveBars().count(object) != 0
               ? new MarkedTabBarAccessible(static_cast<MarkedTabBar*>(object))
               : nullptr;
}

}  // namespace

MarkedTabBar::MarkedTabBar(bool multiRow, QWidget* parent) : QWidget(parent), multiRow_(multiRow) {
    // The static's initializer runs once in the process, with the first bar, so later bars do not
    // install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&MarkedTabBarFactory);
        return true;
    }();
    (void)factoryInstalled;
    LiveBars().insert(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
}

MarkedTabBar::~MarkedTabBar() {
    // Must come before the QWidget part is destroyed: a query during that time then finds no bar,
    // and the factory does not cast a half destroyed object.
    LiveBars().erase(this);
}

int MarkedTabBar::addTab(const QString& text) {
    texts_.push_back(text);
    dirty_ = true;
    // The first item becomes current by itself, without a call to onSelected.
    if (current_ < 0) current_ = 0;
    update();
    return count() - 1;
}

QString MarkedTabBar::tabText(int index) const {
    return index >= 0 && index < count() ? texts_[static_cast<std::size_t>(index)] : QString();
}

// Selects without calling onSelected, so code can set the item without being told of its own
// change. An index out of range or already current changes nothing.
void MarkedTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == current_) return;
    current_ = index;
    // The selection decides which row is at the bottom, so the rectangles may change with it.
    dirty_ = true;
    update();
    announceCurrent();
}

void MarkedTabBar::announceCurrent() {
    if (!QAccessible::isActive() || current_ < 0) return;
    QAccessibleEvent selection(this, QAccessible::Selection);
    // The child number is the item's index, the same one child() of the bar's accessible object
    // takes.
    selection.setChild(current_);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current_);
        QAccessible::updateAccessibility(&focus);
    }
}

// There is one mark at a time: a new one replaces the last, and an index no item has, such as -1,
// shows none.
void MarkedTabBar::setMark(int index, unsigned colour) {
    mark_ = index;
    markColour_ = colour;
    update();
}

void MarkedTabBar::click(int index) {
    if (index < 0 || index >= count()) return;
    // Compared before setCurrentIndex overwrites current_. Choosing the current item again
    // therefore stays silent, and onSelected already sees the new selection.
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
    // QRect's bottom() is the last row of pixels inside, hence the 1: two rows cover 0 to 39 and
    // give 40. With no items the height is 0.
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
        // The test of used keeps an item wider than the bar in a row by itself instead of leaving
        // an empty row before it. Without multiRow_ the items run on past the right edge.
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
            // The two rows change places and the others stay: with three rows and the selection in
            // the first, the order becomes 2, 1, 0. A selection already in the last row needs no
            // swap.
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
                // Widths grow in proportion, and the last item takes what integer division left
                // over. Natural widths 50, 50 and 60 in a bar 200 wide become 62, 62 and 76, so
                // the row ends exactly at the edge.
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
        // Items not selected start 2 pixels lower, so the selected one stands out above them.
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
            // Takes the full rectangle, not r, so the mark is equally high on a selected and an
            // unselected item. For an item 100 wide at the bar's top left corner it covers x 78 to
            // 96 and y 2 to 17.
            const QRect item = rects_[static_cast<std::size_t>(i)];
            painter.fillRect(QRect(QPoint(item.right() + 1 - 22, item.top() + 2),
                                   QPoint(item.right() + 1 - 3 - 1, item.bottom() + 1 - 2 - 1)),
                             FromColorRef(markColour_));
        }
        // The focused item shows the focus frame inside its edges.
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(3, 3, -3, -2);
            focus.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

// As a native tab control: the neighbouring item, no wrap at either end.
void MarkedTabBar::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Other keys, and arrows with a modifier, go to the base class so that they can still serve
    // the parent widget.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // click refuses an index out of range, which is what stops the step at both ends: from item 4
    // of five, Right asks for 5 and nothing happens. The key still counts as handled.
    click(current_ + step);
    event->accept();
}

void MarkedTabBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // Qt sees the focus arrive at the bar only; this tells assistive tools which item has it.
    announceCurrent();
}

void MarkedTabBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void MarkedTabBar::mousePressEvent(QMouseEvent* event) {
    // An item may have been added or selected since the last paint, so the rectangles are brought
    // up to date before the hit test.
    layoutItems();
    for (int i = 0; i < count(); ++i) {
        if (rects_[static_cast<std::size_t>(i)].contains(event->position().toPoint())) {
            click(i);
            return;
        }
    }
}

}  // namespace dorvane::vexa::frontend
