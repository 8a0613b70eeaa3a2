/*
 * Asks the X server for a window's size and its place on the root window, giving nothing if either
 * request fails.
 */
#include "platform/WindowGeometry.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace zell::platform
{
std::optional<juce::Rectangle<int>> nativeWindowBounds (void* nativeHandle)
{
    auto* display = x11Connection();

    if (display == nullptr || nativeHandle == nullptr)
        return std::nullopt;

    // A window destroyed meanwhile is an error of the request, not of the program.
    ScopedX11ErrorTrap trap;
    const auto window = x11WindowFromHandle (nativeHandle);
    ::Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // XGetGeometry's x and y are relative to the parent, often the window manager's frame, so the
    // window's own corner (0, 0) is translated to root coordinates instead.
    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        XTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) == 0 || !trap.syncAndCheck())
        return std::nullopt;

    return juce::Rectangle<int> (rootX, rootY, (int)width, (int)height);
}
} // namespace zell::platform
