/*
 * Drives a ChordFollowWatcher with real ValueTree edits and a running message loop, checking when
 * its onChange is called. The fixture's callback stores the time of each call, so a test can
 * assert both how many calls came and how late. Edits only start the wait; the test must then pump
 * the loop for the call to arrive.
 */
#include "riffmill/band/ChordFollowWatcher.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace
{
struct ChordFollowWatcherFixture : public ::testing::Test
{
    ChordFollowWatcherFixture()
    {
        watcher.onChange = [this] { calls.push_back (juce::Time::getMillisecondCounterHiRes()); };
    }

    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Declared before the watcher so that the message manager exists first and is destroyed last.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree track{"CHORDTRACK"};
    ChordFollowWatcher watcher;
    std::vector<double> calls;
};
} // namespace

// Every kind of edit restarts the wait, so a run of edits closer together than the wait is announced once, after
// the last of them has settled.
TEST_F (ChordFollowWatcherFixture, ARunOfEditsIsAnnouncedOnceAfterTheLastSettles)
{
    watcher.watch (track);
    // Order matters: the move needs both chords, and the removal leaves one for the text edit.
    const std::vector<std::function<void()>> edits{
        [&] { track.setProperty ("name", "Chords", nullptr); },
        [&] { track.appendChild (juce::ValueTree{"CHORD"}, nullptr); },
        [&] { track.appendChild (juce::ValueTree{"CHORD"}, nullptr); },
        [&] { track.moveChild (0, 1, nullptr); },
        [&] { track.removeChild (0, nullptr); },
        [&] { track.getChild (0).setProperty ("text", "Am", nullptr); }, // a change inside a chord counts too
    };
    double lastEdit = 0;

    for (const auto& edit : edits)
    {
        edit();
        lastEdit = juce::Time::getMillisecondCounterHiRes();
        // Shorter than the settle time, so the next edit lands while the wait is still running.
        pump (60);
    }

    EXPECT_TRUE (calls.empty());
    pump (400);
    ASSERT_EQ (calls.size(), 1u);
    // The clock is read after the edit returns, slightly after the wait began, hence the 5 ms of
    // slack.
    EXPECT_GE (calls[0] - lastEdit, ChordFollowWatcher::settleMs - 5);

    pump (300);
    EXPECT_EQ (calls.size(), 1u) << "the timer stops once it has called";
}

TEST_F (ChordFollowWatcherFixture, WhatItNoLongerWatchesCallsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (ChordFollowWatcher&, juce::ValueTree&)> then;
    };
    const std::vector<Case> cases{
        {"detached with a change waiting", [] (ChordFollowWatcher& w, juce::ValueTree&) { w.detach(); }},
        {"watching another tree", [] (ChordFollowWatcher& w, juce::ValueTree&) { w.watch (juce::ValueTree{"OTHER"}); }},
        {"only moved under a parent",
         [] (ChordFollowWatcher& w, juce::ValueTree& t)
         {
             // Detaching drops the change already waiting, so only the move under a parent could
             // cause a call.
             w.detach();
             w.watch (t);
             juce::ValueTree parent{"EDIT"};
             parent.appendChild (t, nullptr);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        calls.clear();
        juce::ValueTree tree{"CHORDTRACK"};
        watcher.watch (tree);
        tree.setProperty ("edited", 1, nullptr);
        c.then (watcher, tree);

        // The moved tree is still watched, so another edit would rightly be announced.
        if (juce::String (c.name) != "only moved under a parent")
            tree.setProperty ("edited", 2, nullptr);

        pump (400);
        EXPECT_TRUE (calls.empty());
    }

    // Relies on the last case leaving the watcher attached.
    EXPECT_TRUE (watcher.isWatching());
    watcher.detach();
    EXPECT_FALSE (watcher.isWatching());
}
