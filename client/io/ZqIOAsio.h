#pragma once
// The asio objects behind the IO manager and its devices. Only the IO
// layer's own sources include this header.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>

#include "platform/Clock.h"

namespace ZqL::IO {

class ZqIOStrand : public boost::asio::io_context::strand {
public:
    using boost::asio::io_context::strand::strand;
};

class ZqIOWorkGuard {
public:
    explicit ZqIOWorkGuard(boost::asio::io_context& context)
        : guard(boost::asio::make_work_guard(context)) {}

private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
};

// The IO layer's timers run on the injectable clock, so tests can move time
// on instead of sleeping.
struct ZqIOTimerClock {
    using rep = std::int64_t;
    using period = std::milli;
    using duration = std::chrono::milliseconds;
    using time_point = std::chrono::time_point<ZqIOTimerClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        return time_point(
            duration(static_cast<rep>(vexa::platform::CurrentClock().SteadyMilliseconds())));
    }
};

// A pending timer looks at the clock at least every 100 ms, so a clock that
// a test moves on is noticed without anything else waking the IO thread.
struct ZqIOTimerWaitTraits {
    static ZqIOTimerClock::duration to_wait_duration(const ZqIOTimerClock::duration& d) {
        return std::min(d, ZqIOTimerClock::duration(100));
    }
    static ZqIOTimerClock::duration to_wait_duration(const ZqIOTimerClock::time_point& t) {
        return to_wait_duration(t - ZqIOTimerClock::now());
    }
};

class ZqIOTimer : public boost::asio::basic_waitable_timer<ZqIOTimerClock, ZqIOTimerWaitTraits> {
public:
    using basic_waitable_timer::basic_waitable_timer;
};

}  // namespace ZqL::IO
