#pragma once

// Include after JUCE and GoogleTest: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <ctime>

namespace x11test
{
/** JUCE ignores X errors in the application (BadAtom for a window-manager atom that a bare X server lacks, for
    one), but installs its handler only in a standalone application; test processes with windows do the same, or
    Xlib's default handler would end them. */
inline void ignoreXErrorsLikeTheApplication()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

/** A connection of the test's own to the display, to look at what the code under test did. */
class Connection
{
public:
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* get() const { return display; }
    ::Window root() const { return DefaultRootWindow (display); }

    /** A plain top-level window, mapped when asked; deleted with the connection. */
    ::Window makeWindow (bool mapped)
    {
        const auto window = XCreateSimpleWindow (display, root(), 10, 10, 120, 80, 0, 0, 0xffffff);

        if (mapped)
        {
            XMapWindow (display, window);
            waitUntilViewable (window);
        }

        XSync (display, False);
        return window;
    }

    bool waitUntilViewable (::Window window)
    {
        for (int i = 0; i < 200; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                return true;

            XSync (display, False);
            struct timespec pause { 0, 5000000 };
            nanosleep (&pause, nullptr);
        }
        return false;
    }

    ::Window transientFor (::Window window) const
    {
        ::Window owner = 0;
        return XGetTransientForHint (display, window, &owner) != 0 ? owner : 0;
    }

    ::Window focusedWindow() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused;
    }

    /** Sets the window's WM_STATE as a window manager would. */
    void setWmState (::Window window, long state)
    {
        const auto wmState = XInternAtom (display, "WM_STATE", False);
        long data[2] = { state, 0 };
        XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*> (data), 2);
        XSync (display, False);
    }

    bool windowManagerRunning() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        XGetWindowProperty (display, root(), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data);
        if (data != nullptr)
            XFree (data);
        return count > 0;
    }

private:
    Display* display;
};

inline ::Window fromHandle (void* handle)
{
    return (::Window) reinterpret_cast<std::uintptr_t> (handle);
}

inline void* toHandle (::Window window)
{
    return reinterpret_cast<void*> ((std::uintptr_t) window);
}
} // namespace x11test
