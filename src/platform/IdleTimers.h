#pragma once

namespace zell::platform
{
/** Keeping the display awake: resets the X server's idle timers, so neither the screen saver nor the display's
    power saving starts for a while. The reset is one-off, so callers repeat it well within the screen-saver delay
    (the program does every 20 s while music plays). Message thread only.
*/
struct IdleTimers
{
    /** Resets the idle timers once; false when there is no display. */
    static bool reset();
};
} // namespace zell::platform
