/*
 * Keeps one tempo window per open edit, made on the first request from the transport bar and
 * brought back to the front on later ones.
 */
#include "project/TempoWindowBinder.h"

#include "app/PanelWindow.h"
#include "engine/model/Edit.h"
#include "project/ProjectManager.h"
#include "tracks/TempoMapPanel.h"
#include "tracks/TransportBar.h"

TempoWindowBinder::TempoWindowBinder (engine::Engine& engineToUse, TransportBar& bar, ProjectManager& manager,
                                      juce::OwnedArray<juce::DocumentWindow>& windows)
    : engine (engineToUse)
    , transportBar (bar)
    , projectManager (manager)
    , editWindows (windows)
{
}

void TempoWindowBinder::fillSlots()
{
    transportBar.onTempoAndTimeSignature = [this] { showWindow(); };
}

void TempoWindowBinder::showWindow()
{
    auto* current = projectManager.getEdit();

    if (current == nullptr)
        return;

    // The title alone identifies the window, so no pointer is kept that could dangle once the
    // array is cleared.
    for (auto* window : editWindows)
        if (window->getName() == title)
        {
            window->setVisible (true);
            window->toFront (true);
            return;
        }

    auto panel = std::make_unique<TempoMapPanel> (engine);
    // The panel receives a pointer into the edit, so its window must not outlive that edit.
    panel->setTempoSequence (&current->tempoSequence);
    editWindows.add (new PanelWindow (title, panel.release(), 470, 400));
}
