#include "MainWindowTestSupport.h"

using namespace mainwindowtest;

namespace
{
using MasterMeterAtStart = MainWindowFixture;

TEST_F (MasterMeterAtStart, AMeterOpenAtExitOpensAgainAndOneClosedByItsButtonStaysClosed)
{
    // A first start: no meter.
    EXPECT_FALSE (zell::settings::getBool ("masterMeterOpen", false));
    EXPECT_EQ (window->getMasterMeterWindow(), nullptr);

    // Quitting with the meter open keeps the setting, and the next start shows the meter over its window.
    window->showMasterMeter (true);
    ASSERT_NE (window->getMasterMeterWindow(), nullptr);
    makeWindow();
    EXPECT_TRUE (zell::settings::getBool ("masterMeterOpen", false));
    ASSERT_NE (window->getMasterMeterWindow(), nullptr);
    EXPECT_TRUE (window->getMasterMeterWindow()->isVisible());
    EXPECT_EQ (window->getMasterMeterWindow()->getName(), "Master");
    EXPECT_TRUE (window->getDockingRoot().getTransportBar().isMasterMeterShown());

    // Its close button closes it for good.
    window->getMasterMeterWindow()->closeButtonPressed();
    settle();
    EXPECT_EQ (window->getMasterMeterWindow(), nullptr);
    EXPECT_FALSE (zell::settings::getBool ("masterMeterOpen", true));
    makeWindow();
    EXPECT_EQ (window->getMasterMeterWindow(), nullptr);
}
} // namespace
