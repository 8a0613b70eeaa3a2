/*
 * Shows one feature track at a time and turns each change of a control into a changed copy of that
 * track. Data comes in through refresh(), which asks the hooks for the current track and fills the
 * controls; it goes out through edit(), which fetches the track again, changes one field and hands
 * it to onSetTrack. The updating flag separates the two directions, so filling a control is not
 * taken for an edit. The constructor runs before the hooks are set, so refresh() has to be called
 * once they are. Which rows are visible depends on the kind of track, and resized() closes the
 * gaps that hidden rows leave.
 */
#include "riffmill/ui/FeatureTrackPanel.h"

#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "app/RiffmillLookAndFeel.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/ui/FeatureTrackRules.h"
#include "riffmill/ui/ToolPanelControls.h"

namespace
{
namespace colours = zell::palette;

const juce::Colour amber{0xffe0b050u};

// Gives the number fields one look: an editable text box with step buttons beside it. The range
// also limits what refresh() can show, because a slider pulls a value set from outside into its
// range.
void setUpNumberBox (juce::Component& parent, juce::Slider& box, double low, double high, double step,
                     const juce::String& suffix, int textWidth, const juce::String& tooltip)
{
    box.setSliderStyle (juce::Slider::IncDecButtons);
    box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, textWidth, 24);
    box.setRange (low, high, step);
    box.setTextValueSuffix (suffix);
    box.setColour (juce::Slider::textBoxTextColourId, colours::text);
    box.setColour (juce::Slider::textBoxBackgroundColourId, colours::controlFill);
    box.setColour (juce::Slider::textBoxOutlineColourId, colours::outline);
    box.setTooltip (tooltip);
    parent.addAndMakeVisible (box);
}
} // namespace

FeatureTrackPanel::FeatureTrackPanel()
{
    // The look-and-feel object is only borrowed, and the destructor lets go of it again.
    setLookAndFeel (&riffmill::lookAndFeel());

    riffmill::addToolLabel (*this, intro, introText, 12.5f, colours::secondaryText);
    intro.setJustificationType (juce::Justification::topLeft);
    riffmill::addToolLabel (*this, trackLabel, "Track:", 13.0f, colours::secondaryText);

    trackChooser.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
    trackChooser.setColour (juce::ComboBox::textColourId, colours::text);
    trackChooser.setColour (juce::ComboBox::outlineColourId, colours::outline);
    addAndMakeVisible (trackChooser);
    trackChooser.onChange = [this]
    {
        // refresh() rebuilds this list, and a change seen during that must not switch tracks or
        // start another refresh.
        if (updating)
            return;

        // The index is -1 when nothing is selected, which becomes track 0, so the hooks are not
        // asked for a negative track.
        currentTrack = juce::jmax (0, trackChooser.getSelectedItemIndex());
        refresh();
    };

    riffmill::addToolLabel (*this, title, {}, 15.0f, colours::text, true);
    riffmill::addToolLabel (*this, notes, {}, 12.5f, amber);
    notes.setJustificationType (juce::Justification::topLeft);

    importButton.setColour (juce::TextButton::buttonColourId, colours::accent);
    addAndMakeVisible (importButton);
    importButton.onClick = [this] { chooseFile(); };

    clearButton.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    addAndMakeVisible (clearButton);
    clearButton.onClick = [this]
    {
        if (updating)
            return;

        if (onClearTrack)
            onClearTrack (currentTrack);

        // Reads the track back through the hooks, so the controls show what the clearing really
        // left.
        refresh();
    };

    addAndMakeVisible (helpButton);

    riffmill::addToolLabel (*this, instrumentLabel, "Instrument:", 13.0f, colours::secondaryText);
    instrumentButton.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    addAndMakeVisible (instrumentButton);
    instrumentButton.onClick = [this] { showInstrMenu(); };

    riffmill::addToolLabel (*this, levelLabel, "Level:", 13.0f, colours::secondaryText);
    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider.setRange (0.0, 127.0, 1.0);
    // Set before onValueChange is attached and without notification, so the starting level is not
    // taken for an edit.
    levelSlider.setValue (100.0, juce::dontSendNotification);
    levelSlider.setColour (juce::Slider::backgroundColourId, colours::controlFill);
    levelSlider.setColour (juce::Slider::trackColourId, colours::accent);
    levelSlider.setColour (juce::Slider::thumbColourId, colours::text);
    addAndMakeVisible (levelSlider);
    // Dragging sends a new value for each step passed, and these are stored with undo off, unlike
    // the other fields. With undo on, one drag from 100 to 80 could ask for as many as twenty undo
    // steps.
    levelSlider.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.level = (int)levelSlider.getValue(); }, false); };

    riffmill::addToolLabel (*this, startBarLabel, "Start bar:", 13.0f, colours::secondaryText);
    setUpNumberBox (*this, startBarBox, 1.0, 999.0, 1.0, {}, 56,
                    "Which song bar the part begins on. A part saved from Zellbox (right-click a clip > Save clip as "
                    "MIDI file) comes in set to the bar it was at there.");
    // The step of 1 keeps the value whole, so the cast to int loses nothing.
    startBarBox.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.startBar = (int)startBarBox.getValue(); }, true); };

    riffmill::addToolLabel (*this, fromBarLabel, "From file bar:", 13.0f, colours::secondaryText);
    setUpNumberBox (*this, fromBarBox, 1.0, 999.0, 1.0, {}, 56,
                    "Which bar of the MIDI file lands on the start bar. 1 = the file as written; 3 skips a "
                    "Band-in-a-Box file's two count-in bars.");
    fromBarBox.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.fromBar = (int)fromBarBox.getValue(); }, true); };

    riffmill::addToolLabel (*this, hint, {}, 12.5f, colours::secondaryText);
    hint.setTooltip ("Where the part's first note is in the MIDI file. If the file has empty or lead-in bars in front, "
                     "set From file bar to this bar so it lands on the start bar.");

    riffmill::addToolLabel (*this, recordedAtLabel, "Recorded at:", 13.0f, colours::secondaryText);
    setUpNumberBox (*this, recordedAtBox, 20.0, 400.0, 0.01, " BPM", 70,
                    "The tempo the recording was made at. When it differs from the song's, the audio is stretched to "
                    "fit (its pitch stays put).");
    // Stays a double, as the step of 0.01 allows tempos such as 98.65.
    recordedAtBox.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.audioBpm = recordedAtBox.getValue(); }, true); };

    riffmill::addToolLabel (*this, startOffsetLabel, "Start bar is at:", 13.0f, colours::secondaryText);
    setUpNumberBox (*this, startOffsetBox, 0.0, 3600.0, 0.001, " s", 80,
                    "Where, in the recording, the start bar's downbeat falls (seconds from the start of the file). 0 "
                    "= the file starts right on it. A Band-in-a-Box track sets this itself, past its two count-in "
                    "bars.");
    startOffsetBox.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.audioStartSec = startOffsetBox.getValue(); }, true); };

    riffmill::addToolLabel (*this, nudgeLabel, "Nudge:", 13.0f, colours::secondaryText);
    setUpNumberBox (*this, nudgeBox, -1000.0, 1000.0, 1.0, " ms", 64,
                    "Fine timing. Plus = the audio plays later, minus = earlier.");
    nudgeBox.onValueChange = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.nudgeMs = nudgeBox.getValue(); }, true); };

    muteToggle.setColour (juce::ToggleButton::textColourId, colours::text);
    addAndMakeVisible (muteToggle);
    // A toggle button flips its state before onClick runs, so the state read here is the new one.
    muteToggle.onClick = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.muted = muteToggle.getToggleState(); }, true); };

    followKeyToggle.setColour (juce::ToggleButton::textColourId, colours::text);
    addAndMakeVisible (followKeyToggle);
    followKeyToggle.onClick = [this]
    { edit ([this] (riffmill::FeatureTrack& t) { t.followKey = followKeyToggle.getToggleState(); }, true); };

    // Comes last because it runs resized(), which gives a row no space unless its control has
    // already been made visible.
    setSize (500, 420);
}

FeatureTrackPanel::~FeatureTrackPanel()
{
    // Ends the borrowing before the base class is destroyed, so no component is left pointing at
    // the shared object through this panel.
    setLookAndFeel (nullptr);
}

riffmill::FeatureTrack FeatureTrackPanel::shownTrack() const
{
    // Without the hook a default track stands in, so refresh() needs no special case for a panel
    // that is not connected yet.
    return getTrack ? getTrack (currentTrack) : riffmill::FeatureTrack();
}

void FeatureTrackPanel::edit (const std::function<void (riffmill::FeatureTrack&)>& change, bool withUndo)
{
    if (updating || !getTrack || !onSetTrack)
        return;

    // Fetched anew for each edit instead of kept in the panel, so a field changed elsewhere since
    // the last refresh is not overwritten with an old value.
    auto track = getTrack (currentTrack);

    // An empty track has nothing to edit. Storing a level or start bar in it is refused here, even
    // if a control were still enabled.
    if (!track.isUsed())
        return;

    change (track);
    // Only the copy has changed so far; the song learns of it through this call. The panel does
    // not refresh itself here, so a caller whose edit alters other controls has to do that, as
    // applyInstrumentChoice does.
    onSetTrack (currentTrack, track, withUndo);
}

void FeatureTrackPanel::refresh()
{
    // The setter puts the earlier value back when the function ends, by whatever way. A refresh
    // started inside another one therefore leaves the flag on for the outer one.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    trackChooser.clear (juce::dontSendNotification);

    // The items are built again each time because their texts hold track names. Ids start at 1,
    // since a combo box uses 0 for no selection: track index 2 has id 3.
    for (int i = 0; i < riffmill::Song::numFeatureTracks; ++i)
        trackChooser.addItem (riffmill::featureChooserItemText (i, getTrack ? getTrack (i) : riffmill::FeatureTrack()),
                              i + 1);

    trackChooser.setSelectedId (currentTrack + 1, juce::dontSendNotification);

    const auto track = shownTrack();
    const auto hasMidi = !track.midi.isEmpty();
    const auto hasAudio = track.audio.isNotEmpty();
    const auto used = track.isUsed();

    title.setText (describeTrack ? describeTrack (currentTrack) : juce::String(), juce::dontSendNotification);
    notes.setText (describeAudio ? describeAudio (currentTrack) : juce::String(), juce::dontSendNotification);

    // Without an import to hand files to, the button says so and drops are refused.
    zell::offerButton (importButton, onImportFile != nullptr);

    // These apply to MIDI and audio alike, so it is enough that the track holds either.
    for (auto* control : std::initializer_list<juce::Component*>{&clearButton, &levelSlider, &startBarBox, &muteToggle})
        control->setEnabled (used);

    // A recording has no program or key to follow, so these go away for audio. An empty track
    // still shows them, but disabled by the two lines below.
    for (auto* control : std::initializer_list<juce::Component*>{&instrumentLabel, &instrumentButton, &followKeyToggle})
        control->setVisible (!hasAudio);

    instrumentButton.setEnabled (hasMidi);
    followKeyToggle.setEnabled (hasMidi);

    // The choice of file bar is offered only for MIDI whose keepPlace is set. Label, box and hint
    // change together, because resized() looks at the box alone when it gives the row its space.
    for (auto* control : std::initializer_list<juce::Component*>{&fromBarLabel, &fromBarBox, &hint})
        control->setVisible (hasMidi && track.keepPlace);

    hint.setText (hasMidi && describeMidi ? describeMidi (currentTrack) : juce::String(), juce::dontSendNotification);

    for (auto* control : std::initializer_list<juce::Component*>{&recordedAtLabel, &recordedAtBox, &startOffsetLabel,
                                                                 &startOffsetBox, &nudgeLabel, &nudgeBox})
        control->setVisible (hasAudio);

    const auto names = riffmill::gmProgramNames();
    // The limit guards the array index, so a patch of 200 shows the last name. The track keeps its
    // own number.
    instrumentButton.setButtonText (names[juce::jlimit (0, names.size() - 1, track.patch)]);

    // From here on values are set without notification, so a value the box cannot show is not
    // written back: a start bar of 1200 appears as 999 and stays 1200 in the track until the user
    // edits it.
    levelSlider.setValue (track.level, juce::dontSendNotification);
    startBarBox.setValue (track.startBar, juce::dontSendNotification);
    fromBarBox.setValue (track.fromBar, juce::dontSendNotification);
    muteToggle.setToggleState (track.muted, juce::dontSendNotification);
    followKeyToggle.setToggleState (track.followKey, juce::dontSendNotification);
    // A tempo of 0 or less lies outside the box's range, so 120 is shown instead. It is not stored
    // unless the user changes the box.
    recordedAtBox.setValue (track.audioBpm > 0.0 ? track.audioBpm : 120.0, juce::dontSendNotification);
    startOffsetBox.setValue (track.audioStartSec, juce::dontSendNotification);
    nudgeBox.setValue (track.nudgeMs, juce::dontSendNotification);

    // The size has not changed, so JUCE would not call this by itself, yet rows may have appeared
    // or gone and the notes may have become empty.
    resized();
}

juce::PopupMenu FeatureTrackPanel::instrumentMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a popup menu answers 0 when it is dismissed.
    riffmill::addGeneralMidiPrograms (menu, 1, getTrack ? shownTrack().patch : 0);
    return menu;
}

void FeatureTrackPanel::applyInstrumentChoice (int itemId)
{
    if (itemId <= 0)
        return;

    // Menu id 25 stores program 24.
    edit ([itemId] (riffmill::FeatureTrack& t) { t.patch = itemId - 1; }, true);
    // edit() leaves the controls alone, so this is what puts the new name on the button.
    refresh();
}

void FeatureTrackPanel::showInstrMenu()
{
    if (updating)
        return;

    // The call returns at once and the answer comes later, when the panel may be gone. The safe
    // pointer is null by then, and the answer is dropped.
    instrumentMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&instrumentButton),
                                    [safe = juce::Component::SafePointer<FeatureTrackPanel> (this)] (int id)
                                    {
                                        if (safe != nullptr)
                                            safe->applyInstrumentChoice (id);
                                    });
}

void FeatureTrackPanel::chooseFile()
{
    // The track is the one shown when the chooser opens.
    const auto index = currentTrack;
    // The chooser is held in a member because a juce::FileChooser has to live as long as its
    // asynchronous dialog. The captured index keeps the import on the track named in the title,
    // even if another one is selected meanwhile.
    riffmill::chooseFileToOpen (chooser, *this,
                                "Import a MIDI part or an audio recording for Feature " + juce::String (index + 1),
                                "*.mid;*.midi;*.wav;*.mp3;*.flac;*.aif;*.aiff",
                                [this, index] (const juce::File& file) { importFile (index, file); });
}

void FeatureTrackPanel::importFile (int index, const juce::File& file)
{
    if (!onImportFile)
        return;

    onImportFile (index, file);
    // Shows currentTrack, which need not be the track at index; the chooser's item texts are
    // renewed for all tracks either way.
    refresh();
}

bool FeatureTrackPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (!onImportFile)
        return false;

    // One usable file is enough to accept the whole drag; filesDropped passes over the others.
    for (const auto& path : files)
        if (riffmill::isFeatureTrackPath (path))
            return true;

    return false;
}

void FeatureTrackPanel::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
        if (riffmill::isFeatureTrackPath (path))
        {
            // Takes the first usable file and stops, since a track holds one part. Dropping
            // notes.txt, a.mid and b.wav imports a.mid alone.
            importFile (currentTrack, juce::File (path));
            return;
        }
}

void FeatureTrackPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::panel);
}

void FeatureTrackPanel::resized()
{
    auto area = getLocalBounds().reduced (14);

    // Cuts one row off the top of area and returns what is left to the right of the control. In a
    // panel 500 wide the row is 472: 110 for the label, 320 for the track chooser and 42 returned.
    const auto labelled = [&area] (juce::Label& label, juce::Component& control, int height, int controlWidth)
    {
        auto row = area.removeFromTop (height);
        label.setBounds (row.removeFromLeft (juce::jmin (110, row.getWidth())));
        control.setBounds (row.removeFromLeft (juce::jmin (controlWidth, row.getWidth())));
        return row;
    };

    intro.setBounds (area.removeFromTop (64));
    area.removeFromTop (6);
    labelled (trackLabel, trackChooser, 28, 320);
    area.removeFromTop (8);
    title.setBounds (area.removeFromTop (24));
    // Without notes the line takes no height and everything below moves up. refresh() sets the
    // text before it asks for the layout, so the height fits the new text.
    notes.setBounds (area.removeFromTop (notes.getText().isNotEmpty() ? 34 : 0));
    area.removeFromTop (6);

    auto buttons = area.removeFromTop (30);
    // Cut from the right first, so the help button keeps its place when the row is too narrow for
    // the others.
    helpButton.setBounds (buttons.removeFromRight (30).reduced (1));
    importButton.setBounds (buttons.removeFromLeft (190));
    buttons.removeFromLeft (8);
    clearButton.setBounds (buttons.removeFromLeft (90));
    area.removeFromTop (10);

    // A row whose control is hidden takes neither height nor gap, and an empty rectangle tells the
    // caller so. This is how the MIDI and audio rows share the same space.
    const auto fieldRow = [&] (juce::Label& label, juce::Component& control, int height, int controlWidth)
    {
        if (!control.isVisible())
            return juce::Rectangle<int>();

        const auto rest = labelled (label, control, height, controlWidth);
        area.removeFromTop (8);
        return rest;
    };

    fieldRow (instrumentLabel, instrumentButton, 28, 280);
    fieldRow (levelLabel, levelSlider, 28, 240);
    fieldRow (startBarLabel, startBarBox, 26, 120);

    // The hint uses the rest of the row: 472 less 110 and 120 leaves 242, and the margin makes it
    // 232. When the row is hidden or nothing is left, the hint keeps its old bounds.
    if (auto rest = fieldRow (fromBarLabel, fromBarBox, 26, 120); !rest.isEmpty())
        hint.setBounds (rest.withTrimmedLeft (10));

    fieldRow (recordedAtLabel, recordedAtBox, 26, 150);
    fieldRow (startOffsetLabel, startOffsetBox, 26, 160);
    fieldRow (nudgeLabel, nudgeBox, 26, 140);

    muteToggle.setBounds (area.removeFromTop (24));

    // Hidden for audio, and then neither the toggle nor its gap takes space.
    if (followKeyToggle.isVisible())
    {
        area.removeFromTop (4);
        followKeyToggle.setBounds (area.removeFromTop (24));
    }
}
