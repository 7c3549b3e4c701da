#pragma once
// What a user meets in the windows' edit and combo boxes, driven as a user drives them: a click
// into the box, keys typed, Enter, a click elsewhere. Shared by the window suites, each of which
// runs the drills over its own boxes.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <ostream>

// Test failures show the texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace vexa_test {

// Shows the box's window and makes it the active one, so that clicks move the keyboard focus.
inline void ActivateWindowOf(QWidget& box) {
    QWidget* window = box.window();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

// Clicks into the edit, selects what it holds and types `keys` over it.
inline void TypeInto(QLineEdit& edit, const char* keys) {
    ActivateWindowOf(edit);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, keys);
}
inline void TypeInto(QComboBox& combo, const char* keys) {
    TypeInto(*combo.lineEdit(), keys);
}

// Clicks into the box's edit, selects what it holds, then types `keys` and Enter where the
// keyboard sends them: to the window's focus widget. An editable box is its edit's focus proxy,
// so the keys reach the box and the box hands them to its edit without the edit's event filters
// (a key sent straight to the edit, as TypeInto does, passes them).
inline void TypeAndEnterAsTheKeyboardSends(QComboBox& combo, const QString& keys) {
    TypeInto(combo, "");
    QWidget* focus = combo.window()->focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, keys);
    QTest::keyClick(focus, Qt::Key_Return);
}

// The entries of a combo box in list order.
inline QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    return entries;
}

// The accounts the drills list, in table order.
inline const wchar_t* const kDrillAccounts[] = {L"ZZ1", L"AB12", L"aa3"};
// The entries a box shows for them: in table order or sorted ignoring case, in capitals in an
// upper-case box.
inline QStringList DrillEntries(bool sorted, bool upperCase) {
    if (sorted)
        return upperCase ? QStringList{"AA3", "AB12", "ZZ1"} : QStringList{"aa3", "AB12", "ZZ1"};
    return upperCase ? QStringList{"ZZ1", "AB12", "AA3"} : QStringList{"ZZ1", "AB12", "aa3"};
}

// What an account box shows and reports when the user types "ab1" while "AB12" is listed,
// presses Enter, then types a listed account exactly and clicks `elsewhere` (a focusable
// control of the same window).
struct AccountBoxSeen {
    QString typed;       // after "ab1"
    QString afterEnter;  // after Enter
    bool hadFocus = false;
    bool lostFocus = false;
    int noticesOnLeaving = 0;  // selection notices raised by the click elsewhere
    QStringList entries;
};

inline AccountBoxSeen DrillAccountBox(QComboBox& combo, QWidget& elsewhere) {
    AccountBoxSeen seen;
    TypeInto(combo, "ab1");
    seen.typed = combo.currentText();
    seen.hadFocus = combo.lineEdit()->hasFocus();
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    seen.afterEnter = combo.currentText();
    TypeInto(combo, "AB12");
    QSignalSpy notices(&combo, &QComboBox::activated);
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    seen.lostFocus = !combo.lineEdit()->hasFocus();
    seen.noticesOnLeaving = static_cast<int>(notices.count());
    seen.entries = Entries(combo);
    return seen;
}

// The drill's verdict for a box that is sorted and upper case, or plain: "ab1" stays what was
// typed (in capitals in an upper-case box) through Enter, leaving picks nothing, and the list
// is `entries` (by default the drill's accounts as the style shows them).
inline void ExpectAccountBox(QComboBox& combo, QWidget& elsewhere, bool sortedUpper,
                             const QStringList& entries = {}) {
    const AccountBoxSeen seen = DrillAccountBox(combo, elsewhere);
    EXPECT_TRUE(seen.hadFocus && seen.lostFocus);
    const QString typed = sortedUpper ? QStringLiteral("AB1") : QStringLiteral("ab1");
    EXPECT_EQ(seen.typed, typed);
    EXPECT_EQ(seen.afterEnter, typed);
    EXPECT_EQ(seen.noticesOnLeaving, 0);
    EXPECT_EQ(seen.entries, entries.isEmpty() ? DrillEntries(sortedUpper, sortedUpper) : entries);
}

// A window's account boxes, each given the drill and its verdict (see ExpectAccountBox).
struct AccountBoxCase {
    const char* name;
    QComboBox* combo;
    QWidget* elsewhere;
    bool sortedUpper;
};

inline void ExpectAccountBoxes(std::initializer_list<AccountBoxCase> boxes) {
    for (const AccountBoxCase& box : boxes) {
        SCOPED_TRACE(box.name);
        ExpectAccountBox(*box.combo, *box.elsewhere, box.sortedUpper);
    }
}

// The caret after the user types "abc", moves it behind the "a" and types "x" ("AXBC" in an
// upper-case edit, the caret behind the "X": position 2).
struct CaretSeen {
    QString text;
    int caret = -1;
};
inline CaretSeen DrillCaret(QLineEdit& edit) {
    TypeInto(edit, "abc");
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClicks(&edit, "x");
    return CaretSeen{edit.text(), edit.cursorPosition()};
}

// What a digits-only edit keeps of "+1,0005a67": the digits, however many ("1000567").
inline QString DrillDigits(QLineEdit& edit) {
    TypeInto(edit, "+1,0005a67");
    return edit.text();
}

}  // namespace vexa_test
