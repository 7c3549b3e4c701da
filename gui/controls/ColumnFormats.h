#pragma once

// List-view column formats: the list control aligns by them, the column tables name them.
namespace dorvane::vexa::frontend {

inline constexpr int kColumnLeft = 0;
inline constexpr int kColumnRight = 1;
inline constexpr int kColumnCentre = 2;

}  // namespace dorvane::vexa::frontend
