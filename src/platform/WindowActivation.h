#pragma once

namespace zell::platform
{
/** Reading a window's minimised state and activating it, on X11.

    Handles are native window handles as JUCE's peers give them (ComponentPeer::getNativeHandle). Message thread
    only.
*/
struct WindowActivation
{
    /** Whether the window manager shows the window as minimised (iconic or hidden). */
    static bool isMinimised (void* window);

    /** Brings the window to the front with the keyboard focus: asks the window manager through
        _NET_ACTIVE_WINDOW, or, with no window manager running, raises and focuses the window itself. False when
        there is no display or the window cannot take the focus. */
    static bool activate (void* window);
};
} // namespace zell::platform
