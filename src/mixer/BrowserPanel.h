#pragma once

#include "engine/model/AudioTrack.h"
#include "mixer/BrowserPreview.h"
#include "mixer/PluginWindow.h"

#include <atomic>
#include <functional>
#include <thread>

namespace engine
{
class Engine;
}

/** The side panel of files and plugins. "Folders" shows a folder of audio and MIDI files as a tree, searches it by
    name, previews files on the audio device and hands them to the timeline (double-click or drag); "Plugins" lists
    the known plugins, scans for them (each plugin in a child process, one scan at a time on a thread of its own)
    and puts a double-clicked one on the selected track. The panel also keeps the open plugin windows. Message
    thread only, except the scan jobs. */
class BrowserPanel : public juce::Component,
                     public juce::ListBoxModel,
                     public juce::FileBrowserListener,
                     private juce::Timer
{
public:
    explicit BrowserPanel (engine::Engine& engineToUse);
    ~BrowserPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==================================================================================================================
    /** Called with a file the user double-clicked, to import it into the timeline. */
    std::function<void (const juce::File&)> onFileDoubleClicked;

    /** The track double-clicked plugins go to; the main window sets it on every selection and clears it when the
        edit closes. */
    engine::AudioTrack::Ptr selectedTrack;

    /** The selected track while it is still part of its edit, else null. */
    engine::AudioTrack* getSelectedTrack() const;

    /** 0 shows the files, 1 the plugins. */
    void showTab (int tab);
    int getCurrentTab() const noexcept { return currentTab; }

    /** Asks for the folder to browse and remembers it as "browserRoot". */
    void chooseBrowserFolder();
    void setBrowsedFolder (const juce::File&);
    juce::File getBrowsedFolder() const;

    /** Plays a file to the audio device; a file no format reads plays nothing. */
    void playPreview (const juce::File&);
    void stopPreview();
    bool isPreviewing() const noexcept { return preview.isPreviewing(); }

    /** The search box's text went through the search: the files found, at most 1000, unsorted. */
    void runFileSearch (const juce::String& query);
    const juce::Array<juce::File>& getSearchResults() const noexcept { return searchResults; }

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    //==================================================================================================================
    // Plugin scanning (BrowserPanelScan.cpp)
    void scanSystem();
    void scanFolder();
    void retryFailedScan();
    void scanPluginsInPath (const juce::FileSearchPath&);
    void cancelScan();
    void clearPluginList();
    void saveFailedList();
    void loadFailedList();
    static juce::File failedListFile();
    bool isScanRunning() const noexcept { return scanRunning.load(); }

    //==================================================================================================================
    // The plugin list (BrowserPanelPlugins.cpp)
    void refreshPluginList();
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void insertPluginOnSelectedTrack (const juce::PluginDescription&);

    /** The rows shown: indices into the known list for the plugin views, entries for "Failed to scan". */
    const juce::Array<int>& getFilteredRows() const noexcept { return filteredRows; }
    const juce::StringArray& getFailedRows() const noexcept { return failedRows; }

    //==================================================================================================================
    /** Shows the plugin's window, brought to the front when it is open already, otherwise made, centred at
        420 x 300 and owned by the browser's top-level window; an outside plugin that is not ready yet is tried
        again every 100 ms. */
    void openPluginWindow (engine::Plugin&);

    /** Closes the plugin's window, when one is open: the focus goes back to the window that owns it (unless that is
        minimised) and the window is deleted. */
    void closePluginWindow (engine::Plugin&);

    /** Closes every plugin window the browser opened, without their close callbacks; run before the project is
        replaced. */
    void closeAllPluginWindows() { pluginWindows.clear(); }

    /** The plugin windows the browser keeps open, in the order they were opened. */
    juce::OwnedArray<PluginWindow> pluginWindows;

    //==================================================================================================================
    juce::TextButton foldersTab{"Folders"}, pluginsTab{"Plugins"};
    juce::TextButton folderButton{"Folder..."}, stopButton{"Stop"};
    juce::TextEditor searchBox;

    juce::ComboBox pluginViewBox;
    juce::ListBox pluginList;
    juce::TextButton scanSystemButton{"Scan System"}, scanFolderButton{"Scan Folder..."};
    juce::TextButton clearListButton{"Clear List"}, retryFailedButton, cancelScanButton{"Cancel"};
    juce::Label scanTitleLabel, pluginStatusLabel;

    /** The rows the shown list holds, each as its text and where it is in the panel's window ("<text> @ x y w h",
        joined with " | "): the plugin list's names, the tree's or the results' file names. */
    juce::String describeRows() const;

    /** The panel's showing buttons as "<text> @ x y w h", placed as describeRows places rows. */
    juce::String describeButtons() const;

    juce::Component* getFileTree() const noexcept { return fileTree.get(); }
    juce::ListBox& getResultsList() noexcept { return resultsList; }

private:
    struct AudioSearchFilter : public juce::FileFilter
    {
        AudioSearchFilter()
            : juce::FileFilter ("Audio files")
        {
        }
        bool isFileSuitable (const juce::File&) const override;
        bool isDirectorySuitable (const juce::File&) const override { return true; }
    };

    struct FileResultsModel : public juce::ListBoxModel
    {
        explicit FileResultsModel (BrowserPanel& owner)
            : panel (owner)
        {
        }
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
        BrowserPanel& panel;
    };

    void searchTextChanged();
    void showPreviewMenu (const juce::File&);
    void handToTimeline (const juce::File&);
    void layOutPluginsTab (juce::Rectangle<int> area);
    void runScan (std::function<void()> job);
    void onScanFinished (int knownCount, int failedCount);
    void showScanState (bool scanning);
    void timerCallback() override;
    void updatePluginStatus();
    void updateRetryButton();
    void showPluginControls();

    engine::Engine& engine;
    int currentTab = 0;

    juce::TimeSliceThread browserThread{"Browser Thread"};
    BrowserPreview preview;
    AudioSearchFilter filter;
    std::unique_ptr<juce::DirectoryContentsList> directoryList;
    std::unique_ptr<juce::FileTreeComponent> fileTree;
    juce::Array<juce::File> searchResults;
    FileResultsModel resultsModel{*this};
    juce::ListBox resultsList;
    std::shared_ptr<juce::FileChooser> chooser;

    juce::Array<int> filteredRows;
    juce::StringArray failedRows;
    std::unique_ptr<juce::ChildProcess> revealProcess;

    std::thread scanThread;
    std::atomic<bool> scanRunning{false};
    double scanProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> scanProgressBar;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
