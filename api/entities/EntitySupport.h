#pragma once
// Helpers shared by the entity objects: optional conversions and the text
// snapshots that keep text results valid while a record is rewritten.

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::frontend {

using api::OptionalText;
using api::OptionalValue;

template <typename T>
OptionalValue<T> FromOptional(const std::optional<T>& value) {
    return value ? api::PresentValue(*value) : OptionalValue<T>{};
}

// Converts an optional of another number type, as the interface's type is
// fixed and the record's may differ.
template <typename To, typename From>
OptionalValue<To> FromOptionalAs(const std::optional<From>& value) {
    return value ? api::PresentValue(static_cast<To>(*value)) : OptionalValue<To>{};
}

// A text the object owns and never changes.
inline OptionalText OwnText(const std::wstring& text) {
    return api::PresentValue(text.c_str());
}

// Texts read from a shared record are copied into the object before a pointer
// is handed out, so the pointer never points into a record that the store may
// rewrite on another thread. Each field keeps only its last copy: a pointer
// stays valid until the next call of the same getter on the same object (the
// rule the interface headers give), so an object that lives all day holds no
// more than one value per field however often its record is rewritten.
template <std::size_t N>
class TextSnapshots {
public:
    OptionalText Keep(std::size_t field, const std::wstring& current) const {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::wstring& kept = m_fields[field];
        if (kept != current) kept = current;
        return api::PresentValue(kept.c_str());
    }

private:
    mutable std::mutex m_mutex;
    mutable std::array<std::wstring, N> m_fields;
};

}  // namespace dorvane::vexa::frontend

namespace dorvane::vexa::frontend {

// Which of three names a language number picks: 0 English, 1 simplified
// Chinese, 2 traditional Chinese.
inline std::size_t LanguageIndex(std::int32_t language) {
    if (language == api::kLanguageSimplified) return 1;
    if (language == api::kLanguageTraditional) return 2;
    return 0;
}

template <typename Record>
const std::wstring& NameOf(const Record& record, std::int32_t language) {
    switch (LanguageIndex(language)) {
        case 1:
            return record.nameSimplified;
        case 2:
            return record.nameTraditional;
        default:
            return record.name;
    }
}

}  // namespace dorvane::vexa::frontend
