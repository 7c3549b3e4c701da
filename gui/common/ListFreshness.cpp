/*
 * Fetches the out-of-date line by its text id at each call.
 */
#include "gui/common/ListFreshness.h"

#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {

std::wstring OutOfDateText() {
    return LoadLocalizedString(kTextListMayBeOutOfDate);
}

}  // namespace dorvane::vexa::frontend
