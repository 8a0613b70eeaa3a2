/*
 * Ties the chord listener's pad map to the settings and to the mapping window. The saved text goes
 * into the listener first; a learn, a clear or a clear-all then writes the listener's whole map
 * back, so the listener holds the working copy. The window is built at its first opening and
 * reused afterwards, with its labels read anew from the listener each time.
 */
#include "project/RiffmillBinder.h"

#include "app/PanelWindow.h"
#include "app/Settings.h"
#include "app/WindowFunctions.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/ui/PadMappingPanel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
constexpr auto padMapKey = "arrangerPadMap";
} // namespace

void RiffmillBinder::fillPadSlots (RiffmillNativePanel& panel)
{
    chordInput.setPadMapText (zell::settings::getString (padMapKey, {}));

    // Both come on the message thread from the listener's update and are handled one step later, after it.
    const auto safeWindow = juce::Component::SafePointer<juce::Component> (&mainWindow);
    chordInput.onPadLearned = [this, safeWindow] (int action, int, int)
    {
        // The check runs inside the posted call because the main window can go away while the
        // message waits.
        juce::MessageManager::callAsync (
            [this, safeWindow, action]
            {
                if (safeWindow != nullptr)
                    padLearned (action);
            });
    };
    panel.onOpenPadMapping = [this, safeWindow]
    {
        juce::MessageManager::callAsync (
            [this, safeWindow]
            {
                if (safeWindow != nullptr)
                    openPadMapping();
            });
    };

    chordInput.slashBass.store (zell::settings::getBool ("liveChordSlashBass", false));
    chordInput.clearChord();
}

void RiffmillBinder::openPadMapping()
{
    if (riffmillWindow == nullptr)
        return;

    chordInput.startListening();

    if (padMappingWindow == nullptr)
    {
        auto panel = std::make_unique<PadMappingPanel>();
        // The return value tells whether the outputs were set; without a mapping they keep the
        // caller's values.
        panel->getMapping = [this] (int action, int& kind, int& number, int& channel)
        {
            const auto found = chordInput.findMapping (action);

            if (found.has_value())
            {
                kind = found->kind;
                number = found->number;
                channel = found->channel;
            }

            return found.has_value();
        };
        panel->onLearn = [this] (int action) { chordInput.learnAction.store (action); };
        // Storing -1 replaces the armed action, so no learn stays pending.
        panel->onCancelLearn = [this] { chordInput.learnAction.store (-1); };
        panel->onClear = [this] (int action)
        {
            chordInput.clearMapping (action);
            storePadMap();
        };
        panel->onClearAll = [this]
        {
            chordInput.clearAllMappings();
            storePadMap();
        };
        panel->refreshLabels();

        // The raw pointer has to be taken before release(), which leaves the unique_ptr null.
        padMappingPanel = panel.get();
        padMappingWindow = std::make_unique<PanelWindow> ("Pad Mapping", panel.release(), 470, 620);
        padMappingWindow->setResizable (true, true);
        padMappingWindow->setResizeLimits (380, 320, 900, 1200);
        zell::setOwnerWindow (*padMappingWindow, *riffmillWindow);
    }

    padMappingPanel->refreshLabels();
    padMappingWindow->setVisible (true);
    padMappingWindow->toFront (true);
}

void RiffmillBinder::padLearned (int action)
{
    // Stored before the panel check, since a pad can be learned with no mapping window built.
    storePadMap();

    if (padMappingPanel == nullptr)
        return;

    // The call arrives late, so the panel may already be learning another action; that one stays
    // armed.
    if (padMappingPanel->getLearningAction() == action)
        padMappingPanel->endLearning();

    padMappingPanel->refreshLabels();
}

void RiffmillBinder::storePadMap()
{
    zell::settings::setString (padMapKey, chordInput.getPadMapText());
}
