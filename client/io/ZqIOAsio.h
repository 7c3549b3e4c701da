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

// asio's own traits add the largest duration to the clock's time, which overflows a clock
// counted in milliseconds.
struct ZqIOTimerWaitTraits {
    static ZqIOTimerClock::duration to_wait_duration(const ZqIOTimerClock::duration& d) {
        return d;
    }
    static ZqIOTimerClock::duration to_wait_duration(const ZqIOTimerClock::time_point& t) {
        const ZqIOTimerClock::time_point now = ZqIOTimerClock::now();
        return t <= now ? ZqIOTimerClock::duration::zero() : t - now;
    }
};

// A test that moves the clock on wakes the IO manager's loop, which then looks at its timers
// again (ZqIOManager::OnClockMoved).
class ZqIOTimer : public boost::asio::basic_waitable_timer<ZqIOTimerClock, ZqIOTimerWaitTraits> {
public:
    using basic_waitable_timer::basic_waitable_timer;
};

}  // namespace ZqL::IO
