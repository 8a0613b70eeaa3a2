#pragma once

#include "../app/UiTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "ProjectManagerTestSupport.h"

#include "app/Settings.h"
#include "project/MainWindow.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/ui/BandMixWindow.h"
#include "riffmill/ui/MasterFxWindow.h"
#include "riffmill/ui/RiffmillWindow.h"

// Xlib's names come last: its None would hide the framework's.

#include "../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../riffmill/model/ModelTestHost.h"

#include <optional>

namespace projecttest
{
/** A main window on a headless engine over a settings file of the test's own (the one before is put back), whose
    save chooser answers with the file dialogs is given, with the Riffmill command at hand. */
struct MainWindowRiffmillFixture : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();

        if (settingsFile.existsAsFile())
            kept = settingsFile.loadFileAsString();

        settingsFile.deleteFile();
        auto answering = std::make_unique<AnsweringDialogs>();
        dialogs = answering.get();
        window = std::make_unique<MainWindow> ("Zellbox 1.0.11", engine, std::move (answering));
        settle();
    }

    void TearDown() override
    {
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();

        if (kept.has_value())
            settingsFile.replaceWithText (*kept);
        else
            settingsFile.deleteFile();
    }

    static void settle (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** The Riffmill command, as the menu and the transport bar give it: the window, or null. */
    RiffmillWindow* openRiffmill()
    {
        window->getDockingRoot().getTransportBar().onOpenRiffmill();
        return dynamic_cast<RiffmillWindow*> (window->getRiffmillWindow());
    }

    /** The open Riffmill window's close button, and the deletion it posts. */
    void closeRiffmill()
    {
        if (auto* riffmill = dynamic_cast<RiffmillWindow*> (window->getRiffmillWindow()))
            riffmill->closeButtonPressed();

        settle();
    }

    RiffmillBinder& binder() { return window->getRiffmillBinder(); }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    juce::File settingsFile = zell::settings::settingsFile();
    std::optional<juce::String> kept;
    AnsweringDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
};
} // namespace projecttest
