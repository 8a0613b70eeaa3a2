#pragma once

#include <cstdint>

struct _XDisplay;

namespace zell::platform
{
/** The process's own connection to the X server named by DISPLAY, used by the small window and idle layers; made
    on first use and kept for the life of the process. Null when there is no display. Message thread only. */
_XDisplay* x11Connection();

/** A native window handle of JUCE's peers (ComponentPeer::getNativeHandle) as an X window id. */
inline unsigned long x11WindowFromHandle (void* nativeHandle)
{
    return (unsigned long) reinterpret_cast<std::uintptr_t> (nativeHandle);
}

/** The X window id as the kind of handle JUCE's peers give. */
inline void* handleFromX11Window (unsigned long window)
{
    return reinterpret_cast<void*> ((std::uintptr_t) window);
}

/** While it lives, X errors on x11Connection() are caught instead of ending the process (a window destroyed
    under us is not a reason to crash); errors on other connections go to the handler that was installed before.
    Message thread only. */
class ScopedX11ErrorTrap
{
public:
    ScopedX11ErrorTrap();
    ~ScopedX11ErrorTrap();

    /** Waits for the server to handle every request sent so far; true when none of them failed. */
    bool syncAndCheck();

private:
    ScopedX11ErrorTrap (const ScopedX11ErrorTrap&) = delete;
    ScopedX11ErrorTrap& operator= (const ScopedX11ErrorTrap&) = delete;
};
} // namespace zell::platform
