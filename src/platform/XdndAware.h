#pragma once

namespace zell::platform
{
/** The X11 drag-and-drop announcement of a window: its XdndAware property, which file managers read before they
    offer a drop to it. JUCE's peers set it when they are made and then handle the drops themselves; a window
    without it never sees a drop. Message thread only.
*/
struct XdndAware
{
    /** versionOf: there is no X display, or the server does not know the window. */
    static constexpr int unknown = -2;
    /** versionOf: the window does not announce drag and drop. */
    static constexpr int notAnnounced = -1;

    /** The XDND version JUCE's peers announce, and the one announce() restores. */
    static constexpr int juceVersion = 3;

    /** The protocol version that the window (a peer's native handle) announces. */
    static int versionOf (void* nativeWindowHandle);

    /** Makes the window announce the version; false when that failed. */
    static bool announce (void* nativeWindowHandle, int version);

    /** Takes the announcement away (for tests of windows that lost it); false when that failed. */
    static bool withdraw (void* nativeWindowHandle);
};
} // namespace zell::platform
