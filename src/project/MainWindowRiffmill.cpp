#include "project/MainWindow.h"

#include "engine/model/Edit.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "timeline/TimelinePanel.h"
#include "tracks/TransportBar.h"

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

    // The timeline's chord chart becomes a new sketch; the panel asks first whether to keep the one it shows.
    dockingRoot->getTimeline().onSendToRiffmill =
        [this] (const juce::StringArray& names, const juce::StringArray& lines, int tempo, int beatsPerBar, bool compound)
    {
        zell::callSlot (dockingRoot->getTransportBar().onOpenRiffmill);
        auto* edit = projectManager.getEdit();
        auto* panel = riffmillBinder->getPanel();

        if (edit == nullptr || panel == nullptr)
            return;

        const auto& sequence = edit->tempoSequence;
        const auto* first = sequence.getNumTimeSigs() > 0 ? sequence.getTimeSig (0) : nullptr;
        panel->importChordsFromDaw (names, lines, tempo, beatsPerBar, compound,
                                    first != nullptr ? first->getNumerator() : 4,
                                    first != nullptr ? first->getDenominator() : 4,
                                    juce::jmax (0, sequence.getNumTimeSigs() - 1));
    };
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
