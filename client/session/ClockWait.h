#pragma once
// The session's waits on the injectable clock (platform/ClockWait.h).

#include "platform/ClockWait.h"

namespace vexa::client {

using vexa::platform::ClockNowMs;
using vexa::platform::WaitUntilClock;

}  // namespace vexa::client
