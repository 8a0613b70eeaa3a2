#pragma once

namespace zell::platform
{
/** Owned windows, through the X11 transient-for hint: a window transient for its owner stays above it, is
    minimised with it by the window manager and gets no taskbar entry of its own.

    Handles are native window handles as JUCE's peers give them (ComponentPeer::getNativeHandle). Message thread
    only.
*/
struct WindowOwnership
{
    /** Makes owner the owner of window; false when there is no display or the server refused. */
    static bool setOwner (void* window, void* owner);

    /** The owner of window, or null when it has none (or there is no display). */
    static void* getOwner (void* window);
};
} // namespace zell::platform
