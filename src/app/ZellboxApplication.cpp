#include "app/ZellboxApplication.h"

#include "app/EngineStartup.h"

#include "app/CrashReport.h"
#include "app/DataFolder.h"
#include "app/FailedPlugins.h"
#include "app/FreezeWatch.h"
#include "app/PluginScanner.h"
#include "app/SongModelConnection.h"
#include "app/StartupLog.h"
#include "app/Toast.h"
#include "app/UserGuide.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/DeviceProbe.h"
#include "project/TestSteps.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

ZellboxApplication::ZellboxApplication() = default;
ZellboxApplication::~ZellboxApplication() = default;

juce::String ZellboxApplication::ownExecutablePath()
{
    // The kernel's own link names the executable with every symbolic link resolved, however it was started, so two
    // starts of one program always agree on it.
    const auto linked = juce::File ("/proc/self/exe").getLinkedTarget();
    if (linked.existsAsFile())
        return linked.getFullPathName();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
}

juce::String ZellboxApplication::unquote (const juce::String& argument)
{
    if (argument.startsWithChar ('"') || argument.startsWithChar ('\''))
    {
        auto inner = argument.substring (1);
        if (inner.endsWithChar (argument[0]))
            inner = inner.dropLastCharacters (1);
        return inner;
    }
    return argument;
}

//==============================================================================
void ZellboxApplication::initialise (const juce::String&)
{
    const auto arguments = getCommandLineParameterArray();

    if (arguments.size() > 0 && arguments[0] == "--scan-plugin")
    {
        juce::MessageManager::callAsync ([this, arguments] { runPluginScanChild (arguments); });
        return;
    }

    if (const int guideSwitch = arguments.indexOf ("--write-user-guide"); guideSwitch >= 0)
    {
        writeUserGuideAndQuit (arguments, guideSwitch);
        return;
    }

    // First stage of the interactive start-up.
    zell::startupLog ("initialise");

    // A desktop logout (SIGTERM), Ctrl+C (SIGINT) or a closed terminal (SIGHUP) closes the program as its window does.
    quitSignals = std::make_unique<zell::platform::QuitSignals> ([this] (int) { quitSignalReceived(); });

    // The longest step of the start-up, so it begins first; a start that hands over to a running instance ends
    // before it is needed.
    zell::startLoadingDefaultSoundFont();
    auto fontSearch = ZellLookAndFeel::searchFontsInBackground (SplashWindow::plainTexts (getApplicationVersion()),
                                                                SplashWindow::title);
    zell::connectSongModel();

    if (zell::isPortableInstall())
        copiedItems = zell::copyLibraryForPortableFirstRun();

    zell::setCrashReportVersion (getApplicationVersion());
    zell::installCrashReportHandler();

    if (const char* crashTest = std::getenv ("ZELLBOX_TEST_CRASH");
        crashTest != nullptr && juce::String (crashTest) == "1")
        zell::raiseTestCrash();

    // The channel is claimed before anything else is made, so a second start moments later always hands over.
    claimHandOverChannel();

    if (auto runningInstance = connectToRunningInstance())
    {
        // Connecting asks the running instance to come to the front; paths, when there are any, follow.
        const auto paths = filesFromCommandLine (arguments);
        runningInstance->sendAndClose (paths.isEmpty() ? juce::StringArray()
                                                       : makeHandOver (ownExecutablePath(), paths));
        handOverListener = nullptr;
        quit();
        return;
    }

    // This process is the running instance from here on; a start that handed over logs no shut-down of its own.
    interactive = true;

    // The audio devices are listed while the display connects and the splash shows; the engine opens one later.
    engine::DeviceProbe::start();

    // An instance that held the channel but went away without answering (it was closing) leaves it free again.
    if (handOverListener->isClaimedElsewhere())
        claimHandOverChannel();

    // Linux has no message filter between privilege levels: file drops and the hand-over arrive as they are.

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fputs ("Zellbox needs a graphical display: DISPLAY is not set or the display cannot be opened.\n", stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    fontSearch.join();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    splash = std::make_unique<SplashWindow> (getApplicationVersion());
    splash->show();
    zell::startupLog ("splash made");

    // The splash is drawn now, as the rest of the start-up keeps the message thread busy until the main window. The
    // drawing waits in the display connection's buffer until something sends it: asking where the mouse is needs
    // the server's answer, so it sends everything before it.
    if (auto* peer = splash->getPeer())
        peer->performAnyPendingRepaintsNow();

    juce::Desktop::getMousePosition();

    juce::MessageManager::callAsync ([this] { startEngineAndMainWindow(); });
}

void ZellboxApplication::startEngineAndMainWindow()
{
    mainWindow = nullptr;

    // Before any plugin loads: what crashed or stopped the last run stays off in every project opened now.
    for (const auto& plugin : zell::failedplugins::loadAtStartUp())
        juce::Logger::writeToLog ("Plugin turned off: " + plugin.file + ": " + plugin.reason);

    zell::EngineStartOptions options;
    options.afterDevices = [this] (engine::Engine& e)
    {
        outputWatchdog = nullptr;
        outputFollower = nullptr;
        outputFollower = std::make_unique<zell::DefaultOutputFollower> (e.getDeviceManager().deviceManager);
        outputWatchdog = std::make_unique<zell::AudioOutputWatchdog> (e);
    };
    engine = zell::startEngine (options);
    zell::applyStoredUiScale();

    mainWindow = std::make_unique<MainWindow> ("Zellbox " + getApplicationVersion(), *engine);
    zell::startupLog ("main window made");

    // As with the splash: the window's map waits in the display connection's buffer until something sends it.
    juce::Desktop::getMousePosition();

    if (const char* steps = std::getenv (zell::TestSteps::environmentVariable); steps != nullptr && *steps != 0)
        zell::TestSteps::start (*mainWindow, juce::String::fromUTF8 (steps));

    zell::startFreezeWatch();

    if (copiedItems > 0)
        juce::Timer::callAfterDelay (2500, [] { zell::Toast::showOnHost (zell::portableCopyToastText(), 2200); });

    splash = nullptr;

    for (const auto& message : handOversBeforeTheWindow)
        handOverReceived (message);
    handOversBeforeTheWindow.clear();

    // The files open as soon as the window has run the steps its construction posted (the recovery offer first),
    // with no fixed wait on top.
    const auto paths = filesFromCommandLine (getCommandLineParameterArray());
    if (!paths.isEmpty())
    {
        juce::MessageManager::callAsync (
            [this, paths]
            {
                if (mainWindow != nullptr)
                    mainWindow->openFilesFromOutside (paths, 0);
            });
    }
}

void ZellboxApplication::systemRequestedQuit()
{
    quit();
}

void ZellboxApplication::shutdown()
{
    // The other modes, and a start that handed over, make none of what follows and log none of it.
    const auto log = [this] (const char* step)
    {
        if (interactive)
            zell::startupLog (step);
    };
    log ("shutdown");

    zell::stopFreezeWatch();

    // No hand-over after this point.
    handOverListener = nullptr;

    const int exitCode = getApplicationReturnValue();
    startShutdownGuard (exitCode);

    splash = nullptr;
    outputWatchdog = nullptr;
    outputFollower = nullptr;
    log ("output guards deleted");

    if (engine != nullptr)
        zell::stopEngine (*engine);

    mainWindow = nullptr;
    log ("main window deleted");
    engine = nullptr;
    log ("engine deleted");

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Ends here: static destructors and the framework's own shut-down after this hook do not run.
    _exit (exitCode);
}

void ZellboxApplication::startShutdownGuard (int exitCode, int seconds)
{
    std::thread (
        [exitCode, seconds]
        {
            std::this_thread::sleep_for (std::chrono::seconds (seconds));
            _exit (exitCode);
        })
        .detach();
}

void ZellboxApplication::quitSignalReceived()
{
    if (mainWindow == nullptr)
    {
        quit();
        return;
    }

    // Whatever box is open (a message, or the question an earlier signal's close asked) is answered as cancelled,
    // so the close can ask afresh rather than wait behind it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    mainWindow->closeAfterQuitSignal();
}

//==============================================================================
void ZellboxApplication::runPluginScanChild (const juce::StringArray& arguments)
{
    // Too few arguments write nothing; either way the child ends through the normal shut-down.
    zell::writePluginScanResult (arguments);
    setApplicationReturnValue (0);
    quit();
}

void ZellboxApplication::writeUserGuideAndQuit (const juce::StringArray& arguments, int switchIndex)
{
    bool written = false;

    if (switchIndex + 1 < arguments.size())
    {
        const auto folder =
            juce::File::getCurrentWorkingDirectory().getChildFile (unquote (arguments[switchIndex + 1]));
        written = folder.createDirectory().wasOk() && zell::writeUserGuideFolder (folder);
    }

    if (!written)
        std::fputs ("Zellbox: the user guide could not be written.\n", stderr);

    setApplicationReturnValue (written ? 0 : 1);
    juce::MessageManager::callAsync ([] { quit(); });
}

//==============================================================================
juce::StringArray ZellboxApplication::filesFromCommandLine (const juce::StringArray& arguments)
{
    juce::StringArray paths;

    for (const auto& argument : arguments)
    {
        const auto text = unquote (argument).trim();

        if (text.isEmpty() || text.startsWith ("--") || !text.startsWithChar ('/'))
            continue;

        const juce::File file (text);
        if (!file.existsAsFile())
            continue;

        paths.addIfNotAlreadyThere (file.getFullPathName(), false);
    }
    return paths;
}

juce::StringArray ZellboxApplication::makeHandOver (const juce::String& ownPath, const juce::StringArray& paths)
{
    juce::StringArray fields;
    fields.add ("ZellboxOpenFiles");
    fields.add (ownPath);
    fields.addArray (paths);
    return fields;
}

std::optional<juce::StringArray> ZellboxApplication::pathsFromHandOver (const juce::StringArray& message,
                                                                        const juce::String& ownPath)
{
    // Executable paths differ by case on Linux, so only the very same path may hand files over.
    if (message.size() <= 2 || message[0] != "ZellboxOpenFiles" || message[1] != ownPath)
        return std::nullopt;

    juce::StringArray paths;
    for (int i = 2; i < message.size(); ++i)
        if (message[i].isNotEmpty())
            paths.add (message[i]);
    return paths;
}

void ZellboxApplication::claimHandOverChannel()
{
    handOverListener = nullptr;
    handOverListener = std::make_unique<zell::platform::InstanceChannel::Listener> (
        juce::File (ownExecutablePath()), [this] (const juce::StringArray& message) { handOverReceived (message); });
}

std::unique_ptr<zell::platform::InstanceChannel::Connection> ZellboxApplication::connectToRunningInstance()
{
    if (handOverListener == nullptr || !handOverListener->isClaimedElsewhere())
        return nullptr;

    // The instance that holds the channel may be a moment away from listening.
    return zell::platform::InstanceChannel::connectToRunningInstance (juce::File (ownExecutablePath()), 5000);
}

void ZellboxApplication::bringMainWindowToFront()
{
    if (mainWindow == nullptr)
        return;

    if (mainWindow->isMinimised())
        mainWindow->setMinimised (false);
    mainWindow->toFront (true);
}

void ZellboxApplication::actionListenerCallback (const juce::String&)
{
    bringMainWindowToFront();
}

void ZellboxApplication::handOverReceived (const juce::StringArray& message)
{
    if (mainWindow == nullptr)
    {
        handOversBeforeTheWindow.add (message);
        return;
    }

    bringMainWindowToFront();

    if (const auto paths = pathsFromHandOver (message, ownExecutablePath()); paths && !paths->isEmpty())
        mainWindow->openFilesFromOutside (*paths, 0);
}
