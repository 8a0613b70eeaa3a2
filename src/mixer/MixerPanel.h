#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class AudioTrack;
class Edit;
class Engine;
class Plugin;
} // namespace engine

/** The mixer: one channel strip per visible audio track of the open edit. Ordinary tracks scroll in a row; FX
    channels and group buses stand pinned at the right. One 33 ms timer refreshes the strips and feeds their meters.
    Message thread only. */
class FxRackPopup;

class MixerPanel : public juce::Component, public juce::DragAndDropContainer, private juce::Timer
{
public:
    class ChannelStrip;

    /** The viewed component of the row: the ordinary strips' parent, which paints the drop divider. */
    class StripHolder : public juce::Component
    {
    public:
        std::function<void (const juce::MouseEvent&)> onMouseDown;

        /** The drop divider's x, -1 for none; repaints only on a change. */
        void setDividerX (int x);
        int getDividerX() const noexcept { return dividerX; }

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        int dividerX = -1;
    };

    explicit MixerPanel (engine::Engine& engineToUse);
    ~MixerPanel() override;

    std::function<void (engine::Plugin&)> onOpenPlugin;
    std::function<void (engine::AudioTrack&)> onOpenChannelStrip;
    std::function<void (engine::AudioTrack&, bool)> onArmChanged;
    std::function<bool (engine::AudioTrack&)> isTrackArmed;
    std::function<void (engine::AudioTrack*, juce::ModifierKeys)> onStripClicked;
    std::function<void()> onTracksReordered;

    /** Shows an edit, or none, and rebuilds the strips. */
    void setEdit (engine::Edit* newEdit);
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Deletes and remakes every strip for the edit's visible audio tracks. */
    void rebuildStrips();

    /** Highlights the strips of these tracks (null entries are skipped). */
    void setSelectedTracks (const juce::Array<engine::AudioTrack*>&);
    void updateSelectionHighlight();

    /** The ordinary audio tracks (no FX channels, no buses) selected, in edit order. */
    juce::Array<engine::AudioTrack*> getSelectedTracks() const;

    /** Moves a track to where its strip was dropped, x in the row's coordinates. */
    void moveTrackToX (engine::AudioTrack*, int x);

    /** Shows the track's insert rack in a call-out box at the anchor, or at the panel's centre when it is null;
        an earlier one closes. */
    void showFxRackForTrack (engine::AudioTrack&, juce::Component* anchor);

    /** The open FX rack popup, null when none. */
    FxRackPopup* getFxRackPopup() const;

    /** Every strip's peak readout and clip latches back to nothing. */
    void resetAllPeaks();

    /** Adds an FX channel: a track returning the next free aux bus, named "FX " and that bus plus one. */
    static void createFxChannel (engine::Edit&);

    /** Adds a group bus named "Bus " and the next number; null when the engine made no track. */
    static engine::AudioTrack* createGroupBus (engine::Edit&);

    /** The background menu's group-bus items: a new empty bus, or one fed by the selected tracks. */
    void newGroupBus();
    void newGroupBusFromSelection();

    /** One timer step: each strip refreshes and reads its meter; while the panel is on the screen, those scrolled
        out of view only every 15th step. */
    void tick();

    const juce::OwnedArray<ChannelStrip>& getStrips() const noexcept { return strips; }
    StripHolder& getStripHolder() noexcept { return holder; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The background menu's items for a number of selected tracks. */
    static juce::PopupMenu makeBackgroundMenu (int numSelected);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int ticks = 0;
    engine::Engine& engine;
    engine::Edit* edit = nullptr;
    juce::Viewport viewport;
    StripHolder holder;
    juce::OwnedArray<ChannelStrip> strips;
    juce::StringArray selectedTrackIds;
    juce::Component::SafePointer<juce::CallOutBox> fxRackCallOut;
    juce::Component::SafePointer<FxRackPopup> fxRackPopup;

    void dismissFxRack();

    void timerCallback() override;
    void handleBackgroundMenu (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
