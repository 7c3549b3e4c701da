#pragma once
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QPainter;
class QRect;
class QTextLayout;

// Draws one-line cell texts as QPainter::drawText(rect, flags, text) does, pixel for pixel,
// but shapes each distinct text once: prices repeat, and shaping is most of drawText's cost.
// Texts it cannot place exactly that way (several lines, mnemonics, tabs, leading or trailing
// blanks, anything outside printable ASCII) go to drawText itself. A one-line text wider than
// its rectangle is drawn cut at its end with an ellipsis (QFontMetrics::elidedText), never cut
// at the rectangle's edge, where what is left of it could read as another text.
namespace dorvane::vexa::frontend {

// `text` as a list shows it in `rect` with `font`: whole, or, when a one-line text's glyphs
// would be cut at the rectangle's left or right edge, shortened at its end with an ellipsis.
QString FittedText(const QFont& font, const QRect& rect, int flags, const QString& text);

class TextLayoutCache {
public:
    TextLayoutCache();
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    // With the painter's font and pen.
    void Draw(QPainter& painter, const QRect& rect, int flags, const QString& text);
    // The same for a text the caller keeps as a wide string (a text met before costs no
    // conversion), cut at `cut` as a painter clipped there would cut it; the clip is only set
    // when the text's ink reaches past `cut`.
    void Draw(QPainter& painter, const QRect& rect, int flags, std::wstring_view text,
              const QRect& cut);

    // Laid-out texts kept at most; the cache starts over when full.
    static constexpr qsizetype kMaxTexts = 2048;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view text) const {
            return std::hash<std::wstring_view>{}(text);
        }
    };
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        QRectF ink;  // the glyphs' pixels, from the line's top left
    };
    template <typename Text>
    static bool Cacheable(int flags, const Text& text);
    // The layout of `text` in the painter's font, laid out on first use.
    const Entry& Find(QPainter& painter, std::wstring_view text);
    void DrawLayout(QPainter& painter, const QRect& rect, int flags, const Entry& entry,
                    const QRect* cut);

    QFont font_;
    int dpi_ = 0;
    std::unordered_map<std::wstring, Entry, Hash, std::equal_to<>> layouts_;
};

}  // namespace dorvane::vexa::frontend
