/*
 * Builds a side panel whose two tabs share one search box, and handles the file side and the
 * plugin windows. A background thread reads the browsed folder into a directory list that feeds
 * the tree; typing a query fills a result array instead, shown in a list laid over the same area
 * as the tree. Double-clicks from either view meet in one method that stops the preview and passes
 * the file on. The current tab decides what the search box acts on and how the panel is laid out,
 * so it is set before any control is shown or placed. Plugin windows sit in an owned array, one
 * per plugin, until they are closed.
 */
#include "mixer/BrowserPanel.h"

#include "app/PluginScanner.h"
#include "app/Settings.h"
#include "app/WindowFunctions.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "mixer/BrowserRules.h"
#include "platform/UserFolders.h"

namespace
{
const juce::Colour background{0xff2b2f38}, edgeLine{0xff121317}, dimText{0xff97a0ab}, accent{0xff1abc9c},
    text{0xffeceef2};
// Menu ids start at 1 because JUCE reports 0 for a menu dismissed without a choice.
constexpr int previewPlay = 1, previewStop = 2;
} // namespace

bool BrowserPanel::AudioSearchFilter::isFileSuitable (const juce::File& file) const
{
    return zell::browser::isBrowsableFile (file);
}

// The preview and the directory list both use browserThread, and the list also keeps a reference
// to the filter. The header declares the thread and the filter ahead of their users, so they are
// built first and destroyed last; keep that order when moving members.
BrowserPanel::BrowserPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
    , preview (engineToUse.getDeviceManager(), browserThread)
{
    // The shared radio group makes a click on one tab switch the other off, so the two buttons
    // cannot both be on.
    for (auto* tab : {&foldersTab, &pluginsTab})
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (1);
        addAndMakeVisible (*tab);
    }

    // The state is set silently and before the onClick handlers exist: showTab dereferences
    // fileTree and directoryList, which are still null here.
    foldersTab.setToggleState (true, juce::dontSendNotification);
    foldersTab.onClick = [this] { showTab (0); };
    pluginsTab.onClick = [this] { showTab (1); };

    browserThread.startThread();
    directoryList = std::make_unique<juce::DirectoryContentsList> (&filter, browserThread);
    const auto& folders = zell::platform::UserFolders::system();
    // With no stored "browserRoot" the music folder's path stands in for it. Going through
    // setBrowsedFolder leaves the setting unwritten; a folder is remembered only when the user
    // picks one in chooseBrowserFolder.
    setBrowsedFolder (zell::browser::chooseBrowsedFolder (
        zell::settings::getString ("browserRoot", folders.music().getFullPathName()), folders.music(), folders.home()));

    // The tree keeps a reference to the directory list, so the list has to exist first and be
    // destroyed after the tree.
    fileTree = std::make_unique<juce::FileTreeComponent> (*directoryList);
    fileTree->setColour (juce::TreeView::backgroundColourId, background);
    fileTree->addListener (this);
    addAndMakeVisible (*fileTree);

    resultsList.setModel (&resultsModel);
    resultsList.setColour (juce::ListBox::backgroundColourId, background);
    resultsList.setColour (juce::ListBox::textColourId, juce::Colours::white);
    resultsList.setRowHeight (20);
    // Added hidden: the results take the tree's place only while a file search has text.
    addChildComponent (resultsList);

    folderButton.setTooltip ("Choose which folder the browser shows (remembered next time)");
    folderButton.onClick = [this] { chooseBrowserFolder(); };
    stopButton.setTooltip ("Stop the preview");
    stopButton.onClick = [this] { stopPreview(); };
    addAndMakeVisible (folderButton);
    addAndMakeVisible (stopButton);

    searchBox.setTextToShowWhenEmpty ("Search files...", dimText);
    searchBox.setColour (juce::TextEditor::backgroundColourId, background.darker (0.2f));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    addAndMakeVisible (searchBox);

    // The plugins tab: made hidden.
    pluginViewBox.addItem ("All plugins", zell::browser::allPlugins);
    pluginViewBox.addItem ("Instruments only", zell::browser::instrumentsOnly);
    pluginViewBox.addItem ("Effects only", zell::browser::effectsOnly);
    pluginViewBox.addItem ("Failed to scan", zell::browser::failedToScan);
    pluginViewBox.setSelectedId (zell::browser::allPlugins, juce::dontSendNotification);
    pluginViewBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff3b414d));
    pluginViewBox.setColour (juce::ComboBox::textColourId, text);
    pluginViewBox.setColour (juce::ComboBox::outlineColourId, edgeLine);
    pluginViewBox.setTooltip ("Show instruments, effects, or the plugins that failed to scan (double-click a failed "
                              "one to show its folder)");
    pluginViewBox.onChange = [this] { refreshPluginList(); };

    // The panel itself is the model for the plugin list, while the file results use the separate
    // resultsModel, since one object can answer getNumRows for one list only.
    pluginList.setModel (this);
    pluginList.setColour (juce::ListBox::backgroundColourId, background);

    scanSystemButton.onClick = [this] { scanSystem(); };
    scanFolderButton.onClick = [this] { scanFolder(); };
    clearListButton.onClick = [this] { clearPluginList(); };
    clearListButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5a2a2a));
    retryFailedButton.onClick = [this] { retryFailedScan(); };
    retryFailedButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3b414d));
    retryFailedButton.setTooltip ("Re-scan the plugins that crashed or timed out last time (each in its own process).");
    cancelScanButton.onClick = [this] { cancelScan(); };
    cancelScanButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5a2a2a));

    scanTitleLabel.setText ("Scanning plugins...", juce::dontSendNotification);
    scanTitleLabel.setColour (juce::Label::textColourId, accent);
    scanTitleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    scanTitleLabel.setJustificationType (juce::Justification::centred);
    pluginStatusLabel.setColour (juce::Label::textColourId, text);
    pluginStatusLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    pluginStatusLabel.setJustificationType (juce::Justification::centred);

    // The bar keeps a reference to scanProgress and polls it by itself, so changing the number is
    // enough to move the bar. The number must outlive the bar, which the declaration order
    // ensures.
    scanProgressBar = std::make_unique<juce::ProgressBar> (scanProgress);
    scanProgressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff3b414d));
    scanProgressBar->setColour (juce::ProgressBar::foregroundColourId, accent);

    for (auto* control : std::initializer_list<juce::Component*>{
             &pluginViewBox, &pluginList, &scanSystemButton, &scanFolderButton, &clearListButton, &retryFailedButton,
             &cancelScanButton, &scanTitleLabel, &pluginStatusLabel, scanProgressBar.get()})
        addChildComponent (control);

    loadFailedList();
    refreshPluginList();
    updatePluginStatus();
    updateRetryButton();
}

// Takes down whatever may still call into the panel while its members are intact: the preview, the
// tree's callbacks, the browser thread (given 2000 ms to end), then the scan.
BrowserPanel::~BrowserPanel()
{
    stopPreview();
    fileTree->removeListener (this);
    browserThread.stopThread (2000);
    // Raised before the join, because after it the flag could no longer reach a running scan.
    zell::pluginScanState().cancel = true;

    // Destroying a std::thread that is still joinable terminates the program. The join blocks the
    // message thread until the scan job returns; with no scan started there is nothing to join.
    if (scanThread.joinable())
        scanThread.join();

    // The list boxes are members and outlive this body, so they are detached from their models
    // while the panel is still whole.
    pluginWindows.clear();
    pluginList.setModel (nullptr);
    resultsList.setModel (nullptr);
}

void BrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (edgeLine);
    g.drawVerticalLine (getWidth() - 1, 0.0f, (float)getHeight());
}

// Slices the bounds from the top: 28 pixels of tabs, a 26 pixel strip, then the content. At 240 x
// 600 each tab is 120 wide, the controls in the strip are 22 high and the content starts at y 54
// with 546 left. The jmin calls let a very low panel run out of height without negative sizes.
void BrowserPanel::resized()
{
    auto area = getLocalBounds();
    auto tabRow = area.removeFromTop (juce::jmin (28, area.getHeight()));
    foldersTab.setBounds (tabRow.removeFromLeft (tabRow.getWidth() / 2));
    pluginsTab.setBounds (tabRow);

    const auto strip = area.removeFromTop (juce::jmin (26, area.getHeight()));
    auto row = strip.withTrimmedTop (2).withHeight (juce::jmax (0, strip.getHeight() - 4));

    if (currentTab == 0)
    {
        // Cut from the right, so Stop ends up outermost. In a 240 wide row Stop is 48 wide at x
        // 190, the folder button 68 wide at x 118, and after the 6 pixel gap and the left trim the
        // search box gets 107.
        stopButton.setBounds (row.removeFromRight (52).reduced (2, 0));
        folderButton.setBounds (row.removeFromRight (72).reduced (2, 0));
        row.removeFromRight (6);
        searchBox.setBounds (row.withTrimmedLeft (3));
        fileTree->setBounds (area);
        resultsList.setBounds (area);
    }
    else
    {
        searchBox.setBounds (row.reduced (4, 0));
        layOutPluginsTab (area);
    }
}

//======================================================================================================================
engine::AudioTrack* BrowserPanel::getSelectedTrack() const
{
    // The pointer can still hold a track that has been taken out of its edit, so membership is
    // checked on each call instead of trusting a non-null pointer.
    return selectedTrack != nullptr && selectedTrack->isPartOfEdit() ? selectedTrack.get() : nullptr;
}

void BrowserPanel::showTab (int tab)
{
    currentTab = tab;
    fileTree->setVisible (tab == 0);
    resultsList.setVisible (false);
    searchBox.setVisible (true);
    // Cleared silently, so that onTextChange does not start a search. The query is lost on a tab
    // switch, and the Folders tab comes back with the tree instead of the old results.
    searchBox.setText ({}, juce::dontSendNotification);
    searchBox.setTextToShowWhenEmpty (tab == 1 ? "Search plugins..." : "Search files...", dimText);
    folderButton.setVisible (tab == 0);
    stopButton.setVisible (tab == 0);

    // The Stop button is hidden on the plugins tab, so a preview left playing could not be stopped
    // from there.
    if (tab != 0)
        stopPreview();

    showPluginControls();

    if (tab == 1)
    {
        refreshPluginList();

        // While a scan runs its status text is left alone.
        if (!scanRunning.load())
            updatePluginStatus();

        updateRetryButton();
    }
    else
    {
        // Reads the folder again, so files added while the other tab was open appear.
        directoryList->refresh();
    }

    // Switching tabs does not change the panel's size, so JUCE would not call resized by itself,
    // and the two tabs lay out the strip differently.
    resized();
    repaint();
}

void BrowserPanel::chooseBrowserFolder()
{
    // The dialog is asynchronous and needs its chooser alive until it ends. The callback holds a
    // second reference, so replacing the member or deleting the panel does not destroy a chooser
    // in use.
    chooser = std::make_shared<juce::FileChooser> ("Choose the folder to browse for audio", getBrowsedFolder());
    juce::Component::SafePointer<BrowserPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe, keep = chooser] (const juce::FileChooser& done)
                          {
                              const auto folder = done.getResult();

                              // A cancelled dialog yields an empty file, which is no directory, so
                              // both the browsed folder and the setting stay as they were.
                              if (safe == nullptr || !folder.isDirectory())
                                  return;

                              safe->setBrowsedFolder (folder);
                              zell::settings::setString ("browserRoot", folder.getFullPathName());
                          });
}

void BrowserPanel::setBrowsedFolder (const juce::File& folder)
{
    // The flags ask for folders and files. The contents are read on browserThread, so the list may
    // still be filling when this returns.
    directoryList->setDirectory (folder, true, true);
}

juce::File BrowserPanel::getBrowsedFolder() const
{
    return directoryList->getDirectory();
}

void BrowserPanel::playPreview (const juce::File& file)
{
    preview.play (file);
}

void BrowserPanel::stopPreview()
{
    preview.stop();
}

void BrowserPanel::searchTextChanged()
{
    if (currentTab == 1)
    {
        refreshPluginList();
        return;
    }

    // Trimmed, so a query of spaces counts as empty and brings the tree back.
    const auto query = searchBox.getText().trim();

    if (query.isEmpty())
    {
        resultsList.setVisible (false);
        fileTree->setVisible (true);
        directoryList->refresh();
        return;
    }

    runFileSearch (query);
}

// Searches from the browsed folder and finishes before returning. The array is replaced before
// updateContent, which asks the model for the new row count; the repaint covers a new result with
// as many rows as the last one but other files.
void BrowserPanel::runFileSearch (const juce::String& query)
{
    searchResults = zell::browser::searchFiles (getBrowsedFolder(), query);
    resultsList.updateContent();
    resultsList.repaint();
    fileTree->setVisible (false);
    resultsList.setVisible (true);
}

// JUCE lets tree items be dragged only while this description is not empty, so folders and an
// empty selection cannot be dragged. A file carries its full path, the same text the results list
// gives in getDragSourceDescription.
void BrowserPanel::selectionChanged()
{
    const auto file = fileTree->getSelectedFile();
    fileTree->setDragAndDropDescription (file.existsAsFile() ? file.getFullPathName() : juce::String());
}

void BrowserPanel::showPreviewMenu (const juce::File& file)
{
    juce::PopupMenu menu;
    menu.addItem (previewPlay, "Play");
    menu.addItem (previewStop, "Stop", isPreviewing());
    // The menu answers later: the safe pointer covers a panel deleted meanwhile, and the file is
    // captured by value because a new search may have replaced the results.
    juce::Component::SafePointer<BrowserPanel> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe, file] (int result)
                        {
                            if (safe == nullptr)
                                return;

                            if (result == previewPlay)
                                safe->playPreview (file);
                            else if (result == previewStop)
                                safe->stopPreview();
                        });
}

void BrowserPanel::fileClicked (const juce::File& file, const juce::MouseEvent& event)
{
    if (!file.isDirectory() && event.mods.isPopupMenu())
        showPreviewMenu (file);
}

// Shared end of a double-click in the tree and in the results. A folder, or a panel with no
// handler set, returns before the preview is touched.
void BrowserPanel::handToTimeline (const juce::File& file)
{
    if (file.isDirectory() || !onFileDoubleClicked)
        return;

    stopPreview();
    onFileDoubleClicked (file);
}

void BrowserPanel::fileDoubleClicked (const juce::File& file)
{
    handToTimeline (file);
}

// Rows scrolled out of view are listed too, with positions outside the list. With the panel at the
// window's top left, 240 wide and without a scroll bar, the first result reads like "kick.wav @ 0
// 54 240 20".
juce::String BrowserPanel::describeRows() const
{
    juce::StringArray rows;
    auto* window = getTopLevelComponent();
    const auto add = [&] (const juce::String& name, const juce::Component& in, juce::Rectangle<int> area)
    { rows.add (name + " @ " + window->getLocalArea (&in, area).toString()); };

    if (currentTab == 1 && pluginList.isVisible())
    {
        const auto types = engine.getPluginManager().knownPluginList.getTypes();

        // The rows are indices into a list that can change after they were filtered, so an index
        // past its end is skipped.
        for (int row = 0; row < filteredRows.size(); ++row)
            if (juce::isPositiveAndBelow (filteredRows[row], types.size()))
                add (types[filteredRows[row]].name, pluginList, pluginList.getRowPosition (row, true));
    }
    else if (resultsList.isVisible())
    {
        for (int row = 0; row < searchResults.size(); ++row)
            add (searchResults[row].getFileName(), resultsList, resultsList.getRowPosition (row, true));
    }
    else if (fileTree->isVisible())
    {
        for (int row = 0; row < fileTree->getNumRowsInTree(); ++row)
            if (auto* item = fileTree->getItemOnRow (row))
                add (juce::File (item->getUniqueName()).getFileName(), *fileTree, item->getItemPosition (true));
    }

    return rows.joinIntoString (" | ");
}

juce::String BrowserPanel::describeButtons() const
{
    juce::StringArray buttons;
    auto* window = getTopLevelComponent();

    // Looks at direct children only, so buttons nested deeper are left out. isShowing also needs
    // every parent to be visible, which isVisible would not check.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isShowing())
            buttons.add (button->getButtonText() + " @ " +
                         window->getLocalArea (button, button->getLocalBounds()).toString());

    return buttons.joinIntoString (" | ");
}

//======================================================================================================================
int BrowserPanel::FileResultsModel::getNumRows()
{
    return panel.searchResults.size();
}

void BrowserPanel::FileResultsModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Filled before the range check, so a row beyond the results still gets a clean background.
    g.fillAll (selected ? accent : background);

    if (!juce::isPositiveAndBelow (row, panel.searchResults.size()))
        return;

    const auto& file = panel.searchResults.getReference (row);
    const juce::Rectangle<int> area (6, 0, width - 12, height);
    g.setColour (selected ? juce::Colours::white : text);
    g.setFont (12.0f);
    g.drawText (file.getFileName(), area, juce::Justification::centredLeft, true);
    g.setColour (dimText);
    g.setFont (10.0f);
    g.drawText (file.getParentDirectory().getFileName(), area, juce::Justification::centredRight, true);
}

void BrowserPanel::FileResultsModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (juce::isPositiveAndBelow (row, panel.searchResults.size()) && event.mods.isPopupMenu())
        panel.showPreviewMenu (panel.searchResults[row]);
}

void BrowserPanel::FileResultsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, panel.searchResults.size()))
        panel.handToTimeline (panel.searchResults[row]);
}

juce::var BrowserPanel::FileResultsModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // The empty check is needed because a SparseSet returns 0 for an index it does not have, which
    // would name the first result. An empty var tells the list box not to start a drag; with
    // several rows selected the first one is dragged.
    if (rows.isEmpty() || !juce::isPositiveAndBelow (rows[0], panel.searchResults.size()))
        return {};

    return panel.searchResults[rows[0]].getFullPathName();
}

//======================================================================================================================
void BrowserPanel::openPluginWindow (engine::Plugin& plugin)
{
    // Matched by the plugin object's address, so a second request for the same plugin raises its
    // window instead of making another.
    for (auto* window : pluginWindows)
    {
        if (&window->getPlugin() == &plugin)
        {
            window->toFront (true);
            return;
        }
    }

    auto window = std::make_unique<PluginWindow> (plugin);

    if (!window->tryShowEditor())
        window->keepTrying();

    // The native window is made at the editor's size and owned before it shows: a window manager may give a
    // window the size it was made with again when it changes soon after appearing.
    window->addToDesktop();

    // getTopLevelComponent returns the panel itself when it has no parent, and a panel outside any
    // window cannot serve as owner.
    if (auto* owner = getTopLevelComponent(); owner != nullptr && owner != this)
        zell::setOwnerWindow (*window, *owner);

    window->setVisible (true);

    // Not deleted inside its own close button's handler: the list lets go of it at once and the message loop
    // deletes it.
    window->onClose = [this] (PluginWindow& closing)
    {
        // A window already let go of may still report a close before the message loop deletes it;
        // this keeps it from being handed to a second shared pointer and deleted twice.
        if (!pluginWindows.contains (&closing))
            return;

        zell::activateOwnerWindow (closing);
        closing.setVisible (false);
        // Passing false removes the window without deleting it. The shared pointer takes over, and
        // its copy in the posted callback keeps the window alive after this handler returns.
        pluginWindows.removeObject (&closing, false);
        std::shared_ptr<PluginWindow> last (&closing);
        juce::MessageManager::callAsync ([last] {});
    };

    pluginWindows.add (window.release())->toFront (true);
}

void BrowserPanel::closePluginWindow (engine::Plugin& plugin)
{
    for (auto* window : pluginWindows)
    {
        if (&window->getPlugin() == &plugin)
        {
            zell::activateOwnerWindow (*window);
            // Deletes the window at once, unlike onClose, so it must not be reached from the
            // window's own handlers. Returning straight away matters, because the removal
            // invalidates the loop's iterators.
            pluginWindows.removeObject (window);
            return;
        }
    }
}
