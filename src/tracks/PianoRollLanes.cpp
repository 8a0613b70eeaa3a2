// The piano roll's bottom lane (velocities and controller curves) with its chooser and add-controller dialog, and
// the chord lane's menu and double click.

#include "tracks/PianoRollComponent.h"

#include "app/FocusDialogField.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "platform/CallSlot.h"

namespace
{
// How many pixels left or right of a velocity bar the pointer may be and still act on that note.
constexpr float velocityReach = 7.0f;
// A controller point is hit when the pointer is within both distances, so the target is a box 12
// pixels wide and 16 high around the point.
constexpr float pointReachX = 6.0f, pointReachY = 8.0f;
// The pointer must travel this many pixels sideways before a drag adds another controller point,
// which keeps the drawn curve from filling with nearly coincident events.
constexpr float drawStepPixels = 4.0f;
// Width in pixels of the strips at the left and right ends of the lane where a controller drag
// scrolls the view.
constexpr int drawScrollEdge = 28;
// Slack in beats, added to the ends of the span a drawn stroke replaces, so rounding does not
// decide whether a point on the boundary counts.
constexpr double beatTolerance = 1.0e-6;
const juce::Colour accent{0xff1abc9c};
} // namespace

//======================================================================================================================
void PianoRollComponent::setUpLaneChooser()
{
    laneChooser.setTooltip ("What the bottom lane edits. Velocity: drag a note's bar up/down (drag across to shape "
                            "several). Controllers: click to add points, drag to move, right-click to delete. "
                            "Recorded CCs appear automatically; \"Add CC...\" edits any number 0-127.");
    // The menu code changes the selection with dontSendNotification, so this callback answers the
    // user's choices and not the component's own updates.
    laneChooser.onChange = [this] { laneChooserChanged(); };
    addAndMakeVisible (laneChooser);
    rebuildLaneMenu();
}

// Joins the controllers the user added by hand with the types found in the sequence. A controller
// added without any events therefore keeps its lane, and the set drops duplicates.
std::set<int> PianoRollComponent::laneNumbersShown() const
{
    auto shown = userControllers;

    for (auto* event : sequence().getControllerEvents())
        shown.insert (event->getType());

    return shown;
}

// Builds the menu from scratch: velocity, the fixed entries, further numbers in use, then the add
// command. Clearing the box loses its selection, so the shown lane is selected again at the end.
void PianoRollComponent::rebuildLaneMenu()
{
    laneChooser.clear (juce::dontSendNotification);
    laneChooser.addItem ("Velocity", zell::velocityLaneId);

    for (const auto& entry : zell::fixedLaneEntries())
        laneChooser.addItem (entry.text, entry.number + 2);

    const auto shown = laneNumbersShown();
    const auto extra = zell::extraLaneNumbers (shown);

    if (!extra.empty())
        laneChooser.addSeparator();

    for (auto number : extra)
        laneChooser.addItem ("CC" + juce::String (number), number + 2);

    laneChooser.addSeparator();
    laneChooser.addItem ("Add CC...", zell::addControllerId);
    selectShownLane();
    // The hash comes from the same set the menu was built from, so checkLaneMenu can tell later
    // whether the menu is out of date.
    shownLaneHash = zell::laneHash (shown);
}

// Makes the chooser follow velocityLane and controllerType, which are the real state. Set those
// two before calling this.
void PianoRollComponent::selectShownLane()
{
    laneChooser.setSelectedId (velocityLane ? zell::velocityLaneId : controllerType + 2, juce::dontSendNotification);
}

// Turns the selected id back into a lane. The add command is tested first and returns early, since
// it opens a dialog and must not be read as a controller number.
void PianoRollComponent::laneChooserChanged()
{
    const auto id = laneChooser.getSelectedId();

    if (id == zell::addControllerId)
    {
        promptAddCC();
        return;
    }

    if (id == zell::velocityLaneId)
        velocityLane = true;
    else if (id > 0)
        showControllerLane (id - 2);

    repaint();
}

void PianoRollComponent::showControllerLane (int type)
{
    velocityLane = false;
    controllerType = type;
    selectShownLane();
    repaint();
}

// Opens the dialog without blocking. The answer arrives later in the modal callback, which hands
// the parsed number to addController.
void PianoRollComponent::promptAddCC()
{
    // Until the dialog answers, the chooser shows the lane that is shown, not "Add CC...".
    selectShownLane();

    auto* window = new juce::AlertWindow ("Add controller", "MIDI controller number (0-127):",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("num", {});
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "num");

    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<PianoRollComponent> (this), window] (int result)
            {
                const auto text = window->getTextEditorContents ("num");

                if (result == 1 && safe != nullptr)
                    safe->addController (zell::parseControllerNumber (text));
            }),
        true);
}

// Numbers outside 0 to 127 are ignored and leave the shown lane alone. Adding a number that is
// already present simply switches to its lane.
void PianoRollComponent::addController (int number)
{
    if (number < 0 || number > 127)
        return;

    userControllers.insert (number);
    // The lane state is set before the menu is rebuilt, because the rebuild selects whichever item
    // this state names.
    velocityLane = false;
    controllerType = number;
    rebuildLaneMenu();
    repaint();
}

// Rebuilds the menu only when the set of controller numbers has changed, so an ordinary edit does
// not clear and refill the chooser.
void PianoRollComponent::checkLaneMenu()
{
    if (zell::laneHash (laneNumbersShown()) != shownLaneHash)
        rebuildLaneMenu();
}

//======================================================================================================================
zell::LaneValueArea PianoRollComponent::laneArea() const
{
    return zell::laneValueArea (getHeight(), laneHeight);
}

// The top value of the shown lane's scale. Drawing, hit testing and painting of controller points
// share it, so a point is found where it was painted.
double PianoRollComponent::laneRange() const
{
    return velocityLane ? 127.0 : (double)zell::controllerRange (controllerType);
}

bool PianoRollComponent::laneDragInProgress() const noexcept
{
    return velocityDragging || controllerDrawing;
}

// Starts a lane gesture. With velocities shown, a press begins a velocity drag; with a controller
// shown, a right-click deletes a point and another press starts drawing. The gesture is begun
// before the first change, and that change is made on the press itself, so a click without a drag
// already edits.
void PianoRollComponent::pressInLane (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    if (velocityLane)
    {
        beginGesture ("Velocity");
        velocityDragging = true;
        velocityGroup = false;
        groupVelocities.clear();

        // A group drag needs several selected notes and a press near the bar of one of them.
        // Pressing elsewhere sets whichever bars the pointer reaches, even if a selection exists.
        if (selection.size() > 1)
        {
            for (auto* note : selection)
                if (isInSequence (note) && std::abs ((float)g.beatToX (note->getStartBeat()) - e.position.x) <= velocityReach)
                    velocityGroup = true;

            if (velocityGroup)
            {
                // The value under the pointer at the press is the zero point of the group drag, so
                // the group does not jump when the button goes down.
                referenceVelocity = juce::jlimit (1, 127, laneArea().yToValue (e.position.y, 127.0));

                for (auto* note : selection)
                    if (isInSequence (note))
                        groupVelocities.push_back ({note, note->getVelocity()});
            }
        }

        dragVelocity (e.position, g);
        return;
    }

    if (e.mods.isPopupMenu())
    {
        deleteControllerPointAt (e.position, g);
        return;
    }

    beginGesture ("Draw controller");
    controllerDrawing = true;
    // A value this far below zero means that no point has been drawn in this gesture yet;
    // drawControllerPoint tests for it.
    lastDrawnBeat = -1.0e9;
    lastDrawnX = e.position.x;
    drawControllerPoint (e.position, g);
}

// Continues what pressInLane began. Velocity moves apply at once, while a controller move either
// scrolls the view or draws, never both.
void PianoRollComponent::dragInLane (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    if (velocityDragging)
    {
        dragVelocity (e.position, g);
        return;
    }

    if (!controllerDrawing)
        return;

    const auto x = e.position.x;
    // One scrolling move shifts the view by 6% of the visible beats, for example 0.96 beats when
    // 16 are visible.
    const auto step = 0.06 * g.visibleBeats();
    auto scrolled = false;

    if (x > getWidth() - drawScrollEdge)
    {
        scroll = g.clampScroll (scroll + step);
        scrolled = true;
    }
    else if (x < keyboardWidth + drawScrollEdge && scroll > 0.0)
    {
        scroll = g.clampScroll (scroll - step);
        scrolled = true;
    }

    if (scrolled)
    {
        zell::callSlot (onViewChanged);
        repaint();
        return;
    }

    if (std::abs (x - lastDrawnX) < drawStepPixels)
        return;

    lastDrawnX = x;
    // The geometry is taken afresh here, so the pointer maps to a beat with the current scroll.
    drawControllerPoint (e.position, geometry());
}

// Sets velocities from the pointer's height. The lower limit is 1 because a MIDI note-on with
// velocity 0 means note-off.
void PianoRollComponent::dragVelocity (juce::Point<float> p, const zell::PianoRollGeometry& g)
{
    const auto v = juce::jlimit (1, 127, laneArea().yToValue (p.y, 127.0));
    auto& undo = clip->edit.getUndoManager();

    if (velocityGroup)
    {
        for (const auto& [note, pressed] : groupVelocities)
        {
            // An undo during the drag may have taken the note away.
            if (!isInSequence (note))
                continue;

            // The group moves by the pointer's change since the press. With notes at 60 and 100
            // and a press at 80, dragging to 115 adds 35 and gives 95 and 127, the second one
            // limited; back at 80 they are 60 and 100 again.
            const auto wanted = juce::jlimit (1, 127, pressed + v - referenceVelocity);

            // Unchanged notes are skipped, so a move that alters nothing adds no step to the undo
            // manager.
            if (wanted != note->getVelocity())
                note->setVelocity (wanted, &undo);
        }

        edited();
        return;
    }

    auto reached = false;

    // Every note whose bar lies within reach gets the same value, including all notes of a chord
    // that start on one beat.
    for (auto* note : sequence().getNotes())
        if (std::abs ((float)g.beatToX (note->getStartBeat()) - p.x) <= velocityReach)
        {
            reached = true;

            if (note->getVelocity() != v)
                note->setVelocity (v, &undo);
        }

    if (reached)
        edited();
}

// Adds one point and removes the older points of the same controller that the stroke passed over,
// so the new curve replaces the old one instead of mixing with it. The first point of a stroke
// replaces only what lies within 0.0001 beats of it.
void PianoRollComponent::drawControllerPoint (juce::Point<float> p, const zell::PianoRollGeometry& g)
{
    const auto value = laneArea().yToValue (p.y, laneRange());
    // The beat is held inside the part of the sequence the clip plays, so a pointer outside the
    // clip writes at its nearest edge.
    const auto beat = juce::jlimit (clipOffset, clipOffset + clipLength, g.xToBeat (p.x));
    auto& undo = clip->edit.getUndoManager();

    const auto hasLast = lastDrawnBeat > -1.0e8;
    // Drawing rightwards from beat 2.0 to 2.5 clears the events after 2.000001 up to 2.500001. The
    // point just drawn at 2.0 stays, and an old one at 2.5 goes.
    const auto low = hasLast ? juce::jmin (beat, lastDrawnBeat) + beatTolerance : beat - 1.0e-4;
    const auto high = hasLast ? juce::jmax (beat, lastDrawnBeat) + beatTolerance : beat + 1.0e-4;

    // The events are collected first and removed afterwards, because removing them inside the loop
    // would change the list being walked.
    juce::Array<engine::MidiControllerEvent*> replaced;

    for (auto* event : sequence().getControllerEvents())
    {
        const auto b = event->getBeatPosition();
        const auto inSpan = hasLast ? (b > low && b <= high) : (b >= low && b <= high);

        if (event->getType() == controllerType && inSpan)
            replaced.add (event);
    }

    for (auto* event : replaced)
        sequence().removeControllerEvent (*event, &undo);

    sequence().addControllerEvent (beat, controllerType, value, &undo);
    lastDrawnBeat = beat;
    edited();
}

// Deletes the first point of the shown controller within reach and stops. The gesture begins only
// on a hit, so a right-click on empty space starts none, and returning at once avoids walking a
// list that has just changed.
void PianoRollComponent::deleteControllerPointAt (juce::Point<float> p, const zell::PianoRollGeometry& g)
{
    const auto area = laneArea();
    const auto range = laneRange();

    for (auto* event : sequence().getControllerEvents())
    {
        if (event->getType() != controllerType)
            continue;

        const auto x = (float)g.beatToX (event->getBeatPosition());
        const auto y = (float)area.valueToY (event->getControllerValue(), range);

        if (std::abs (x - p.x) <= pointReachX && std::abs (y - p.y) <= pointReachY)
        {
            beginGesture ("Delete controller");
            sequence().removeControllerEvent (*event, &clip->edit.getUndoManager());
            edited();
            return;
        }
    }
}

// Returns all drag state to idle. Clearing groupVelocities also drops its note pointers, which
// must not outlive the gesture.
void PianoRollComponent::endLaneDrag()
{
    velocityDragging = velocityGroup = controllerDrawing = false;
    groupVelocities.clear();
    lastDrawnBeat = -1.0e9;
}

// Draws either the velocity bars or the curve of one controller, on the same scale the mouse code
// uses.
void PianoRollComponent::paintLane (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    const auto area = laneArea();
    const auto bottom = (float)getHeight() - 4.0f;
    const auto left = (float)keyboardWidth - 2.0f, right = (float)getWidth() + 2.0f;

    juce::Graphics::ScopedSaveState saved (gr);
    // The clip starts one pixel below the lane's top so the separator drawn by paint stays
    // visible. The limits at 0 keep the size from going negative in a very small component.
    gr.reduceClipRegion (keyboardWidth, getHeight() - laneHeight + 1, juce::jmax (0, getWidth() - keyboardWidth),
                         juce::jmax (0, laneHeight - 1));

    if (velocityLane)
    {
        for (auto* note : sequence().getNotes())
        {
            const auto x = (float)g.beatToX (note->getStartBeat());

            if (x < left || x > right)
                continue;

            const auto y = (float)area.valueToY (note->getVelocity(), 127.0);
            const auto colour = selection.contains (note) ? juce::Colours::white : accent;
            gr.setColour (colour.withAlpha (0.55f));
            gr.drawLine (x, y, x, bottom, 2.0f);
            gr.setColour (colour);
            gr.fillRect (x - 3.0f, y - 2.0f, 6.0f, 4.0f);
        }

        return;
    }

    const auto range = laneRange();
    // Empty until the first visible point, which therefore gets a stem and a square but no
    // connecting line.
    std::optional<juce::Point<float>> previous;

    for (auto* event : sequence().getControllerEvents())
    {
        if (event->getType() != controllerType)
            continue;

        const auto x = (float)g.beatToX (event->getBeatPosition());

        if (x < left || x > right)
            continue;

        const juce::Point<float> point (x, (float)area.valueToY (event->getControllerValue(), range));
        gr.setColour (accent.withAlpha (0.5f));

        if (previous)
            gr.drawLine ({*previous, point}, 1.5f);

        gr.drawLine (x, point.y, x, bottom, 1.0f);
        gr.setColour (accent);
        gr.fillRect (juce::Rectangle<float> (6.0f, 6.0f).withCentre (point));
        previous = point;
    }
}

//======================================================================================================================
engine::ChordClip* PianoRollComponent::chordAtX (float x, const zell::PianoRollGeometry& g) const
{
    auto* chords = clip->edit.getChordTrack();

    if (chords == nullptr)
        return nullptr;

    const auto seconds = clip->edit.tempoSequence.toTime (editBeatOfSequenceBeat (g.xToBeat (x)));

    for (auto* item : chords->getClips())
        if (auto* chord = dynamic_cast<engine::ChordClip*> (item))
            if (seconds >= chord->getStart() && seconds < chord->getEnd())
                return chord;

    return nullptr;
}

// Gives the time in seconds for a new chord. Snapping happens in edit beats, so the chord lands on
// the edit's grid whatever the clip's start, and a position before the edit's beginning becomes 0.
double PianoRollComponent::newChordTimeAtX (float x, const zell::PianoRollGeometry& g) const
{
    const auto editBeat = juce::jmax (0.0, zell::snapToGrid (editBeatOfSequenceBeat (g.xToBeat (x)), grid));
    return clip->edit.tempoSequence.toTime (editBeat);
}

// A right-click opens the menu and a double click edits the chord under the pointer or adds one; a
// single click does nothing. Presses over the keyboard column are ignored.
void PianoRollComponent::pressInChordLane (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    if (e.position.x < keyboardWidth)
        return;

    if (e.mods.isPopupMenu())
    {
        showChordMenu (e);
        return;
    }

    if (e.getNumberOfClicks() < 2)
        return;

    const auto screen = e.getScreenPosition();

    if (auto* chord = chordAtX (e.position.x, g))
        zell::callSlot (onEditChord, *chord, screen);
    else
        zell::callSlot (onAddChord, newChordTimeAtX (e.position.x, g), screen);
}

// The ids 1, 2 and 3 are matched again in showChordMenu, so change them in both places. The last
// item is a disabled hint that cannot be chosen.
juce::PopupMenu PianoRollComponent::chordMenuFor (bool overChord) const
{
    juce::PopupMenu menu;

    // An item whose hook the owner left empty shows, disabled.
    if (overChord)
    {
        menu.addItem (1, "Change chord...", onEditChord != nullptr);
        menu.addItem (2, "Delete chord", onDeleteChord != nullptr);
    }
    else
    {
        menu.addItem (3, "Add a chord here...", onAddChord != nullptr);
    }

    menu.addSeparator();
    menu.addItem (-1, "Drag chords to move or resize them in the track view", false);
    return menu;
}

// The time and the chord are fixed when the menu opens, so the choice applies to the place that
// was clicked even if the view scrolls before the user answers.
void PianoRollComponent::showChordMenu (const juce::MouseEvent& e)
{
    const auto g = geometry();
    const auto screen = e.getScreenPosition();
    const auto time = newChordTimeAtX (e.position.x, g);
    const engine::Clip::Ptr chord = chordAtX (e.position.x, g);

    chordMenuFor (chord != nullptr)
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({screen.x, screen.y, 1, 1}),
                        [safe = juce::Component::SafePointer<PianoRollComponent> (this), chord, time, screen] (int id)
                        {
                            // The menu answers asynchronously and the piano roll may be gone by
                            // then. A dismissed menu returns 0, which matches none of the branches
                            // below.
                            if (safe == nullptr)
                                return;

                            // The menu holds the chord, so one deleted meanwhile still reaches the hooks whole.
                            auto* chordClip = dynamic_cast<engine::ChordClip*> (chord.get());

                            if (id == 1 && chordClip != nullptr)
                                zell::callSlot (safe->onEditChord, *chordClip, screen);
                            else if (id == 2 && chordClip != nullptr)
                                zell::callSlot (safe->onDeleteChord, *chordClip);
                            else if (id == 3)
                                zell::callSlot (safe->onAddChord, time, screen);

                            safe->repaint();
                        });
}
