#pragma once

#include <juce_core/juce_core.h>

class ProjectManager;
class TransportBar;
struct TimelineCommands;

/** File > Export: fills the transport bar's onExportMix with the mix export command, made here once and kept by
    the slot that holds it, and onExportMidi with the timeline's MIDI file export. Message thread only. */
class ExportBinder
{
public:
    ExportBinder (TransportBar&, ProjectManager&, TimelineCommands&);

    /** Fills the transport bar's onExportMix and onExportMidi. */
    void fillSlots();

private:
    TransportBar& transportBar;
    ProjectManager& projectManager;
    TimelineCommands& timelineCommands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportBinder)
};
