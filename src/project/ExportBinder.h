#pragma once

#include <juce_core/juce_core.h>

class ProjectManager;
class TimelinePanel;
class TransportBar;
struct TimelineCommands;

/** File > Export: fills the transport bar's onExportMix and onExportStems with the mix and stem export commands,
    made here once and kept by the slots that hold them (they share the render range choice and read the
    timeline's time region), and onExportMidi with the timeline's MIDI file export. Message thread only. */
class ExportBinder
{
public:
    ExportBinder (TransportBar&, ProjectManager&, TimelineCommands&, TimelinePanel&);

    /** Fills the transport bar's onExportMix, onExportStems and onExportMidi. */
    void fillSlots();

private:
    TransportBar& transportBar;
    ProjectManager& projectManager;
    TimelineCommands& timelineCommands;
    TimelinePanel& timeline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportBinder)
};
