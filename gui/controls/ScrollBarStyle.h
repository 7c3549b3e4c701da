#pragma once
#include <QProxyStyle>
#include <QSet>
#include <QString>

// The program's style: the platform's own look, with scroll bars drawn once per look. The
// raster engine hands any fill of 96 or more spans to Qt's worker threads and waits for them;
// a scroll bar's gradients and edge lines are such fills, so drawing one bar costs 0.4-0.8 ms
// where idle processors wake slowly, and a list that gains a row repaints both its bars though
// they mostly look as before. A bar's look follows from its size, state, palette and the places
// of its parts: one drawing, kept, serves every bar that looks the same.
namespace dorvane::vexa::frontend {

class CachedScrollBarStyle final : public QProxyStyle {
public:
    // Over `base` (taken over), or the application's default style.
    explicit CachedScrollBarStyle(QStyle* base = nullptr) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;

    // Scroll bars the base style has drawn (each look once, while it stays in the cache).
    int drawings() const { return drawings_; }

private:
    mutable int drawings_ = 0;
    // Looks that leave pixels uncovered: blending a kept drawing would not match drawing
    // them in place, so they are drawn in place.
    mutable QSet<QString> translucent_;
};

// Makes CachedScrollBarStyle the application's style, once; later calls keep it.
void InstallProgramStyle();

}  // namespace dorvane::vexa::frontend
