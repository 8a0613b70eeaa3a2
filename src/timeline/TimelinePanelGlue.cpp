/*
 * Joins, closes up and transposes clips on the timeline and gives a clip component its menu
 * callbacks. Each callback goes through runAfterMenu, which posts the command to the message loop;
 * commands about one clip then look its component up again by item ID. The two glue entry points
 * open the undo transaction and pass their clips to glueClips, which lets zell::glueClips choose
 * the way and supplies joinClips for a real join. Errors travel back through a string reference
 * and are shown after the selection is cleared and a refresh is requested.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "timeline/ClipGlue.h"

namespace
{
// The box is asynchronous, so the caller carries on at once and must not expect an answer.
void showGlueAlert (const juce::String& text)
{
    juce::Logger::writeToLog (juce::String (zell::glueTitle) + ": " + text);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, zell::glueTitle, text);
}
} // namespace

// The transaction is opened after the neighbour is found, so a failed search leaves the undo
// history alone. The selection is cleared whether or not the glue succeeds, since the clips it
// held may no longer be the ones on the track.
void TimelinePanel::glueWithNeighbour (ClipComponent& component, bool left)
{
    if (edit == nullptr || component.getClip().getClipTrack() == nullptr)
        return;

    auto& clip = component.getClip();
    auto* neighbour = zell::findGlueNeighbour (clip, left);

    if (neighbour == nullptr)
        return showGlueAlert (zell::noGlueNeighbour (left));

    edit->getUndoManager().beginNewTransaction ("Glue clips");
    juce::String error;
    glueClips ({&clip, neighbour}, error);
    selection.clearClips();
    showClipSelection();
    refreshAsync();

    if (error.isNotEmpty())
        showGlueAlert (error);
}

void TimelinePanel::glueSelectedClips()
{
    const auto clips = getSelectedClips();

    if (edit == nullptr || clips.size() < 2)
        return;

    // Per track, in the order the tracks first come in the selection.
    juce::Array<engine::ClipTrack*> tracks;
    // Runs parallel to tracks: groups[i] holds the clips of tracks[i]. A selection of A1, B1, A2
    // gives tracks {A, B} and groups {{A1, A2}, {B1}}; A is then glued and B is skipped.
    juce::Array<juce::Array<engine::Clip*>> groups;

    for (auto* clip : clips)
    {
        auto* track = clip->getClipTrack();

        if (track == nullptr)
            continue;

        if (!tracks.contains (track))
        {
            // Both arrays must grow together, or the index found in tracks would point at the
            // wrong group.
            tracks.add (track);
            groups.add ({});
        }

        // getReference is needed here: operator[] on a juce::Array returns a copy, and the added
        // clip would be lost with it.
        groups.getReference (tracks.indexOf (track)).add (clip);
    }

    juce::String message;
    edit->getUndoManager().beginNewTransaction (zell::glueTitle);

    {
        // A rendering join waits in its window's loop, where the idle undo boundary would end the step.
        const engine::Edit::ScopedTransactionHold hold (*edit);
        // Goes back to its earlier value at the end of this block, together with the hold, so both
        // cover the joins and nothing after them.
        const juce::ScopedValueSetter<bool> oneStep (glueStepOpen, true);

        for (const auto& group : groups)
        {
            if (group.size() < 2)
                continue;

            juce::String error;
            glueClips (group, error);

            // A failed group does not stop the later ones. A later error replaces an earlier one,
            // so one alert at most follows the whole run.
            if (error.isNotEmpty())
                message = error;
        }
    }

    selection.clearClips();
    showClipSelection();
    refreshAsync();

    if (message.isNotEmpty())
        showGlueAlert (message);
}

// Begins no transaction of its own; the caller has to open one first, which lets several groups
// share a step.
void TimelinePanel::glueClips (juce::Array<engine::Clip*> clips, juce::String& error)
{
    if (edit == nullptr)
        return;

    const auto way = zell::glueClips (
        std::move (clips),
        [this] (juce::Array<engine::Clip*> toJoin, juce::String& joinError)
        { return joinClips (std::move (toJoin), joinError); },
        error);

    // A refusal or an empty result is not logged here, and any way other than extended or merged
    // is logged as a join.
    if (way != zell::GlueWay::refused && way != zell::GlueWay::nothing)
        juce::Logger::writeToLog (way == zell::GlueWay::extended ? "Glued by extending the first clip"
                                  : way == zell::GlueWay::merged ? "Glued by merging the MIDI clips"
                                                                 : "Glued by joining the clips into one file");
}

void TimelinePanel::closeGap (ClipComponent& component)
{
    if (edit == nullptr)
        return;

    // The clip's times are taken before the song is changed, so the span stays as it was whatever
    // happens to the clip.
    const engine::TimeRange span{component.getClip().getStart(), component.getClip().getEnd()};
    edit->getUndoManager().beginNewTransaction ("Close gap");
    zell::closeGapInSong (*edit, span);
    selection.clearClips();
    refreshAsync();
    repaint();
}

// Begins no transaction here, so the caller decides which undo step the shift falls in.
void TimelinePanel::shiftKeyChangesAfterDelete (engine::TimeRange range)
{
    if (edit != nullptr)
        zell::shiftKeyChangesAfterDelete (*edit, range);
}

void TimelinePanel::transposeMidi (int semitones, bool wholeSong)
{
    if (edit == nullptr)
        return;

    // The shift that comes back is what gets logged, not the semitones asked for; zero means there
    // is nothing to log or redraw.
    if (const auto shift = zell::transposeMidi (*edit, getSelectedClips(), semitones, wholeSong); shift != 0)
    {
        juce::Logger::writeToLog ("Transposed by " + juce::String (shift) + (wholeSong ? " (whole song)" : ""));
        refreshAsync();
        repaint();
    }
}

//==============================================================================
void TimelinePanel::runAfterMenu (std::function<void (TimelinePanel&)> command)
{
    // The panel may be deleted or lose its edit before the message arrives, so both are tested
    // when it runs and the command is dropped if either is gone.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<TimelinePanel> (this), command = std::move (command)]
        {
            if (safe != nullptr && safe->edit != nullptr)
                command (*safe);
        });
}

void TimelinePanel::wireClipEditCommands (ClipComponent& component)
{
    // Each finds its clip's component again by the clip's id: the rows may have been rebuilt in between.
    const auto onClip =
        [this, id = component.getClip().itemID] (std::function<void (TimelinePanel&, ClipComponent&)> command)
    {
        // The command is copied into the callback, not moved, because the same menu entry can be
        // chosen many times.
        return [this, id, command]
        {
            runAfterMenu (
                [id, command] (TimelinePanel& panel)
                {
                    // Returning straight after the command matters: it may change clipComponents,
                    // and the loop must not step on through it. If no component has the ID any
                    // more, nothing happens.
                    for (auto* clipComponent : panel.clipComponents)
                        if (clipComponent->getClip().itemID == id)
                            return command (panel, *clipComponent);
                });
        };
    };

    component.onGlueWithLeft =
        onClip ([] (TimelinePanel& panel, ClipComponent& c) { panel.glueWithNeighbour (c, true); });
    component.onGlueWithRight =
        onClip ([] (TimelinePanel& panel, ClipComponent& c) { panel.glueWithNeighbour (c, false); });
    component.onCloseGap = onClip ([] (TimelinePanel& panel, ClipComponent& c) { panel.closeGap (c); });
    // This command works on the panel's selection, so it needs no lookup by clip ID.
    component.onBounceSelected = [this] { runAfterMenu ([] (TimelinePanel& panel) { panel.bounceSelectedClips(); }); };
    component.onTranspose = [this] (int semitones, bool wholeSong)
    { runAfterMenu ([semitones, wholeSong] (TimelinePanel& panel) { panel.transposeMidi (semitones, wholeSong); }); };
    component.onPasteToNewTrack = [this] { runAfterMenu ([] (TimelinePanel& panel) { panel.pasteToNewTrack(); }); };
    component.onDuplicateMultiple = [this] (int copies)
    { runAfterMenu ([copies] (TimelinePanel& panel) { panel.duplicateMultiple (copies); }); };

    // Clips of other types leave this callback untouched. The clip is fetched again when the
    // command runs, hence the null test inside.
    if (dynamic_cast<engine::WaveAudioClip*> (&component.getClip()) != nullptr)
        component.onSendRegionToComp = onClip (
            [] (TimelinePanel& panel, ClipComponent& c)
            {
                if (auto* take = c.getAudioClip())
                    panel.compTake (*take);
            });
}
