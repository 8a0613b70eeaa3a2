#pragma once

#include "project/ProjectManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The project manager's real windows: the framework's asynchronous file choosers for "*.zellbox" files and the
    system's Yes/No boxes. Message thread only. */
class ProjectManagerDialogs : public ProjectManager::Dialogs
{
public:
    ProjectManagerDialogs() = default;

    void chooseProjectToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen) override;
    void chooseProjectToSave (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen) override;
    void askToReplaceProject (const juce::File& existingProjectFile, std::function<void (bool)> onAnswer) override;
    void askToRecoverUnsavedWork (juce::Component* parent, const juce::String& message,
                                  std::function<void (bool)> onAnswer) override;
    void showProblem (juce::Component* parent, const juce::String& title, const juce::String& message) override;

    /** The title and text of the recovery question. */
    static constexpr const char* recoverTitle = "Recover unsaved work";
    static constexpr const char* recoverMessage =
        "Zellbox didn't shut down cleanly last time.\n\nRecover your unsaved work?";

    /** The recovery question's text: recoverMessage, then the recordings no project plays when there are any. */
    static juce::String recoverMessageFor (const juce::Array<juce::File>& unusedRecordings);

    /** The text of the replace question, naming the file and its folder. */
    static juce::String replaceProjectMessage (const juce::File& existingProjectFile);

private:
    // Kept here rather than by its own callback, so it lives until the next chooser or this object goes.
    std::unique_ptr<juce::FileChooser> chooser;

    void launch (const juce::String& title, const juce::File& startFolder, int flags,
                 std::function<void (const juce::File&)> onChosen);

    JUCE_DECLARE_NON_COPYABLE (ProjectManagerDialogs)
};
