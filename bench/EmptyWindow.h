#pragma once
// The floor of the window benchmarks: a window that takes every message and does nothing, so
// the same updates through the same router and bridge cost only their hand-over.

#include "gui/common/EventBridge.h"

namespace vexa::bench {

class EmptyWindow final : public dorvane::vexa::frontend::EventWindow {
public:
    dorvane::vexa::frontend::LResult OnEventMessage(unsigned, dorvane::vexa::frontend::WParam,
                                                    dorvane::vexa::frontend::LParam) override {
        return 0;
    }
};

}  // namespace vexa::bench
