/*
 * Fills in the callback slots of a clip component so that its menu choices reach the panel.
 * Commands that rebuild the rows go through runAfterMenu, while copying, the drum fill list and
 * note queries answer at once. The callbacks mostly act on the panel's selection, time region and
 * edit as they stand when the command runs, not as they stood when the component was wired.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "tracks/PianoRollContent.h"

// Drops empty entries and the exact word "none" and keeps the order of the rest: {"none", "",
// "fillA"} gives {"fillA"}. The comparison is case-sensitive, so "None" would stay.
juce::StringArray zell::drumFillNames (const juce::StringArray& offered)
{
    juce::StringArray names;

    for (const auto& name : offered)
        if (name.isNotEmpty() && name != "none")
            names.add (name);

    return names;
}

void TimelinePanel::undoFromClipMenu (bool redo)
{
    if (edit == nullptr)
        return;

    if (redo)
        edit->getUndoManager().redo();
    else
        edit->getUndoManager().undo();

    refreshAsync();
    repaint();
}

// A time region takes precedence over selected clips. One too short for deleteRegion is merely
// cleared, and the clips stay.
void TimelinePanel::deleteFromClipMenu()
{
    if (timeRegionExists)
        deleteRegion();
    else
        deleteSelectedClips();
}

void TimelinePanel::wireClipCallbacks (ClipComponent& component)
{
    // The commands that rebuild the rows run once the menu that chose them has gone: the rebuild deletes the
    // component whose menu is answering.
    const auto afterMenu = [this] (std::function<void (TimelinePanel&)> command)
    { return [this, command] { runAfterMenu (command); }; };

    component.onSplitAtPlayhead = afterMenu ([] (TimelinePanel& panel) { panel.splitSelectedClips(); });
    component.onGlueSelected = afterMenu ([] (TimelinePanel& panel) { panel.glueSelectedClips(); });
    component.onUndo = afterMenu ([] (TimelinePanel& panel) { panel.undoFromClipMenu (false); });
    component.onRedo = afterMenu ([] (TimelinePanel& panel) { panel.undoFromClipMenu (true); });
    component.onCopy = [this] { copySelectedClips(); };
    // Copying must come first: deleting clears the selection that the copy reads.
    component.onCut = afterMenu (
        [] (TimelinePanel& panel)
        {
            panel.copySelectedClips();
            panel.deleteSelectedClips();
        });
    component.onPaste =
        afterMenu ([] (TimelinePanel& panel) { panel.pasteClipsAt (panel.edit->getTransport().getPosition()); });
    component.onDuplicate = afterMenu ([] (TimelinePanel& panel) { panel.duplicateSelectedClips(); });
    component.onDelete = afterMenu ([] (TimelinePanel& panel) { panel.deleteFromClipMenu(); });
    component.getDrumFillNames = [] { return zell::drumFillNames (riffmill::patternIdsForLane ("fill")); };
    wireMusicToolCallbacks (component);

    // The counted pointer keeps the clip alive as long as this callback exists, so isPartOfEdit
    // can tell whether it has since been removed from the song.
    component.onFollowTempo = [this, clip = engine::Clip::Ptr (&component.getClip())] (bool on)
    {
        auto* audio = dynamic_cast<engine::AudioClipBase*> (clip.get());

        if (edit == nullptr || audio == nullptr || !audio->isPartOfEdit())
            return;

        setClipFollowsTempo (*audio, on, 0.0);
        edit->restartPlayback();
        refreshAsync();
    };

    if (auto* midi = dynamic_cast<engine::MidiClip*> (&component.getClip()))
    {
        // The first piano roll window showing this clip decides. With no such window open, no note
        // counts as selected. The captured clip pointer is only compared, never dereferenced.
        component.isNoteSelected = [this, midi] (engine::MidiNote* note)
        {
            for (auto* window : pianoRollWindows)
                if (auto* content = window->getContent())
                    if (auto& roll = content->getPianoRollComponent(); &roll.getClip() == midi)
                        return roll.getSelection().contains (note);

            return false;
        };
    }
}
