/*
 * Compares texts by locale through one shared collator, which is built for the system's locale if
 * a comparison comes before any SetSortLocale call.
 */
#include <QCollator>
#include <QLocale>
#include <QString>

#include <memory>

#include "gui/common/ListSorting.h"

namespace dorvane::vexa::frontend {
namespace {

// GUI-thread state: the collator of the sort locale, made on first use.
std::unique_ptr<QCollator>& Collator() {
    static std::unique_ptr<QCollator> collator;
    return collator;
}

}  // namespace

// Replaces the whole collator, so later comparisons follow the new locale while lists already
// sorted keep their order until sorted again.
void SetSortLocale(const std::string& localeName) {
    Collator() = std::make_unique<QCollator>(localeName.empty()
                                                 ? QLocale::system()
                                                 : QLocale(QString::fromStdString(localeName)));
    Collator()->setCaseSensitivity(Qt::CaseSensitive);
}

int CompareLocaleText(const std::wstring& a, const std::wstring& b) {
    if (!Collator()) SetSortLocale(std::string());
    return Collator()->compare(QString::fromStdWString(a), QString::fromStdWString(b));
}

}  // namespace dorvane::vexa::frontend
