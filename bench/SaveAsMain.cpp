// zellbox-save-as PROJECT.zellbox NEW.zellbox: opens PROJECT and saves it as the program's Save As does with NEW
// chosen (into a song folder named after NEW, outside audio copied into its Recordings folder), then prints the
// project file written and, per wave clip, "<source before><TAB><source saved>". Another project already in that
// song folder is not replaced.

#include "engine/Engine.h"
#include "project/ProjectManager.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
/** An offline tool opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

/** Answers the Save As chooser with the command line's file and every other question with No. */
struct CommandLineDialogs : public ProjectManager::Dialogs
{
    explicit CommandLineDialogs (const juce::File& chosen)
        : choice (chosen)
    {
    }

    void chooseProjectToOpen (const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        onChosen ({});
    }

    void chooseProjectToSave (const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        onChosen (choice);
    }

    void askToReplaceProject (const juce::File& existing, std::function<void (bool)> onAnswer) override
    {
        refused = existing;
        onAnswer (false);
    }

    void askToRecoverUnsavedWork (juce::Component*, const juce::String&, std::function<void (bool)> onAnswer) override
    {
        onAnswer (false);
    }

    juce::File choice, refused;
};

int complain (const juce::String& message)
{
    std::fprintf (stderr, "zellbox-save-as: %s\n", message.toRawUTF8());
    return 1;
}

juce::StringArray sourcesOf (const engine::Edit& edit)
{
    juce::StringArray sources;

    for (auto* clip : ProjectManager::getWaveClips (edit))
        sources.add (clip->getSource());

    return sources;
}

int saveAs (const juce::File& projectFile, const juce::File& chosen)
{
    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());

    auto owned = std::make_unique<CommandLineDialogs> (chosen);
    auto& dialogs = *owned;
    ProjectManager manager (engine, std::move (owned));

    if (const auto opened = manager.openProject (projectFile); opened.failed())
        return complain (opened.getErrorMessage());

    const auto before = sourcesOf (*manager.getEdit());

    bool written = false;
    manager.saveProjectAs ([&] (bool ok) { written = ok; });

    if (!written)
    {
        if (dialogs.refused != juce::File())
            return complain (dialogs.refused.getFullPathName() + " holds another project and was not replaced. "
                                                                 "Choose another name, or remove that file first.");

        return complain (manager.getLastSaveError());
    }

    const auto saved = sourcesOf (*manager.getEdit());
    std::printf ("%s\n", manager.getProjectFile().getFullPathName().toRawUTF8());

    for (int i = 0; i < before.size(); ++i)
        std::printf ("%s\t%s\n", before[i].toRawUTF8(), saved[i].toRawUTF8());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zellbox-save-as PROJECT.zellbox NEW.zellbox\n"
                              "Saves PROJECT as the program's Save As does with NEW chosen, and prints each wave "
                              "clip's source before and after.\n");
        return 1;
    }

    juce::MessageManager::getInstance();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto result = saveAs (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])),
                                cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])));

    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
