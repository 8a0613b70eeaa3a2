/*
 * Runs plugin scans on a background thread and keeps the panel's controls in step with them. A
 * scan or a retry prepares its work on the message thread and hands a job to runScan, which starts
 * the thread; the job's end is posted back to onScanFinished, which saves and shows the results.
 * Meanwhile a timer polls the shared scan state for progress. scanRunning is the gate: it is set
 * before the thread starts and cleared in onScanFinished, and the layout and visibility code reads
 * it.
 */
#include "mixer/BrowserPanel.h"

#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "mixer/BrowserRules.h"
#include "mixer/PluginScanJobs.h"

namespace
{
// Called on the scan thread as well as the message thread, so it must stay free of component
// access.
int failedCount()
{
    return zell::pluginScanState().getFailed().size();
}
} // namespace

void BrowserPanel::scanSystem()
{
    scanPluginsInPath (zell::browser::systemVst3Folders());
}

void BrowserPanel::scanFolder()
{
    // The chooser has to live as long as its asynchronous dialog. The callback holds a second
    // reference, so it survives even if the member is replaced, while the safe pointer covers a
    // panel deleted in the meantime. A cancelled dialog gives an empty file, which is not a
    // directory, so no scan starts.
    chooser = std::make_shared<juce::FileChooser> ("Choose a folder to scan for plugins");
    juce::Component::SafePointer<BrowserPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe, keep = chooser] (const juce::FileChooser& done)
                          {
                              const auto folder = done.getResult();

                              if (safe != nullptr && folder.isDirectory())
                                  safe->scanPluginsInPath (juce::FileSearchPath (folder.getFullPathName()));
                          });
}

void BrowserPanel::scanPluginsInPath (const juce::FileSearchPath& path)
{
    // runScan tests the flag too, but that would be too late here: prepareDirectoryScan would
    // already have been given the list a running scan is working on.
    if (scanRunning.load())
        return;

    auto& plugins = engine.getPluginManager();
    zell::pluginscan::prepareDirectoryScan (plugins.knownPluginList);
    // Copied into strings because the callers pass a temporary search path, which is gone before
    // the thread has finished.
    juce::StringArray folders;

    for (int i = 0; i < path.getNumPaths(); ++i)
        folders.add (path[i].getFullPathName());

    // The plugin manager is captured by reference and so must outlive the scan thread; the folders
    // are captured by value.
    runScan ([&plugins, folders]
             { zell::pluginscan::runDirectoryScan (plugins.knownPluginList, plugins.pluginFormatManager, folders); });
}

void BrowserPanel::retryFailedScan()
{
    if (scanRunning.load())
        return;

    auto& plugins = engine.getPluginManager();
    const auto files = zell::pluginscan::prepareRetry (plugins.knownPluginList);

    // With nothing to retry, the panel never enters its scanning state.
    if (files.isEmpty())
        return;

    runScan ([&plugins, files]
             { zell::pluginscan::runRetryScan (plugins.knownPluginList, plugins.pluginFormatManager, files); });
}

void BrowserPanel::runScan (std::function<void()> job)
{
    // Tests and sets the flag in one step; a second caller finds it already true and leaves
    // without touching the state below.
    if (scanRunning.exchange (true))
        return;

    auto& state = zell::pluginScanState();
    // cancelScan leaves this flag true, so it is cleared before the new job starts; otherwise an
    // old cancel would carry over.
    state.cancel = false;
    state.done = 0;
    state.total = 0;
    {
        // The name is a string, not an atomic, so it is written under the same lock that
        // timerCallback takes to read it.
        const juce::ScopedLock sl (state.lock);
        state.currentPlugin = {};
    }

    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program. The wait is short: the flag was cleared by a callback which that thread posted as
    // its last step.
    if (scanThread.joinable())
        scanThread.join();

    // Comes after the flag is set, because the visibility and layout code asks scanRunning which
    // controls to show.
    showScanState (true);
    auto& known = engine.getPluginManager().knownPluginList;
    // Created here and resolved inside the posted callback, both on the message thread. If the
    // panel has been deleted by then, the callback does nothing.
    juce::WeakReference<BrowserPanel> weak (this);

    scanThread = std::thread (
        [job = std::move (job), &known, weak]
        {
            juce::Thread::setCurrentThreadName ("Plugin scan");
            job();
            const auto knownCount = known.getNumTypes();
            const auto failed = failedCount();
            juce::MessageManager::callAsync (
                [weak, knownCount, failed]
                {
                    if (auto* panel = weak.get())
                        panel->onScanFinished (knownCount, failed);
                });
        });
}

void BrowserPanel::onScanFinished (int knownCount, int failed)
{
    zell::pluginscan::saveScanResults (engine.getPluginManager().knownPluginList);
    refreshPluginList();
    // The order matters. Saving and refreshing happen while the flag still keeps a new scan out;
    // the calls after this line need it false, since updatePluginStatus returns early and
    // updateRetryButton hides its button during a scan.
    scanRunning = false;
    showScanState (false);
    updatePluginStatus();
    updateRetryButton();
    resized();
    repaint();
    zell::Toast::showOnHost (zell::browser::scanCompleteText (knownCount, failed), 2200);
}

void BrowserPanel::cancelScan()
{
    // This is a request, not a stop: the scan ends when the job returns, and onScanFinished then
    // runs as usual, saving what was found. The button stays disabled until the next scan resets
    // it in showScanState.
    zell::pluginScanState().cancel = true;
    cancelScanButton.setButtonText ("Cancelling...");
    cancelScanButton.setEnabled (false);
}

void BrowserPanel::clearPluginList()
{
    zell::pluginscan::clearAll (engine.getPluginManager().knownPluginList);
    refreshPluginList();
    updatePluginStatus();
    updateRetryButton();
    repaint();
}

void BrowserPanel::saveFailedList()
{
    zell::failedplugins::save();
}

void BrowserPanel::loadFailedList()
{
    zell::pluginscan::loadFailedList();
}

juce::File BrowserPanel::failedListFile()
{
    return zell::failedplugins::listFile();
}

void BrowserPanel::showPluginControls()
{
    // Tab 1 is the plugins tab. During a scan the view selector, scan buttons and status label
    // stay visible there, while the progress controls take the list's place.
    const auto plugins = currentTab == 1;
    const auto scanning = scanRunning.load();

    for (auto* control : std::initializer_list<juce::Component*>{&pluginViewBox, &scanSystemButton, &scanFolderButton,
                                                                 &clearListButton, &pluginStatusLabel})
        control->setVisible (plugins);

    for (auto* control :
         std::initializer_list<juce::Component*>{&scanTitleLabel, scanProgressBar.get(), &cancelScanButton})
        control->setVisible (plugins && scanning);

    pluginList.setVisible (plugins && !scanning);
    retryFailedButton.setVisible (plugins && !scanning && failedCount() > 0);
}

void BrowserPanel::showScanState (bool scanning)
{
    scanSystemButton.setEnabled (!scanning);
    scanFolderButton.setEnabled (!scanning);
    clearListButton.setEnabled (!scanning);
    scanSystemButton.setButtonText (scanning ? "Scanning..." : "Scan System");
    showPluginControls();

    if (scanning)
    {
        cancelScanButton.setButtonText ("Cancel");
        cancelScanButton.setEnabled (true);
        retryFailedButton.setVisible (false);
        scanProgress = 0.0;
        // Set directly because updatePluginStatus returns at once during a scan. From here the
        // timer rewrites the text about 15 times a second.
        pluginStatusLabel.setText ("Scanning plugins...", juce::dontSendNotification);
        pluginStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffeceef2));
        startTimer (66);
    }
    else
    {
        stopTimer();
    }

    resized();
}

void BrowserPanel::timerCallback()
{
    scanProgress = zell::pluginscan::currentProgress();
    auto& state = zell::pluginScanState();
    juce::String name;
    {
        // Held just long enough to copy the name; the label is updated outside the lock, so the
        // scan thread does not wait for interface work.
        const juce::ScopedLock sl (state.lock);
        name = state.currentPlugin;
    }

    pluginStatusLabel.setText (name.isNotEmpty() ? "Scanning: " + name : juce::String ("Scanning plugins..."),
                               juce::dontSendNotification);
    scanProgressBar->repaint();
}

void BrowserPanel::updatePluginStatus()
{
    if (scanRunning.load())
        return;

    const auto failed = failedCount();
    pluginStatusLabel.setText (
        zell::browser::pluginStatusText (engine.getPluginManager().knownPluginList.getNumTypes(), failed),
        juce::dontSendNotification);
    pluginStatusLabel.setColour (juce::Label::textColourId, juce::Colour (failed > 0 ? 0xffe0a848 : 0xffeceef2));
}

void BrowserPanel::updateRetryButton()
{
    const auto failed = failedCount();
    retryFailedButton.setButtonText (zell::browser::retryButtonText (failed));
    // Set before resized, as layOutPluginsTab reserves a strip for this button only when it is
    // visible.
    retryFailedButton.setVisible (failed >= 1 && currentTab == 1 && !scanRunning.load());
    resized();
}

void BrowserPanel::layOutPluginsTab (juce::Rectangle<int> area)
{
    const auto width = getWidth();
    // Each removeFrom call shrinks the area, so the order of the calls is the stacking order:
    // changing it moves controls, and the list or the progress block gets what is left.
    pluginViewBox.setBounds (area.removeFromTop (26).reduced (4, 2));

    auto buttons = area.removeFromBottom (30);
    scanSystemButton.setBounds (buttons.removeFromLeft (width / 2).reduced (4, 2));
    scanFolderButton.setBounds (buttons.reduced (4, 2));
    clearListButton.setBounds (area.removeFromBottom (26).reduced (4, 2));

    if (retryFailedButton.isVisible())
        retryFailedButton.setBounds (area.removeFromBottom (26).reduced (4, 2));

    if (!scanRunning.load())
    {
        if (pluginStatusLabel.isVisible())
            pluginStatusLabel.setBounds (area.removeFromTop (22).reduced (4, 1));

        pluginList.setBounds (area);
        return;
    }

    // Centres the progress block, counted as 150 high: with 400 left, it moves down by 125. Under
    // 150 the sum turns negative, and the clamp keeps the block at the top.
    area.removeFromTop (juce::jlimit (0, area.getHeight(), (area.getHeight() - 150) / 2));
    scanTitleLabel.setBounds (area.removeFromTop (34).reduced (6, 0));
    area.removeFromTop (6);
    pluginStatusLabel.setBounds (area.removeFromTop (24).reduced (6, 0));
    area.removeFromTop (10);
    // The x position is absolute in the panel, giving margins of 24 on both sides; a panel
    // narrower than 48 gets width 0 rather than a negative one.
    scanProgressBar->setBounds (area.removeFromTop (22).withX (24).withWidth (juce::jmax (0, width - 48)));
    area.removeFromTop (12);
    cancelScanButton.setBounds (area.removeFromTop (34).withX (40).withWidth (juce::jmax (0, width - 80)));
}
