#pragma once
#include <QFont>
#include <QHash>
#include <QString>
#include <memory>

class QPainter;
class QRect;
class QTextLayout;

// Draws one-line cell texts as QPainter::drawText(rect, flags, text) does, pixel for pixel,
// but shapes each distinct text once: prices repeat, and shaping is most of drawText's cost.
// Texts it cannot place exactly that way (several lines, mnemonics, tabs, leading or trailing
// blanks, anything outside printable ASCII) go to drawText itself.
namespace dorvane::vexa::frontend {

class TextLayoutCache {
public:
    TextLayoutCache();
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    // With the painter's font and pen.
    void Draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

    // Laid-out texts kept at most; the cache starts over when full.
    static constexpr qsizetype kMaxTexts = 2048;

private:
    static bool Cacheable(int flags, const QString& text);
    QFont font_;
    int dpi_ = 0;
    QHash<QString, std::shared_ptr<QTextLayout>> layouts_;
};

}  // namespace dorvane::vexa::frontend
