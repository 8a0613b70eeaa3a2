/*
 * Edits the song's band mix: a row of sliders for each lane, a shared reverb, master effect
 * switches and the choice of what Send carries. Mix edits record an undo step in the panel, write
 * to its song and then call onBandMixChanged. In the other direction a timer runs refreshFromSong,
 * which copies the song into the controls without notifications, so changes made elsewhere show up
 * and don't echo back as edits. The master switches stand apart: they write to the player and the
 * settings and record no undo step.
 */
#include "riffmill/ui/BandMixComponent.h"

#include "app/RiffmillLookAndFeel.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/band/BandPlayerSettings.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
const juce::Colour background{0xff1e2128u}, text{0xffeceef2u}, dimText{0xff97a0abu}, accent{0xff1abc9cu},
    buttonFill{0xff3b414du}, boxFill{0xff2b2f38u}, litText{0xff15171cu}, notice{0xfff5a623u}, stripe{0x08ffffffu};

// The position is the lane number, which also indexes rows, the mix's lanes and the rig's lanes,
// so the order can't change on its own.
const char* const laneNames[] = {"Pad", "Bass", "Piano", "Guitar", "Melody", "Drums"};
// These headings, the titles below and the ranges in buildRow share the column order of
// columnValue.
const char* const columnNames[] = {"Low cut", "Lows", "Mids", "Highs", "Comp", "Reverb"};
const char* const columnTitles[] = {"low cut", "lows", "mids", "highs", "compression", "reverb"};
const char* const reverbTypes[] = {"Room", "Hall", "Plate", "Spring"};
constexpr int drumsLane = riffmill::BandMix::drumsLane, bassLane = riffmill::BandMix::bassLane;
// The BandLane kind for which instrumentText shows a plug-in's name instead of a GM program.
constexpr int vstInstrumentKind = 2;
constexpr int sendRadioGroup = 4711;

/** The value cut to a whole number, as the texts show it. */
int whole (double value)
{
    return (int)value;
}

juce::String utf8 (const char* bytes)
{
    // Text with bytes beyond ASCII, such as the ellipsis on the settings button, has to be
    // declared as UTF-8 to be decoded properly.
    return juce::String (juce::CharPointer_UTF8 (bytes));
}
} // namespace

BandMixComponent::BandMixComponent (RiffmillNativePanel& panelToEdit, SongPreviewPlayer& bandPlayer,
                                    std::function<void()> openMasterFxWindow)
    : panel (&panelToEdit)
    , player (bandPlayer)
    , openMasterFx (std::move (openMasterFxWindow))
{
    setLookAndFeel (&riffmill::lookAndFeel());

    heading (title, "Band mix", 22.0f, text);

    cleanStartButton.setButtonText ("Clean band starting point");
    cleanStartButton.setTooltip ("Fill in a clean starting mix: low cuts so the pad, piano, guitar and melody stay out "
                                 "of the bass, a squeezed bass that ducks under the kick, punchy drums, and some "
                                 "reverb. Change anything from there.");
    cleanStartButton.onClick = [this] { applyChange (applyCleanStart); };
    addAndMakeVisible (cleanStartButton);

    flatButton.setButtonText ("All flat");
    flatButton.setTooltip ("Turn every lane setting off (the band as it sounds without the mix).");
    flatButton.onClick = [this] { applyChange (applyFlat); };
    addAndMakeVisible (flatButton);

    for (const auto* name : columnNames)
    {
        auto* label = columnHeadings.add (new juce::Label ({}, name));
        label->setColour (juce::Label::textColourId, dimText);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    // Rows are added in lane order, which is what makes rows[lane] the row of that lane later on.
    for (int lane = 0; lane < riffmill::BandMix::numLanes; ++lane)
        buildRow (lane);

    heading (reverbHeading, "Shared reverb", 17.0f, text);

    for (int type = 0; type < 4; ++type)
    {
        auto* button = reverbTypeButtons.add (new juce::TextButton (reverbTypes[type]));
        // A click doesn't flip the button itself. It changes the song, and the refresh that
        // follows lights the button whose type the song now holds.
        button->setClickingTogglesState (false);
        button->setColour (juce::TextButton::buttonColourId, buttonFill);
        button->setColour (juce::TextButton::buttonOnColourId, accent);
        button->setColour (juce::TextButton::textColourOnId, litText);
        button->setTooltip ("The space every lane's Reverb goes into.");
        button->onClick = [this, type] { applyChange ([type] (riffmill::BandMix& mix) { mix.reverbType = type; }); };
        addAndMakeVisible (button);
    }

    sizeLabel.setText ("Size", juce::dontSendNotification);
    sizeLabel.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (sizeLabel);
    setUpSlider (sizeSlider, 0.0, 100.0, 1.0, percentText);
    sizeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 22);
    sizeSlider.setTitle ("Reverb size");
    hookSlider (sizeSlider, [] (riffmill::BandMix& mix, int value) { mix.reverbSize = value; });

    heading (masterHeading, "Master", 17.0f, text);
    // The switches are paired with masterFxSwitches() by position, so this list and its texts must
    // keep that order and be at least as long.
    juce::ToggleButton* toggles[] = {&masterEq, &masterComp, &masterDelay, &masterReverb};
    const char* const toggleTexts[] = {"EQ", "Comp", "Delay", "Reverb"};

    for (size_t i = 0; i < band::masterFxSwitches().size(); ++i)
    {
        // Both callbacks keep this pointer, so the entry has to live as long as the toggles do.
        const auto* flag = &band::masterFxSwitches()[i];
        masterToggle (
            *toggles[i], toggleTexts[i], [this, flag] { return player.masterFx.load().*(flag->field); },
            [this, flag] (bool on)
            {
                (player.masterFx.*(flag->set)) (on);
                zell::settings::setDouble (flag->key, on ? 1.0 : 0.0);
            });
    }

    masterSettingsButton.setButtonText (utf8 ("Master settings\xe2\x80\xa6"));
    masterSettingsButton.setTooltip ("Open the master EQ, compressor, delay and reverb settings.");
    masterSettingsButton.onClick = [this] { zell::callSlot (openMasterFx); };
    addAndMakeVisible (masterSettingsButton);

    heading (sendHeading, "When you Send to Zellbox", 17.0f, text);
    bringMixToggle.setButtonText ("Bring the band mix");
    bringMixToggle.setTooltip ("Each band track arrives with its low cut, EQ, comp and reverb as ordinary Zellbox "
                               "effects - change them, switch them off or delete them there.");
    sendDryToggle.setButtonText ("Send it dry (no effects)");
    sendDryToggle.setTooltip ("Instruments only: start the mix fresh with Zellbox's own effects.");

    for (auto* toggle : {&bringMixToggle, &sendDryToggle})
    {
        // Sharing a group id makes the two toggles exclusive: switching one on switches the other
        // off.
        toggle->setRadioGroupId (sendRadioGroup, juce::dontSendNotification);
        toggle->onClick = [this, toggle]
        {
            // The toggle being switched off can report a click as well. Only the one that ends up
            // on writes the choice, so one click doesn't record two undo steps.
            if (!toggle->getToggleState())
                return;

            const auto sendMix = toggle == &bringMixToggle;
            applyChange ([sendMix] (riffmill::BandMix& mix) { mix.sendMix = sendMix; });
        };
        addAndMakeVisible (toggle);
    }

    savedNote.setText ("All of this is saved with the song.", juce::dontSendNotification);
    savedNote.setColour (juce::Label::textColourId, dimText);
    sendNote.setText ("Send to Zellbox brings each lane's settings as effects on its track (all but the bass duck, "
                      "which only plays here).",
                      juce::dontSendNotification);
    sendNote.setColour (juce::Label::textColourId, notice);
    addAndMakeVisible (savedNote);
    addAndMakeVisible (sendNote);

    // Setting the size runs resized(), which places the rows, boxes and buttons, so it follows
    // their creation. The first refresh then fills them before the timer starts.
    setSize (defaultWidth, defaultHeight);
    refreshFromSong();
    startTimer (refreshIntervalMs);
}

BandMixComponent::~BandMixComponent()
{
    stopTimer();
    // The look-and-feel is shared and not owned here, so it is detached and not deleted.
    setLookAndFeel (nullptr);
}

void BandMixComponent::heading (juce::Label& label, const juce::String& words, float height, juce::Colour colour)
{
    label.setText (words, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::bold));
    label.setColour (juce::Label::textColourId, colour);
    addAndMakeVisible (label);
}

void BandMixComponent::buildRow (int lane)
{
    auto& row = *rows.add (new Row());
    const juce::String laneName = laneNames[lane];

    row.name.setText (laneName, juce::dontSendNotification);
    row.name.setFont (juce::Font (17.0f, juce::Font::bold));
    row.name.setColour (juce::Label::textColourId, text);
    addAndMakeVisible (row.name);

    row.instrument.setColour (juce::TextButton::buttonColourId, buttonFill);
    row.instrument.setColour (juce::TextButton::textColourOffId, text);

    if (lane == drumsLane)
    {
        row.instrument.setEnabled (false);
        row.instrument.setTooltip ("The drums play the GM drum kit.");
    }
    else
    {
        row.instrument.setTooltip ("Choose the " + laneName + " sound: a GM sound or a VST instrument.");
        row.instrument.onClick = [this, lane]
        {
            // The row is looked up at the click, and its button is passed along with the lane.
            if (panel != nullptr)
                panel->showInstrumentMenu (lane, &rows[lane]->instrument);
        };
    }

    addAndMakeVisible (row.instrument);

    if (lane == bassLane)
    {
        // Only the bass row gets this toggle; on the other rows duck stays null, which
        // refreshFromSong and resized test for.
        row.duck = std::make_unique<juce::ToggleButton> ("Duck under kick");
        row.duck->setTooltip ("Dip the bass for a moment on every kick drum, so the kick punches through and the bass "
                              "breathes.");
        // The lambda holds a plain pointer because the row keeps ownership. The state is read at
        // the click, after the toggle has flipped, and goes into the change by value.
        row.duck->onClick = [this, duck = row.duck.get()]
        { applyChange ([on = duck->getToggleState()] (riffmill::BandMix& mix) { mix.duckBass = on; }); };
        addAndMakeVisible (*row.duck);
    }

    // One entry per column: range, step and the function that words the value. The low cut runs
    // from 0 to 300 in steps of 5, the three gains from -12 to 12 in steps of 1.
    const struct
    {
        double minimum, maximum, step;
        juce::String (*valueText) (double);
    } columns[numColumns] = {{0, 300, 5, lowCutText}, {-12, 12, 1, gainText}, {-12, 12, 1, gainText},
                             {-12, 12, 1, gainText},  {0, 100, 5, compText},  {0, 100, 5, percentText}};

    for (int column = 0; column < numColumns; ++column)
    {
        auto& slider = row.sliders[column];
        const auto& spec = columns[column];
        setUpSlider (slider, spec.minimum, spec.maximum, spec.step, spec.valueText);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 22);
        slider.setTitle (laneName + " " + columnTitles[column]);
        // Lane and column are captured by value, so each slider keeps writing to its own field
        // after the loop has moved on.
        hookSlider (slider, [lane, column] (riffmill::BandMix& mix, int value)
                    { columnValue (mix.lanes[lane], column) = value; });
    }
}

void BandMixComponent::setUpSlider (juce::Slider& slider, double minimum, double maximum, double step,
                                    std::function<juce::String (double)> valueText)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.textFromValueFunction = std::move (valueText);
    slider.setRange (minimum, maximum, step);
    // The text is rebuilt explicitly, because setting the formatter doesn't by itself reword a
    // value already shown.
    slider.updateText();
    slider.setColour (juce::Slider::trackColourId, accent);
    // With the wheel off, scrolling over the sliders can't change the mix.
    slider.setScrollWheelEnabled (false);
    // A double click or an Alt-click returns to 0 when the range includes it and otherwise to the
    // minimum, so a gain from -12 to 12 goes back to 0 dB and a low cut to Off.
    slider.setDoubleClickReturnValue (true, juce::jmax (0.0, minimum), juce::ModifierKeys::altModifier);
    addAndMakeVisible (slider);
}

void BandMixComponent::hookSlider (juce::Slider& slider, std::function<void (riffmill::BandMix&, int)> setter)
{
    // A press records the step the whole drag belongs to; the player hears every step of the drag.
    slider.onDragStart = [this]
    {
        if (panel != nullptr)
        {
            // The step is recorded before the drag moves the value, so one undo takes back the
            // whole drag and not just its last movement.
            panel->recordUndoStep();
            zell::callSlot (panel->onBandMixChanged);
        }

        // While this is set, value changes record no further undo steps and the timer leaves the
        // controls alone.
        dragging = true;
    };
    slider.onValueChange = [this, &slider, setter = std::move (setter)]
    {
        // A change made while refreshFromSong is filling the controls came from the song, so
        // writing it back would record an edit nobody made.
        if (refreshing || panel == nullptr)
            return;

        const auto value = juce::roundToInt (slider.getValue());

        // A change outside a drag has no press that recorded a step, so it records its own, before
        // the setter runs.
        if (!dragging)
            panel->recordUndoStep();

        // The value goes into the song first, so that whoever is told of the change reads the new
        // mix.
        setter (panel->getState().song.bandMix, value);
        zell::callSlot (panel->onBandMixChanged);
    };
    slider.onDragEnd = [this] { dragging = false; };
}

void BandMixComponent::masterToggle (juce::ToggleButton& toggle, const juce::String& words,
                                     std::function<bool()> getter, std::function<void (bool)> setter)
{
    toggle.setButtonText (words);
    // The toggle is captured by reference and must outlive this callback. By the time of the click
    // it already holds its new state.
    toggle.onClick = [&toggle, setter = std::move (setter)] { setter (toggle.getToggleState()); };
    // The getter is kept for refreshFromSong, and the order of these entries is also the
    // left-to-right order in resized.
    masterToggles.emplace_back (&toggle, std::move (getter));
    addAndMakeVisible (toggle);
}

//======================================================================================================================
void BandMixComponent::applyChange (const std::function<void (riffmill::BandMix&)>& change)
{
    if (panel == nullptr)
        return;

    // The undo step must precede the change, or it would hold the mix already altered. The refresh
    // at the end shows the result at once instead of at the next timer tick.
    panel->recordUndoStep();
    change (panel->getState().song.bandMix);
    zell::callSlot (panel->onBandMixChanged);
    refreshFromSong();
}

void BandMixComponent::refreshFromSong()
{
    if (panel == nullptr)
        return;

    // Sets the flag for the length of this function and restores its former value on each way out.
    const juce::ScopedValueSetter<bool> busy (refreshing, true);
    const auto& song = panel->getState().song;
    // A copy, because columnValue hands out a writable reference and the song is const here.
    // Nothing in this function alters the song.
    auto mix = song.bandMix;

    const auto show = [this] (juce::Slider& slider, int value)
    {
        // A slider the user is holding keeps its position, and one that already shows the value is
        // left alone.
        if (!isHeld (slider) && value != juce::roundToInt (slider.getValue()))
            slider.setValue (value, juce::dontSendNotification);
    };

    for (int lane = 0; lane < rows.size(); ++lane)
    {
        auto& row = *rows[lane];

        for (int column = 0; column < numColumns; ++column)
            show (row.sliders[column], columnValue (mix.lanes[lane], column));

        if (row.duck != nullptr)
            row.duck->setToggleState (mix.duckBass, juce::dontSendNotification);

        const auto words = instrumentText (song, panel->getLibraryState().bandRig.lanes[lane], lane);

        if (row.instrument.getButtonText() != words)
            row.instrument.setButtonText (words);
    }

    for (int type = 0; type < reverbTypeButtons.size(); ++type)
        reverbTypeButtons[type]->setToggleState (type == mix.reverbType, juce::dontSendNotification);

    if (!isHeld (sizeSlider) && mix.reverbSize != (int)sizeSlider.getValue())
        sizeSlider.setValue (mix.reverbSize, juce::dontSendNotification);

    // Both states are set explicitly: in a radio group, switching one button off doesn't switch
    // the other on.
    bringMixToggle.setToggleState (mix.sendMix, juce::dontSendNotification);
    sendDryToggle.setToggleState (!mix.sendMix, juce::dontSendNotification);

    // These states come from the player through the stored getters, so a switch made elsewhere
    // shows here too.
    for (auto& [toggle, getter] : masterToggles)
        toggle->setToggleState (getter(), juce::dontSendNotification);
}

void BandMixComponent::timerCallback()
{
    // A drag suspends the whole refresh, including instrument names and master switches; they
    // catch up at the first tick after the release.
    if (!dragging)
        refreshFromSong();
}

//======================================================================================================================
void BandMixComponent::applyCleanStart (riffmill::BandMix& mix)
{
    // The rows are copied by position, so they must stay in lane order. Reverb type, reverb size
    // and the send choice keep their values.
    static const riffmill::LaneMix clean[] = {
        {150, 0, -1, 0, 0, 30},  // pad
        {35, 1, 0, -1, 40, 0},   // bass
        {110, 0, -2, 2, 15, 25}, // piano
        {120, 0, 1, 1, 10, 20},  // guitar
        {150, 0, 0, 1, 0, 30},   // melody
        {30, 0, 0, 1, 35, 15},   // drums
    };

    std::copy (std::begin (clean), std::end (clean), std::begin (mix.lanes));
    mix.duckBass = true;
}

void BandMixComponent::applyFlat (riffmill::BandMix& mix)
{
    // Each lane returns to the defaults of LaneMix. The shared reverb and the send choice are left
    // as they are.
    for (auto& lane : mix.lanes)
        lane = {};

    mix.duckBass = false;
}

int& BandMixComponent::columnValue (riffmill::LaneMix& lane, int column)
{
    int* const fields[numColumns] = {&lane.lowCut, &lane.lows, &lane.mids, &lane.highs, &lane.comp, &lane.reverb};
    // The clamp turns a column below 0 into the low cut and one past the end into the reverb. The
    // reference points into the lane passed in, so it serves both reading and writing and lasts
    // only as long as that lane.
    return *fields[juce::jlimit (0, numColumns - 1, column)];
}

juce::String BandMixComponent::lowCutText (double value)
{
    // The slider moves in steps of 5, so only 0 reads "Off"; the next position reads "5 Hz".
    return value < 1.0 ? juce::String ("Off") : juce::String (whole (value)) + " Hz";
}

juce::String BandMixComponent::gainText (double value)
{
    const auto rounded = juce::roundToInt (value);
    // Only positive gains need a sign added: 3 gives "+3 dB", 0 gives "0 dB" and -4 gives "-4 dB".
    return (rounded > 0 ? "+" : "") + juce::String (rounded) + " dB";
}

juce::String BandMixComponent::compText (double value)
{
    return value < 1.0 ? juce::String ("Off") : juce::String (whole (value)) + "%";
}

juce::String BandMixComponent::percentText (double value)
{
    return juce::String (whole (value)) + "%";
}

juce::String BandMixComponent::instrumentText (const riffmill::Song& song, const BandLane& rigLane, int lane)
{
    // Drums are answered first, since the program list below has entries for the five pitched
    // lanes only.
    if (lane == drumsLane)
        return "Drum kit";

    // A plug-in lane whose name is empty falls through and shows the song's GM program instead.
    if (rigLane.kind == vstInstrumentKind && rigLane.pluginName.isNotEmpty())
        return "VSTi: " + rigLane.pluginName;

    const int programs[] = {song.patchPad, song.patchBass, song.patchPiano, song.patchGuitar, song.patchMelody};
    const auto names = riffmill::gmProgramNames();
    // Both indices are clamped, so a program past the end of the table shows its last name and a
    // negative one the first.
    return names[juce::jlimit (0, names.size() - 1, programs[juce::jlimit (0, 4, lane)])];
}

//======================================================================================================================
void BandMixComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (stripe);

    // Starts at 1 and skips one each time, so every second row is striped. The rectangles drawn
    // here and below are the ones resized() stored.
    for (int lane = 1; lane < rows.size(); lane += 2)
        g.fillRoundedRectangle (rows[lane]->bounds.toFloat(), 6.0f);

    g.setColour (boxFill);
    g.fillRoundedRectangle (reverbBox.toFloat(), 10.0f);
    g.fillRoundedRectangle (masterBox.toFloat(), 10.0f);
}

void BandMixComponent::resized()
{
    // The layout cuts strips off the top of this rectangle, and each cut shrinks what is left, so
    // the order of the statements is the order on screen.
    auto area = getLocalBounds().reduced (16);
    const auto w = area.getWidth();

    auto titleRow = area.removeFromTop (36);
    flatButton.setBounds (titleRow.removeFromRight (110).reduced (0, 2));
    titleRow.removeFromRight (8);
    cleanStartButton.setBounds (titleRow.removeFromRight (230).reduced (0, 2));
    title.setBounds (titleRow);

    area.removeFromTop (10);
    auto headingRow = area.removeFromTop (26);
    headingRow.removeFromLeft (210);
    // Headings and sliders both start 210 from the left and use this width, which keeps them
    // aligned. At a component width of 1000, w is 968 and a column is 758 / 6 = 126, with 2 pixels
    // left over.
    const auto columnWidth = (w - 210) / numColumns;

    for (auto* label : columnHeadings)
        label->setBounds (headingRow.removeFromLeft (columnWidth));

    for (auto* row : rows)
    {
        row->bounds = area.removeFromTop (84);
        auto inner = row->bounds.reduced (6, 0);
        // The inset of 6 plus a width of 204 ends exactly at 210, where the sliders begin.
        const auto name = juce::Rectangle<int> (inner.getX(), row->bounds.getY() + 4, 204, 24);
        row->name.setBounds (name);
        const auto instrument =
            juce::Rectangle<int> (name.getX(), name.getBottom(), juce::jmin (190, name.getWidth() - 8), 26);
        row->instrument.setBounds (instrument);

        if (row->duck != nullptr)
            row->duck->setBounds (instrument.getX(), instrument.getBottom(), 180, 28);

        auto columns = row->bounds.withTrimmedLeft (210);

        for (auto& slider : row->sliders)
            slider.setBounds (columns.removeFromLeft (columnWidth).reduced (6, 10));
    }

    area.removeFromTop (14);
    auto boxes = area.removeFromTop (118);
    // Half the width less 6 and a gap of 12 leave two equal boxes: with w at 968 they are 478
    // each. An odd pixel goes to the master box.
    reverbBox = boxes.removeFromLeft (w / 2 - 6);
    boxes.removeFromLeft (12);
    masterBox = boxes;

    // A box's heading, its row of four and its last row.
    const auto layoutBox =
        [] (juce::Rectangle<int> box, juce::Label& boxHeading, juce::Rectangle<int>& row, juce::Rectangle<int>& last)
    {
        auto inner = box.reduced (14, 10);
        boxHeading.setBounds (inner.removeFromTop (26));
        inner.removeFromTop (6);
        row = inner.removeFromTop (30);
        inner.removeFromTop (8);
        // The box is 118 high and 98 inside its margins. After 26 + 6 + 30 + 8 = 70 only 28
        // remain, and removeFromTop gives no more than that.
        last = inner.removeFromTop (30);
    };

    juce::Rectangle<int> row, last;
    layoutBox (reverbBox, reverbHeading, row, last);
    const auto reverbQuarter = row.getWidth() / 4;

    for (auto* button : reverbTypeButtons)
        button->setBounds (row.removeFromLeft (reverbQuarter).reduced (3, 0));

    sizeLabel.setBounds (last.removeFromLeft (50));
    sizeSlider.setBounds (last);

    // Reuses row and last, which the reverb controls have already cut up, so those must be placed
    // before this call.
    layoutBox (masterBox, masterHeading, row, last);
    const auto masterQuarter = row.getWidth() / 4;

    for (auto& [toggle, getter] : masterToggles)
        toggle->setBounds (row.removeFromLeft (masterQuarter));

    masterSettingsButton.setBounds (last.removeFromLeft (190));

    area.removeFromTop (12);
    auto sendRow = area.removeFromTop (30);
    sendHeading.setBounds (sendRow.removeFromLeft (250));
    bringMixToggle.setBounds (sendRow.removeFromLeft (230));
    sendDryToggle.setBounds (sendRow.removeFromLeft (260));

    area.removeFromTop (6);
    savedNote.setBounds (area.removeFromTop (24));
    sendNote.setBounds (area.removeFromTop (24));
}
