/*
 * Frames the piano roll with a toolbar, a pitch bar and a time bar, and turns clicks and slider
 * values into calls on the roll, the edit's transport or the clip's notes. The roll keeps one clip
 * for life, so choosing another in the list, or following the playhead out of it, only passes that
 * clip to the owner through onOpenClip. The roll owns the view state: a moved bar calls the roll's
 * setters, and the roll's onViewChanged copies the result back into both bars. The constructor
 * gives the controls their starting state before it connects the callbacks. The grid choice and
 * the follow switch are kept in the settings.
 */
#include "tracks/PianoRollContent.h"

#include "app/Palette.h"
#include "app/Settings.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "tracks/PianoRollContentRules.h"

namespace
{
constexpr int toolbarHeight = 32;
constexpr int scrollBarThickness = 12;
const juce::Colour soloOnColour{0xffffd700};
const juce::Colour scrollTrackColour{0xff1b1e24};

// The button flips its own state on a click, so the onClick handlers read the new state from
// getToggleState instead of tracking it themselves.
void styleToggle (juce::TextButton& button, juce::Colour onColour, bool initiallyOn)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setToggleState (initiallyOn, juce::dontSendNotification);
}

// Sliders hold whole percentages, which quantize divides by 100. The range has to be set before
// the value, because a JUCE slider clamps a value to the range it has at that moment.
void styleSlider (juce::Slider& slider, double low, double high, double value, int textBoxWidth,
                  const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setRange (low, high, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
    slider.setTextValueSuffix ("%");
    slider.setTooltip (tooltip);
}
} // namespace

PianoRollContent::PianoRollContent (engine::MidiClip& clip)
    : pianoRoll (clip)
{
    addAndMakeVisible (pianoRoll);

    for (auto* label : {&gridLabel, &strengthLabel, &swingLabel, &showLabel})
    {
        label->setColour (juce::Label::textColourId, zell::palette::text);
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }

    // Ids count up from 1 in list order, so "1/16" has id 4, which is also the fallback when no
    // grid is stored.
    gridBox.addItemList ({"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, 1);
    gridBox.setTooltip ("The snap + quantize grid.");
    addAndMakeVisible (gridBox);

    clipBox.setTooltip ("Choose which MIDI clip / track this piano roll shows and edits.");
    addAndMakeVisible (clipBox);

    styleSlider (strengthSlider, 0.0, 100.0, 100.0, 46,
                 "How far Quantize pulls notes to the grid. 100% = dead on; less = looser feel.");
    styleSlider (swingSlider, 50.0, 75.0, 50.0, 40,
                 "Groove: delays every other grid step. 50% = straight, ~66% = triplet swing.");
    addAndMakeVisible (strengthSlider);
    addAndMakeVisible (swingSlider);

    auto* track = clip.getClipTrack();
    // A clip may have no track, and only an audio track can be soloed here; in the other cases the
    // button starts unlit.
    const auto soloed = track != nullptr && track->isAudioTrack() && track->isSolo (false);

    quantizeButton.setTooltip ("Snap note starts to the Grid, by the Strength amount, with any Swing.");
    humanizeButton.setTooltip ("Add subtle random timing + velocity variation for a less robotic feel.");
    drawButton.setTooltip ("Draw mode: when on, click empty space to add a note. When off, click selects.");
    playButton.setTooltip ("Play (Spacebar also plays/stops). With Solo on, you hear only this track.");
    stopButton.setTooltip ("Stop");
    soloButton.setTooltip ("Solo this track - then Play hears only this part.");
    loopButton.setTooltip ("Loop playback. Shift-drag the top ruler to set the loop section; shift-click it to clear.");
    followButton.setTooltip ("Follow song: as it plays, the editor flips to the next clip so you can read the notes "
                             "at a normal zoom. Off = stay on this clip.");
    dockButton.setTooltip ("Dock the piano roll at the bottom, or float it back out.");

    styleToggle (drawButton, zell::palette::accent, true);
    styleToggle (soloButton, soloOnColour, soloed);
    styleToggle (loopButton, zell::palette::accent, clip.edit.getTransport().isLooping());
    styleToggle (followButton, zell::palette::accent, zell::settings::getBool ("pianoFollowSong", false));
    playButton.setColour (juce::TextButton::buttonColourId, zell::palette::accent);
    playButton.setColour (juce::TextButton::buttonOnColourId, zell::palette::accent);

    for (auto* button : {&quantizeButton, &humanizeButton, &drawButton, &playButton, &stopButton, &soloButton,
                         &loopButton, &followButton, &dockButton})
        addAndMakeVisible (*button);

    for (auto* bar : {&pitchBar, &timeBar})
    {
        bar->setColour (juce::ScrollBar::thumbColourId, zell::palette::warning);
        bar->setColour (juce::ScrollBar::trackColourId, scrollTrackColour);
        bar->addListener (this);
        addAndMakeVisible (*bar);
    }

    // The stored number is clamped to a valid id before use. The box is set silently, so the roll
    // has to be given the matching grid separately.
    const auto gridId = zell::clampedPianoRollGridId (zell::settings::getDouble ("pianoRollGrid", 4.0));
    gridBox.setSelectedId (gridId, juce::dontSendNotification);
    pianoRoll.setGrid (zell::pianoRollGridBeats (gridId));
    pianoRoll.setDrawMode (drawButton.getToggleState());
    pianoRoll.setFollowSong (followButton.getToggleState());

    // Connected only now, so setting the starting states above cannot write settings or reach the
    // owner.
    wireChildren();
    refreshClipList();
}

PianoRollContent::~PianoRollContent()
{
    pitchBar.removeListener (this);
    timeBar.removeListener (this);
}

void PianoRollContent::wireChildren()
{
    // Both scroll bars follow any change of the roll's zoom, scroll or pitch range, whether it
    // came from a bar or from a gesture in the roll.
    pianoRoll.onViewChanged = [this] { syncScrollBars(); };
    pianoRoll.onLoopChanged = [this] (bool on) { loopButton.setToggleState (on, juce::dontSendNotification); };
    pianoRoll.onPlayheadPassedClip = [this] { followPlayhead(); };

    gridBox.onChange = [this]
    {
        const auto id = gridBox.getSelectedId();
        // A ComboBox reports id 0 when nothing is selected; whatever length an id gives, the roll
        // gets at least 1/64 beat.
        pianoRoll.setGrid (juce::jmax (zell::pianoRollGridBeats (id), 1.0 / 64.0));
        pianoRoll.repaint();
        zell::settings::setDouble ("pianoRollGrid", id);
    };

    quantizeButton.onClick = [this] { quantize(); };
    humanizeButton.onClick = [this] { humanize(); };
    drawButton.onClick = [this] { pianoRoll.setDrawMode (drawButton.getToggleState()); };
    playButton.onClick = [this] { getClip().edit.getTransport().play(); };
    stopButton.onClick = [this] { getClip().edit.getTransport().stop (false); };

    soloButton.onClick = [this]
    {
        // The track is looked up at each click, since the roll keeps its clip alive even after the
        // clip has left the edit.
        if (auto* track = getClip().getClipTrack(); track != nullptr && track->isAudioTrack() && !pianoRoll.isClipGone())
            track->setSolo (soloButton.getToggleState());
    };

    // The roll does the switching and reports back through onLoopChanged, which sets this button
    // without notification, so the two calls cannot chase each other.
    loopButton.onClick = [this] { pianoRoll.setLooping (loopButton.getToggleState()); };

    followButton.onClick = [this]
    {
        const auto on = followButton.getToggleState();
        zell::settings::setBool ("pianoFollowSong", on);
        pianoRoll.setFollowSong (on);

        // Looks for a clip at once instead of waiting for the roll to report that the playhead has
        // passed the end.
        if (on)
            followPlayhead();
    };

    dockButton.onClick = [this]
    {
        // The owner may delete this content in the call, so the call runs on a copy and nothing of it is touched
        // afterwards.
        const auto toggle = onToggleDock;
        zell::callSlot (toggle);
    };

    clipBox.onChange = [this]
    {
        // Ids are the list position plus one. An empty selection has id 0 and gives -1, which the
        // range check below rejects.
        const auto index = clipBox.getSelectedId() - 1;

        if (!juce::isPositiveAndBelow (index, listedClips.size()))
            return;

        auto* chosen = listedClips[index].get();

        // A clip deleted since the list was made is not offered to the owner.
        if (chosen != &getClip() && chosen->isPartOfEdit())
            zell::callSlot (onOpenClip, chosen);
    };
}

// The button names what a click will do, not the present state.
void PianoRollContent::setDocked (bool docked)
{
    dockButton.setButtonText (docked ? "Float" : "Dock");
}

// Takes the focus in a later message, when a component that is just being opened may have come on
// screen. The safe pointer turns null if the roll is deleted before that message arrives.
void PianoRollContent::focusEditorLater()
{
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<juce::Component> (&pianoRoll)]
        {
            if (editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
        });
}

// Works on all notes of the clip, not just the selected ones, and opens one transaction so that a
// single undo restores them together.
void PianoRollContent::quantize()
{
    if (pianoRoll.isClipGone())
        return;

    auto& undo = getClip().edit.getUndoManager();
    undo.beginNewTransaction ("Quantize");

    // Turns percentages into fractions: 100 becomes 1.0 and a swing of 66 becomes 0.66. The
    // sliders' own ranges lie inside these limits.
    const auto strength = juce::jlimit (0.0, 1.0, strengthSlider.getValue() / 100.0);
    const auto swing = juce::jlimit (0.5, 0.85, swingSlider.getValue() / 100.0);
    const auto grid = pianoRoll.getGrid();

    for (auto* note : getClip().getSequence().getNotes())
    {
        const auto start = note->getStartBeat();
        const auto moved = zell::quantizedStart (start, grid, strength, swing);

        // Notes already in place are not written, which keeps them out of the undo step. The
        // length is passed unchanged, so the end moves with the start: a note of 0.5 beats moved
        // from 1.1 to 1.0 then ends at 1.5.
        if (moved != start)
            note->setStartAndLength (moved, note->getLengthBeats(), &undo);
    }

    // These notes were changed without one of the roll's own gestures, so its edit callback is
    // called from here, before the repaint as the roll promises.
    zell::callSlot (pianoRoll.onEdited);
    pianoRoll.repaint();
}

// Starts from the notes' present values, so repeated clicks add up instead of varying one
// original. Each click is its own undo step.
void PianoRollContent::humanize()
{
    if (pianoRoll.isClipGone())
        return;

    auto& undo = getClip().edit.getUndoManager();
    undo.beginNewTransaction ("Humanize");

    for (auto* note : getClip().getSequence().getNotes())
    {
        note->setStartAndLength (zell::humanizedStart (note->getStartBeat(), random.nextDouble()),
                                 note->getLengthBeats(), &undo);

        // The end of a juce::Range is excluded, so the random offset runs from -12 to 12.
        const auto velocity = zell::humanizedVelocity (note->getVelocity(), random.nextInt ({-12, 13}));

        if (velocity != note->getVelocity())
            note->setVelocity (velocity, &undo);
    }

    zell::callSlot (pianoRoll.onEdited);
    pianoRoll.repaint();
}

// Rebuilds the chooser and the clip list together, because the chooser's ids are positions in that
// list. The track number counts audio tracks without MIDI clips too, so a clip named Bass on the
// second audio track reads "T2: Bass".
void PianoRollContent::refreshClipList()
{
    listedClips.clear();
    clipBox.clear (juce::dontSendNotification);
    int trackNumber = 0;

    for (auto* track : getClip().edit.getAudioTracks())
    {
        ++trackNumber;

        for (auto* clip : track->getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            {
                listedClips.add (midi);
                // The size is read after the clip was added, so the third clip gets id 3 and sits
                // at index 2.
                clipBox.addItem ("T" + juce::String (trackNumber) + ": " + midi->getName(), listedClips.size());

                // Selected silently, so refilling the list does not ask the owner to open a clip.
                if (midi == &getClip())
                    clipBox.setSelectedId (listedClips.size(), juce::dontSendNotification);
            }
    }
}

// Runs when the roll reports that the playhead has passed its clip, and when Follow is switched
// on. It gathers the MIDI clips of all audio tracks and leaves the choice to chooseFollowClip.
void PianoRollContent::followPlayhead()
{
    if (pianoRoll.isClipGone())
        return;

    auto& edit = getClip().edit;
    auto* shownTrack = getClip().getClipTrack();
    std::vector<zell::FollowCandidate> candidates;
    juce::Array<engine::MidiClip*> clips;

    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            {
                // Both lists grow in step, so the index chosen among the candidates also finds the
                // clip.
                candidates.push_back ({midi->getStartBeat(), midi->getEndBeat(), track == shownTrack, midi == &getClip()});
                clips.add (midi);
            }

    // The transport gives a time, while the clips' bounds are in beats, so the position is
    // converted before they are compared.
    const auto playhead = edit.tempoSequence.toBeats (edit.getTransport().getPosition());
    const auto chosen = zell::chooseFollowClip (candidates, playhead, getClip().getEndBeat());

    // A negative index means that no clip was chosen, and the roll stays as it is.
    if (chosen >= 0)
        zell::callSlot (onOpenClip, clips[chosen]);
}

// Copies the roll's view into the bars without notification; otherwise scrollBarMoved would send
// the values straight back to the roll. Limits go before the thumb, since a JUCE scroll bar holds
// its current range inside its limits.
void PianoRollContent::syncScrollBars()
{
    const auto pitches = zell::pitchBarThumb (pianoRoll.getLowestNote(), pianoRoll.getHighestNote());
    pitchBar.setRangeLimits (0.0, 128.0, juce::dontSendNotification);
    pitchBar.setCurrentRange (pitches, juce::dontSendNotification);

    const auto length = pianoRoll.getClipLengthBeats();
    timeBar.setRangeLimits (0.0, zell::timeBarLimit (length), juce::dontSendNotification);
    timeBar.setCurrentRange (
        zell::timeBarThumb (pianoRoll.getScroll(), pianoRoll.geometry().visibleBeats(), length),
        juce::dontSendNotification);
}

void PianoRollContent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar == &pitchBar)
    {
        const auto [lowest, highest] =
            zell::pitchRowsForBarStart (newRangeStart, pianoRoll.getLowestNote(), pianoRoll.getHighestNote());
        pianoRoll.setPitchRange (lowest, highest);
    }
    else
    {
        // The time bar already counts in beats from the clip's left edge, so its start is the
        // scroll value.
        pianoRoll.setScroll (newRangeStart);
    }

    pianoRoll.repaint();
}

void PianoRollContent::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
}

void PianoRollContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Below 32 pixels of height the toolbar row shrinks with the component. Items are 22 high in a
    // full row, and 0 rather than negative once the height falls under 10.
    const auto rowHeight = juce::jmin (h, toolbarHeight);
    const auto itemHeight = juce::jmax (rowHeight - 10, 0);

    // The order here must match the entries of pianoRollToolbarLeft and pianoRollToolbarRight,
    // because bounds are handed out by index.
    juce::Component* const left[] = {&playButton, &stopButton, &soloButton, &loopButton, &followButton,
                                     &drawButton, &gridLabel, &gridBox, &quantizeButton, &strengthLabel,
                                     &strengthSlider, &swingLabel, &swingSlider, &humanizeButton};
    juce::Component* const right[] = {&dockButton, &clipBox, &showLabel};

    const auto layout = zell::layOutToolbar (w, zell::pianoRollToolbarLeft(), zell::pianoRollToolbarRight());

    for (size_t i = 0; i < std::size (left); ++i)
        left[i]->setBounds (layout.left[i].getStart(), 5, layout.left[i].getLength(), itemHeight);

    for (size_t i = 0; i < std::size (right); ++i)
        right[i]->setBounds (layout.right[i].getStart(), 5, layout.right[i].getLength(), itemHeight);

    // At 800 by 400 the roll gets 788 by 356 from y 32, and the time bar starts right below it at
    // 388. The lower limit of 0 covers sizes smaller than the bars themselves.
    const auto innerW = juce::jmax (0, w - scrollBarThickness);
    const auto innerH = juce::jmax (0, h - toolbarHeight - scrollBarThickness);
    pianoRoll.setBounds (0, toolbarHeight, innerW, innerH);
    pitchBar.setBounds (w - scrollBarThickness, toolbarHeight, scrollBarThickness, innerH);
    timeBar.setBounds (0, h - scrollBarThickness, innerW, scrollBarThickness);

    // Comes last because the beats visible depend on the width the roll has just been given.
    syncScrollBars();
}
