#include "project/MainWindow.h"

#include "app/Settings.h"
#include "app/StartupLog.h"
#include "app/Toast.h"

namespace
{
/** The window's content until the docking layout exists: the program's window colour. */
class EmptyContent : public juce::Component
{
public:
    EmptyContent() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
};
} // namespace

MainWindow::MainWindow (engine::Engine& engine, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff1a1a1a), juce::DocumentWindow::allButtons, true)
    , projectManager (engine)
    , baseTitle (title)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (1024, 600, 32000, 32000);
    zell::startupLog ("  main window: members (project manager, recorders) made");

    setContentOwned (new EmptyContent(), false);
    zell::startupLog ("  main window: panels made");
    zell::Toast::host() = getContentComponent();

    projectManager.newProject();
    zell::startupLog ("  main window: new project made");

    const auto state = zell::settings::restoreWindowState ("main");
    if (state.isNotEmpty() && restoreWindowStateFromString (state))
    {
        setVisible (true);
    }
    else
    {
        centreWithSize (1280, 768);
        setVisible (true);
        setFullScreen (true);
    }

    zell::startupLog ("  main window: shown");

    // The question goes over the shown window; the autosave starts with it.
    juce::Component::SafePointer<MainWindow> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->projectManager.checkForRecoveryThenStartAutosave (self.getComponent());
        });
}

MainWindow::~MainWindow()
{
    zell::settings::saveWindowState ("main", getWindowStateAsString());

    // Toasts still fading live on the content; they go before it does.
    zell::Toast::deleteAllLiveToasts();
    clearContentComponent();
}

void MainWindow::openFilesFromOutside (const juce::StringArray& paths, int)
{
    for (const auto& path : paths)
        juce::Logger::writeToLog ("Opening from outside: " + path);

    if (onFilesFromOutside)
        onFilesFromOutside (paths);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
