#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "gui/common/UserMessages.h"

class QLabel;
class QPushButton;
class QFrame;

// The program's own message boxes: a question with "Yes" and "No" and a message with "OK",
// one line of text on a white panel, widened when the text does not fit. "Yes" and "OK" end
// with kIdYes, and Enter presses them; "No", Escape and the close box end with kIdCancel.
namespace dorvane::vexa::frontend {

class SystemBoxBase : public QDialog {
public:
    void SetText(const std::wstring& text) { text_ = text; }
    // kIdYes or kIdCancel.
    int DoModal();

    QLabel& TextLabel() const { return *label_; }
    QFrame& Panel() const { return *panel_; }

protected:
    SystemBoxBase(QWidget* parent, int templateWidthDu, int templateHeightDu, int panelHeightDu,
                  int labelId, int labelWidthDu);
    // Fills the label and widens the box to the text (OnInitDialog).
    virtual void InitDialog() = 0;
    // The text's width (its widest line) as the label's font measures it.
    int MeasureText() const;
    // Grows the label, the panel and the box by the lines the label does not hold yet, and moves
    // `buttons` down as far.
    void FitLines(const std::vector<QPushButton*>& buttons);
    QPushButton* MakeButton(int controlId, const QString& caption, int xDu, int yDu);

    std::wstring text_;
    QFrame* panel_ = nullptr;
    QLabel* label_ = nullptr;
};

class SystemConfirmFrm : public SystemBoxBase {
public:
    static constexpr int kPanel = 1421;
    static constexpr int kText = 1420;
    static constexpr int kYesButton = 1422;
    static constexpr int kNoButton = 1423;
    explicit SystemConfirmFrm(QWidget* parent = nullptr);
    QPushButton& YesButton() const { return *yes_; }
    QPushButton& NoButton() const { return *no_; }

protected:
    void InitDialog() override;

private:
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
};

class SystemInfoFrm : public SystemBoxBase {
public:
    static constexpr int kPanel = 1421;
    static constexpr int kText = 1760;
    static constexpr int kOkButton = 1761;
    explicit SystemInfoFrm(QWidget* parent = nullptr);
    QPushButton& OkButton() const { return *ok_; }

protected:
    void InitDialog() override;

private:
    QPushButton* ok_ = nullptr;
};

// The plain message boxes: a caption, the text as plain text (server texts among them are never
// read as markup), and "OK", or "Yes" and "No". Enter presses "OK" or "Yes" (the default, focused
// when the box opens); in the question box Escape and the close box are "No".
class PlainMessageBoxes final : public UserMessagePresenter {
public:
    static constexpr int kYesButton = 1;
    static constexpr int kNoButton = 2;
    int messageBoxOk(const std::wstring& caption, const std::wstring& text) override;
    int messageBoxYesNo(const std::wstring& caption, const std::wstring& text) override;
    // Both as the plain boxes under the message box title.
    int confirmDialog(const std::wstring& text) override;
    int infoDialog(const std::wstring& text) override;
};

// The presenter the program installs (SetUserMessagePresenter): the confirmation and
// information dialogs are these boxes; the plain message boxes go to `messageBoxes` (not
// owned; without one, OK and No).
class SystemBoxPresenter final : public UserMessagePresenter {
public:
    explicit SystemBoxPresenter(UserMessagePresenter* messageBoxes = nullptr)
        : messageBoxes_(messageBoxes) {}
    int messageBoxOk(const std::wstring& caption, const std::wstring& text) override;
    int messageBoxYesNo(const std::wstring& caption, const std::wstring& text) override;
    int confirmDialog(const std::wstring& text) override;
    int infoDialog(const std::wstring& text) override;

private:
    UserMessagePresenter* messageBoxes_;
};

}  // namespace dorvane::vexa::frontend
