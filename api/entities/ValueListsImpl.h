/*
 * Backs the API's list interfaces with containers that callers fill and then hand to requests or
 * read by index. The text and number lists each own a vector, while the evaluation list takes its
 * storage from the shared object-list base. Constructors are private, so instances come from each
 * class's Create. The two vector lists have no lock: a list must not be changed while another
 * thread reads it.
 */
#pragma once
// Lists of texts and of numbers, and the position-evaluation parameter list.

#include <cstdint>
#include <string>
#include <vector>

#include "api/entities/EntitySupport.h"
#include "api/entities/ObjectListImpl.h"
#include "api/include/IValueLists.h"

namespace dorvane::vexa::frontend {

// Owns a copy of each appended text, in order and with duplicates kept, so the caller's buffer may
// go once append returns.
class UnicodeStringListImpl final : public qmx::ZqSharedObjectImplT<api::IUnicodeStringList> {
public:
    static qmx::ZqSharedPtrT<api::IUnicodeStringList> Create();

    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_texts.size()); }
    void clear() override { m_texts.clear(); }
    void append(const wchar_t* text) override;
    OptionalText item(std::uint32_t index) const override;

    // The list behind an interface pointer, or null for a null pointer or a
    // list that this library did not make.
    static const UnicodeStringListImpl* Of(const api::IUnicodeStringList* list) {
        return dynamic_cast<const UnicodeStringListImpl*>(list);
    }

    // The subscription operations read the texts directly.
    const std::vector<std::wstring>& texts() const { return m_texts; }

    ~UnicodeStringListImpl() override = default;

private:
    UnicodeStringListImpl() = default;

    std::vector<std::wstring> m_texts;
};

// Every number is a legal entry, including 0, so item() reports a bad index through the presence
// flag and not through a special value.
class UnsignedIntListImpl final : public qmx::ZqSharedObjectImplT<api::IUnsignedIntList> {
public:
    static qmx::ZqSharedPtrT<api::IUnsignedIntList> Create();

    std::uint32_t count() const override { return static_cast<std::uint32_t>(m_values.size()); }
    void clear() override { m_values.clear(); }
    void append(std::uint32_t value) override { m_values.push_back(value); }
    OptionalValue<std::uint32_t> item(std::uint32_t index) const override;

    ~UnsignedIntListImpl() override = default;

private:
    UnsignedIntListImpl() = default;

    std::vector<std::uint32_t> m_values;
};

// Entries are position objects; addPosition builds one from plain values, so callers need not
// create it themselves.
class PositionEvalParamListImpl final
    : public api::ObjectListImplBase<api::IPositionEvalParamList, api::ITradePosition> {
public:
    static qmx::ZqSharedPtrT<api::IPositionEvalParamList> Create();

    int addPosition(const wchar_t* contractCode, std::int32_t number1,
                    std::int32_t number2) override;

    ~PositionEvalParamListImpl() override = default;

private:
    PositionEvalParamListImpl() = default;
};

}  // namespace dorvane::vexa::frontend
