#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioOutputWatchdog.h"
#include "app/DefaultOutputFollower.h"
#include "app/SplashWindow.h"
#include "engine/Engine.h"
#include "app/ZellLookAndFeel.h"
#include "platform/InstanceChannel.h"
#include "platform/QuitSignals.h"
#include "project/MainWindow.h"

#include <optional>

/** The one application object of Zellbox: chooses the mode from the command line, keeps one interactive
    instance per executable, starts the program in two stages and ends it in order. Message thread. */
class ZellboxApplication : public juce::JUCEApplication, private juce::ActionListener
{
public:
    ZellboxApplication();
    ~ZellboxApplication() override;

    const juce::String getApplicationName() override { return "Zellbox"; }
    const juce::String getApplicationVersion() override { return ZELLBOX_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The second start-up stage: engine, devices, guards and the main window. */
    void startEngineAndMainWindow();

    /** The existing files that the command line names, as full paths, in order and without repeats. */
    static juce::StringArray filesFromCommandLine (const juce::StringArray& arguments);

    /** The paths of a hand-over message, when the message is one that this executable accepts. */
    static std::optional<juce::StringArray> pathsFromHandOver (const juce::StringArray& message,
                                                               const juce::String& ownExecutablePath);

    /** The fields a second start sends: "ZellboxOpenFiles", its executable's path and one path a field. */
    static juce::StringArray makeHandOver (const juce::String& ownExecutablePath, const juce::StringArray& paths);

    /** An argument with a leading quote and its closing quote removed. */
    static juce::String unquote (const juce::String& argument);

    /** This executable's full path, every symbolic link resolved. Any thread. */
    static juce::String ownExecutablePath();

    /** Starts the detached thread that ends the process with the exit code once the time is up, whatever the other
        threads are doing, so a shut-down that hangs (a driver, a plugin, a thread that does not stop) still ends. */
    static void startShutdownGuard (int exitCode, int seconds = shutdownGuardSeconds);

    static constexpr int shutdownGuardSeconds = 20;

private:
    /** Claims the single-instance channel and listens on it, unless another process holds it. */
    void claimHandOverChannel();
    /** A connection to the running instance of this executable, when another process has claimed the channel. */
    std::unique_ptr<zell::platform::InstanceChannel::Connection> connectToRunningInstance();

    /** A plain request to come to the front. */
    void actionListenerCallback (const juce::String& message) override;
    /** A hand-over; held until the main window is made when it comes earlier. */
    void handOverReceived (const juce::StringArray& message);
    void runPluginScanChild (const juce::StringArray& arguments);
    void writeUserGuideAndQuit (const juce::StringArray& arguments, int switchIndex);
    void bringMainWindowToFront();
    /** A quit signal: closes the main window as its close button does (it may ask about unsaved changes first). */
    void quitSignalReceived();

    ZellLookAndFeel lookAndFeel;
    std::unique_ptr<SplashWindow> splash;
    int copiedItems = 0;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<zell::DefaultOutputFollower> outputFollower;
    std::unique_ptr<zell::AudioOutputWatchdog> outputWatchdog;
    std::unique_ptr<zell::platform::QuitSignals> quitSignals;
    /** Set once this process is the running interactive instance; only then is the shut-down logged. */
    bool interactive = false;
    std::unique_ptr<zell::platform::InstanceChannel::Listener> handOverListener;
    juce::Array<juce::StringArray> handOversBeforeTheWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZellboxApplication)
};
