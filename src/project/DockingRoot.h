#pragma once

#include "mixer/BrowserPanel.h"
#include "mixer/MasterPanel.h"
#include "mixer/MixerPanel.h"
#include "mixer/MixerWindow.h"
#include "mixer/VDragBar.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/KeyboardPanel.h"
#include "tracks/PianoRollContent.h"
#include "tracks/TransportBar.h"

/** The main window's content: it owns the panels, lays them out in bands with two splitter bars, floats the
    mixer (with the master panel) and the keyboard in windows of their own that stay above the main window, shows
    and hides the browser column, and docks the piano roll of one MIDI clip under the timeline. The layout's rules
    are in DockingLayout.h. Message thread only. */
class DockingRoot : public juce::Component, public juce::DragAndDropContainer
{
public:
    DockingRoot (engine::Engine&, AudioRecorder&);
    ~DockingRoot() override;

    /** The new state whenever the mixer or the keyboard is shown or hidden, by a call or by its window's close
        button. */
    std::function<void (bool)> onMixerVisibilityChanged;
    std::function<void (bool)> onKeyboardVisibilityChanged;

    TransportBar& getTransportBar() noexcept { return *transportBar; }
    TimelinePanel& getTimeline() noexcept { return *timeline; }
    MixerPanel& getMixerPanel() noexcept { return *mixerPanel; }
    BrowserPanel& getBrowserPanel() noexcept { return *browserPanel; }
    MasterPanel& getMasterPanel() noexcept { return *masterPanel; }
    KeyboardPanel& getKeyboardPanel() noexcept { return *keyboardPanel; }

    void setMixerVisible (bool show);
    void setKeyboardVisible (bool show);
    void setBrowserVisible (bool show);

    /** Float (true) or dock (false); the shown state stays as it is. */
    void setMixerFloating (bool shouldFloat);
    void setKeyboardFloating (bool shouldFloat);

    /** Shows the clip in the docked piano roll, replacing any docked one; the first docked roll hides the mixer
        until the roll goes again. Closes the timeline's floating rolls. */
    void dockPianoRoll (engine::MidiClip&);

    /** Closes the docked roll; the mixer it hid comes back one message-loop step later. Called when the edit
        closes. */
    void closeDockedPianoRoll();

    /** Moves the docked roll's clip into a floating piano-roll window. */
    void floatDockedPianoRoll();

    /** The docked roll, or null. */
    PianoRollContent* getDockedPianoRoll() const noexcept { return dockedPianoRoll.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    engine::Engine& engine;
    AudioRecorder& recorder;
    std::unique_ptr<TransportBar> transportBar;
    std::unique_ptr<TimelinePanel> timeline;
    std::unique_ptr<MixerPanel> mixerPanel;
    std::unique_ptr<BrowserPanel> browserPanel;
    std::unique_ptr<MasterPanel> masterPanel;
    std::unique_ptr<KeyboardPanel> keyboardPanel;
    std::unique_ptr<PianoRollContent> dockedPianoRoll;
    VDragBar pianoRollBar;
    int pianoRollHeight = 240;
    int pianoRollDragStartHeight = 240;
    bool pianoRollDocked = false;
    bool mixerShownBeforeDock = true;
    bool mixerRestorePending = false;
    std::unique_ptr<MixerWindow> mixerWindow;
    std::unique_ptr<MixerWindow> keyboardWindow;

public:
    /** Read by the main window for its menu ticks; only the operations above change them. */
    bool browserShown = false;
    bool keyboardShown = false;
    bool mixerShown = true;
    bool mixerFloating = false;
    bool keyboardFloating = false;

private:
    VDragBar mixerBar;
    int mixerHeight = 220;
    int mixerDragStartHeight = 180;

    void showFloatingWindow (MixerWindow&);
    void showOrHide (MixerWindow&, bool floating, std::initializer_list<juce::Component*> panels, bool show);
    void moveBetweenRootAndWindow (MixerWindow&, std::initializer_list<juce::Component*> panels, bool toWindow,
                                   bool shown);
    void checkDockedClip();
    void restoreMixerHiddenByDock();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockingRoot)
};
