#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

/** Calls onChange 120 ms after the last change of the tree it watches, so that edits of the project's chord track
    reach a band that follows the project once they settle rather than at every step of a drag. Message thread. */
class ChordFollowWatcher : public juce::ValueTree::Listener, private juce::Timer
{
public:
    ChordFollowWatcher() = default;
    ~ChordFollowWatcher() override { detach(); }

    /** Stops watching what it watched, then watches this tree. */
    void watch (juce::ValueTree tree);

    /** Stops watching and forgets a change still waiting. */
    void detach();

    bool isWatching() const noexcept { return watched.isValid(); }

    std::function<void()> onChange;

    static constexpr int settleMs = 120;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    void changed();
    void timerCallback() override;

    juce::ValueTree watched;
    double lastChangeMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordFollowWatcher)
};
