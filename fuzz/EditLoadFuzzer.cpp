// Loads an edit from arbitrary bytes the way the program opens a project file, then exercises what a user does
// next: walk the objects, save, load the saved text again, undo. Any crash, hang, leak report or sanitizer
// finding is a bug.

#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"

#include <juce_events/juce_events.h>

namespace
{
// One engine serves all inputs, as building it for each would slow the fuzzing. It is held by a
// plain pointer and never deleted, so no engine teardown runs during static destruction at exit.
// The message manager is created before it.
engine::Engine& getEngine()
{
    static auto* engineInstance = []
    {
        juce::MessageManager::getInstance();
        return new engine::Engine (nullptr, nullptr, nullptr);
    }();

    return *engineInstance;
}

// Reads from every track, clip and automatable parameter first, then changes the edit and undoes
// it. The values are discarded; what counts is that computing them does not fail.
void exercise (engine::Edit& edit)
{
    for (auto* track : edit.getAllTracks())
    {
        (void)track->getName();
        (void)track->isMuted (true);
        (void)track->isSolo (true);

        if (auto* clipTrack = dynamic_cast<engine::ClipTrack*> (track))
            for (auto* clip : clipTrack->getClips())
            {
                (void)clip->getPosition();
                (void)clip->getContentStartBeat();

                if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                    (void)midi->createSequenceLooped();
            }

        if (auto* plugins = track->getPluginList())
            for (auto* plugin : plugins->getPlugins())
                for (auto* param : plugin->getAutomatableParameters())
                    (void)param->getValueAt (1.0);
    }

    (void)edit.getLength();
    (void)edit.getMarkerManager().getNextUniqueID();
    (void)edit.tempoSequence.toBeats (10.0);

    // Opens a transaction of its own, so that the undo below starts from these two changes and not
    // from anything recorded earlier.
    edit.getUndoManager().beginNewTransaction();
    engine::deleteRegionOfTracks (edit, {0.5, 1.5}, false, true);
    edit.insertNewAudioTrack ({});
    edit.getUndoManager().undo();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& engineInstance = getEngine();
    juce::String error;
    auto state = engine::EditFileOperations::loadEditStateFromData (data, size, error);

    // Refusing malformed bytes is a normal outcome, not a finding.
    if (!state.isValid())
        return 0;

    engine::Edit::Options options{engineInstance, state, {}};
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return 0;

    exercise (*edit);

    // Taken after exercise(), so the text describes the edit as it stands after the undo, not as
    // it was loaded.
    const auto saved = engine::EditFileOperations::createEditText (*edit);
    auto again = engine::EditFileOperations::loadEditStateFromText (saved, error);

    // The trap turns a refused text into a crash, which the fuzzer reports together with its
    // input.
    if (!again.isValid())
        __builtin_trap(); // what the engine writes must read back

    engine::Edit::Options secondOptions{engineInstance, again, {}};
    auto second = engine::Edit::createEdit (secondOptions, &error);
    exercise (*second);

    // Both edits go before the deleter is emptied, so that plugins they hand over on destruction
    // do not pile up in the shared engine from one input to the next.
    second.reset();
    edit.reset();
    engineInstance.getPluginDeleter().deleteAllNow();
    return 0;
}
