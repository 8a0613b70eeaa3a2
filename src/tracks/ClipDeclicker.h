#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace engine
{
class AudioClipBase;
class AudioTrack;
class Edit;
} // namespace engine

namespace zell
{
/** Gives audio clips short fades where they start or end inside their recording, so cut edges do not click, and
    takes those fades away again where an edge no longer needs one. A fade the user made is never changed: the
    declicker marks its own with "zellAutoFadeIn" / "zellAutoFadeOut".

    It listens to the edit's tree and batches the work: a changed track is queued and handled 150 ms after the last
    change, never while a mouse button is held, so a drag is finished first. Its writes bypass undo, so undoing a
    command never takes back or repeats them. Message thread only. */
class ClipDeclicker : private juce::ValueTree::Listener, private juce::Timer
{
public:
    static constexpr double autoFadeSeconds = 0.004;
    static constexpr double absentBelowSeconds = 0.0039;
    static constexpr double markedToleranceSeconds = 0.0001;
    static constexpr double shortestClipSeconds = 0.02;
    static constexpr double edgeToleranceSeconds = 0.0005;
    static constexpr double speedTolerance = 0.000001;
    static constexpr int batchMs = 150;

    static inline const juce::Identifier autoFadeInID{"zellAutoFadeIn"};
    static inline const juce::Identifier autoFadeOutID{"zellAutoFadeOut"};

    enum class Side
    {
        fadeIn,
        fadeOut
    };

    /** What one automatic fade's check did. */
    enum class FadeChange
    {
        none,
        placed,      // a 4 ms fade laid on and marked
        removed,     // the automatic fade taken away
        handedToUser // the marker dropped, the fade left as the user shaped it
    };

    /** The fades a pass placed and removed. */
    struct Tally
    {
        int placed = 0, removed = 0;

        void add (FadeChange);
        Tally& operator+= (const Tally&);
    };

    explicit ClipDeclicker (bool enabledAtStart = true);
    ~ClipDeclicker() override;

    /** Follows another edit, or none; forgets what was pending. */
    void setEdit (engine::Edit* newEdit);
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Switches automatic fades on or off and, with an edit, lays them on or takes them off every audio track. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    /** Queues a track's tree for the next batched pass (nothing while disabled). */
    void queueTrack (const juce::ValueTree& trackState);
    int getNumPending() const noexcept { return pending.size(); }

    /** The batched pass, as the timer runs it: nothing while a mouse button is down. */
    void runPendingPass();

    /** Places or removes the automatic fades of one track's audio clips. */
    static Tally declickTrack (engine::AudioTrack&, bool enabled);

    /** The same on every audio track of the edit, those in folders included, in track-list order. */
    static Tally declickEdit (engine::Edit&, bool enabled);

    /** Places, keeps or removes one automatic fade. */
    static FadeChange setAutoFade (engine::AudioClipBase&, Side, bool wanted);

    /** Whether the second clip continues the first without a cut. */
    static bool joinsSeamlessly (const engine::AudioClipBase& first, const engine::AudioClipBase& second);

    /** Whether a mouse button is down; the desktop's own state when empty. */
    std::function<bool()> isMouseButtonDown;

private:
    engine::Edit* edit = nullptr;
    juce::ValueTree editState;
    juce::Array<juce::ValueTree> pending;
    bool enabled = true;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipDeclicker)
};
} // namespace zell
