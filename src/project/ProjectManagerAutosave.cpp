#include "project/ProjectManager.h"

#include "app/DataFolder.h"
#include "engine/Identifiers.h"
#include "platform/WholeFileWriter.h"
#include "engine/model/EditFileOperations.h"

namespace
{
/** Sets every "source" attribute, at any depth, whose value is a key of the map to the mapped value. */
void replaceSources (juce::XmlElement& element, const std::map<juce::String, juce::String>& replacements)
{
    const auto sourceName = engine::IDs::source.toString();

    if (element.hasAttribute (sourceName))
        if (const auto found = replacements.find (element.getStringAttribute (sourceName)); found != replacements.end())
            element.setAttribute (sourceName, found->second);

    for (auto* child : element.getChildIterator())
        replaceSources (*child, replacements);
}
} // namespace

juce::File ProjectManager::recoveryFile()
{
    return zell::dataFolder().getChildFile ("recovery.zellbox");
}

void ProjectManager::checkForRecoveryThenStartAutosave (juce::Component* parent)
{
    juce::ValueTree state;

    if (const auto file = recoveryFile(); file.existsAsFile())
    {
        juce::String error;
        state = engine::EditFileOperations::loadEditState (file, error);
    }

    startTimer (autosaveIntervalMs);

    if (!state.isValid())
    {
        // Nothing to offer: whatever lies there is the autosave's to replace and a clean end's to delete.
        recoveryFileIsOurs = true;
        return;
    }

    juce::WeakReference<ProjectManager> self (this);

    dialogs->askToRecoverUnsavedWork (parent,
                                      [self, state] (bool recover)
                                      {
                                          auto* manager = self.get();

                                          if (manager == nullptr)
                                              return;

                                          manager->recoveryFileIsOurs = true;

                                          if (recover)
                                              manager->recoverUnsavedWork (state);
                                      });
}

void ProjectManager::recoverUnsavedWork (const juce::ValueTree& state)
{
    // The recovered project has no file of its own: it is untitled and waits to be saved.
    projectFile = juce::File();
    unsaved = true;

    if (buildEdit (state).failed())
    {
        newProject();
        return;
    }

    if (onEditLoaded)
        onEditLoaded (edit.get());
}

void ProjectManager::timerCallback()
{
    // While the question is open the file is the work it asks about, and a second crash must still find it.
    if (edit == nullptr || !recoveryFileIsOurs)
        return;

    const auto file = recoveryFile();
    file.getParentDirectory().createDirectory();

    const auto text = createRecoveryText();

    if (text.isNotEmpty())
        zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String ProjectManager::createRecoveryText()
{
    edit->flushState();

    // A file that would not parse again would take the place of one that does.
    if (findNameThatIsNoXmlName (edit->state).isNotEmpty())
        return {};

    auto xml = edit->state.createXml();

    if (xml == nullptr)
        return {};

    // A recovered project is untitled and resolves from the default recordings folder, so sources relative to a
    // song folder would find nothing there.
    std::map<juce::String, juce::String> fullPaths;

    for (auto* clip : getWaveClips (*edit))
    {
        const auto source = clip->getSource();

        if (source.isEmpty() || fullPaths.count (source) != 0)
            continue;

        if (const auto file = edit->resolveSource (source); file.existsAsFile())
            fullPaths[source] = file.getFullPathName();
    }

    replaceSources (*xml, fullPaths);
    return xml->toString();
}
