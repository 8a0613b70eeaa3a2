/*
 * Builds the song workbench, lays it out, paints it, takes its keys and closes it down; sketch
 * commands go straight on to the session. The constructor loads the user libraries, makes the
 * controls and gives them their actions, then restores the last sketch, so a restored song meets
 * finished controls. Sketch commands report back through hooks that set the title, the status line
 * and the part chooser. A resize turns the panel's size and song into rectangles for the controls,
 * and painting fills the header and toolbar areas kept from that pass.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Palette.h"
#include "app/RiffmillLookAndFeel.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/ChartEditWindow.h"
#include "riffmill/ui/FeatureTrackWindow.h"
#include "riffmill/ui/LyricsPromptWindow.h"
#include "riffmill/ui/MelodyMakerWindow.h"
#include "riffmill/ui/PanelBands.h"
#include "riffmill/ui/PasteChordsWindow.h"
#include "riffmill/ui/PatternBlocksWindow.h"
#include "riffmill/ui/SectionRow.h"

//==============================================================================
void RiffmillNativePanel::DragOutButton::mouseDown (const juce::MouseEvent& event)
{
    // Cleared at the press, not at the release, so the flag holds for all later drag events of the
    // same press.
    firedThisPress = false;
    juce::TextButton::mouseDown (event);
}

void RiffmillNativePanel::DragOutButton::mouseDrag (const juce::MouseEvent& event)
{
    // The base class works out the button's down state again on each drag event, so the lines
    // below must put it back to normal after this call.
    juce::TextButton::mouseDrag (event);

    // Once the press became a drag, the button stays up, so its release is no click.
    if (firedThisPress)
    {
        setState (juce::Button::buttonNormal);
        return;
    }

    // The distance is a straight line, rounded: 5 pixels across and 5 down is 7.07, which counts
    // as 7 and fires, while 4 and 5 is 6.4, counts as 6 and does not.
    if (juce::roundToInt (event.getDistanceFromDragStart()) < dragDistance)
        return;

    // Set before the callback runs, so a drag event arriving while the callback works cannot fire
    // it a second time.
    firedThisPress = true;
    setState (juce::Button::buttonNormal);

    zell::callSlot (onDragOut);
}

void RiffmillNativePanel::BandPoll::timerCallback()
{
    zell::callSlot (onTick);
}

//==============================================================================
RiffmillNativePanel::RiffmillNativePanel()
    : libraryFolder (riffmill::modelDataFolder())
{
    songState.countInLevel = riffmill::countInLevelFromSetting (zell::settings::getDouble ("rmCountInLevel", 70.0));

    // The look and feel is shared and not owned by the panel, so the destructor detaches it again.
    setLookAndFeel (&riffmill::lookAndFeel());
    noteNames = riffmill::noteNameList();
    qualityChoices = riffmill::chordQualityChoices();

    // The user's styles join the genre list, and the band plays the user's patterns from the first render.
    loadUserStyles();
    loadUserDrumPatterns();
    loadUserFillPatterns();
    loadUserGuitarPatterns();
    loadUserBassPatterns();
    loadUserPianoPatterns();
    loadUserMelodies();
    // Fetched after loadUserStyles; a list taken earlier would lack the genres that the user's
    // styles add.
    libraryState.genreNames = riffmill::genreNames();

    buildHeader();
    // Lets the panel hold the focus itself; otherwise keyPressed would hear only the keys that a
    // focused child passes up.
    setWantsKeyboardFocus (true);

    buildLaneRows();
    buildStrip();

    addAndMakeVisible (sectionsViewport);
    // False keeps the viewport from deleting the content, which is a member of the panel.
    sectionsViewport.setViewedComponent (&sectionsContent, false);
    sectionsViewport.setScrollBarsShown (true, false);

    buildToolbar();
    wirePreview();
    wireToolbar();
    bandPoll.startTimer (BandPoll::intervalMs);
    wireSketchHooks();
    wireSongState();
    wireTextWindows();
    wireExports();
    wireStyleDialogs();
    wireExchangeDialogs();
    refreshPartChooser();

    // Their commands live in the Riffmill menu bar and the keys; the buttons are kept but never placed.
    for (auto* hidden : std::initializer_list<juce::Component*>{&pasteChordsButton, &lyricsPromptButton, &undoButton,
                                                                &redoButton, &fullVoicingsToggle, &transposeLabel,
                                                                &transposeDownButton, &transposeUpButton})
        hidden->setVisible (false);

    // Comes after wireSketchHooks, because the title, part chooser and notices are reached through
    // those hooks.
    session.restoreLastSketch();
    loadBandRig();
    refreshFeatureStrips();
    // Comes last, because setting the size runs resized, which dereferences lane and strip
    // controls that must exist by then.
    setSize (1100, 720);
}

RiffmillNativePanel::~RiffmillNativePanel()
{
    // The tool windows go first: a play-at field losing its focus still hands its bars to the song; an editor still
    // recording turns pad capture off through its hook.
    editorWindows.closeAll();
    featureTrackWindow.reset();
    patternBlocksWindow.reset();
    // Saved after the tool windows are gone, so bars they hand over while closing are still
    // written.
    session.saveSketch();
    setLookAndFeel (nullptr);

    // Toasts shown over the panel itself go with it.
    for (int i = zell::Toast::liveToasts().size(); --i >= 0;)
        if (auto* toast = zell::Toast::liveToasts()[i]; toast->getParentComponent() == this)
            delete toast;
}

void RiffmillNativePanel::wireSketchHooks()
{
    // The hooks hold a plain pointer to the panel and live in it as a member, so they end with it;
    // a copy kept elsewhere could outlast it.
    sketchHooks.setTitleLine = [this] (const juce::String& text)
    { titleLabel.setText (text, juce::dontSendNotification); };
    sketchHooks.updateUnsavedHint = [this] { updateUnsavedHint(); };
    sketchHooks.refreshPartChooser = [this] { refreshPartChooser(); };
    sketchHooks.saveSketch = [this] { saveSketch(); };
    sketchHooks.showNotice = [this] (const juce::String& text, int holdMs)
    {
        statusLabel.setText (text, juce::dontSendNotification);
        showToast (text, holdMs);
    };
}

void RiffmillNativePanel::saveSketch()
{
    session.saveSketch();
}

juce::String RiffmillNativePanel::sketchToJson() const
{
    // Edits live in the section rows, so state.song alone may be behind. songAsShown gathers them
    // without writing to the state, as this const method requires.
    return riffmill::projectSketchJsonText (songAsShown(), state.lyricTitle, state.lyricTheme, state.lyricMood,
                                            state.sketchName);
}

bool RiffmillNativePanel::loadSketchJson (const juce::String& json)
{
    return session.loadSketchJson (json);
}

void RiffmillNativePanel::startFreshForProject()
{
    session.startFreshForProject();
}


void RiffmillNativePanel::updateUnsavedHint()
{
    const auto show = riffmill::offersSongStarter (state);

    // An unchanged state needs no new layout. A changed one does, since resized passes the
    // button's visibility to the layout.
    if (starterButton.isVisible() == show)
        return;

    starterButton.setVisible (show);

    // The width is 0 until the constructor sets the size, and that call does the first layout
    // itself.
    if (getWidth() > 0)
        resized();
}

const juce::StringArray& RiffmillNativePanel::laneNames()
{
    // A name's place is its lane number, 0 for Pad to 5 for Drums, so a new order here would put
    // wrong names on the rows.
    static const juce::StringArray names{"Pad", "Bass", "Piano", "Guitar", "Melody", "Drums"};
    return names;
}

//==============================================================================
void RiffmillNativePanel::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::window);
    g.setColour (zell::palette::panel);
    g.fillRect (headerArea);
    g.fillRect (toolbarArea);

    g.setColour (zell::palette::outline);

    // Both lines lie inside their own band: a header from y 0 with height 100 has its line at y
    // 99, the toolbar has its line on its top pixel row.
    if (!headerArea.isEmpty())
        g.fillRect (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1);

    if (!toolbarArea.isEmpty())
        g.fillRect (toolbarArea.getX(), toolbarArea.getY(), toolbarArea.getWidth(), 1);
}

void RiffmillNativePanel::resized()
{
    riffmill::PanelLayoutInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.laneCount = BandRig::numLanes;
    input.starterVisible = starterButton.isVisible();
    // The number of strip rows depends on the song, so an edit that changes it needs a new layout
    // even when the panel's size stays the same.
    input.featureRowsWanted = riffmill::wantedFeatureRows (state.song);
    layout = riffmill::layoutPanel (input);

    headerArea = layout.header;
    toolbarArea = layout.toolbar;
    sectionsViewport.setBounds (layout.viewport);
    // Called once the viewport has its new bounds, so whatever it reads from the viewport is
    // current.
    layoutSections();

    titleLabel.setBounds (layout.title);
    starterButton.setBounds (layout.starter);
    statusLabel.setBounds (layout.status);
    biabButton.setBounds (layout.biab);

    genreBox.setBounds (layout.genre);
    variationBox.setBounds (layout.variation);
    keyBox.setBounds (layout.key);
    modeBox.setBounds (layout.mode);
    meterBox.setBounds (layout.meter);
    feelBox.setBounds (layout.feel);
    tempoLabel.setBounds (layout.tempoLabel);
    tempoSlider.setBounds (layout.tempo);
    tapButton.setBounds (layout.tap);
    playerBox.setBounds (layout.player);
    loosenessLabel.setBounds (layout.loosenessLabel);
    loosenessSlider.setBounds (layout.looseness);
    dynamicsLabel.setBounds (layout.dynamicsLabel);
    dynamicsSlider.setBounds (layout.dynamics);

    for (int lane = 0; lane < BandRig::numLanes; ++lane)
    {
        const auto& row = layout.lanes[(size_t)lane];
        laneLabels[lane]->setBounds (row.name);
        soloButtons[lane]->setBounds (row.solo);
        muteButtons[lane]->setBounds (row.mute);
        lanePatternBoxes[lane]->setBounds (row.pattern);
        laneLevelSliders[lane]->setBounds (row.level);

        // The drum lane has no such button. OwnedArray gives nullptr for an index past its end, so
        // the check covers a shorter list too.
        if (auto* instrument = instrumentButtons[lane])
            instrument->setBounds (row.instrument);
    }

    featureBlocksLabel.setVisible (layout.stripLabelVisible);
    featureBlocksLabel.setBounds (layout.stripLabel);

    // Shows or hides a slot's button, level and mute together. A hidden row still gets its bounds.
    const auto placeStrip =
        [] (const riffmill::StripRowBounds& row, juce::Component& button, juce::Component& level, juce::Component& mute)
    {
        button.setVisible (row.visible);
        level.setVisible (row.visible);
        mute.setVisible (row.visible);
        button.setBounds (row.button);
        level.setBounds (row.level);
        mute.setBounds (row.mute);
    };

    // The controls are dereferenced unchecked, so buildStrip has to make all three for each slot,
    // including slots that stay hidden.
    for (int i = 0; i < riffmill::Song::numFeatureTracks; ++i)
        placeStrip (layout.features[(size_t)i], *featureButtons[i], *featureLevelSliders[i], *featureMuteButtons[i]);

    for (int i = 0; i < riffmill::Song::numPatternBlockSlots; ++i)
        placeStrip (layout.blocks[(size_t)i], *blockButtons[i], *blockLevelSliders[i], *blockMuteButtons[i]);

    // Repeated on each layout, so a live control made visible in between is hidden again.
    for (auto* live :
         std::initializer_list<juce::Component*>{&liveChordsButton, &singleFingerButton, &freeRunButton, &fillButton,
                                                 &onBarButton, &splitBox, &leadBox, &momentaryButton})
        live->setVisible (false);

    addSectionButton.setBounds (layout.addSection);
    performButton.setBounds (layout.perform);
    syncPlayButton.setBounds (layout.syncPlay);
    partBox.setBounds (layout.partBox);
    loopButton.setBounds (layout.loop);
    stopButton.setBounds (layout.stop);
    playButton.setBounds (layout.play);
    fxButton.setBounds (layout.fx);
    masterSlider.setBounds (layout.masterSlider);
    masterLabel.setBounds (layout.masterLabel);
    sendButton.setBounds (layout.send);
}

//==============================================================================
bool RiffmillNativePanel::isLetter (const juce::KeyPress& key, juce::juce_wchar upper)
{
    const auto lower = juce::CharacterFunctions::toLowerCase (upper);
    const auto code = key.getKeyCode();
    const auto typed = key.getTextCharacter();
    // With Ctrl held the typed character can be a control code instead of the letter (26 for
    // Ctrl+Z), and then the key code has to match. Both cases are compared, so for 'Z' either 90
    // or 122 will do.
    return code == (int)upper || code == (int)lower || typed == upper || typed == lower;
}

bool RiffmillNativePanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Shift is not tested, so Ctrl+Shift+Z is an undo as well. The key counts as taken even when
    // the history is empty.
    if (mods.isCtrlDown() && isLetter (key, 'Z'))
    {
        undo();
        return true;
    }

    if (mods.isCtrlDown() && isLetter (key, 'Y'))
    {
        redo();
        return true;
    }

    // Any of the three modifiers sends the key on, so Ctrl+T is not a tap. A capital T from caps
    // lock still is, because isLetter accepts either case.
    if (isLetter (key, 'T') && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        tapTempo();
        return true;
    }

    return false;
}
