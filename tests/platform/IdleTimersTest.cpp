#include "../app/UiTestSupport.h"

#include "app/KeepAwake.h"
#include "platform/IdleTimers.h"

#include "X11TestDisplay.h"

#include <dlfcn.h>

#include <functional>

namespace
{
/** The screen-saver extension's query, loaded at run time so the program itself does not depend on it. */
constexpr int saverOff = 0, saverOn = 1;

struct ScreenSaverQuery
{
    struct Info
    {
        ::Window window;
        int state;
        int kind;
        unsigned long tilOrSince;
        unsigned long idle;
        unsigned long eventMask;
    };

    ScreenSaverQuery() : library (dlopen ("libXss.so.1", RTLD_NOW | RTLD_LOCAL))
    {
        if (library != nullptr)
            query = reinterpret_cast<Status (*) (Display*, Drawable, Info*)> (dlsym (library, "XScreenSaverQueryInfo"));
    }

    // The library stays loaded: it hooks into every display it has seen, and closing one calls back into it.
    /** The saver's state: 0 off, 1 on, or -1 when it cannot be read. */
    int state (Display* display) const
    {
        Info info {};
        return query != nullptr && query (display, DefaultRootWindow (display), &info) != 0 ? info.state : -1;
    }

    void* library;
    Status (*query) (Display*, Drawable, Info*) = nullptr;
};

/** Forces the screen saver on and tells whether reset() turns it off again. Other processes on the same display
    may turn it off first with their input, so a round whose saver is not on to begin with is tried again. */
::testing::AssertionResult resetTurnsTheSaverOff (x11test::Connection& x, const ScreenSaverQuery& saver,
                                                   const std::function<void()>& reset)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        XForceScreenSaver (x.get(), ScreenSaverActive);
        XSync (x.get(), False);

        if (saver.state (x.get()) != saverOn)
            continue;

        reset();

        // The reset travels on the program's own connection; wait for the server to get to it.
        for (int i = 0; i < 200; ++i)
        {
            if (saver.state (x.get()) == saverOff)
                return ::testing::AssertionSuccess();

            juce::Thread::sleep (5);
        }

        return ::testing::AssertionFailure() << "the screen saver stayed on";
    }

    return ::testing::AssertionFailure() << "the screen saver could not be forced on";
}

TEST (IdleTimers, ResetTurnsTheScreenSaverOff)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::Connection x;
    ASSERT_NE (x.get(), nullptr);

    ScreenSaverQuery saver;
    if (saver.state (x.get()) < 0)
        GTEST_SKIP() << "the screen-saver extension cannot be queried (libXss.so.1 missing)";

    EXPECT_TRUE (resetTurnsTheSaverOff (x, saver, [] { ASSERT_TRUE (zell::platform::IdleTimers::reset()); }));

    // The keep-awake tick does the same reset while its predicate holds.
    juce::ScopedJuceInitialiser_GUI gui;
    zell::KeepAwake keepAwake;
    keepAwake.predicate = [] { return true; };
    EXPECT_TRUE (resetTurnsTheSaverOff (x, saver, [&] { keepAwake.timerCallback(); }));
}
} // namespace
