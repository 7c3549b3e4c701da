#pragma once
#include <QLineEdit>
#include <QString>
#include <string>

class QWidget;

// Small Qt pieces the trade windows share.
namespace dorvane::vexa::frontend::trade_kit {

// The same code, letter case ignored.
bool SameCode(const std::wstring& a, const std::wstring& b);
// The edit's text trimmed at both ends.
std::wstring Trimmed(const QLineEdit& edit);

}  // namespace dorvane::vexa::frontend::trade_kit
