/*
 * Shows one track as a header row and keeps that row in step with a track that can change, or
 * leave the edit, behind its back. Name, mute, solo, volume and pan edits go straight to the
 * track, while other actions leave through std::function slots that are filled after construction,
 * after which followCallbacks() must run. The way back is refreshFromTrack(), which polls the
 * track, writes differing values without notification and picks the level source for the meter.
 * The context menu is asynchronous: showMenu() gathers what is possible, menuAnswer() finds the
 * track again, and handleMenuResult() carries the choice out. isTrackGone() guards the paths that
 * change the track.
 */
#include "tracks/TrackHeaderComponent.h"

#include "app/NotAvailable.h"
#include "engine/model/AudioTrack.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "platform/CallSlot.h"
#include "mixer/MixerStripRules.h"
#include "mixer/TrackColour.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderMenu.h"
#include "tracks/TrackHeaderRules.h"

#include <cmath>

void WheelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!e.mods.isShiftDown() && !e.mods.isCtrlDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // The event is converted to the parent's coordinates before it is passed on. In
    // TrackHeaderComponent::mouseWheelMove Ctrl then means resize and Shift alone means scroll;
    // with both held, Ctrl wins.
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
}

//==============================================================================
TrackHeaderComponent::LaneResizeGrip::LaneResizeGrip()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The hover tint in paint() depends on this: without it nothing would redraw the grip when the
    // mouse enters or leaves.
    setRepaintsOnMouseActivity (true);
    setTooltip ("Drag to make this track taller or shorter. Double-click for the normal height.");
}

void TrackHeaderComponent::LaneResizeGrip::mouseDown (const juce::MouseEvent& e)
{
    // Measured on the screen because the grip sits at the header's lower edge and moves as the
    // height changes. A local y would shift with it and feed back into the drag. Pressed at 500
    // and dragged to 530, the grip reports 30 wherever it has moved to meanwhile.
    pressScreenY = e.getScreenY();

    // Sent before any drag distance, so that the header has noted its starting height when the
    // first onDrag arrives.
    zell::callSlot (onDragStart);
}

void TrackHeaderComponent::LaneResizeGrip::mouseDrag (const juce::MouseEvent& e)
{
    zell::callSlot (onDrag, e.getScreenY() - pressScreenY);
}

void TrackHeaderComponent::LaneResizeGrip::mouseDoubleClick (const juce::MouseEvent&)
{
    zell::callSlot (onDoubleClick);
}

void TrackHeaderComponent::LaneResizeGrip::paint (juce::Graphics& g)
{
    if (isMouseOverOrDragging())
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8)76));
}

//==============================================================================
void TrackHeaderComponent::MeterClient::attachTo (engine::LevelMeasurer* newMeasurer)
{
    // The weak reference reads null once the old measurer has been deleted, so there is then
    // nothing to unregister from. Passing null to this method just detaches.
    if (auto* old = measurer.get())
        old->removeClient (client);

    measurer = newMeasurer;
    // Reset between leaving the old measurer and joining the new one, so that levels gathered from
    // the old source are not shown as the new one's.
    client.reset();

    if (newMeasurer != nullptr)
        newMeasurer->addClient (client);
}

namespace
{
constexpr const char* renameHint = "Double-click to rename.";

void setUpToggle (juce::TextButton& button, juce::uint32 onColour, const juce::String& tooltip)
{
    // The button flips its state before onClick runs, so the click handlers read the new state,
    // not the one before the press.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setTooltip (tooltip);
}
} // namespace

TrackHeaderComponent::TrackHeaderComponent (engine::AudioTrack& trackToShow)
    : trackHold (&trackToShow)
    , track (trackToShow)
{
    // Comes before the lookup below, so that a track without a level meter has been given one by
    // the time the output client attaches. The null check stays for a track that still has none.
    zell::addMissingLevelMeter (track);

    if (auto* levelMeter = track.getLevelMeterPlugin())
        outputClient.attachTo (&levelMeter->measurer);

    grip.onDragStart = [this] { dragStartHeight = getHeight(); };
    // dy is the whole distance from the press, so it is added to the height at the start of the
    // drag, not to the current one. From 100, a dy of 30 asks for 130 and a dy of -120 asks for 1.
    // The floor of 1 keeps a drag from sending 0, which the double-click below uses as its own
    // request.
    grip.onDrag = [this] (int dy) { zell::callSlot (onHeightChanged, juce::jmax (dragStartHeight + dy, 1)); };
    grip.onDoubleClick = [this] { zell::callSlot (onHeightChanged, 0); };

    nameLabel.setText (track.getName(), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    // A single click does not start editing, a double-click does, and losing the focus keeps the
    // typed text instead of discarding it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setTooltip (renameHint);
    nameLabel.onTextChange = [this]
    {
        // The label can outlive the track's place in the edit; a name typed after that is dropped.
        if (!isTrackGone())
            track.setName (nameLabel.getText());
    };
    // The label covers part of the header and would swallow its presses. Listening to it lets the
    // header be selected, dragged and right-clicked on the name too. The false leaves out the
    // label's children, so clicks inside the open text editor do not reach the header.
    nameLabel.addMouseListener (this, false);

    setUpToggle (muteButton, 0xffffa500, "Mute this track");
    setUpToggle (soloButton, 0xffffff00, "Solo - hear this track on its own");
    setUpToggle (armButton, 0xffff0000, "Record-arm: enable this track for recording (red R)");
    setUpToggle (monitorButton, 0xff32cd32, "Mon: hear this track's live input (no record-arm needed)");
    effectsButton.setTooltip ("This track's effects, in order - the same rack as its mixer strip: drag one up or down "
                              "to reorder, click to open, right-click to bypass or remove, + Add effect for more");
    inputButton.setTooltip ("Choose which audio input this track records from (mono channel or stereo pair)");
    // Set without notification, so that showing the track's state does not run the click handlers
    // and write it back.
    muteButton.setToggleState (track.isMuted (false), juce::dontSendNotification);
    soloButton.setToggleState (track.isSolo (false), juce::dontSendNotification);

    muteButton.onClick = [this]
    {
        if (isTrackGone())
            return;

        // The track and its takes are changed first and the callback is told afterwards, so a
        // listener that reads the track sees the new state.
        const auto on = muteButton.getToggleState();
        zell::setTrackMutedWithTakes (track, on);
        zell::callSlot (onMuteChanged, on);
    };
    soloButton.onClick = [this]
    {
        if (isTrackGone())
            return;

        const auto on = soloButton.getToggleState();

        // When the solo call answers true, the mute button is shown as off. No notification is
        // sent, so the mute handler does not run and onMuteChanged stays silent.
        if (zell::setTrackSoloedWithTakes (track, on))
            muteButton.setToggleState (false, juce::dontSendNotification);

        zell::callSlot (onSoloChanged, on);
    };
    // Arm and monitor change nothing on the track here; they only report the button's new state.
    // The arm button is later corrected by refreshFromTrack() from isArmed.
    armButton.onClick = [this] { zell::callSlot (onArmChanged, armButton.getToggleState()); };
    monitorButton.onClick = [this] { zell::callSlot (onMonitorChanged, monitorButton.getToggleState()); };
    inputButton.onClick = [this] { zell::callSlot (onInputClicked, this); };
    effectsButton.onClick = [this] { zell::callSlot (onEffectsClicked, this); };
    takesButton.onClick = [this] { zell::callSlot (onToggleTakeLanes); };

    monoTag.setText ("MONO", juce::dontSendNotification);
    monoTag.setFont (juce::Font (10.0f, juce::Font::bold));
    monoTag.setColour (juce::Label::textColourId, juce::Colour (0xfff5a623));
    monoTag.setJustificationType (juce::Justification::centredRight);
    monoTag.setBorderSize ({0, 0, 0, 2}); // the word fills its 40 pixels; the label's usual inset would cut it
    // Presses on the tag fall through to the header, so selecting and dragging work there as well.
    monoTag.setInterceptsMouseClicks (false, false);

    auto* volume = volumePlugin();

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (-60.0, 6.0);
    volumeSlider.setDoubleClickReturnValue (true, 0.0);
    volumeSlider.setTooltip ("Track volume (dB)");
    // A track without a volume plugin shows 0 dB, and moving the slider then has no effect,
    // because onValueChange finds no plugin.
    volumeSlider.setValue (volume != nullptr ? volume->getVolumeDb() : 0.0, juce::dontSendNotification);
    volumeSlider.onDragStart = [this]
    {
        // The plugin is looked up again on each event instead of being captured, since it may have
        // been removed or the track may have left the edit after the header was built. The begin
        // here and the end in onDragEnd bracket a drag as one gesture for the parameter.
        if (auto* v = volumePlugin(); v != nullptr && v->volParam != nullptr)
            v->volParam->parameterChangeGestureBegin();
    };
    volumeSlider.onDragEnd = [this]
    {
        if (auto* v = volumePlugin(); v != nullptr && v->volParam != nullptr)
            v->volParam->parameterChangeGestureEnd();
    };
    volumeSlider.onValueChange = [this]
    {
        if (auto* v = volumePlugin())
            v->setVolumeDb ((float)volumeSlider.getValue());
    };

    panSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    panSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    panSlider.setRange (-1.0, 1.0, 0.01);
    panSlider.setDoubleClickReturnValue (true, 0.0);
    panSlider.getProperties().set ("bipolar", true);
    panSlider.setTooltip ("Pan left/right. Double-click to centre.");
    panSlider.setValue (volume != nullptr ? volume->getPan() : 0.0, juce::dontSendNotification);
    panSlider.onValueChange = [this]
    {
        if (auto* v = volumePlugin(); v != nullptr && v->panParam != nullptr)
            v->panParam->setParameter (zell::mixer::snapPan ((float)panSlider.getValue()), juce::sendNotification);
    };

    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&nameLabel, &muteButton, &soloButton, &armButton, &effectsButton,
                                                 &monitorButton, &inputButton, &volumeSlider, &panSlider, &meter})
        addAndMakeVisible (c);

    // Added hidden: the tag's visibility is set just below from the track, and the takes button
    // waits for setTakeLanes() with a count above 0.
    addChildComponent (monoTag);
    addChildComponent (takesButton);
    addAndMakeVisible (grip);
    monoTag.setVisible (zell::hasMonoPlugin (track));

    // The paint covers every pixel, so the timeline skips painting under it and a meter's repaint stops here; the
    // header and its controls are kept as an image, redrawn only where something on it changed.
    setOpaque (true);
    setBufferedToImage (true);
    // Last on purpose: it triggers resized(), which needs the children to be configured and the
    // MONO tag's visibility to be settled.
    setSize (185, 100);
}

TrackHeaderComponent::~TrackHeaderComponent()
{
    nameLabel.removeMouseListener (this);
    inputClient.attachTo (nullptr);
    outputClient.attachTo (nullptr);
}

// This can be asked even after the track was deleted from the edit, because trackHold keeps the
// object alive.
bool TrackHeaderComponent::isTrackGone() const
{
    return !track.isPartOfEdit();
}

// Null both when the track has left the edit and when it has no such plugin, so callers need a
// single check.
engine::VolumeAndPanPlugin* TrackHeaderComponent::volumePlugin() const
{
    return isTrackGone() ? nullptr : track.getVolumePlugin();
}

// The sign in the text tells what a press will do: one hidden take reads "+ 1 take", three shown
// takes read "- 3 takes".
void TrackHeaderComponent::setTakeLanes (int count, bool lanesHidden)
{
    takeCount = count;
    takesButton.setVisible (count > 0);
    takesButton.setButtonText (juce::String (lanesHidden ? "+ " : "- ") + juce::String (count) +
                               (count == 1 ? " take" : " takes"));
    zell::setOwnTooltip (takesButton, lanesHidden ? "Show this track's take lanes" : "Hide this track's take lanes");
    takesButton.setColour (juce::TextButton::buttonColourId,
                           lanesHidden ? juce::Colour (0xff3b414d) : juce::Colour (0xff1abc9c).darker (0.35f));
    takesButton.setColour (juce::TextButton::textColourOffId, juce::Colour (lanesHidden ? 0xff97a0ab : 0xffeceef2));
    // Called directly because the header's size has not changed, yet the layout depends on whether
    // the takes button is visible.
    resized();
    takesButton.repaint();
}

void TrackHeaderComponent::followCallbacks()
{
    zell::offerButton (armButton, (bool)onArmChanged);
    zell::offerButton (effectsButton, (bool)onEffectsClicked);
    zell::offerButton (monitorButton, (bool)onMonitorChanged);
    zell::offerButton (inputButton, (bool)onInputClicked);
    zell::offerButton (takesButton, (bool)onToggleTakeLanes);

    // Both slots are needed: a drag that is reported but never dropped could not finish a reorder.
    const auto reorders = onReorderDrag && onReorderDrop;
    nameLabel.setTooltip (reorders ? juce::String (renameHint) + " Drag the header up/down to reorder." : renameHint);
}

void TrackHeaderComponent::setSelected (bool shouldBeSelected)
{
    // The new value is stored and compared with the old one in a single step. Repainting only on a
    // real change spares the buffered image a needless redraw.
    if (std::exchange (selected, shouldBeSelected) != shouldBeSelected)
        repaint();
}

const engine::LevelMeasurer* TrackHeaderComponent::getMeterSource() const noexcept
{
    // Mirrors the choice made in refreshFromTrack(). An input measurer that has been deleted reads
    // as null here, so the answer falls back to the track's own meter.
    if (auto* input = inputClient.measurer.get())
        return input;

    return outputClient.measurer.get();
}

// Meant to be called repeatedly. Most controls are written only when they differ from the track,
// which avoids needless repaints, and without notification, so a refresh is not mistaken for a
// user's edit.
void TrackHeaderComponent::refreshFromTrack()
{
    if (isTrackGone())
        return;

    if (const auto muted = track.isMuted (false); muted != muteButton.getToggleState())
        muteButton.setToggleState (muted, juce::dontSendNotification);

    if (const auto soloed = track.isSolo (false); soloed != soloButton.getToggleState())
        soloButton.setToggleState (soloed, juce::dontSendNotification);

    // Text being typed is left alone; otherwise the next refresh would replace it with the old
    // name.
    if (!nameLabel.isBeingEdited() && nameLabel.getText() != track.getName())
        nameLabel.setText (track.getName(), juce::dontSendNotification);

    if (const auto mono = zell::hasMonoPlugin (track); mono != monoTag.isVisible())
    {
        monoTag.setVisible (mono);
        resized();

        if (auto* top = getTopLevelComponent())
            top->repaint();
    }

    const auto armed = zell::askSlot (isArmed, false);

    // Without an isArmed slot there is no state to follow, so the button keeps what the user
    // clicked.
    if (isArmed && armed != armButton.getToggleState())
        armButton.setToggleState (armed, juce::dontSendNotification);

    if (auto* volume = volumePlugin())
    {
        if (auto* parameter = volume->volParam)
        {
            // A curve emptied of its last point still holds the fader; free it once, outside the undo history.
            if (parameter->hasAutomationPoints())
                volumeResetDone = false;
            else if (parameter->isAutomationActive() && !volumeResetDone)
            {
                zell::clearAutomationKeepValue (*parameter, track.edit, false);
                // Stays set until the curve has points again. A parameter that goes on reporting
                // active automation without points is therefore not cleared anew at every refresh.
                volumeResetDone = true;
            }
        }

        // A held slider is not pulled back under the user's hand. The 0.01 dB tolerance ignores
        // differences too small to matter, such as float rounding.
        if (!volumeSlider.isMouseButtonDown() && std::abs (volumeSlider.getValue() - volume->getVolumeDb()) > 0.01)
            volumeSlider.setValue (volume->getVolumeDb(), juce::dontSendNotification);

        // The tolerance is half the slider's step of 0.01. A track pan of 0.123 is shown as 0.12,
        // and the difference of 0.003 does not cause another write at each refresh.
        if (!panSlider.isMouseButtonDown() && std::abs (panSlider.getValue() - volume->getPan()) > 0.005)
            panSlider.setValue (volume->getPan(), juce::dontSendNotification);
    }

    auto* wanted =
        armed ? zell::askSlot (getInputLevelMeasurer, static_cast<engine::LevelMeasurer*> (nullptr)) : nullptr;

    // Attaching resets the client, so it is done only when the source changes. Doing it at each
    // refresh would throw away the levels gathered since the last one.
    if (wanted != inputClient.measurer.get())
        inputClient.attachTo (wanted);

    auto& source = inputClient.measurer != nullptr ? inputClient : outputClient;

    if (source.measurer == nullptr)
    {
        meterLevels = {-100.0f, -100.0f};
        meter.reset();
        return;
    }

    // Reading a level also clears it, so each refresh takes what has arrived since the previous
    // one. Others should use getMeterLevels(), because a second read here would find the levels
    // already taken.
    meterLevels = {source.client.getAndClearAudioLevel (0), source.client.getAndClearAudioLevel (1)};
    meter.setLevels (meterLevels.first, meterLevels.second);
}

void TrackHeaderComponent::resized()
{
    // The layout depends on the takes button and the MONO tag being visible, so code that changes
    // either must call resized() afterwards.
    const auto layout = zell::layoutTrackHeader (getWidth(), getHeight(), takesButton.isVisible(), monoTag.isVisible());
    grip.setBounds (layout.grip);
    // Raised above its siblings so that a control overlapping the lower edge cannot take its
    // drags; the false keeps it from grabbing the keyboard focus.
    grip.toFront (false);
    meter.setBounds (layout.meter);
    takesButton.setBounds (layout.takes);
    monoTag.setBounds (layout.mono);
    nameLabel.setBounds (layout.name);
    muteButton.setBounds (layout.mute);
    soloButton.setBounds (layout.solo);
    armButton.setBounds (layout.arm);
    effectsButton.setBounds (layout.effects);
    // The layout also decides which controls fit, so visibility is set here and not only bounds.
    // Pan, monitor and input share one row and appear or vanish together.
    volumeSlider.setVisible (layout.volumeShown);
    volumeSlider.setBounds (layout.volume);

    for (auto* c : std::initializer_list<juce::Component*>{&panSlider, &monitorButton, &inputButton})
        c->setVisible (layout.rowFourShown);

    monitorButton.setBounds (layout.monitor);
    inputButton.setBounds (layout.input);
    panSlider.setBounds (layout.pan);
}

void TrackHeaderComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Colour base (0xff474e5c);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), 0.0f, base.darker (0.12f), (float)h));
    g.fillAll();

    g.setColour (zell::trackColour (track));
    g.fillRect (0, 0, 4, h);

    g.setColour (juce::Colour (0xff121317));
    g.fillRect (0, h - 1, w, 1);

    // The order of painting matters from here on: the translucent freeze tint lies over the
    // background and the colour strip, and the selection's tint and frame come last so that
    // nothing covers them.
    if (track.isFrozen (engine::FreezeType::individual))
    {
        g.fillAll (juce::Colour (0x335aa0ff));
        zell::drawFreezeIcon (g, (float)(w - 34), 12.0f, 6.0f);
    }

    if (selected)
    {
        g.fillAll (juce::Colour (0xff1abc9c).withAlpha ((juce::uint8)46));
        g.setColour (juce::Colour (0xff1abc9c));
        g.drawRect (getLocalBounds(), 2);
    }
}

void TrackHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clears whatever an earlier drag may have left, so that a plain click does not end in a drop.
    reorderDragging = false;

    if (e.mods.isPopupMenu())
        return showMenu (e.getScreenPosition());

    zell::callSlot (onSelect, e.mods);
}

namespace
{
// Devices that come back null are skipped, so a position in this list is not necessarily a device
// index. The menu's device ids count positions in this list, which is why both opening and
// answering the menu use this function.
juce::StringArray midiOutputNames (engine::Engine& engine)
{
    juce::StringArray names;
    auto& devices = engine.getDeviceManager();

    for (int i = 0; i < devices.getNumMidiOutputDevices(); ++i)
        if (auto* device = devices.getMidiOutputDevice (i))
            names.add (device->getName());

    return names;
}
} // namespace

bool TrackHeaderComponent::hasInstrumentOrMidiInput (const engine::AudioTrack& audioTrack)
{
    return zell::hasInstrumentOrMidiInput (audioTrack);
}

void TrackHeaderComponent::showMenu (juce::Point<int> screenPosition)
{
    if (isTrackGone())
        return;

    zell::HeaderMenuContext context;
    context.selectedCount = zell::askSlot (getSelectedTrackCount, 0);
    context.selected = selected;
    context.takeCount = takeCount;
    context.midiOutputs = midiOutputNames (track.edit.engine);
    // These flags just say whether a slot is filled; the menu still shows the item otherwise, but
    // disabled.
    context.canDelete = (bool)onDeleteTrack;
    context.canFreeze = (bool)onToggleFreeze;
    context.canBounce = (bool)onBounceTrack;
    context.canDuplicate = (bool)onDuplicateTrack;
    context.canInsertTrack = (bool)onInsertTrackBelow;
    context.canInsertFile = (bool)onInsertAudioFile;
    context.canAutomate = (bool)onAutomate;
    context.canFollowTempo = (bool)onFollowTempoAll;
    context.canChooseColour = (bool)onColourChosen;

    // The menu is anchored to a single pixel at the press. The call returns at once, and the
    // answer runs later from the message loop.
    const auto options = juce::PopupMenu::Options().withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1});
    zell::toPopupMenu (zell::buildTrackHeaderMenu (track, context)).showMenuAsync (options, menuAnswer());
}

std::function<void (int)> TrackHeaderComponent::menuAnswer()
{
    // The answer comes later: by then the header may be rebuilt and the track deleted, so it finds the track
    // again by its id in the edit, if that edit is still open, and does nothing without it. Delete goes through
    // the callback as it was when the menu opened, so it reaches the track also after a rebuild.
    juce::Component::SafePointer<TrackHeaderComponent> header (this);
    juce::WeakReference<engine::Edit> edit (&track.edit);
    const auto id = track.itemID;
    const auto deleteTrack = onDeleteTrack;

    return [header, edit, id, deleteTrack] (int result)
    {
        auto* current = edit.get();
        auto* target = current != nullptr ? dynamic_cast<engine::AudioTrack*> (current->findTrackForID (id)) : nullptr;

        if (result == 0 || target == nullptr || !target->isPartOfEdit())
            return;

        // Handled before the header is looked at, since this choice does not need it. The others
        // do and are dropped if the header has gone.
        if (result == zell::headerDeleteId)
            return zell::callSlot (deleteTrack, target);

        // The id could by now lead to another track object than the one this header shows, so the
        // two are compared before the header acts.
        if (header != nullptr && &header->getTrack() == target)
            header->handleMenuResult (result);
    };
}

void TrackHeaderComponent::handleMenuResult (int result)
{
    if (isTrackGone() || result == 0)
        return;

    auto* self = &track;

    // The cases return straight after their callback and touch no member again, which matters if
    // the command makes the timeline rebuild its rows and drop this header.
    switch (result)
    {
    case zell::headerDeleteId:
        // Reached when this method is called directly; menuAnswer() deals with delete before it
        // gets here.
        return zell::callSlot (onDeleteTrack, self);
    case zell::headerFreezeId:
        return zell::callSlot (onToggleFreeze, self);
    case zell::headerBounceId:
        return zell::callSlot (onBounceTrack, self);
    case zell::headerDuplicateId:
        return zell::callSlot (onDuplicateTrack, self);
    case zell::headerInsertTrackId:
        return zell::callSlot (onInsertTrackBelow, self);
    case zell::headerInsertFileId:
        return zell::callSlot (onInsertAudioFile, self);
    case zell::headerAutomateVolumeId:
        return zell::callSlot (onAutomate, self, false);
    case zell::headerAutomatePanId:
        return zell::callSlot (onAutomate, self, true);
    case zell::headerFollowTempoId:
        // The request is the opposite of the present state, and one following clip is enough to
        // count as on: with one of three clips following, false is sent.
        return zell::callSlot (onFollowTempoAll, self, !zell::anyClipFollowsTempo (track));
    default:
        break;
    }

    if (result >= zell::headerDefaultColourId && result <= zell::headerDefaultColourId + 10)
    {
        const auto choices = zell::trackColourChoices();
        // The id after the default one stands for choice 0, so default + 3 gives index 2. The
        // default id itself sends a fully transparent colour, which the menu builder reads as no
        // own colour. An index past the list sends nothing.
        const auto index = result - zell::headerDefaultColourId - 1;

        if (result == zell::headerDefaultColourId)
            zell::callSlot (onColourChosen, juce::Colour());
        else if (index < choices.size())
            zell::callSlot (onColourChosen, choices[index].colour);

        return;
    }

    // What is left, such as mono, automation and routing, is applied to the track directly, and
    // the refresh shows the result without waiting for the timer.
    zell::applyHeaderMenuChoice (track, result, midiOutputNames (track.edit.engine));
    refreshFromTrack();
}

void TrackHeaderComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();

    if (e.mods.isRightButtonDown() || parent == nullptr)
        return;

    // Small movements during a click do not start a reorder. Once one has started, coming back
    // within 5 pixels sends no further positions, but the flag stays set and the release still
    // drops.
    if (std::abs (e.getDistanceFromDragStartY()) < 5)
        return;

    reorderDragging = true;

    // Converted to the parent's coordinates because the event may come from the name label, and
    // because positions have to be comparable across rows.
    zell::callSlot (onReorderDrag, e.getEventRelativeTo (parent).y);
}

void TrackHeaderComponent::mouseUp (const juce::MouseEvent& e)
{
    // A release without a preceding reorder drag is no drop. The flag is cleared in the same step,
    // so one drag gives at most one drop.
    if (!std::exchange (reorderDragging, false))
        return;

    auto* parent = getParentComponent();

    zell::callSlot (onReorderDrop, parent != nullptr ? e.getEventRelativeTo (parent).y : 0);
}

void TrackHeaderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Takes the axis that moved more, with a tie going to the vertical, because some systems turn
    // a wheel with Shift into horizontal movement: a deltaY of 0 and a deltaX of 0.2 give 0.2.
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    zell::callSlot (e.mods.isCtrlDown() ? onWheelResize : onWheelScroll, delta);
}
