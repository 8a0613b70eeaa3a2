#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProjectManager;
class TransportBar;

namespace engine
{
class Engine;
} // namespace engine

/** Song > Tempo & Time Signature: fills the transport bar's onTempoAndTimeSignature, which shows the tempo window
    of the open edit, made on first use and then shown again. The window goes into editWindows, which the edit's
    release clears. Message thread only. */
class TempoWindowBinder
{
public:
    TempoWindowBinder (engine::Engine&, TransportBar&, ProjectManager&,
                       juce::OwnedArray<juce::DocumentWindow>& editWindows);

    /** Fills the transport bar's onTempoAndTimeSignature. */
    void fillSlots();

    /** The tempo window's title, by which it is found again among the edit's windows. */
    static constexpr const char* title = "Tempo & Time Signature";

private:
    engine::Engine& engine;
    TransportBar& transportBar;
    ProjectManager& projectManager;
    juce::OwnedArray<juce::DocumentWindow>& editWindows;

    void showWindow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoWindowBinder)
};
