/*
 * Wires the transport bar's three export slots. Shared pointers captured in the slots keep the mix
 * and stem commands alive, while their hooks fetch the edit and the time selection when called, so
 * the commands need no rebinding when another edit opens.
 */
#include "project/ExportBinder.h"

#include "platform/CallSlot.h"
#include "project/MixExportCommand.h"
#include "project/ProjectManager.h"
#include "project/StemExportCommand.h"
#include "project/TimelineCommands.h"
#include "timeline/TimelinePanel.h"
#include "tracks/TransportBar.h"

ExportBinder::ExportBinder (TransportBar& bar, ProjectManager& manager, TimelineCommands& commands,
                            TimelinePanel& timelinePanel)
    : transportBar (bar)
    , projectManager (manager)
    , timelineCommands (commands)
    , timeline (timelinePanel)
{
}

void ExportBinder::fillSlots()
{
    // The commands live as long as the slots that hold them, the window's own transport bar.
    const auto rangeChoice = std::make_shared<int> (zell::renderWholeSong);
    const auto getEdit = [this] { return projectManager.getEdit(); };
    const auto getSelection = [this] { return timeline.selectedRange(); };
    const auto getMenuTarget = [this] { return static_cast<juce::Component*> (&transportBar); };

    // The fourth hook shows the menu again by calling the slot. Capturing the command itself there
    // would make it own itself through its shared pointer and never be freed.
    MixExportCommand::Hooks mixHooks{getEdit, getSelection, getMenuTarget,
                                     [this] { zell::callSlot (transportBar.onExportMix); }, rangeChoice};
    auto mix = std::make_shared<MixExportCommand> (std::move (mixHooks));
    transportBar.onExportMix = [mix] { mix->showMenu(); };

    auto stems = std::make_shared<StemExportCommand> (
        StemExportCommand::Hooks{getEdit, getSelection, getMenuTarget, rangeChoice});
    transportBar.onExportStems = [stems] { stems->exportStems(); };

    // The command slot is looked up at the call, so it may be filled before or after this method
    // runs.
    transportBar.onExportMidi = [this] { zell::callSlot (timelineCommands.exportSongAsMidiFile); };
}
