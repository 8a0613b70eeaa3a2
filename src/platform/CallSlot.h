#pragma once

#include <type_traits>
#include <utility>

namespace zell
{
/** Calls a command slot or hook (a std::function member another part fills) with the arguments; an empty slot is
    skipped. This is the one way the program calls its slots. */
template <typename Slot, typename... Args>
void callSlot (const Slot& slot, Args&&... args)
{
    if (slot)
        slot (std::forward<Args> (args)...);
}

/** Asks a query slot (a std::function member that answers something) with the arguments; an empty slot answers
    the fallback, which is copied (or moved) only then. The answer has the fallback's type. */
template <typename Slot, typename Fallback, typename... Args>
std::decay_t<Fallback> askSlot (const Slot& slot, Fallback&& fallback, Args&&... args)
{
    if (slot)
        return slot (std::forward<Args> (args)...);

    return std::forward<Fallback> (fallback);
}
} // namespace zell
