/*
 * Draws push buttons by hand and offers a second button that reports a press directly to a
 * handler. The setters of the first store colour, font, captions and the enabled state, and
 * paintEvent turns these into pixels in layers: frame, fill, hover outline, icon, then text. Mouse
 * moves raise a hover flag that a short timer or the pointer leaving lowers again. The caption
 * setters, SetBackColor and paintEvent share one mutex, released in the setters before a repaint
 * is requested.
 */
#include "gui/controls/ButtonEx.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

CButtonEx::CButtonEx(QWidget* parent) : QPushButton(parent), hoverTimer_(new QTimer(this)) {
    // Without tracking, Qt sends move events only while a mouse button is held, and the hover
    // frame would not appear on plain movement.
    setMouseTracking(true);
    // The hover notice comes a moment after the last move and clears the flag without a
    // repaint: the frame shows while the mouse moves over the button.
    hoverTimer_->setSingleShot(true);
    hoverTimer_->setInterval(1);
    connect(hoverTimer_, &QTimer::timeout, this, [this] { hovering_ = false; });
}

// Requests no repaint, so a new look appears with the next paint.
void CButtonEx::SetColorAndFont(ColorRef background, const std::wstring& face, int height,
                                int weight) {
    background_ = ToQColor(background);
    font_ = ToQFont(face, height, weight);
}

void CButtonEx::SetBackColor(ColorRef background) {
    {
        std::lock_guard lock(mutex_);
        background_ = ToQColor(background);
    }
    update();
}

void CButtonEx::UseCaptionPair(bool usePair) {
    std::lock_guard lock(mutex_);
    drawWindowText_ = !usePair;
}

void CButtonEx::SetCaptionPair(const std::wstring& upper, const std::wstring& lower) {
    {
        std::lock_guard lock(mutex_);
        upper_ = upper;
        lower_ = lower;
    }
    update();
}

// paintEvent goes by enabled_, not isEnabled(), so a plain setEnabled() would leave the fill and
// the icon mode as they were.
void CButtonEx::EnableAndRepaint(bool enable) {
    setEnabled(enable);
    enabled_ = enable ? 1 : 0;
    update();
}

void CButtonEx::paintEvent(QPaintEvent*) {
    std::lock_guard lock(mutex_);
    QPainter painter(this);
    QRect r = rect();
    DrawPushButtonFrame(painter, r);
    // One pixel in on each side, so that the fill and the hover lines leave the outermost edge of
    // the frame visible.
    r.adjust(1, 1, -1, -1);
    if (enabled_ != 0) {
        if (background_) painter.fillRect(r, *background_);
        if (hovering_) {
            const int l = r.left(), t = r.top(), right = r.right(), b = r.bottom();
            painter.setPen(ToQPen(LineStyle::Solid, 1, kHoverFrameColor));
            painter.drawLine(l, t, right, t);
            painter.drawLine(right, t, right, b);
            painter.drawLine(l, t, l, b);
            painter.drawLine(l, b, right, b);
        }
    } else {
        painter.fillRect(r, ToQColor(kDisabledButtonColor));
    }
    if (font_) painter.setFont(*font_);
    painter.setPen(palette().color(QPalette::ButtonText));
    // A picture sits at the left edge, the text centred in the room beside it.
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect place(r.left() + 2, r.top() + (r.height() - size.height()) / 2, size.width(),
                          size.height());
        icon().paint(&painter, place, Qt::AlignCenter,
                     enabled_ != 0 ? QIcon::Normal : QIcon::Disabled);
        // The text gets what remains: with r starting at 1 and a 16 pixel icon, the icon covers 3
        // to 18 and the text starts at 20.
        r.setLeft(place.right() + 2);
    }
    if (drawWindowText_) {
        painter.drawText(r, ToQtTextFlags(0x1 | 0x4 | 0x20), text());
    } else {
        // Rectangle coordinates as the button's own: the upper half ends at half the bottom.
        const int left = r.left(), top = r.top(), right = r.left() + r.width();
        const int bottom = r.top() + r.height();
        // For a button 30 high, top is 1, bottom 29 and half 14: the upper text gets rows 1 to 13,
        // the lower 15 to 28. The -1 terms are there because QRect includes both corner points.
        const int half = bottom / 2;
        painter.drawText(QRect(QPoint(left, top), QPoint(right - 1, half - 1)),
                         ToQtTextFlags(0x1 | 0x8 | 0x20), QString::fromStdWString(upper_));
        painter.drawText(QRect(QPoint(left, half + 1), QPoint(right - 1, bottom - 1)),
                         ToQtTextFlags(0x1 | 0x20), QString::fromStdWString(lower_));
    }
}

void CButtonEx::mouseMoveEvent(QMouseEvent* event) {
    if (!hovering_) hovering_ = true;
    // Starting a running timer restarts it, so the flag falls only after the moves pause.
    hoverTimer_->start();
    update();
    QPushButton::mouseMoveEvent(event);
}

void CButtonEx::leaveEvent(QEvent* event) {
    hoverTimer_->stop();
    hovering_ = false;
    update();
    QPushButton::leaveEvent(event);
}

CEmbeddedButton::CEmbeddedButton(CallbackHandler* handler, QWidget* parent)
    : QPushButton(parent), handler_(handler) {}

// A left press skips the base class, so the handler runs on press rather than release and
// clicked() is not emitted. With a null handler the press is still consumed.
void CEmbeddedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (handler_) handler_->OnClicked(this);
        event->accept();
        return;  // never pressed down, never clicked
    }
    QPushButton::mousePressEvent(event);
}

}  // namespace dorvane::vexa::frontend
