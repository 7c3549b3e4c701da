/*
 * Creates the three list objects and does their checked work. Reads past the end give an absent
 * value, and unusable input is kept out of the lists.
 */
#include "api/entities/ValueListsImpl.h"

#include "api/entities/PositionImpl.h"

namespace dorvane::vexa::frontend {

qmx::ZqSharedPtrT<api::IUnicodeStringList> UnicodeStringListImpl::Create() {
    return qmx::ZqSharedPtrT<api::IUnicodeStringList>(new UnicodeStringListImpl());
}

// A null text is skipped without an error, so count() can be lower than the number of calls.
void UnicodeStringListImpl::append(const wchar_t* text) {
    if (text == nullptr) return;
    m_texts.emplace_back(text);
}

// With two texts, indexes 0 and 1 are valid and 2 gives an absent value; an empty list has no
// valid index.
OptionalText UnicodeStringListImpl::item(std::uint32_t index) const {
    if (index >= m_texts.size()) return {};
    return OwnText(m_texts[index]);
}

qmx::ZqSharedPtrT<api::IUnsignedIntList> UnsignedIntListImpl::Create() {
    return qmx::ZqSharedPtrT<api::IUnsignedIntList>(new UnsignedIntListImpl());
}

OptionalValue<std::uint32_t> UnsignedIntListImpl::item(std::uint32_t index) const {
    if (index >= m_values.size()) return {};
    return api::PresentValue(m_values[index]);
}

qmx::ZqSharedPtrT<api::IPositionEvalParamList> PositionEvalParamListImpl::Create() {
    return qmx::ZqSharedPtrT<api::IPositionEvalParamList>(new PositionEvalParamListImpl());
}

// Checks everything before appending, so a refused entry leaves the list unchanged. Zero is
// accepted for both numbers: 0 and 0 are added, -1 and 0 are refused.
int PositionEvalParamListImpl::addPosition(const wchar_t* contractCode, std::int32_t number1,
                                           std::int32_t number2) {
    if (contractCode == nullptr || number1 < 0 || number2 < 0) return api::kErrInvalidEvalEntry;
    append(TradePositionImpl::Create(contractCode, number1, number2));
    return 0;
}

}  // namespace dorvane::vexa::frontend
