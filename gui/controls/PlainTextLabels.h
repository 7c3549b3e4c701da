#pragma once

// Texts from the gateway and the broker (contract names, messages, reasons) reach the user in
// labels all over the program. Qt would read a text that looks like markup as rich text (bold,
// links, pictures); no label of the program shows markup, so every label shows its text as
// it is.
namespace dorvane::vexa::frontend {

// Every label of the application, made before or after the call, shows plain text from its
// first showing on. Once per application; later calls do nothing. Needs the QApplication.
void InstallPlainTextLabels();

}  // namespace dorvane::vexa::frontend
