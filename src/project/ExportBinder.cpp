#include "project/ExportBinder.h"

#include "platform/CallSlot.h"
#include "project/MixExportCommand.h"
#include "project/ProjectManager.h"
#include "project/TimelineCommands.h"
#include "tracks/TransportBar.h"

ExportBinder::ExportBinder (TransportBar& bar, ProjectManager& manager, TimelineCommands& commands)
    : transportBar (bar)
    , projectManager (manager)
    , timelineCommands (commands)
{
}

void ExportBinder::fillSlots()
{
    // The command lives as long as the slot that holds it, the window's own transport bar.
    MixExportCommand::Hooks hooks;
    hooks.getEdit = [this] { return projectManager.getEdit(); };
    hooks.getSelection = [] { return std::optional<engine::TimeRange>(); };
    hooks.getMenuTarget = [this] { return static_cast<juce::Component*> (&transportBar); };
    hooks.showMenuAgain = [this] { zell::callSlot (transportBar.onExportMix); };
    auto command = std::make_shared<MixExportCommand> (std::move (hooks));
    transportBar.onExportMix = [command] { command->showMenu(); };

    transportBar.onExportMidi = [this] { zell::callSlot (timelineCommands.exportSongAsMidiFile); };
}
