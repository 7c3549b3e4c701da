/*
 * Derives the depth list's smaller row font from its style preset, so changes to that preset carry
 * over.
 */
#include "gui/marketdata/QuoteListDescriptors.h"

#include "gui/controls/ControlStyles.h"

namespace dorvane::vexa::frontend {

FontSpec DepthListSmallFont(const UIMetrics& metrics) {
    const ListCtrlStyle style = MakeListStyle(metrics, kDepthListStyle);
    return FontSpec{style.fontFace, style.fontHeight - 3, style.fontWeight};
}

}  // namespace dorvane::vexa::frontend
