/*
 * Covers the Riffmill editor with large controls for playing live and passes what the player does
 * back to the editor. Some controls copy their new state onto the matching button or box of owner,
 * whose own handlers then do the work; others call one of owner's slots. A few choices, such as
 * Big, Sun, the bass and the record mode, are written to the settings. The constructor builds
 * every child first, then takes keyboard focus away from them and calls refresh(), so that keys
 * arrive at keyPressed() here.
 */
#include "riffmill/ui/PerformPanel.h"

#include "app/Palette.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PerformRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
using namespace zell::palette;

namespace faces = riffmill::performFaces;

// For buttons that don't stay lit: both text colours are the same, so the toggle state makes no
// difference to the words.
void colourButton (juce::TextButton& button, juce::Colour face, juce::Colour textColour)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setColour (juce::TextButton::textColourOnId, textColour);
}

void colourToggle (juce::TextButton& button, juce::Colour face, juce::Colour lit, juce::Colour textColour,
                   juce::Colour litText)
{
    // JUCE flips the state before it calls onClick, so the handlers below can read
    // getToggleState() as the new value.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, lit);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setColour (juce::TextButton::textColourOnId, litText);
}

/** The toggle colours: the accent when on, with black text. */
void accentToggle (juce::TextButton& button)
{
    colourToggle (button, controlFill, accent, text, black);
}

void setFace (juce::TextButton& button, juce::Colour face)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.repaint();
}

void styleCombo (juce::Component& parent, juce::ComboBox& box, const juce::String& tooltip)
{
    box.setColour (juce::ComboBox::backgroundColourId, controlFill);
    box.setColour (juce::ComboBox::textColourId, text);
    box.setColour (juce::ComboBox::outlineColourId, outline);
    box.setTooltip (tooltip);
    parent.addAndMakeVisible (box);
}

void addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected". Item i therefore has id i +
    // 1, which the handlers in buildBoxes() rely on.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}
} // namespace

PerformPanel::PerformPanel (RiffmillNativePanel& panelToCover)
    : owner (panelToCover)
{
    setComponentID ("perform");
    // The build steps come before the focus loop and refresh(), which both need the children to
    // exist.
    buildTopRow();
    buildCommands();
    buildBoxes();
    buildMutes();

    // The keys reach the panel even after a click on a child.
    setWantsKeyboardFocus (true);

    // Covers the direct children present at this point; one added later would need the same two
    // calls, or a click on it could take the keys away from keyPressed().
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }

    refresh();
}

PerformPanel::~PerformPanel() = default;

void PerformPanel::buildTopRow()
{
    titleLabel.setText ("Perform", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (titleLabel);

    colourButton (backButton, controlFill, text);
    backButton.setTooltip ("Back to the Riffmill editor (the band keeps playing).");
    backButton.onClick = [this] { zell::callSlot (onBack); };
    addAndMakeVisible (backButton);

    addAndMakeVisible (helpButton);

    chartButton.setButtonText ("Chart");
    accentToggle (chartButton);
    chartButton.setTooltip ("Show a scrolling chord + lyric chart in the lower area (a live memory aid). In Song Mode "
                            "it follows the band; in Live/Free Run it follows the selected part.");
    // Chart only asks for a new arrangement. Its state isn't written to the settings here, unlike
    // that of Big and Sun.
    chartButton.onClick = [this] { resized(); };
    addAndMakeVisible (chartButton);

    smallerButton.setButtonText ("A-");
    colourButton (smallerButton, controlFill, text);
    smallerButton.setTooltip ("Smaller chart text");
    biggerButton.setButtonText ("A+");
    colourButton (biggerButton, controlFill, text);
    biggerButton.setTooltip ("Bigger chart text - read it from further away");

    bigButton.setButtonText ("Big");
    accentToggle (bigButton);
    // Restores the last choice, off by default, without reporting it as a click. The handler saves
    // the new state before it lays the panel out again.
    bigButton.setToggleState (zell::settings::getBool ("perfChartBig", false), juce::dontSendNotification);
    bigButton.setTooltip ("Give the chart the whole panel (only SONG and STOP stay) - for singing from it live.");
    bigButton.onClick = [this]
    {
        zell::settings::setBool ("perfChartBig", bigButton.getToggleState());
        resized();
    };

    sunButton.setButtonText ("Sun");
    colourToggle (sunButton, controlFill, faces::sunLit, text, black);
    sunButton.setToggleState (zell::settings::getBool ("perfChartContrast", false), juce::dontSendNotification);
    sunButton.setTooltip ("High contrast for playing outdoors: black background, white words, bright yellow chords.");
    // Saves the choice without a new layout, since the contrast moves no control.
    sunButton.onClick = [this] { zell::settings::setBool ("perfChartContrast", sunButton.getToggleState()); };

    // Added without being made visible, because these four belong on screen only while Chart is
    // on.
    for (auto* button : {&smallerButton, &biggerButton, &bigButton, &sunButton})
        addChildComponent (button);
}

void PerformPanel::buildCommands()
{
    songButton.setButtonText ("SONG  (play whole song, hands-free)");
    colourButton (songButton, faces::song, black);
    songButton.setTooltip ("Play the whole song hands-free: the band plays every section and chord as written, with "
                           "its intro and ending. Tap again to stop. (To play the chords yourself, use Live Chords.)");
    // The slot is looked up in owner at the time of the click, so it may be assigned or replaced
    // after this panel was built. The same goes for the other slots called from these handlers.
    songButton.onClick = [this] { zell::callSlot (owner.onToggleSongMode); };
    addAndMakeVisible (songButton);

    setListButton.setButtonText ("SET LIST");
    colourButton (setListButton, faces::setList, black);
    setListButton.setTooltip ("Open your set list - make one, pick another, change the running order");
    addAndMakeVisible (setListButton);

    prevButton.setButtonText ("< Prev");
    nextButton.setButtonText ("Next >");
    prevButton.setTooltip ("Play the previous song in the set list");
    setListStatusButton.setTooltip ("Play this song from the set list (with its count-in)");
    nextButton.setTooltip ("Play the next song in the set list");

    // These three start hidden as well: their row takes up space only when there is a set list to
    // step through.
    for (auto* button : {&prevButton, &setListStatusButton, &nextButton})
    {
        colourButton (*button, controlFill, text);
        addChildComponent (button);
    }

    liveChordsButton.setButtonText ("Live Chords");
    accentToggle (liveChordsButton);
    liveChordsButton.setTooltip (
        "You drive the band from your MIDI keyboard: play a chord and the band grooves on it, change chords and it "
        "follows. With Free Run on it starts on your first chord; off, press Play in Zellbox. While it's on, your "
        "keyboard plays the band, not your tracks.");
    // Setting the editor's button with a notification runs its click handler just as if it had
    // been pressed there, so the logic stays in one place. That happens before setToggleState()
    // returns, so refresh() runs after the editor has reacted.
    liveChordsButton.onClick = [this]
    {
        owner.getLiveChordsButton().setToggleState (liveChordsButton.getToggleState(), juce::sendNotification);
        refresh();
    };

    freeRunButton.setButtonText ("Free Run");
    accentToggle (freeRunButton);
    freeRunButton.setTooltip (
        "With Live Chords: ON = the band plays on its own at the song's tempo, starting on your first chord - like an "
        "arranger keyboard, no Zellbox Play needed. OFF = the band plays along with Zellbox: press Play, and chord "
        "changes land on the next bar.");
    // Passed on in the same way as Live Chords, but with no refresh() afterwards.
    freeRunButton.onClick = [this]
    { owner.getFreeRunButton().setToggleState (freeRunButton.getToggleState(), juce::sendNotification); };

    stopButton.setButtonText ("Stop");
    colourButton (stopButton, faces::stop, white);
    stopButton.setTooltip ("Stop the band (and Zellbox's playback).");
    // The flash confirms the tap, as Stop has no lit state of its own. The colour passed must be
    // the button's normal face, since the flash ends on it.
    stopButton.onClick = [this]
    {
        zell::callSlot (owner.onStopAllPlayback);
        flashButton (stopButton, faces::stop);
    };

    panicButton.setButtonText ("Panic");
    colourButton (panicButton, faces::panic, black);
    panicButton.setTooltip ("Silence stuck notes now - the band, your lead sound, a held sustain and the project's "
                            "instruments. The band keeps playing; use Stop to stop it. Can be put on a pad or "
                            "footswitch (Pad Mapping).");
    // Calls a different slot from Stop's: this one is for silencing notes, and the handler asks
    // for nothing to be stopped.
    panicButton.onClick = [this]
    {
        zell::callSlot (owner.onAllNotesOff);
        flashButton (panicButton, faces::panic);
    };

    for (auto* button : {&liveChordsButton, &freeRunButton, &stopButton, &panicButton})
        addAndMakeVisible (button);

    // The three chord-mode toggles light up in a paler version of their own fill, which sets them
    // apart from the accent of Live Chords and Free Run.
    const auto modeLit = controlFill.brighter (0.3f);
    const auto modeToggle =
        [this, modeLit] (juce::TextButton& button, const char* name, const char* tooltip, juce::TextButton& mirrored)
    {
        button.setButtonText (name);
        colourToggle (button, controlFill, modeLit, text, black);
        button.setTooltip (tooltip);
        // The captured references bind to the button objects, not to modeToggle's parameters, so
        // they stay valid after it returns. The editor's button must live for as long as this one
        // can be clicked.
        button.onClick = [&button, &mirrored]
        { mirrored.setToggleState (button.getToggleState(), juce::sendNotification); };
        addAndMakeVisible (button);
    };
    modeToggle (oneFingerButton, "1-Finger",
                "Single Finger chords from one key: the key = its major chord; add the key a semitone to the left for "
                "a 7th (C+B = C7), a whole step to the left for minor (C+Bb = Cm), both for a m7.",
                owner.getSingleFingerButton());
    modeToggle (onBarButton, "On Bar",
                "When a new chord comes in (Free Run): OFF = the moment you play it. ON = on the next bar's first "
                "beat - tighter, and forgiving if you change a little early or late.",
                owner.getOnBarButton());
    modeToggle (momentaryButton, "Momentary",
                "Momentary chords: the band plays only while you hold the chord and STOPS when you lift your hand. Off "
                "= latched (the band keeps playing the last chord after you let go).",
                owner.getMomentaryButton());

    recordButton.setButtonText ("Record");
    colourButton (recordButton, faces::recordFirst, white);
    recordButton.setTooltip ("Record the live band + your right-hand lead to a new audio track. Click to start, click "
                             "again to stop - the take lands on a track. The SPACEBAR toggles it too (or map a "
                             "controller pad to \"Record take\").");
    // One handler both starts and stops: the slot decides which, and refresh() follows so that the
    // panel can show the result. The space bar takes the same path in keyPressed().
    recordButton.onClick = [this]
    {
        zell::callSlot (owner.onSavePerformTake);
        refresh();
    };
    addAndMakeVisible (recordButton);

    // The scope gets functions rather than values, so each call asks owner afresh. The second
    // argument is the answer to fall back on: silence here, and "not recording" below.
    scope.getLevel = [this] { return zell::askSlot (owner.readTakePeak, 0.0f); };
    scope.isRecording = [this] { return zell::askSlot (owner.isTakeRecording, false); };
    addAndMakeVisible (scope);

    introButton.setButtonText ("INTRO");
    colourButton (introButton, faces::intro, black);
    introButton.setTooltip ("Free Run: the band starts with the song's intro (count-in) when you play your first "
                            "chord. Lights up while it's waiting. Can go on a pad or footswitch (Pad Mapping).");
    // INTRO, FILL and ENDING keep no state in their handlers; each only forwards the tap to its
    // slot.
    introButton.onClick = [this] { zell::callSlot (owner.onArmIntro); };

    fillButton.setButtonText ("FILL");
    colourButton (fillButton, accent, black);
    fillButton.setTooltip ("Drop a drum fill into the bar that's playing now. Can go on a pad or footswitch.");
    fillButton.onClick = [this] { zell::callSlot (owner.onLiveFill); };

    endingButton.setButtonText ("ENDING");
    colourButton (endingButton, faces::ending, black);
    endingButton.setTooltip ("Play the song's ending (Song menu > Ending in the editor) once, then the band stops. "
                             "Can go on a pad or footswitch.");
    endingButton.onClick = [this] { zell::callSlot (owner.onLiveEnding); };

    for (auto* button : {&introButton, &fillButton, &endingButton})
        addAndMakeVisible (button);
}

void PerformPanel::buildBoxes()
{
    const auto sectionLabel = [this] (juce::Label& label, const char* words)
    {
        label.setText (words, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, secondaryText);
        addAndMakeVisible (label);
    };
    sectionLabel (partsLabel, "Parts  -  tap a block to play it (that section loops live); blocks are sized by length");
    sectionLabel (muteLabel, "Mute (turn a part off for a friend to play)");
    sectionLabel (splitLabel, "Split / Lead / Record");

    styleCombo (*this, capoBox,
                "Capo: keep playing the chords as written while the band plays higher, to suit your voice (capo 2 on a "
                "song in C = the band in D). The chart and chord names stay as you play them. Saved with the song.");
    // The work is in capoChanged(), which compares the choice with the song's capo before it
    // changes anything.
    capoBox.onChange = [this] { capoChanged(); };

    addItems (splitBox, {"No split", "Split C3", "Split C4", "Split C5"});
    styleCombo (*this, splitBox,
                "Split the keyboard: keys below the split play chords for the band, keys above play the Lead sound. "
                "No split = the whole keyboard plays chords.");
    // The id goes across unchanged, so the items here must stand in the same order as in the
    // editor's split box. The synchronous notification means that the editor has handled the
    // change before this returns. The lead box below works under the same two rules.
    splitBox.onChange = [this]
    { owner.getSplitBox().setSelectedId (splitBox.getSelectedId(), juce::sendNotificationSync); };

    addItems (leadBox, {"Lead: Off", "Piano", "E.Piano", "Flute", "Sax", "Synth Lead", "Strings"});
    styleCombo (*this, leadBox, "The sound your right hand plays above the split (Off = none).");
    leadBox.onChange = [this]
    { owner.getLeadBox().setSelectedId (leadBox.getSelectedId(), juce::sendNotificationSync); };

    addItems (bassBox, {"Bass: chord root", "Bass: lowest key"});
    styleCombo (*this, bassBox,
                "Live Chords: what the band's bass plays. Chord root = the root whatever inversion you play. Lowest "
                "key = the note at the bottom of your hand, so B-D-G is G/B - play walk-downs (C - G/B - Am) live.");
    // No box of the editor is mirrored here: the choice is saved and also handed to the slot
    // directly. Id 2 is the second item, the lowest key; id 1, the chord root, gives false.
    bassBox.onChange = [this]
    {
        const auto lowestKey = bassBox.getSelectedId() == 2;
        zell::settings::setBool ("liveChordSlashBass", lowestKey);
        zell::callSlot (owner.onSlashBass, lowestKey);
    };

    addItems (recordModeBox, {"Rec: Audio", "Rec: MIDI", "Rec: Both"});
    styleCombo (*this, recordModeBox,
                "What the Record button captures: Audio (a WAV of the mix), MIDI (the notes you played, as editable "
                "per-lane MIDI tracks), or Both.");
    // Saves the mode that recordModeForId() gives for the item, not the item's id. It is kept as a
    // double, the type that performRecordModeFrom() accepts.
    recordModeBox.onChange = [this]
    { zell::settings::setDouble ("perfRecordMode", riffmill::recordModeForId (recordModeBox.getSelectedId())); };
}

void PerformPanel::buildMutes()
{
    // One index ties together the lane's name, the mute button here and the editor's mute button,
    // so all three must keep the same lane order.
    for (int lane = 0; lane < RiffmillNativePanel::laneNames().size(); ++lane)
    {
        const auto name = RiffmillNativePanel::laneNames()[lane];
        // The array owns the button. Its click handler can hold the plain pointer because the
        // handler is part of that same button and goes away with it.
        auto* mute = muteButtons.add (new juce::TextButton (name, "Turn the band's " + name +
                                                                      " off (lit = off) - leave room for a friend to "
                                                                      "play that part."));
        mute->setButtonText (name);
        // Lit means that the lane is silent, the reverse of the other toggles, where lit means
        // active.
        colourToggle (*mute, controlFill, faces::muteLit, secondaryText, white);
        mute->onClick = [this, lane, mute]
        {
            // The editor's button does the muting through its own handler; if there is none for
            // this lane, only refresh() runs.
            if (auto* mirrored = owner.getMuteButtons()[lane])
                mirrored->setToggleState (mute->getToggleState(), juce::sendNotification);

            refresh();
        };
        addAndMakeVisible (mute);
    }
}

//==============================================================================
void PerformPanel::capoChanged()
{
    // Taken by reference, so the assignment below changes the editor's song itself and not a copy.
    auto& song = owner.getState().song;
    const auto capo = riffmill::capoForId (capoBox.getSelectedId());

    // Choosing the capo the song already has must not touch the window title, render the band
    // again or call the slot. refresh() runs in both cases.
    if (capo != song.capo)
    {
        // Stored before the steps below, so that the title, the new rendering and the slot's
        // receiver all find the new value in the song.
        song.capo = capo;
        owner.getSketchSession().updateWindowTitle();

        // The playing band is rendered again in the new key.
        if (owner.getPreviewState().playing || zell::askSlot (owner.isSongModePlaying, false))
            owner.scheduleRePreview();

        // Called for every real change, whether or not the band is playing.
        zell::callSlot (owner.onCapoChanged);
    }

    refresh();
}

// Blinks the button twice: white at once, its colour after 110 ms, white again at 220 ms and its
// colour for good at 340 ms. If it is tapped again during a blink, the two sequences overlap, but
// the later one still ends on the colour.
void PerformPanel::flashButton (juce::TextButton& button, juce::Colour colour)
{
    // The delayed calls can come after the panel or the button has been deleted. The safe pointers
    // turn null then, and paint does nothing.
    const juce::Component::SafePointer<PerformPanel> safe (this);
    const juce::Component::SafePointer<juce::TextButton> safeButton (&button);
    const auto paint = [safe, safeButton] (juce::Colour face)
    {
        if (safe != nullptr && safeButton != nullptr)
            setFace (*safeButton, face);
    };

    paint (white);

    // The copy "face = face" is needed because C++17 doesn't let a lambda capture a structured
    // binding directly. paint is copied too, as this function has returned long before the timers
    // fire.
    for (const auto& [delayMs, face] : {std::pair{110, colour}, std::pair{220, white}, std::pair{340, colour}})
        juce::Timer::callAfterDelay (delayMs, [paint, face = face] { paint (face); });
}

//==============================================================================
void PerformPanel::paint (juce::Graphics& g)
{
    g.fillAll (window);
}

bool PerformPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Returning false leaves the key unused, so JUCE offers it to the parent components and
    // shortcuts with these modifiers keep working.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // Returning true ends the key's journey here, so the space bar can't also trigger something in
    // a component further up.
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        zell::callSlot (owner.onSavePerformTake);
        refresh();
        return true;
    }

    // The editor behind would take T as a tempo tap.
    return RiffmillNativePanel::isLetter (key, 'T');
}

// While hidden, the panel may have fallen behind the editor, so it is refreshed each time it
// appears. Taking the focus lets the space bar record without a click on the panel first; when the
// panel is being hidden, neither step is wanted.
void PerformPanel::visibilityChanged()
{
    if (!isVisible())
        return;

    refresh();
    grabKeyboardFocus();
}

// Keeps the panel over the whole of its parent when that is resized. The origin is 0, 0 because a
// child's bounds are relative to its parent.
void PerformPanel::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}
