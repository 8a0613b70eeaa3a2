/*
 * Runs the strip of transport, tempo and meter controls for one song at a time, held as a plain
 * pointer that may be null. Play, stop, rewind, tempo and meter act on the song directly, while
 * loop, punch, snap and other commands are handed to slots that the owner fills in. A timer reads
 * the song back, so changes made elsewhere show up at the next tick, and these updates are sent
 * without notification so that they do not come back as user edits. followSlots() has to run after
 * the slots are filled, and setEdit() whenever the song changes.
 */
#include "tracks/TransportBar.h"

#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "app/Settings.h"
#include "app/ZellLookAndFeel.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "riffmill/band/ControllerValues.h"

namespace
{
namespace palette = zell::palette;

const juce::Colour recordingButtonColour{0xff5a2326};
const juce::Colour chordTrackOnColour{0xff9370db};

/** The program's look with a smaller button font. */
struct CompactLookAndFeel : public ZellLookAndFeel
{
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
    {
        return plainFont (juce::jmin ((float)buttonHeight * 0.62f, 12.0f));
    }
};

void styleCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (12.5f, juce::Font::bold));
    caption.setColour (juce::Label::textColourId, palette::text);
    caption.setJustificationType (juce::Justification::centredRight);
}
} // namespace

TransportBar::TransportBar (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    // Also makes the button a child of the bar. The focus loop at the end of the constructor
    // reaches children only, so a button that is not added needs handling by hand there.
    const auto button = [this] (juce::Button& b, const juce::String& tooltip, std::function<void()> click)
    {
        b.setTooltip (tooltip);
        b.onClick = std::move (click);
        addAndMakeVisible (b);
    };
    const auto toggle = [&button] (juce::Button& b, const juce::String& tooltip, std::function<void()> click)
    {
        // JUCE flips the toggle before it calls onClick, so a click handler that reads
        // getToggleState() gets the new state.
        b.setClickingTogglesState (true);
        button (b, tooltip, std::move (click));
    };

    button (toStartButton, "Rewind to the start", [this] { rewindToStart(); });
    button (toEndButton, "Go to the end of the song", [this] { zell::callSlot (onGoToEnd); });
    button (playButton, "Play / pause", [this] { togglePlayback(); });
    button (stopButton, "Stop", [this] { stopClicked(); });
    button (recordButton,
            "Record (arm a track first with its red R button). Press while playing to punch IN on the fly; press "
            "again to punch OUT and keep playing (Stop ends the take). To record only between two set points, turn "
            "on Punch and drag the punch region in the ruler. Right-click: Overdub / Replace MIDI mode",
            [this] { zell::callSlot (onRecord); });
    recordButton.setColour (juce::TextButton::buttonColourId, palette::controlFill);
    recordButton.onRightClick = [this] { zell::callSlot (onRecordMenu); };

    toggle (loopButton, "Loop playback/recording over the loop region (drag in the ruler to set the region)",
            [this]
            {
                // Loop and punch exclude each other. Punch is switched off and reported before
                // loop is reported as on, so the owner does not hear of both being on at once.
                if (loopButton.getToggleState())
                    switchPunchOff();

                zell::callSlot (onLoopChanged, loopButton.getToggleState());
            });
    toggle (punchButton,
            "Punch recording: only record within the in/out region (drag in the ruler to set it), leaving audio "
            "outside it intact",
            [this]
            {
                // The same rule from the other side. The loop button is set without notification,
                // which does not run its onClick, so its slot has to be called here.
                if (punchButton.getToggleState() && loopButton.getToggleState())
                {
                    loopButton.setToggleState (false, juce::dontSendNotification);
                    zell::callSlot (onLoopChanged, false);
                }

                zell::callSlot (onPunchChanged, punchButton.getToggleState());
            });
    button (addTrackButton,
            "Add an audio track after the last one",
            [this] { zell::callSlot (onAddTrack); });

    toggle (chordTrackButton, "Show/hide the chord track (a lane for chord symbols along the timeline)",
            [this] { zell::callSlot (onShowChordTrack, chordTrackButton.getToggleState()); });
    chordTrackButton.setColour (juce::TextButton::buttonOnColourId, chordTrackOnColour);
    toggle (snapButton,
            "Snap clip moves, trims and loop ends to the grid.  Hold Shift while dragging to bypass it.  Right-click: "
            "choose the resolution (1/4, 1/8, 1/16).",
            [this] { zell::callSlot (onSnapChanged, snapButton.getToggleState()); });
    snapButton.onRightClick = [this] { showGridMenu(); };
    button (automationButton, {}, [this] { showAutomationMenu(); });

    readButton.setClickingTogglesState (true);
    readButton.setToggleState (true, juce::dontSendNotification);
    readButton.setColour (juce::TextButton::buttonOnColourId, palette::accent);
    drawButton.setClickingTogglesState (true);
    button (tapButton,
            "Tap-tempo map: press Play, tap this (or the T key) on each bar's downbeat, then Stop. Zellbox builds a "
            "tempo map that follows the song (the audio is not stretched). Start with the first downbeat near the "
            "top.",
            [this] { zell::callSlot (onTapTempo); });

    toggle (metronomeButton,
            "Metronome - click while playing/recording, with a count-in before recording. Right-click to set the "
            "count-in length.",
            [this] { zell::callSlot (onMetronomeChanged, metronomeButton.getToggleState()); });
    metronomeButton.onRightClick = [this] { showCountInMenu(); };
    button (riffmillButton, "Open Riffmill - build a chord/song bed and send its MIDI to Zellbox",
            [this] { zell::callSlot (onOpenRiffmill); });
    button (overflowButton, "More tools that don't fit", [this] { showOverflowMenu(); });
    overflowButton.setVisible (false);

    counter.setText ("0:00.000", juce::dontSendNotification);
    counter.setTooltip ("Double-click to jump to a bar or time");
    counter.setFont (juce::Font (20.0f, juce::Font::bold));
    counter.setColour (juce::Label::textColourId, palette::white);
    counter.setJustificationType (juce::Justification::centred);
    counter.setInterceptsMouseClicks (true, false);
    counter.addMouseListener (this, false);
    addAndMakeVisible (counter);
    button (unitsButton, "Counter units: click to switch between time (min:sec) and bars.beats.ticks",
            [this] { switchUnits(); });
    compactLook = std::make_unique<CompactLookAndFeel>();
    unitsButton.setLookAndFeel (compactLook.get());

    styleCaption (bpmCaption, "BPM");
    addAndMakeVisible (bpmCaption);
    tempoField.setText ("120.0", juce::dontSendNotification);
    tempoField.setTooltip ("Song tempo (BPM) - click to type a new value, or use the arrows. Importing a MIDI file "
                           "sets it automatically.");
    // One click opens the editor, and leaving the field keeps the typed text instead of discarding
    // it, so it still goes through applyTypedTempo().
    tempoField.setEditable (true, false, false);
    tempoField.setJustificationType (juce::Justification::centred);
    tempoField.setFont (juce::Font (16.0f, juce::Font::bold));
    tempoField.setColour (juce::Label::backgroundColourId, palette::window);
    tempoField.setColour (juce::Label::textColourId, palette::white);
    tempoField.setColour (juce::Label::outlineColourId, palette::outline);
    tempoField.setColour (juce::Label::backgroundWhenEditingColourId, palette::controlFill);
    tempoField.setColour (juce::Label::textWhenEditingColourId, palette::white);
    tempoField.setColour (juce::Label::outlineWhenEditingColourId, palette::accent);
    tempoField.onTextChange = [this] { applyTypedTempo(); };
    addAndMakeVisible (tempoField);

    for (auto* arrow : {&tempoUpButton, &tempoDownButton})
    {
        arrow->setColour (juce::TextButton::buttonColourId, palette::controlFill);
        arrow->setColour (juce::TextButton::textColourOffId, palette::text);
    }

    // The text is given as UTF-8 bytes and must go through CharPointer_UTF8, because juce::String
    // takes a plain char literal as ASCII.
    tempoUpButton.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb2")));
    tempoDownButton.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbc")));
    button (tempoUpButton, "Tempo +1 BPM", [this] { nudgeTempo (1); });
    button (tempoDownButton, "Tempo -1 BPM", [this] { nudgeTempo (-1); });

    styleCaption (sigCaption, "SIG");
    addAndMakeVisible (sigCaption);
    timeSigBox.setTooltip ("Time signature - pick a meter, or Custom... for an uncommon one.");
    timeSigBox.setJustificationType (juce::Justification::centred);
    timeSigBox.setColour (juce::ComboBox::backgroundColourId, palette::window);
    timeSigBox.setColour (juce::ComboBox::textColourId, palette::white);
    timeSigBox.setColour (juce::ComboBox::outlineColourId, palette::outline);
    timeSigBox.setColour (juce::ComboBox::arrowColourId, palette::text);
    timeSigBox.onChange = [this] { timeSigBoxChanged(); };
    addAndMakeVisible (timeSigBox);

    returnToStart = zell::settings::getBool ("returnToStart", false);
    gridShowBeats = zell::settings::getBool ("gridShowBeats", false);
    unitsButton.setButtonText (gridShowBeats ? "Bars" : "Time");

    // The order matters: filling loads the default meters, and refreshing may then append the
    // current one. Refreshing first would append to an empty list, which would keep
    // fillTimeSigCombo() from loading the defaults.
    fillTimeSigCombo();
    refreshTimeSigCombo();
    updateAutomationTooltip();

    for (auto* child : getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
            b->setWantsKeyboardFocus (false);

    // These three are not added as children above, so the loop misses them.
    for (auto* hidden : {&volButton, &readButton, &drawButton})
        hidden->setWantsKeyboardFocus (false);

    startTimer (timerIntervalMs);
}

TransportBar::~TransportBar()
{
    // Undoes what the constructor hooked up: no tick may reach a half-destroyed bar, and the
    // button must let go of compactLook before that look is deleted.
    stopTimer();
    counter.removeMouseListener (this);
    unitsButton.setLookAndFeel (nullptr);
}

//======================================================================================================================
void TransportBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The bar's own double-clicks arrive here as well, so the source has to be checked.
    if (e.eventComponent == &counter)
        zell::callSlot (onGoToPosition);
}

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);
    g.setColour (palette::window);
    g.fillRoundedRectangle (counter.getBounds().toFloat(), 4.0f);
    g.setColour (palette::outline);

    for (const auto x : separators)
        g.fillRect (x, 8, 1, getHeight() - 16);

    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

// Maps a layout tool id to its button. resized() uses the result unchecked for the ids below
// numTools, so a new tool needs a case here as well as its entry in the layout.
juce::Button* TransportBar::toolControl (int tool)
{
    switch (tool)
    {
    case transportbar::riffmill:
        return &riffmillButton;
    case transportbar::metronome:
        return &metronomeButton;
    case transportbar::snap:
        return &snapButton;
    case transportbar::automation:
        return &automationButton;
    case transportbar::tap:
        return &tapButton;
    case transportbar::addTrack:
        return &addTrackButton;
    case transportbar::chordTrack:
        return &chordTrackButton;
    default:
        return nullptr;
    }
}

void TransportBar::resized()
{
    const auto layout = transportbar::layoutFor (getWidth(), getHeight());

    counter.setBounds (layout.counter);
    unitsButton.setBounds (layout.units);
    bpmCaption.setBounds (layout.bpmCaption);
    tempoField.setBounds (layout.tempo);
    tempoUpButton.setBounds (layout.tempoUp);
    tempoDownButton.setBounds (layout.tempoDown);
    sigCaption.setBounds (layout.sigCaption);
    timeSigBox.setBounds (layout.timeSig);
    toStartButton.setBounds (layout.toStart);
    toEndButton.setBounds (layout.toEnd);
    playButton.setBounds (layout.play);
    stopButton.setBounds (layout.stop);
    recordButton.setBounds (layout.record);
    loopButton.setBounds (layout.loop);
    punchButton.setBounds (layout.punch);

    for (int tool = 0; tool < transportbar::numTools; ++tool)
    {
        auto* control = toolControl (tool);
        control->setVisible (layout.toolShown[(size_t)tool]);

        if (layout.toolShown[(size_t)tool])
            control->setBounds (layout.tools[(size_t)tool]);
    }

    overflow.clear();

    for (const auto tool : layout.overflow)
        overflow.push_back ({toolControl (tool), transportbar::toolEntries()[(size_t)tool].overflowLabel});

    overflowButton.setVisible (layout.overflowShown);
    overflowButton.setBounds (layout.overflowButton);
    separators = layout.separators;
    repaint();
}

void TransportBar::timerCallback()
{
    refreshFromSong();
}

// Brings the bar in line with the song, whoever changed it. With no song, the counter keeps its
// last text and the tempo shows "--".
void TransportBar::refreshFromSong()
{
    if (edit != nullptr)
    {
        const auto& transport = edit->getTransport();
        const auto running = transport.isPlaying() || transport.isRecording();

        // The transport remembers where it started, so a start made elsewhere is not taken a tick late.
        if (running && !wasRunning)
            playStartTime = transport.getLastPlayStart();

        wasRunning = running;
    }

    updateCounter();
    refreshTempoLabel();

    // Comparing with the last meter shown keeps the box untouched on ticks where the song's meter
    // has not changed.
    if (songMeter() != meterShown)
        refreshTimeSigCombo();
}

//======================================================================================================================
void TransportBar::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;
    // Clearing this makes a song that is already running count as newly started at the next
    // refresh, which then fetches its play start.
    wasRunning = false;

    if (edit != nullptr)
        readButton.setToggleState (edit->getAutomationRecordManager().isReadingAutomation(),
                                   juce::dontSendNotification);

    updateAutomationTooltip();
}

// Needs an open device with at least one active output channel; a device that is chosen but
// closed, or used for input only, does not count.
bool TransportBar::hasOutput() const
{
    auto& devices = engine.getDeviceManager();
    auto* device = devices.getCurrentDevice();
    return device != nullptr && device->isOpen() && !devices.getActiveOutputChannels().isZero();
}

void TransportBar::stopTransport()
{
    // Expects a song: the callers test edit first.
    edit->getTransport().stop (false, false, true);
}

// Does one of three things, depending on the transport: ends a take, stops playback or starts it.
// Unlike stopClicked(), it does not jump back to the play start, whatever returnToStart says.
void TransportBar::togglePlayback()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    // Tested before isPlaying(), so that a transport reporting both ends its take through onStop
    // rather than by a plain stop.
    if (transport.isRecording())
    {
        // onStop ends the take; without one the bar stops the transport itself.
        if (onStop == nullptr)
            stopTransport();

        zell::callSlot (onStop);
        return;
    }

    if (transport.isPlaying())
    {
        stopTransport();
        return;
    }

    if (!hasOutput())
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "No audio output device",
            "There's no audio output device selected, so nothing plays and the playhead can't move.\n\nOpen "
            "Preferences > Audio and Input Settings and choose an Output device, then press Play again.");
        return;
    }

    // A loop shorter than 0.05 is dropped before play starts: 0.04 goes, 0.05 stays. Transport,
    // button and owner are each told, because setting the button silently calls no slot.
    if (transport.isLooping() && transport.getLoopRange().getLength() < 0.05)
    {
        transport.setLooping (false);
        loopButton.setToggleState (false, juce::dontSendNotification);
        zell::callSlot (onLoopChanged, false);
    }

    transport.play();
    playStartTime = transport.getLastPlayStart();
}

void TransportBar::stopClicked()
{
    // Noted before stopping, because the jump back at the end depends on whether the transport was
    // running when Stop was pressed.
    const auto running = edit != nullptr && (edit->getTransport().isPlaying() || edit->getTransport().isRecording());

    // Fetched afresh, so a start and a stop that both fall between two ticks still return to the
    // right place.
    if (running)
        playStartTime = edit->getTransport().getLastPlayStart();

    // onStop ends a take; plain playback the bar stops itself, as the play button does.
    const auto takeEndsThroughSlot = onStop != nullptr && edit != nullptr && edit->getTransport().isRecording();

    if (takeEndsThroughSlot)
        zell::callSlot (onStop);
    else if (edit != nullptr)
        stopTransport();

    // edit is tested again because onStop runs the owner's code, which may have cleared the song
    // through setEdit(). Pressing Stop while nothing runs does not move the playhead.
    if (running && edit != nullptr && returnToStart)
        edit->getTransport().setPosition (playStartTime);
}

void TransportBar::toggleLoop()
{
    // Does by hand what a click on the loop button does: the new state is set silently, punch goes
    // off first, and then the owner is told.
    const auto on = !loopButton.getToggleState();
    loopButton.setToggleState (on, juce::dontSendNotification);

    if (on)
        switchPunchOff();

    zell::callSlot (onLoopChanged, on);
}

void TransportBar::switchPunchOff()
{
    // Already off means there is nothing to report, so the slot hears only of real changes.
    if (!punchButton.getToggleState())
        return;

    punchButton.setToggleState (false, juce::dontSendNotification);
    zell::callSlot (onPunchChanged, false);
}

void TransportBar::rewindToStart()
{
    if (edit != nullptr)
    {
        edit->getTransport().setPosition (0.0);
        controllerValuesAt (*edit, 0.0);
    }

    zell::callSlot (onRewound);
}

void TransportBar::setReturnToStart (bool shouldReturn)
{
    returnToStart = shouldReturn;
    zell::settings::setBool ("returnToStart", shouldReturn);
}

void TransportBar::followSlots()
{
    // Pairs each button with whether its slot is filled at the moment of the call, so this has to
    // run again after slots change. Automation needs just one of its two slots. Rewind, play and
    // stop are left out because they act on the song themselves.
    const std::pair<juce::Button*, bool> controls[] = {
        {&toEndButton, (bool)onGoToEnd},
        {&recordButton, (bool)onRecord},
        {&loopButton, (bool)onLoopChanged},
        {&punchButton, (bool)onPunchChanged},
        {&addTrackButton, (bool)onAddTrack},
        {&chordTrackButton, (bool)onShowChordTrack},
        {&snapButton, (bool)onSnapChanged},
        {&automationButton, onAutomationEditChanged || onAutomationLanesShowPan},
        {&tapButton, (bool)onTapTempo},
        {&metronomeButton, (bool)onMetronomeChanged},
        {&riffmillButton, (bool)onOpenRiffmill},
        {&drawButton, (bool)onAutomationDrawChanged},
    };

    for (const auto& [control, filled] : controls)
        zell::offerButton (*control, filled);

    counter.setTooltip (onGoToPosition ? "Double-click to jump to a bar or time" : zell::notAvailableYet);
    updateAutomationTooltip();
}

void TransportBar::setSnapButtonState (bool on)
{
    snapButton.setToggleState (on, juce::dontSendNotification);
}

void TransportBar::setAutomationButtonState (bool on)
{
    automationButton.setToggleState (on, juce::dontSendNotification);
    updateAutomationTooltip();
}

//======================================================================================================================
void TransportBar::updateCounter()
{
    if (edit == nullptr)
        return;

    const auto& transport = edit->getTransport();
    counter.setText (transportbar::counterText (edit->tempoSequence, transport.getPosition(), gridShowBeats),
                     juce::dontSendNotification);

    const auto icon = transport.isPlaying() ? IconButton::pause : IconButton::play;

    if (playButton.icon != icon)
    {
        playButton.icon = icon;
        playButton.repaint();
    }

    recordButton.setColour (juce::TextButton::buttonColourId,
                            transport.isRecording() ? recordingButtonColour : palette::controlFill);
}

void TransportBar::refreshTempoLabel()
{
    // Text the user is typing must not be overwritten by a tick.
    if (tempoField.isBeingEdited())
        return;

    // The tempo at the playhead, to one decimal, so the field follows the song's tempo changes:
    // 97.46 shows as 97.5.
    const auto text =
        edit != nullptr ? juce::String (edit->tempoSequence.getBpmAt (edit->getTransport().getPosition()), 1) : "--";

    if (tempoField.getText() != text)
        tempoField.setText (text, juce::dontSendNotification);
}

void TransportBar::nudgeTempo (int delta)
{
    if (edit == nullptr || edit->tempoSequence.getNumTempos() < 1)
        return;

    // Changes the tempo entry in force at the playhead and leaves the song's other entries alone.
    // A tempo of 119.5 goes up to 120.5; 400 stays at 400, as 20 does on the way down.
    auto* tempo = edit->tempoSequence.getTempoAt (edit->getTransport().getPosition());
    tempo->setBpm (juce::jlimit (20.0, 400.0, tempo->getBpm() + delta));
    refreshTempoLabel();
}

void TransportBar::applyTypedTempo()
{
    if (edit == nullptr)
        return;

    // Text that is no number reads as 0 and so falls outside the range. Unlike with the arrows, a
    // value outside 20 to 400 is refused, not clamped: 500 leaves the tempo alone.
    const auto bpm = tempoField.getText().getDoubleValue();

    if (bpm >= 20.0 && bpm <= 400.0 && edit->tempoSequence.getNumTempos() > 0)
        edit->tempoSequence.getTempoAt (edit->getTransport().getPosition())->setBpm (bpm);

    // Runs after a refusal too, which puts the song's real tempo back in the field.
    refreshTempoLabel();
}

//======================================================================================================================
void TransportBar::fillTimeSigCombo()
{
    // The defaults are loaded into an empty list only; later calls keep the meters that
    // refreshTimeSigCombo() has appended.
    if (meters.empty())
        meters = transportbar::defaultMeters();

    timeSigBox.clear (juce::dontSendNotification);

    // Ids are the index plus 1 because a ComboBox keeps 0 for no selection: the third meter has id
    // 3. customMeterId must stay clear of this growing range.
    for (size_t i = 0; i < meters.size(); ++i)
        timeSigBox.addItem (juce::String (meters[i].numerator) + "/" + juce::String (meters[i].denominator),
                            (int)i + 1);

    timeSigBox.addSeparator();
    timeSigBox.addItem ("Custom...", customMeterId);
}

// Only the song's first signature counts here, wherever the playhead is, and setTimeSignature()
// writes to the same one. Without a song or a signature the result is a default Meter, which the
// box then shows.
transportbar::Meter TransportBar::songMeter() const
{
    if (edit != nullptr && edit->tempoSequence.getNumTimeSigs() > 0)
    {
        const auto* first = edit->tempoSequence.getTimeSig (0);
        return {first->getNumerator(), first->getDenominator()};
    }

    return {};
}

void TransportBar::refreshTimeSigCombo()
{
    const auto current = songMeter();
    meterShown = current;

    auto found = std::find (meters.begin(), meters.end(), current);

    if (found == meters.end())
    {
        // A meter the list lacks is added at the end and stays for later songs. push_back() may
        // move the elements, so found must be taken again afterwards.
        meters.push_back (current);
        fillTimeSigCombo();
        found = meters.end() - 1;
    }

    const auto id = (int)(found - meters.begin()) + 1;

    // The selection is set silently, or onChange would write the meter back to the song.
    if (timeSigBox.getSelectedId() != id)
        timeSigBox.setSelectedId (id, juce::dontSendNotification);
}

void TransportBar::timeSigBoxChanged()
{
    // An id of 0, for no selection, matches neither branch. The meters map back by subtracting 1,
    // so id 3 is meters[2].
    const auto id = timeSigBox.getSelectedId();

    if (id == customMeterId)
        promptCustomSig();
    else if (id >= 1 && id <= (int)meters.size())
        setTimeSignature (meters[(size_t)id - 1].numerator, meters[(size_t)id - 1].denominator);
}

void TransportBar::setTimeSignature (int numerator, int denominator)
{
    if (edit != nullptr && transportbar::isAcceptedMeter (numerator, denominator) &&
        edit->tempoSequence.getNumTimeSigs() > 0)
        edit->tempoSequence.getTimeSig (0)->setStringTimeSig (juce::String (numerator) + "/" +
                                                              juce::String (denominator));

    // Runs in every case, so after a refused meter the box goes back to the song's.
    refreshTimeSigCombo();
}
