#include "timeline/TimelinePanel.h"

#include "engine/model/Edit.h"
#include "timeline/ClipGlue.h"

namespace
{
void showGlueAlert (const juce::String& text)
{
    juce::Logger::writeToLog (juce::String (zell::glueTitle) + ": " + text);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, zell::glueTitle, text);
}
} // namespace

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

void TimelinePanel::glueClips (juce::Array<engine::Clip*> clips, juce::String& error)
{
    if (edit == nullptr)
        return;

    const auto way = zell::glueClips (
        std::move (clips),
        [this] (juce::Array<engine::Clip*> toJoin, juce::String& joinError)
        { return joinClips (std::move (toJoin), joinError); },
        error);

    if (way != zell::GlueWay::refused && way != zell::GlueWay::nothing)
        juce::Logger::writeToLog (way == zell::GlueWay::extended ? "Glued by extending the first clip"
                                  : way == zell::GlueWay::merged ? "Glued by merging the MIDI clips"
                                                                 : "Glued by joining the clips into one file");
}

void TimelinePanel::closeGap (ClipComponent& component)
{
    if (edit == nullptr)
        return;

    const engine::TimeRange span{component.getClip().getStart(), component.getClip().getEnd()};
    edit->getUndoManager().beginNewTransaction ("Close gap");
    zell::closeGapInSong (*edit, span);
    selection.clearClips();
    refreshAsync();
    repaint();
}

void TimelinePanel::shiftKeyChangesAfterDelete (engine::TimeRange range)
{
    if (edit != nullptr)
        zell::shiftKeyChangesAfterDelete (*edit, range);
}

void TimelinePanel::transposeMidi (int semitones, bool wholeSong)
{
    if (edit == nullptr)
        return;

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
        return [this, id, command]
        {
            runAfterMenu (
                [id, command] (TimelinePanel& panel)
                {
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
    component.onBounceSelected = [this] { runAfterMenu ([] (TimelinePanel& panel) { panel.bounceSelectedClips(); }); };
    component.onTranspose = [this] (int semitones, bool wholeSong)
    { runAfterMenu ([semitones, wholeSong] (TimelinePanel& panel) { panel.transposeMidi (semitones, wholeSong); }); };
}
