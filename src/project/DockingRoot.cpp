/*
 * Holds the main window's panes with their shown and floating flags and dragged heights; resized
 * turns these into a layout and places what is docked. The mixer and keyboard panels move between
 * this component and their own windows, and shown and floating are separate flags, so hiding a
 * floating pane does not dock it. A docked piano roll takes the mixer's place: the first one hides
 * the mixer, and closing or floating the roll brings it back if it was shown before. Flags must be
 * set before the layout runs, since resized reads only them.
 */
#include "project/DockingRoot.h"

#include "app/WindowFunctions.h"
#include "engine/model/Edit.h"
#include "platform/CallSlot.h"
#include "project/DockingLayout.h"

DockingRoot::DockingRoot (engine::Engine& engineToUse, AudioRecorder& recorderToUse)
    : engine (engineToUse)
    , recorder (recorderToUse)
{
    transportBar = std::make_unique<TransportBar> (engine);
    timeline = std::make_unique<TimelinePanel> (engine, recorder);
    timeline->onCheckDockedPianoRoll = [this] { checkDockedClip(); };

    mixerPanel = std::make_unique<MixerPanel> (engine);
    browserPanel = std::make_unique<BrowserPanel> (engine);
    masterPanel = std::make_unique<MasterPanel> (engine);
    keyboardPanel = std::make_unique<KeyboardPanel>();

    addAndMakeVisible (*transportBar);
    addAndMakeVisible (*timeline);
    addAndMakeVisible (*browserPanel);

    // Building a window lends it its panels; they come straight back below while docked.
    mixerWindow = std::make_unique<MixerWindow> (*mixerPanel, masterPanel.get(), "Mixer",
                                                 juce::Rectangle<int> (120, 480, 1000, 240));
    // A window's close button hides what it shows, which stays floating.
    mixerWindow->onClose = [this] { setMixerVisible (false); };
    keyboardWindow =
        std::make_unique<MixerWindow> (*keyboardPanel, nullptr, "Keyboard", juce::Rectangle<int> (200, 560, 920, 120));
    keyboardWindow->onClose = [this] { setKeyboardVisible (false); };

    // A component has one parent, so adding the panels here takes them out of the windows built
    // above; this has to come after those windows.
    addAndMakeVisible (*mixerPanel);
    addAndMakeVisible (*masterPanel);
    addChildComponent (*keyboardPanel);
    keyboardPanel->setVisible (false);

    addAndMakeVisible (mixerBar);
    // Drag distances count from the press, so each step starts from the height at that moment;
    // using the current height would add the same movement again and again.
    mixerBar.onPress = [this] { mixerDragStartHeight = mixerHeight; };
    mixerBar.onDrag = [this] (int distance)
    {
        mixerHeight = zell::dragSplitter (zell::DockingSplitter::mixer, mixerDragStartHeight, distance, getHeight());
        resized();
    };

    timeline->onDockPianoRoll = [this] (engine::MidiClip& clip) { dockPianoRoll (clip); };

    addChildComponent (pianoRollBar);
    pianoRollBar.onPress = [this] { pianoRollDragStartHeight = pianoRollHeight; };
    pianoRollBar.onDrag = [this] (int distance)
    {
        pianoRollHeight =
            zell::dragSplitter (zell::DockingSplitter::pianoRoll, pianoRollDragStartHeight, distance, getHeight());
        resized();
    };
}

// Members go in reverse order: the windows before the panels they may be showing.
DockingRoot::~DockingRoot() = default;

void DockingRoot::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
}

void DockingRoot::resized()
{
    zell::DockingLayoutInput in;
    in.width = getWidth();
    in.height = getHeight();
    in.browserShown = browserShown;
    in.keyboardShown = keyboardShown;
    in.keyboardFloating = keyboardFloating;
    in.mixerShown = mixerShown;
    in.mixerFloating = mixerFloating;
    // The pointer is tested too, because closing or replacing a roll empties it while the flag is
    // still set, and the roll's bounds are set through it below.
    in.pianoRollDocked = pianoRollDocked && dockedPianoRoll != nullptr;
    in.mixerHeight = mixerHeight;
    in.pianoRollHeight = pianoRollHeight;

    const auto bands = zell::layOutDockingBands (in);

    transportBar->setBounds (bands.transport);
    timeline->setBounds (bands.timeline);

    if (bands.browser)
        browserPanel->setBounds (*bands.browser);

    if (bands.keyboard)
        keyboardPanel->setBounds (*bands.keyboard);

    // The layout fills in the mixer, the master and their bar together, so one test covers all
    // three.
    if (bands.mixer)
    {
        mixerPanel->setBounds (*bands.mixer);
        masterPanel->setBounds (*bands.master);
        mixerBar.setBounds (*bands.mixerBar);
    }
    // Only the bars take their visibility from the layout; the panes are shown and hidden by the
    // setters.
    mixerBar.setVisible (bands.mixerBar.has_value());

    if (bands.pianoRoll)
    {
        dockedPianoRoll->setBounds (*bands.pianoRoll);
        pianoRollBar.setBounds (*bands.pianoRollBar);
    }
    pianoRollBar.setVisible (bands.pianoRollBar.has_value());
}

//======================================================================================================================
void DockingRoot::showFloatingWindow (MixerWindow& window)
{
    // Owned by the main window every time it shows, so a window floated while hidden stays above it too.
    window.setVisible (true);
    zell::setOwnerWindow (window, *getTopLevelComponent());
    window.toFront (true);
}

// The flag is set first because the layout run by showOrHide reads it. The slot hears of each
// call, including those made when a docked roll hides the mixer or gives it back.
void DockingRoot::setMixerVisible (bool show)
{
    mixerShown = show;
    showOrHide (*mixerWindow, mixerFloating, {mixerPanel.get(), masterPanel.get()}, show);

    zell::callSlot (onMixerVisibilityChanged, show);
}

void DockingRoot::setKeyboardVisible (bool show)
{
    keyboardShown = show;
    showOrHide (*keyboardWindow, keyboardFloating, {keyboardPanel.get()}, show);

    zell::callSlot (onKeyboardVisibilityChanged, show);
}

void DockingRoot::setBrowserVisible (bool show)
{
    browserShown = show;
    browserPanel->setVisible (show);
    resized();
}

void DockingRoot::setMixerFloating (bool shouldFloat)
{
    if (shouldFloat == mixerFloating)
        return;

    mixerFloating = shouldFloat;
    moveBetweenRootAndWindow (*mixerWindow, {mixerPanel.get(), masterPanel.get()}, shouldFloat, mixerShown);
}

void DockingRoot::setKeyboardFloating (bool shouldFloat)
{
    if (shouldFloat == keyboardFloating)
        return;

    keyboardFloating = shouldFloat;
    moveBetweenRootAndWindow (*keyboardWindow, {keyboardPanel.get()}, shouldFloat, keyboardShown);
}

// Docked panels share the root's space, so showing or hiding them needs a new layout; a floating
// window takes no space here and needs none.
void DockingRoot::showOrHide (MixerWindow& window, bool floating, std::initializer_list<juce::Component*> panels,
                              bool show)
{
    if (floating)
    {
        if (show)
            showFloatingWindow (window);
        else
            window.setVisible (false);
    }
    else
    {
        for (auto* panel : panels)
            panel->setVisible (show);

        resized();
    }
}

void DockingRoot::moveBetweenRootAndWindow (MixerWindow& window, std::initializer_list<juce::Component*> panels,
                                            bool toWindow, bool shown)
{
    if (toWindow)
    {
        // The panels move over even when the pane is hidden, so that showing it later only has to
        // open the window.
        window.getContainer().adoptPanels();

        if (shown)
            showFloatingWindow (window);
        else
            window.setVisible (false);
    }
    else
    {
        // Hidden before its panels leave, so the window isn't seen empty.
        window.setVisible (false);

        for (auto* panel : panels)
        {
            // Adding a child this way doesn't make it visible, so its visibility is set from shown
            // right after.
            addChildComponent (*panel);
            panel->setVisible (shown);
        }
    }

    resized();
}

//======================================================================================================================
void DockingRoot::dockPianoRoll (engine::MidiClip& clip)
{
    // The clip may be one only the old content still holds.
    const engine::MidiClip::Ptr keepClip (&clip);
    // Read before the old roll is dropped below, as the mixer's handling depends on what was
    // docked when the call came.
    const auto rollWasDocked = dockedPianoRoll != nullptr;

    dockedPianoRoll.reset();
    dockedPianoRoll = std::make_unique<PianoRollContent> (clip);
    dockedPianoRoll->setDocked (true);
    dockedPianoRoll->onToggleDock = [this] { floatDockedPianoRoll(); };

    // The step finds the clip again when it runs, as it may have been deleted in between.
    dockedPianoRoll->onOpenClip =
        [safeRoot = juce::Component::SafePointer<DockingRoot> (this)] (engine::MidiClip* other)
    {
        if (other == nullptr)
            return;

        // Put off because dockPianoRoll destroys the roll whose callback is running here. Nothing
        // happens if the root is gone by then or the edit has no MIDI clip with that id.
        juce::MessageManager::callAsync (
            [safeRoot, id = other->itemID]
            {
                if (safeRoot == nullptr)
                    return;

                if (auto* edit = safeRoot->timeline->getEdit())
                    if (auto* found = dynamic_cast<engine::MidiClip*> (edit->findClipForID (id)))
                        safeRoot->dockPianoRoll (*found);
            });
    };

    timeline->wirePianoRollEditor (dockedPianoRoll->getPianoRollComponent());
    addAndMakeVisible (*dockedPianoRoll);

    // Replacing a docked roll leaves the mixer, and what it was before the first roll, alone; so does docking
    // again before a closed roll gave the mixer back, or the mixer would count as hidden by the user.
    if (!rollWasDocked && !mixerRestorePending)
    {
        mixerShownBeforeDock = mixerShown;

        // This may run the layout while pianoRollDocked is still false; the roll gets its room
        // from the resized call further down.
        if (mixerShown)
            setMixerVisible (false);
    }

    // The new roll takes over the hidden mixer, so a step still queued by an earlier close has
    // nothing to give back.
    mixerRestorePending = false;
    pianoRollDocked = true;
    timeline->pianoRollWindows.clear();
    resized();

    dockedPianoRoll->focusEditorLater();
}

void DockingRoot::closeDockedPianoRoll()
{
    if (!pianoRollDocked)
        return;

    dockedPianoRoll.reset();
    pianoRollDocked = false;
    pianoRollBar.setVisible (false);
    // The layout also waits for the queued step, so closing one roll and docking another straight
    // away doesn't flash the mixer in between.
    mixerRestorePending = true;

    juce::MessageManager::callAsync (
        [safeRoot = juce::Component::SafePointer<DockingRoot> (this)]
        {
            // A roll docked again in the meantime keeps the mixer hidden; only one step gives it back.
            if (safeRoot == nullptr || safeRoot->pianoRollDocked || !safeRoot->mixerRestorePending)
                return;

            safeRoot->mixerRestorePending = false;
            safeRoot->restoreMixerHiddenByDock();
            // Needed even after the mixer's return, which lays out nothing when the mixer stays
            // hidden or floats; the roll's space must still go to the timeline.
            safeRoot->resized();
        });
}

void DockingRoot::floatDockedPianoRoll()
{
    if (!pianoRollDocked)
        return;

    // Holds the clip while the content that refers to it is destroyed, as it is needed again to
    // open the window at the end.
    const engine::MidiClip::Ptr clip (&dockedPianoRoll->getClip());
    pianoRollDocked = false;
    dockedPianoRoll.reset();
    pianoRollBar.setVisible (false);
    // Done at once, unlike on closing, so the root is laid out without the roll before the roll's
    // window opens.
    restoreMixerHiddenByDock();
    resized();
    timeline->openPianoRollFor (*clip, 0.0);
}

void DockingRoot::restoreMixerHiddenByDock()
{
    // A mixer that was hidden before docking stays hidden, and one shown again while the roll was
    // docked is left alone.
    if (mixerShownBeforeDock && !mixerShown)
        setMixerVisible (true);
}

// Run through the timeline's slot. The roll stays only while its clip is on an audio track of the
// open edit, so having no edit closes it too.
void DockingRoot::checkDockedClip()
{
    if (!pianoRollDocked || dockedPianoRoll == nullptr)
        return;

    if (auto* edit = timeline->getEdit();
        edit != nullptr && zell::isClipOnAudioTrack (*edit, dockedPianoRoll->getClip()))
        return;

    closeDockedPianoRoll();
}
