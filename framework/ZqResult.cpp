/*
 * Looks up the text of a result code in a switch generated from the QMX_RESULT_CODES table, giving
 * null otherwise.
 */
#include "framework/ZqResult.h"

namespace qmx {

const char* ZqResultText(int code) {
    switch (static_cast<unsigned>(code)) {
#define QMX_RESULT_CASE(name, value, text) \
    case value:                            \
        return text;
        QMX_RESULT_CODES(QMX_RESULT_CASE)
#undef QMX_RESULT_CASE
        default:
            return nullptr;
    }
}

}  // namespace qmx
