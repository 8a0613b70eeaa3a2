/*
 * Each timer tick asks predicate, where an unset one counts as no, and only a yes calls
 * resetIdleTimers.
 */
#include "app/KeepAwake.h"

#include "platform/CallSlot.h"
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
    if (zell::askSlot (predicate, false))
        zell::callSlot (resetIdleTimers);
}
} // namespace zell
