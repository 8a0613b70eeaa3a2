#include "project/MainWindow.h"

#include "riffmill/ui/RiffmillNativePanel.h"

void MainWindow::wireRiffmill()
{
    auto& binder = *riffmillBinder;

    binder.fillProjectHooks = [this] (RiffmillNativePanel& panel)
    {
        // The song on screen now belongs to the open project, or no longer does (another sketch was loaded).
        panel.onSketchJoinsProject = [this]
        {
            if (projectManager.getEdit() != nullptr)
                sketchChanged();
        };
        panel.onSketchLeavesProject = [this] { sketchOwnerGeneration = -1; };
        panel.onAllNotesOff = [safeThis = juce::Component::SafePointer<MainWindow> (this)]
        {
            juce::MessageManager::callAsync (
                [safeThis]
                {
                    if (safeThis != nullptr)
                        safeThis->allNotesOff();
                });
        };
    };
    binder.showSketchIn = [this] (RiffmillSketchPanel* panel) { showSketchInPanel (panel); };
    binder.stopLiveBand = [this] { stopLiveBand(); };
}

void MainWindow::showSketchInPanel (RiffmillSketchPanel* panel)
{
    setRiffmillSketchPanel (panel);

    if (panel == nullptr)
        return;

    // A project opened while the window was closed: its song wins over a fresh start asked for before it.
    if (pendingSketchJson.isNotEmpty())
        panel->loadSketchJson (std::exchange (pendingSketchJson, {}));
    else if (pendingFreshSketch)
        panel->startFreshForProject();

    pendingFreshSketch = false;
}

void MainWindow::stopLiveBand()
{
    syncPlayOn = false;
    liveChordsOn = false;
    liveBandRunning = false;
    chordFollowWatcher.detach();
    chordInput.stopListening();
    recorder.setMidiMonitoringMuted (false);
}
