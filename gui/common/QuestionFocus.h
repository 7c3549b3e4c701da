#pragma once

class QDialog;

// A question that confirms an order, an amend, a cancel or an approval answers only a choice
// the user makes: no button is the default and none holds the keyboard focus when it opens
// (the dialog itself does), so a stray Space or Enter answers nothing; a button takes the focus
// only when the user tabs or clicks to it.
namespace dorvane::vexa::frontend::window_kit {

// Before the dialog is first shown.
void AnswerOnlyByChoice(QDialog& dialog);

}  // namespace dorvane::vexa::frontend::window_kit
