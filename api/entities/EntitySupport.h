#pragma once
// Helpers shared by the entity objects: optional conversions and the text
// snapshots that keep text results valid while a record is rewritten.

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
// rewrite on another thread. Every distinct value a field has shown is kept
// until the object dies, so a pointer handed out earlier stays valid even
// after the field changed. Values only accumulate when the store really
// rewrites a field (a reload), so the growth is bounded by those rewrites.
template <std::size_t N>
class TextSnapshots {
public:
    OptionalText Keep(std::size_t field, std::wstring current) const {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto& kept = m_fields[field];
        if (kept.empty() || *kept.back() != current) {
            kept.push_back(std::make_unique<const std::wstring>(std::move(current)));
        }
        return api::PresentValue(kept.back()->c_str());
    }

private:
    mutable std::mutex m_mutex;
    mutable std::array<std::vector<std::unique_ptr<const std::wstring>>, N> m_fields;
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
