#pragma once

#include <utility>

namespace zell
{
/** Calls a command slot (a std::function member another part fills) with the arguments; an empty slot is skipped,
    as every caller of the program's slots does. */
template <typename Slot, typename... Args>
void callSlot (const Slot& slot, Args&&... args)
{
    if (slot)
        slot (std::forward<Args> (args)...);
}
} // namespace zell
