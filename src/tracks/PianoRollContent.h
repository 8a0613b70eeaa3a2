#pragma once

#include "tracks/PianoRollComponent.h"

/** What a piano-roll window or the docked editor area shows for one MIDI clip: a toolbar (transport, solo, loop,
    follow, draw, grid, quantize, humanize, the clip list and Dock / Float) over the clip's PianoRollComponent, with
    scroll bars for the pitch rows and for time. Its owner builds a new content for every clip it shows.
    Message thread only. */
class PianoRollContent : public juce::Component, private juce::ScrollBar::Listener
{
public:
    explicit PianoRollContent (engine::MidiClip&);
    ~PianoRollContent() override;

    /** The Dock button reads "Float" while docked and "Dock" while floating. */
    void setDocked (bool docked);

    engine::MidiClip& getClip() const noexcept { return pianoRoll.getClip(); }
    PianoRollComponent& getPianoRollComponent() noexcept { return pianoRoll; }

    /** Gives the editor the keyboard focus after the current event, when it still exists and shows then; the
        owners call it once the content is in place. */
    void focusEditorLater();

    /** Pulls every note start of the clip toward the grid by Strength, with Swing; one undo step "Quantize". */
    void quantize();

    /** Moves every note start by up to 0.03 beat and its velocity by up to 12, at random; one undo step
        "Humanize". */
    void humanize();

    /** Lists the edit's MIDI clips as "T<track number>: <clip name>" and selects the shown one. */
    void refreshClipList();

    /** Once the playhead has passed the shown clip, asks the owner for the clip to read next (needs onOpenClip). */
    void followPlayhead();

    /** Puts both scroll bars on the component's view. */
    void syncScrollBars();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Asks the owner to show another clip instead; owners answer after the current event. */
    std::function<void (engine::MidiClip*)> onOpenClip;

    /** The Dock / Float button; the owner may delete this content before the call returns. */
    std::function<void()> onToggleDock;

private:
    PianoRollComponent pianoRoll; // first: the toolbar's children wire themselves to it

public:
    // The children, for the owner's layout checks and for tests that press them as a user does.
    juce::Label gridLabel{{}, "Grid"}, strengthLabel{{}, "Strength"}, swingLabel{{}, "Swing"}, showLabel{{}, "Show"};
    juce::ComboBox gridBox, clipBox;
    juce::Slider strengthSlider, swingSlider;
    juce::TextButton quantizeButton{"Quantize"}, humanizeButton{"Humanize"}, drawButton{"Draw"}, playButton{"Play"},
        stopButton{"Stop"}, soloButton{"Solo"}, loopButton{"Loop"}, followButton{"Follow"}, dockButton{"Dock"};
    juce::ScrollBar pitchBar{true}, timeBar{false};

    juce::TextButton& getDockButton() noexcept { return dockButton; }
    /** The clips the clip box offers, in item order; held, so a clip deleted meanwhile is never touched. */
    const juce::Array<engine::MidiClip::Ptr>& getListedClips() const noexcept { return listedClips; }

private:
    juce::Array<engine::MidiClip::Ptr> listedClips;
    juce::Random random;

    void wireChildren();
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollContent)
};
