/*
 * Shows the project manager's choosers, questions and problem notices as JUCE's asynchronous
 * windows. No call waits for the user: each returns once its window is launched, and an answer
 * comes back later through the callback handed in. Both choosers share one launch step, while the
 * two Yes/No boxes carry their callback inside the box's own modal callback. The question texts
 * are made by static functions that need no window.
 */
#include "project/ProjectManagerDialogs.h"

#include "project/ProjectFolders.h"
#include "project/UnusedRecordings.h"

void ProjectManagerDialogs::launch (const juce::String& title, const juce::File& startFolder, int flags,
                                    std::function<void (const juce::File&)> onChosen)
{
    // Replacing the member destroys the chooser of an earlier call, so at most one exists at a
    // time.
    chooser = std::make_unique<juce::FileChooser> (title, startFolder, juce::String ("*") + zell::projectFileExtension);
    // A dismissed chooser still calls back, with getResult() as an empty File; that is the {} the
    // interface promises for a dismissal.
    chooser->launchAsync (flags | juce::FileBrowserComponent::canSelectFiles,
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& fileChooser)
                          { onChosen (fileChooser.getResult()); });
}

void ProjectManagerDialogs::chooseProjectToOpen (const juce::File& startFolder,
                                                 std::function<void (const juce::File&)> onChosen)
{
    launch ("Open Zellbox Project", startFolder, juce::FileBrowserComponent::openMode, std::move (onChosen));
}

void ProjectManagerDialogs::chooseProjectToSave (const juce::File& startFolder,
                                                 std::function<void (const juce::File&)> onChosen)
{
    // No overwrite warning: the file written is the song folder's, not the one picked, and that one is asked about.
    launch ("Save Zellbox Project", startFolder, juce::FileBrowserComponent::saveMode, std::move (onChosen));
}

juce::String ProjectManagerDialogs::replaceProjectMessage (const juce::File& existingProjectFile)
{
    return "A project named \"" + existingProjectFile.getFileName() + "\" already exists in " +
           existingProjectFile.getParentDirectory().getFullPathName() + ".\n\nReplace it with this project?";
}

void ProjectManagerDialogs::askToReplaceProject (const juce::File& existingProjectFile,
                                                 std::function<void (bool)> onAnswer)
{
    // The box reports 1 for Yes and 0 for No, so only an explicit Yes lets the other project's
    // file be replaced.
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::WarningIcon, "Replace project", replaceProjectMessage (existingProjectFile), nullptr,
        juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                             { onAnswer (result == 1); }));
}

juce::String ProjectManagerDialogs::recoverMessageFor (const juce::Array<juce::File>& unusedRecordings)
{
    juce::String message (recoverMessage);

    if (!unusedRecordings.isEmpty())
        message << "\n\nRecordings that no project plays (they stay on disk whatever you answer, for you to add "
                   "again): "
                << zell::describeRecordings (unusedRecordings) << ".";

    return message;
}

void ProjectManagerDialogs::askToRecoverUnsavedWork (juce::Component* parent, const juce::String& message,
                                                     std::function<void (bool)> onAnswer)
{
    // A No must reach onAnswer too: the project manager hands the recovery file over to the
    // autosave only after an answer, whichever it is.
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::QuestionIcon, recoverTitle, message, parent,
        juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                             { onAnswer (result == 1); }));
}

void ProjectManagerDialogs::showProblem (juce::Component* parent, const juce::String& title,
                                         const juce::String& message)
{
    // Returns while the window is still open, so the caller carries on, for instance making the
    // new empty project after a failed recovery.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", parent);
}
