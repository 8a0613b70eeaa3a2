/*
 * Creates the panel's header, lane rows, strip and toolbar, and ties the header and lane controls
 * to the song. The header, lane and strip builders first create and style their controls and then
 * call a wire method, so setting up cannot set off a handler. A handler typically writes its value
 * into state.song, updates the controls that depend on it, and asks for a refresh of what is
 * playing last. Lane controls live in parallel arrays where one lane number finds the label,
 * boxes, buttons and slider of a row. Controls added with addChildComponent stay hidden until they
 * are made visible.
 */
#include "app/Palette.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/SectionRow.h"

namespace
{
namespace colours = zell::palette;

const juce::Colour teal{0xff2f8a8fu};
// Solo is paired with black text and mute with white where the toggles are made, so a change of
// either colour should be checked against its letter.
const juce::Colour soloLit{0xffd9a441u};
const juce::Colour muteLit{0xff6b3540u};

/** A button's face, with both text colours light. */
void colourButton (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, colours::text);
    button.setColour (juce::TextButton::textColourOnId, colours::text);
}

/** A toggle that shows the lit colour while it is on. */
void makeToggle (juce::TextButton& button, juce::Colour lit)
{
    // The button flips its own state before onClick runs, so a handler that reads getToggleState
    // gets the new state.
    button.setClickingTogglesState (true);
    // Only the lit face is set here; the unlit face and the text colours come from colourButton,
    // which addButton has already applied.
    button.setColour (juce::TextButton::buttonOnColourId, lit);
}

/** The small "S" and "M" toggles: dim text on the face, their own text colour when lit. */
void colourLaneToggle (juce::TextButton& button, juce::Colour lit, juce::Colour litText)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    button.setColour (juce::TextButton::buttonOnColourId, lit);
    button.setColour (juce::TextButton::textColourOffId, colours::secondaryText);
    button.setColour (juce::TextButton::textColourOnId, litText);
}

// Also adds the box to the parent and shows it, so callers do not repeat that. It puts in no items
// and selects nothing.
void setUpBox (juce::Component& parent, juce::ComboBox& box, const juce::String& tooltip)
{
    box.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
    box.setColour (juce::ComboBox::textColourId, colours::text);
    box.setColour (juce::ComboBox::outlineColourId, colours::outline);
    box.setColour (juce::ComboBox::arrowColourId, colours::secondaryText);
    box.setTooltip (tooltip);
    parent.addAndMakeVisible (box);
}

// Ids count up from 1 because a combo box uses 0 for no selection. Handlers compare these ids, so
// the order of a list matters: in "Major", "Minor" the second gets id 2, which is what the mode
// handler tests for.
void addItems (juce::ComboBox& box, std::initializer_list<const char*> items)
{
    int id = 1;

    for (const auto* item : items)
        box.addItem (juce::String::fromUTF8 (item), id++);
}

/** A horizontal level slider without text box. */
void setUpLevelSlider (juce::Slider& slider, double maximum, double step, double value, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range must come before the value, because a slider clamps what it is given: its default
    // range ends at 10, so a level of 100 set first would be cut to 10.
    slider.setRange (0.0, maximum, step);
    // Set silently, so an initial value is not mistaken for a change by the user.
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::backgroundColourId, colours::controlFill);
    slider.setColour (juce::Slider::trackColourId, colours::accent);
    slider.setColour (juce::Slider::thumbColourId, colours::text);
    slider.setTooltip (tooltip);
}

// Only styles the label. Adding it to the panel, shown or hidden, is left to the caller.
void setUpLabel (juce::Label& label, const juce::String& text, float height, juce::Colour colour,
                 juce::Justification justification, bool bold = false)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}
} // namespace

// Fills the header but selects nothing in its boxes; the song's values have to be shown in them
// separately.
void RiffmillNativePanel::buildHeader()
{
    setUpLabel (titleLabel, "Riffmill", 20.0f, colours::text, juce::Justification::centredLeft, true);
    addAndMakeVisible (titleLabel);

    starterButton.setButtonText ("Start with the Song starter...");
    starterButton.setColour (juce::TextButton::buttonColourId, colours::accent.withAlpha (0.45f));
    starterButton.setTooltip ("Pick a style, key, tempo and form - Riffmill builds the whole song, ready to play.");
    addChildComponent (starterButton);

    setUpLabel (statusLabel, {}, 13.0f, colours::text, juce::Justification::centredRight);
    addAndMakeVisible (statusLabel);

    setUpBox (*this, genreBox, "Genre");
    // The items keep the order of genreNames, because the handler uses the selected position as an
    // index into that same list.
    genreBox.addItemList (libraryState.genreNames, 1);
    setUpBox (*this, variationBox, "Variation");
    setUpBox (*this, keyBox, "Key");
    // Item positions serve as indices into noteNames, so these twelve entries must stay in the
    // same order as that list. The text itself is not compared, which lets an entry show both
    // spellings of a black key.
    addItems (keyBox, {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"});
    setUpBox (*this, modeBox, "Mode");
    addItems (modeBox, {"Major", "Minor"});
    setUpBox (*this, meterBox, "Time signature");
    // The selected id goes to applyMeterItem as it is, so 6/8 has to remain item 4 unless that
    // function changes too. The feel list below is tied to swingForFeelItem in the same way.
    addItems (meterBox, {"4/4", "3/4", "2/4", "6/8", "12/8", "2/2"});
    setUpBox (*this, feelBox, "Feel (swing)");
    addItems (feelBox, {"Feel: Default", "Straight", "Light swing", "Shuffle", "Hard shuffle"});

    setUpLabel (tempoLabel, "Tempo", 12.0f, colours::text, juce::Justification::centredLeft);
    addAndMakeVisible (tempoLabel);
    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 54, 26);
    // Whole steps, so the handler's cast to int loses nothing. The limits also hold for tapped
    // tempos, which arrive through this slider.
    tempoSlider.setRange (40.0, 240.0, 1.0);
    tempoSlider.setColour (juce::Slider::textBoxTextColourId, colours::text);
    tempoSlider.setColour (juce::Slider::textBoxBackgroundColourId, colours::controlFill);
    tempoSlider.setColour (juce::Slider::textBoxOutlineColourId, colours::outline);
    addAndMakeVisible (tempoSlider);

    tapButton.setButtonText ("Tap");
    tapButton.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    tapButton.setTooltip ("Tap tempo: tap this (or press T) in time with the beat, 4 or more times, and the song's "
                          "tempo follows. In 6/8 and 12/8 tap the dotted beat you feel, in 2/2 the half note.");
    addAndMakeVisible (tapButton);

    setUpBox (*this, playerBox,
              "How the band plays its patterns. Steady = exactly as written, every bar the same. Natural = the way "
              "players would. Piano: a pickup or walk into the next phrase, the next chord pushed in early at the end "
              "of a section, a held bar, a new top note when a section repeats, a busier chorus, and the sustain "
              "pedal. Guitar: strings that ring, a bass run into the next phrase, a sus chord or hammer-on on "
              "repeats, and the push at a section's end. Bass: a walk into the next phrase and an octave on repeats. "
              "Drums: a crash where sections start, the band's push at a section's end, a snare pickup on repeats, "
              "and a lighter first verse. It works on every pattern, your own too, and the same song always plays "
              "the same. Saved with the song.");
    addItems (playerBox, {"Player: Steady", "Player: Natural"});

    const auto addFeelSlider =
        [this] (juce::Label& label, const juce::String& text, juce::Slider& slider, const juce::String& tooltip)
    {
        setUpLabel (label, text, 12.0f, colours::secondaryText, juce::Justification::centredRight);
        addAndMakeVisible (label);
        setUpLevelSlider (slider, 100.0, 1.0, 50.0, tooltip);
        // 50 is the middle of 0 to 100 and the standard feel the tooltips speak of, so a
        // double-click returns to it.
        slider.setDoubleClickReturnValue (true, 50.0);
        // These sliders have no text box, so the popup is the only place their number appears:
        // during a drag, and for up to 2000 ms on hover.
        slider.setPopupDisplayEnabled (true, true, this, 2000);
        addAndMakeVisible (slider);
    };
    addFeelSlider (loosenessLabel, "Looseness", loosenessSlider,
                   "How far the band drifts off the grid. Left = machine-tight; the middle is the standard feel; "
                   "right = looser, more human. The drums loosen less than the other players. Double-click for the "
                   "standard feel.");
    addFeelSlider (dynamicsLabel, "Dynamics", dynamicsSlider,
                   "How much the loudness varies: the accent on the beat and the note-to-note variation. Left = "
                   "every note the same; the middle is the standard feel; right = more expressive. Double-click for "
                   "the standard feel.");

    fullVoicingsToggle.setButtonText ("Full voicings");
    fullVoicingsToggle.setColour (juce::ToggleButton::textColourId, colours::secondaryText);
    fullVoicingsToggle.setTooltip ("Richer chord voicings (more notes per chord). Off = simpler voicings. This only "
                                   "changes HOW chords are voiced, not WHICH chords are available.");
    addChildComponent (fullVoicingsToggle);

    undoButton.setButtonText ("Undo");
    undoButton.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    undoButton.setTooltip ("Undo the last change (Ctrl+Z)");
    redoButton.setButtonText ("Redo");
    redoButton.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    redoButton.setTooltip ("Redo (Ctrl+Y)");
    addChildComponent (undoButton);
    addChildComponent (redoButton);
    updateUndoButtons();

    setUpLabel (transposeLabel, "Transpose", 12.0f, colours::text, juce::Justification::centredRight);
    addChildComponent (transposeLabel);

    const auto addTransposeButton = [this] (juce::TextButton& button, const char* text, const juce::String& tooltip)
    {
        // The button texts are given as UTF-8 bytes outside ASCII, which a juce::String built
        // straight from a char pointer does not accept.
        button.setButtonText (juce::String::fromUTF8 (text));
        button.setColour (juce::TextButton::buttonColourId, colours::controlFill);
        button.setColour (juce::TextButton::textColourOffId, colours::text);
        button.setTooltip (tooltip);
        addChildComponent (button);
    };
    addTransposeButton (transposeDownButton, "\xe2\x99\xad", "Transpose down a semitone");
    addTransposeButton (transposeUpButton, "\xe2\x99\xaf", "Transpose up a semitone");
    // Wired last, once the boxes hold their items and the sliders their ranges and first values.
    wireHeader();
}

// Makes one row of controls for each lane. Each pass appends to the arrays in lane order, so a
// lane's number is also its index in them, and the wiring and later refreshes rely on that. A
// control added for some lanes only must not shift the others.
void RiffmillNativePanel::buildLaneRows()
{
    for (int lane = 0; lane < BandRig::numLanes; ++lane)
    {
        const auto& name = laneNames()[lane];

        auto* label = laneLabels.add (new ClickLabel());
        setUpLabel (*label, name, 12.0f, colours::text, juce::Justification::centredRight);
        label->setTooltip ("Click to mute / un-mute this instrument");
        // The label takes the clicks itself and passes none to child components.
        label->setInterceptsMouseClicks (true, false);
        addAndMakeVisible (label);

        // The array owns the box, while the panel only shows it as a child; the same holds for the
        // other controls made in this loop.
        setUpBox (*this, *lanePatternBoxes.add (new juce::ComboBox()), name + " lane pattern");

        auto* solo = soloButtons.add (new juce::TextButton ("S"));
        colourLaneToggle (*solo, soloLit, colours::black);
        solo->setTooltip ("Solo " + name + " (hear it on its own)");
        addAndMakeVisible (solo);

        auto* mute = muteButtons.add (new juce::TextButton ("M"));
        colourLaneToggle (*mute, muteLit, colours::white);
        mute->setTooltip ("Mute " + name + " (turn it off - e.g. so a friend plays it live)");
        addAndMakeVisible (mute);

        // The last lane gets no instrument button. As the gap is at the end, the indices of the
        // other lanes still match, and looking up the last one gives null.
        if (lane < BandRig::numLanes - 1)
        {
            auto* instrument = instrumentButtons.add (new juce::TextButton());
            instrument->setColour (juce::TextButton::buttonColourId, colours::controlFill);
            instrument->setColour (juce::TextButton::textColourOffId, colours::text);
            instrument->setTooltip ("Choose the " + name + " instrument (any of the 128 GM sounds)");
            addAndMakeVisible (instrument);
        }

        auto* level = laneLevelSliders.add (new juce::Slider());
        // 0 to 127 is the range of a MIDI value; the handler passes the level on together with the
        // lane's channel.
        setUpLevelSlider (*level, 127.0, 1.0, 100.0, name + " level");
        addAndMakeVisible (level);
    }

    // Called after the loop because it goes through all lanes and needs the arrays filled.
    wireLaneRows();
}

// Connects the header controls to the song. Handlers that look something up in a list use the
// selected position, counted from 0 with -1 for none, while those with fixed choices use the item
// id, counted from 1 with 0 for none.
void RiffmillNativePanel::wireHeader()
{
    starterButton.onClick = [this] { cmdSongStarter(); };

    genreBox.onChange = [this]
    {
        const auto index = genreBox.getSelectedItemIndex();

        // With nothing selected the position is -1, and the song keeps its genre.
        if (!juce::isPositiveAndBelow (index, libraryState.genreNames.size()))
            return;

        auto& song = state.song;
        song.genre = libraryState.genreNames[index];
        // The old number belongs to the former genre's list, so it goes back to the first
        // variation before that list is refreshed.
        song.variation = 0;
        refreshVariations();

        // A new genre brings its own lane patterns; fills, fill-ins and programs stay.
        for (int lane = 0; lane < BandRig::numLanes; ++lane)
        {
            lanePatternRef (lane) = {};
            selectLanePattern (lane);
            refreshLaneMuteLook (lane);
        }

        // Clearing the song's own choices is not enough: a section can carry lane patterns of its
        // own, and those would still be from the old genre.
        for (auto* row : sectionRows)
        {
            for (int lane = 0; lane < BandRig::numLanes; ++lane)
                riffmill::lanePatternOf (row->section.lanePatterns, lane) = {};

            row->updatePatternsButton();
        }

        // The playing band is refreshed last, after the patterns, variation and sound have been
        // settled, so it does not pick up a half-changed song.
        applyStyleSound();
        refreshAutoLaneLabels();
        refreshPlayingBand();
    };

    variationBox.onChange = [this]
    {
        // An empty selection gives -1, which becomes 0, the first variation.
        state.song.variation = juce::jmax (0, variationBox.getSelectedItemIndex());
        applyStyleSound();
        refreshAutoLaneLabels();
        refreshPlayingBand();
    };

    keyBox.onChange = [this]
    {
        const auto chosen = keyBox.getSelectedItemIndex();

        if (!juce::isPositiveAndBelow (chosen, noteNames.size()))
            return;

        // The shift is measured from the last key the chords were moved to. Choosing the same key
        // again gives 0, which takes no undo step and leaves the chords alone.
        const auto shift = riffmill::keyShiftSemitones (chosen, noteNames.indexOf (songState.lastKey));

        // The step holds the song as it was, so one Undo brings back the key and its chords together.
        if (shift != 0)
            recordUndoStep();

        // Both are set together; if lastKey stayed behind, the next key change would transpose by
        // the distance from an outdated key.
        state.song.key = songState.lastKey = noteNames[chosen];
        state.keyChosen = true;

        if (shift != 0)
        {
            // Every section moves by the same shift, so the chords keep their relation to each
            // other, and the buttons are rebuilt to show the new names.
            for (auto* row : sectionRows)
            {
                riffmill::transposeSectionChords (row->section, shift);
                row->rebuildChords();
            }

            rePreviewIfPlaying();
        }

        if (state.song.capo > 0)
            session.updateWindowTitle();
    };

    modeBox.onChange = [this]
    {
        // Id 2 is "Minor". Any other value, including 0 for no selection, counts as major.
        state.song.mode = modeBox.getSelectedId() == 2 ? "minor" : "major";
        rePreviewIfPlaying();
    };

    meterBox.onChange = [this]
    {
        auto& song = state.song;
        // The song changes first, because the calls that follow are given no meter and have to
        // find it there.
        riffmill::applyMeterItem (song, meterBox.getSelectedId());

        tellEditorsMeter();

        for (auto* row : sectionRows)
            row->showMeter();

        refreshAutoLaneLabels();
        refreshPlayingBand();
    };

    feelBox.onChange = [this]
    {
        state.song.swing = riffmill::swingForFeelItem (feelBox.getSelectedId());
        refreshPlayingBand();
    };

    tempoSlider.onValueChange = [this]
    {
        // Typed, stepped and tapped tempos all pass through here, so this is the one place in
        // these controls where the song's tempo is written.
        state.song.bpm = (int)tempoSlider.getValue();
        rePreviewIfPlaying();
    };
    tapButton.onClick = [this] { tapTempo(); };

    playerBox.onChange = [this]
    {
        // Id 2 is "Player: Natural" and is stored as 1; everything else is stored as 0, steady.
        state.song.player = playerBox.getSelectedId() == 2 ? 1 : 0;
        refreshPlayingBand();
    };

    // A drag re-renders once, at its end; a click or a key re-renders at once.
    const auto wireFeelSlider = [this] (juce::Slider& slider, int riffmill::Song::*field)
    {
        // The pointer to member names the song field, so one handler serves both sliders. The
        // value is stored on each change, even in the middle of a drag; only the refresh waits for
        // the release.
        slider.onValueChange = [this, &slider, field]
        {
            state.song.*field = (int)slider.getValue();

            if (!slider.isMouseButtonDown())
                refreshPlayingBand();
        };
        slider.onDragEnd = [this] { refreshPlayingBand(); };
    };
    wireFeelSlider (loosenessSlider, &riffmill::Song::looseness);
    wireFeelSlider (dynamicsSlider, &riffmill::Song::dynamics);

    fullVoicingsToggle.onClick = [this]
    {
        state.song.arranger = fullVoicingsToggle.getToggleState();
        rePreviewIfPlaying();
    };
    transposeDownButton.onClick = [this] { shiftKeyBox (-1); };
    transposeUpButton.onClick = [this] { shiftKeyBox (1); };
}

// Passes one tap to the meter together with the song's compound and cut time flags, since these
// decide which note value the taps stand for. A result may carry a tempo, a status text, both or
// neither.
void RiffmillNativePanel::tapTempo()
{
    const auto result = tapMeter.tap (state.song.compound, state.song.cutTime);

    // The synchronous notification runs the slider's handler before this call returns, so the song
    // and the preview follow the tap. The slider also clamps: a tapped 250 becomes 240.
    if (result.bpm.has_value())
        tempoSlider.setValue (*result.bpm, juce::sendNotificationSync);

    // An empty status leaves the label's present text standing.
    if (result.status.isNotEmpty())
        statusLabel.setText (result.status, juce::dontSendNotification);
}

// Needs the arrays that buildLaneRows fills. The handlers keep the lane number by value and find
// their control through it when they run.
void RiffmillNativePanel::wireLaneRows()
{
    for (int lane = 0; lane < BandRig::numLanes; ++lane)
    {
        // A click on the name does the same as the mute button: the new state comes from whether
        // the lane is silent now, not from any button's state.
        laneLabels[lane]->onClick = [this, lane] (const juce::MouseEvent&)
        { setLaneMuted (lane, !isLaneSilent (lane)); };
        lanePatternBoxes[lane]->onChange = [this, lane] { chooseLanePattern (lane); };

        soloButtons[lane]->onClick = [this, lane]
        {
            // laneSoloOf gives a reference into the song, so the assignment stores the solo there.
            // The click has already flipped the button, and its state is the new one.
            riffmill::laneSoloOf (state.song, lane) = soloButtons[lane]->getToggleState();
            refreshLaneMuteLook (lane);
            rePreviewIfPlaying();
        };

        // Mute brings back a lane that is off as well as a muted one.
        muteButtons[lane]->onClick = [this, lane] { setLaneMuted (lane, !isLaneSilent (lane)); };

        // The last lane has no button; the array returns null for an index past its end, so that
        // lane is passed over here.
        if (auto* instrument = instrumentButtons[lane])
            instrument->onClick = [this, lane] { showInstrumentMenu (lane, nullptr); };

        laneLevelSliders[lane]->onValueChange = [this, lane]
        {
            const auto level = (int)laneLevelSliders[lane]->getValue();
            riffmill::laneLevelOf (state.song, lane) = level;

            // The level goes out on the lane's channel in addition to being stored in the song,
            // and this happens on every step of a drag, whether or not a preview is playing.
            zell::callSlot (onLaneLevel, laneChannel (lane), level);

            rePreviewIfPlaying();
        };

        refreshLanePatterns (lane);
    }
}

// Builds the feature track and pattern block rows, all hidden at first. Both kinds have the same
// three controls, so one lambda makes them and is told which arrays to fill.
void RiffmillNativePanel::buildStrip()
{
    setUpLabel (featureBlocksLabel, "Feature / Blocks", 12.0f, colours::secondaryText, juce::Justification::centredLeft,
                true);
    addChildComponent (featureBlocksLabel);

    const auto addStripRow = [this] (juce::OwnedArray<juce::TextButton>& buttons,
                                     juce::OwnedArray<juce::Slider>& levels, juce::OwnedArray<juce::TextButton>& mutes,
                                     const juce::String& what, int number, const juce::String& buttonTip)
    {
        // Button, level and mute are appended in the same call, so one index finds all three in
        // their arrays.
        auto* button = buttons.add (new juce::TextButton());
        button->setColour (juce::TextButton::buttonColourId, colours::controlFill);
        button->setColour (juce::TextButton::textColourOffId, colours::text);
        button->setTooltip (what + " " + juce::String (number) + buttonTip);
        addChildComponent (button);

        auto* level = levels.add (new juce::Slider());
        setUpLevelSlider (*level, 127.0, 1.0, 100.0, what + " " + juce::String (number) + " level");
        addChildComponent (level);

        auto* mute = mutes.add (new juce::TextButton ("M"));
        colourLaneToggle (*mute, muteLit, colours::white);
        mute->setTooltip ("Mute " + what + " " + juce::String (number));
        addChildComponent (mute);
    };

    // Numbers start at 1 for the tooltips while array positions start at 0: "Feature Track 1" has
    // index 0.
    for (int n = 1; n <= riffmill::Song::numFeatureTracks; ++n)
        addStripRow (featureButtons, featureLevelSliders, featureMuteButtons, "Feature Track", n,
                     " - click to open its editor");

    for (int n = 1; n <= riffmill::Song::numPatternBlockSlots; ++n)
        addStripRow (blockButtons, blockLevelSliders, blockMuteButtons, "Pattern Block", n,
                     " - click to open its editor");

    // Comes after both loops, when all feature and block rows exist.
    wireStrip();
}

// Sets up the transport, sending and live playing controls. It attaches no click handlers, and the
// live controls and some others start hidden.
void RiffmillNativePanel::buildToolbar()
{
    const auto addButton = [this] (juce::TextButton& button, const char* text, juce::Colour colour,
                                   const juce::String& tooltip, bool shown = true)
    {
        button.setButtonText (text);
        colourButton (button, colour);
        button.setTooltip (tooltip);
        addChildComponent (button);
        // The child is added hidden and then shown or not according to the flag, so one lambda
        // serves the permanent buttons and those that appear later.
        button.setVisible (shown);
    };

    addButton (biabButton, "Chords to BiaB", teal,
               "Click to copy this song's chords for Band-in-a-Box, then press Ctrl+Shift+V there (program or "
               "plugin). Or drag this onto the plugin's chord sheet.");
    addButton (addSectionButton, "+ Add Section", colours::controlFill, {});
    addButton (performButton, "Perform", colours::accent,
               "Open the live Performance panel: Live Chords, Free Run, Intro/Fill/Ending, parts and mutes - the "
               "play-live controls.");
    addButton (syncPlayButton, "Sync Play", colours::controlFill,
               "Sync Play: the band plays along with Zellbox - press Play in Zellbox and it follows Zellbox's tempo, "
               "playhead and chord lane, with your tracks. Lanes you mute here stay out. Click again to turn it off. "
               "(Also Song > Sync Play.)");
    // Turns the plain button into a toggle, and the accent face then tells that the mode is on.
    // The loop button gets the same treatment.
    makeToggle (syncPlayButton, colours::accent);

    setUpBox (*this, partBox, "What Play covers: the whole song, or one section (same as clicking a section).");

    addButton (loopButton, "Loop", colours::controlFill,
               "Loop the preview so you can work a section on repeat and tweak it live.");
    makeToggle (loopButton, colours::accent);
    addButton (stopButton, "Stop", colours::controlFill, {});
    addButton (playButton, "Play", colours::accent, {});
    addButton (fxButton, "FX", colours::controlFill,
               "Band mix: each lane's tone, squeeze and reverb, plus the master FX for the whole band.");

    setUpLabel (masterLabel, "Master Volume", 12.0f, colours::secondaryText, juce::Justification::centredRight);
    addAndMakeVisible (masterLabel);
    // Unlike the lane levels from 0 to 127, this is a gain from 0 to 1 in hundredths. It comes
    // from the application's settings and not from the song, so opening another song does not
    // bring its own master volume.
    setUpLevelSlider (masterSlider, 1.0, 0.01, zell::settings::getDouble ("rmMasterGain", 0.75),
                      "Master volume for Play - remembered between sessions.");
    addAndMakeVisible (masterSlider);

    addButton (sendButton, "Send to Zellbox", teal,
               "Send the band's MIDI to Zellbox. Select a SECTION first to send just that one. Tip: select a Zellbox "
               "track and the band drops in right after it.");

    // Captures addButton by reference, which is fine because both lambdas are used only while this
    // method runs. The false it passes keeps these toggles hidden at first.
    const auto addLiveToggle = [&addButton] (juce::TextButton& button, const char* text, const juce::String& tooltip)
    {
        addButton (button, text, colours::controlFill, tooltip, false);
        button.setClickingTogglesState (true);
    };
    addLiveToggle (liveChordsButton, "Live Chords",
                   "Play a chord on your MIDI keyboard and the band follows it live. Press Play in Zellbox to hear it "
                   "groove.");
    addLiveToggle (singleFingerButton, "1-Finger",
                   "Single Finger: one key = that major chord (a key a semitone below = 7th, a whole-tone below = "
                   "minor). Easy one-finger chords.");
    addLiveToggle (momentaryButton, "Momentary",
                   "Momentary chords: the band plays only while you hold the chord and STOPS when you lift your "
                   "hand. Off = latched (the band keeps playing the last chord after you let go).");
    addLiveToggle (freeRunButton, "Free Run",
                   "Free-run Performance: with Live Chords on, the band grooves on its own (at Riffmill's tempo) - no "
                   "need to press Play in Zellbox. Off = the band follows Zellbox's transport (press Play).");
    addLiveToggle (onBarButton, "On Bar",
                   "Chord-change timing (free-run): OFF = instant, the chord changes the moment you play it while the "
                   "drums groove on. ON = the chord lands on the next bar downbeat - tighter, and forgiving of loose "
                   "timing.");
    // A plain button and not a toggle: each press asks for one fill, and there is no state to
    // leave on.
    addButton (fillButton, "Fill", colours::controlFill,
               "Punch a one-bar drum fill on the next bar (free-run) - a live lead-in. Uses the selected section's "
               "fill, voiced to the chord you're holding.",
               false);
    addButton (lyricsPromptButton, "Lyrics Prompt...", colours::controlFill, {}, false);
    addButton (pasteChordsButton, "Paste Chords...", colours::controlFill, {}, false);

    // Like setUpBox, but the box stays hidden, because addChildComponent does not make it visible.
    const auto addLiveBox = [this] (juce::ComboBox& box, const juce::String& tooltip)
    {
        box.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
        box.setColour (juce::ComboBox::textColourId, colours::text);
        box.setColour (juce::ComboBox::outlineColourId, colours::outline);
        box.setTooltip (tooltip);
        addChildComponent (box);
    };
    addItems (splitBox, {"No split", "Split C3", "Split C4", "Split C5"});
    // The first item, "No split", is selected without a notification, so the box has a valid
    // choice before anyone touches it.
    splitBox.setSelectedId (1, juce::dontSendNotification);
    addLiveBox (splitBox, "Split point for Live Chords: keys BELOW it play chords (left hand); keys at/above it are a "
                          "melody the band ignores. No split = whole keyboard.");
    addItems (leadBox, {"Lead: Off", "Piano", "E.Piano", "Flute", "Sax", "Synth Lead", "Strings"});
    // Starts at "Lead: Off", which fits the split box's first choice, since a lead voice needs a
    // split.
    leadBox.setSelectedId (1, juce::dontSendNotification);
    addLiveBox (leadBox, "Lead voice for your right hand (above the split): play a melody over the band. Off = no "
                         "lead. Needs a split set.");
}
