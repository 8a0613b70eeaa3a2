#pragma once

#include "MainWindowTestSupport.h"

#include "engine/recording/RecordingTestSupport.h"

namespace mainwindowtest
{
/** A main window that records on the Null device in manual mode, so that a take grows exactly as long as the test
    runs blocks. A test's SetUp checks for the display, calls startWithoutEdit(), sets up what the window must find
    at its start, then calls openWindow(). */
struct RecordingWindowFixture : public engine::test::RecordingFixture
{
    /** The device and its inputs; the fixture's own edit is not needed. */
    void startWithoutEdit()
    {
        x11test::ignoreXErrorsLikeTheApplication();
        start (0, 0, 2);
        track = nullptr;
        edit.reset();
        ProjectManager::recoveryFile().deleteFile();
    }

    void openWindow()
    {
        window = makeAnsweringWindow (engine, dialogs, questions);
        settle();
    }

    void TearDown() override
    {
        if (device != nullptr)
            device->setInputGenerator ({});

        window.reset();
        settle();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    engine::Edit& projectEdit() { return *window->getProjectManager().getEdit(); }

    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
    projecttest::AnsweringDialogs* dialogs = nullptr;
    AnsweringQuestions* questions = nullptr;
    std::unique_ptr<MainWindow> window;
    juce::StringArray refusals;
};
} // namespace mainwindowtest
