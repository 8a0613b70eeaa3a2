#pragma once

#include "project/ProjectManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application window. It owns the project manager for the whole run: an empty project is made at once, and the
    recovery offer, which starts the autosave, follows from the message loop. Until the project workbench lands it
    is otherwise an empty window that keeps its bounds and hosts toasts; files handed to it from outside are
    reported on the log. Message thread. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (engine::Engine&, const juce::String& title);
    ~MainWindow() override;

    ProjectManager& getProjectManager() noexcept { return projectManager; }

    /** Opens files named from outside (the command line or another start of the program). */
    void openFilesFromOutside (const juce::StringArray& paths, int attempt);

    void closeButtonPressed() override;

    /** Called with each list of paths that reaches openFilesFromOutside. */
    std::function<void (const juce::StringArray&)> onFilesFromOutside;

private:
    ProjectManager projectManager;
    juce::String baseTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
