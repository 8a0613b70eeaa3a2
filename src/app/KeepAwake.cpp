#include "app/KeepAwake.h"

#include "platform/IdleTimers.h"

namespace zell
{
KeepAwake::KeepAwake()
    : resetIdleTimers ([] { platform::IdleTimers::reset(); })
{
}

KeepAwake::~KeepAwake()
{
    stopTimer();
}

void KeepAwake::timerCallback()
{
    if (predicate && predicate() && resetIdleTimers)
        resetIdleTimers();
}
} // namespace zell
