/*
 * Compares the pixel width of a caption's text with the width its widget leaves for it, on a
 * laid-out window. CutCaptions shows the window, lets Qt settle the layouts and starts a
 * depth-first walk of the widget tree. For a label, button or group box, a measuring function
 * works out the text as drawn and its room. Text wider than that room is added to one shared list,
 * which Describe turns into readable lines.
 */
#include "CaptionCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>
#include <sstream>

namespace vexa_test {

namespace {

// The text a control shows for a caption with '&' marks: "&&" is one '&', a lone '&' marks the
// next letter and takes no room.
QString Shown(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stepping over the mark appends whatever follows it, so "Save && E&xit" becomes "Save &
        // Exit". A '&' at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The widest line decides, so a two-line caption of 40 and 65.3 pixels needs 65. Rounding is to
// the nearest pixel: 65.5 would need 66.
int Needed(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A fraction of a pixel past the room is the last glyph's blank side.
    return static_cast<int>(std::lround(widest));
}

// Hidden on purpose (not merely not shown yet); a stacked widget's pages count, for each is
// shown in turn.
bool HiddenOnPurpose(const QWidget& widget) {
    if (qobject_cast<QStackedWidget*>(widget.parentWidget()) != nullptr) return false;
    // A widget not shown yet has the hidden state too; the explicit flag, set by a show or hide
    // call, tells the two apart.
    return widget.testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           widget.testAttribute(Qt::WA_WState_Hidden);
}

bool Shows(const QWidget& widget, const QWidget& top) {
    for (const QWidget* w = &widget; w != nullptr && w != &top; w = w->parentWidget())
        if (HiddenOnPurpose(*w)) return false;
    return true;
}

struct Measure {
    QString text;
    int room = 0;
};

bool MeasureLabel(const QLabel& label, Measure& m) {
    if (label.wordWrap() || label.text().isEmpty()) return false;
    if (label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return false;
    // QLabel reads '&' as a shortcut mark only when it has a buddy; without one the '&' is drawn
    // as text.
    m.text = label.buddy() != nullptr ? Shown(label.text()) : label.text();
    const int margin = label.margin();
    int indent = label.indent();
    // With a negative indent QLabel picks its own: half an 'x' with a frame, none without.
    if (indent < 0)
        indent = label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    const Qt::Alignment align = label.alignment();
    // Centred text gets no indent. A left-aligned label with 100 pixels of contents, margin 2 and
    // indent 4 has 100 - 4 - 4 = 92 left.
    const int indents = (align & (Qt::AlignLeft | Qt::AlignRight)) ? indent : 0;
    m.room = label.contentsRect().width() - 2 * margin - indents;
    return true;
}

bool MeasureButton(const QAbstractButton& button, Measure& m) {
    if (button.text().isEmpty()) return false;
    m.text = Shown(button.text());
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle* style = button.style();
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        m.room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, &button).width();
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        m.room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).width();
    } else if (qobject_cast<const QPushButton*>(&button) != nullptr) {
        if (static_cast<const QPushButton&>(button).isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect contents =
            style->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        int room = contents.width();
        // The icon shares the contents with the text: a 16 pixel icon takes 20 with its gap.
        if (!button.icon().isNull()) room -= button.iconSize().width() + 4;
        m.room = room;
    } else {
        // A button that draws itself: its frame's two pixels each side.
        m.room = button.width() - 4;
    }
    return true;
}

bool MeasureGroupBox(const QGroupBox& box, Measure& m) {
    if (box.title().isEmpty()) return false;
    m.text = Shown(box.title());
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(box.alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The style places the title beside the check box, so the check box has to be named here for
    // the label's rectangle to leave room for it.
    if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat()) option.features |= QStyleOptionFrame::Flat;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The title is drawn in its label rectangle, and nothing of it outside the box.
    m.room = label.intersected(box.rect()).width();
    return true;
}

void Visit(QWidget& widget, QWidget& top, const std::string& window, std::vector<CutCaption>& cut) {
    for (QObject* child : widget.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Skipping a child drops its whole subtree. Child windows are left out because they are
        // not laid out inside this one.
        if (w == nullptr || w->isWindow() || !Shows(*w, top)) continue;
        Measure m;
        bool measured = false;
        if (auto* label = qobject_cast<QLabel*>(w))
            measured = MeasureLabel(*label, m);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            measured = qobject_cast<QToolButton*>(w) == nullptr && MeasureButton(*button, m);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            measured = MeasureGroupBox(*box, m);
        if (measured) {
            const int needed = Needed(w->font(), m.text);
            if (needed > m.room)
                cut.push_back(CutCaption{window,
                                         w->objectName().isEmpty()
                                             ? std::string(w->metaObject()->className())
                                             : w->objectName().toStdString(),
                                         m.text.toStdString(), needed, m.room});
        }
        // Runs for unmeasured widgets as well, since a plain container may hold captions deeper
        // down.
        Visit(*w, top, window, cut);
    }
}

}  // namespace

std::vector<CutCaption> CutCaptions(QWidget& top, const std::string& window) {
    const bool wasShown = top.isVisible();
    if (!wasShown) top.show();
    // Layouts act on posted events, so widget sizes are not settled until these are handled;
    // measuring has to come after this and hiding last.
    QApplication::processEvents();
    std::vector<CutCaption> cut;
    Visit(top, top, window, cut);
    if (!wasShown) top.hide();
    return cut;
}

std::string Describe(const std::vector<CutCaption>& cut) {
    std::ostringstream out;
    for (const CutCaption& c : cut)
        out << c.window << " control " << c.control << " \"" << c.text << "\": needs " << c.needed
            << " px, has " << c.room << "\n";
    return out.str();
}

}  // namespace vexa_test
