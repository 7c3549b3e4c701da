/*
 * Paints a scroll bar by copying a picture of it kept in QPixmapCache, and draws it through the
 * base style when no such picture can serve. drawComplexControl first hands over whatever a copy
 * could not reproduce exactly, then builds a key from the bar's look and checks it against the
 * looks known to be translucent before it asks the cache. A look found in neither is drawn once
 * off screen, and is kept only if it covers its whole rectangle.
 */
#include "gui/controls/ScrollBarStyle.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionSlider>

namespace dorvane::vexa::frontend {

namespace {

// Everything the base style's scroll bar drawing reads, the places of its parts included (a
// range that grows by a row seldom moves the slider by a pixel).
QString LookKey(const QStyle& style, const QStyleOptionSlider& bar, const QWidget* widget,
                qreal ratio) {
    // Relative to the bar's own corner, so that equal bars at different places share a key: a
    // slider at (200, 30) in a bar at (200, 0) counts as (0, 30).
    const QRect slider =
        style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, widget)
            .translated(-bar.rect.topLeft());
    return QString::asprintf(
        "vexa-scrollbar:%dx%d:%g:%d:%d:%d:%d:%d:%d:%lld:%d,%d,%d,%d", bar.rect.width(),
        bar.rect.height(), ratio, static_cast<int>(bar.state), static_cast<int>(bar.direction),
        static_cast<int>(bar.orientation), static_cast<int>(bar.subControls),
        static_cast<int>(bar.activeSubControls), bar.minimum == bar.maximum ? 1 : 0,
        static_cast<long long>(bar.palette.cacheKey()), slider.x(), slider.y(), slider.width(),
        slider.height());
}

// Reads each pixel as 32 bits with alpha, so the image must have such a format, as the caller's
// ARGB32 image does.
bool Opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

}  // namespace

void CachedScrollBarStyle::drawComplexControl(ComplexControl control,
                                              const QStyleOptionComplex* option, QPainter* painter,
                                              const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A kept drawing is only exact where it is copied as it was drawn: raster devices, at
    // whole-pixel offsets, plainly composed; transient bars fade and are drawn each time.
    if (control != CC_ScrollBar || bar == nullptr || bar->rect.isEmpty() ||
        painter->paintEngine() == nullptr ||
        painter->paintEngine()->type() != QPaintEngine::Raster ||
        painter->transform().type() > QTransform::TxTranslate || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        styleHint(SH_ScrollBar_Transient, option, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString key = LookKey(*this, *bar, widget, ratio);
    if (translucent_.contains(key)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QPixmap kept;
    if (!QPixmapCache::find(key, &kept)) {
        // Sized in device pixels: a bar of 16 by 200 at ratio 1.5 needs an image of 24 by 300.
        QImage image((QSizeF(bar->rect.size()) * ratio).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels; starting from transparent lets Opaque find the ones
        // the base style leaves untouched.
        image.fill(Qt::transparent);
        {
            // The option's rectangle is in the widget's coordinates, so its corner is moved to the
            // image's origin. The block ends this painter before the image is read and moved from.
            QPainter inner(&image);
            inner.setRenderHints(painter->renderHints());
            inner.translate(-bar->rect.topLeft());
            QProxyStyle::drawComplexControl(control, option, &inner, widget);
        }
        ++drawings_;
        if (!Opaque(image)) {
            // Each new slider place makes a new key, so the set is emptied at 256 entries; a
            // forgotten look costs one more drawing off screen.
            if (translucent_.size() >= 256) translucent_.clear();
            translucent_.insert(key);
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        kept = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, kept);
    }
    painter->drawPixmap(bar->rect.topLeft(), kept);
}

void InstallProgramStyle() {
    // The type check makes a repeated call harmless; setStyle gives the new style to the
    // application, which deletes it.
    if (dynamic_cast<CachedScrollBarStyle*>(QApplication::style()) == nullptr)
        QApplication::setStyle(new CachedScrollBarStyle);
}

}  // namespace dorvane::vexa::frontend
