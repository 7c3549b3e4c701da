#pragma once
// Error numbers of the file and IO layer that callers compare against. They
// are this library's own numbers (not errno values) and travel as
// boost::system::error_code values in the system category; every other
// failure keeps the operating system's value.

#include <boost/system/error_code.hpp>

namespace ZqL {

inline constexpr int kZqErrorFileNotFound = 2;
inline constexpr int kZqErrorFileExists = 80;
// A handler that already has a device or is given none, an open mode or an
// address the layer refuses.
inline constexpr int kZqErrorInvalidArgument = 22;
// Received bytes that no decoder can parse.
inline constexpr int kZqErrorUndecodable = 42;
// A read that ended without bytes (end of file, peer closed).
inline constexpr int kZqErrorNoData = 120;

inline boost::system::error_code ZqMakeError(int value) {
    return boost::system::error_code(value, boost::system::system_category());
}

}  // namespace ZqL
