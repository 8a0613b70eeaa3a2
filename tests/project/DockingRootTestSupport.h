#pragma once

#include "../app/UiTestSupport.h"
#include "../engine/EngineTestSupport.h"

#include "project/DockingRoot.h"

#include "../platform/X11TestDisplay.h"

namespace dockingtest
{
/** Comes first, so that JUCE's GUI side outlives the engine. A bare X server has none of the window manager's
    atoms until a client makes them, and JUCE looks them up once; the test's own connection makes the two that a
    close button sends before JUCE starts, and keeps them alive. */
struct WithGui
{
    WithGui()
    {
        if (x.get() != nullptr)
            for (const auto* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW"})
                XInternAtom (x.get(), name, False);
    }

    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A docking root 1000 x 600 on an engine, bound to an edit of two tracks with one MIDI clip each. The root has no
    window of its own; its floating windows need a display. */
struct DockingRootFixture : protected WithGui, public engine::test::EngineFixture
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        root = std::make_unique<DockingRoot> (engine, recorder);
        root->setSize (1000, 600);
        root->onMixerVisibilityChanged = [this] (bool shown) { mixerReports.push_back (shown); };

        auto& edit = createEdit();
        trackA = edit.insertNewAudioTrack ({});
        trackB = edit.insertNewAudioTrack ({nullptr, trackA.get()});
        clipA = trackA->insertMIDIClip ({0.0, 4.0}, "Verse");
        clipB = trackB->insertMIDIClip ({4.0, 8.0}, "Chorus");
        root->getTimeline().setEdit (&edit);
    }

    void TearDown() override
    {
        root.reset();
        // A deferred step of a test must not reach the next one.
        runMessageLoop();
    }

    engine::Edit& edit() { return *edits.back(); }

    /** Runs what the root posted to the message loop. */
    static void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    engine::MidiClip* dockedClip() const
    {
        auto* docked = root->getDockedPianoRoll();
        return docked != nullptr ? &docked->getClip() : nullptr;
    }

    /** The root's visible splitter bars. */
    std::vector<VDragBar*> visibleBars() const
    {
        std::vector<VDragBar*> bars;
        for (auto* child : root->getChildren())
            if (auto* bar = dynamic_cast<VDragBar*> (child); bar != nullptr && bar->isVisible())
                bars.push_back (bar);
        return bars;
    }

    AudioRecorder recorder{engine};
    std::unique_ptr<DockingRoot> root;
    std::vector<bool> mixerReports;
    engine::AudioTrack::Ptr trackA, trackB;
    engine::MidiClip::Ptr clipA, clipB;
};
} // namespace dockingtest
