#include "project/MainWindow.h"

#include "app/AboutBox.h"
#include "app/NoSoundPanel.h"
#include "app/Settings.h"
#include "app/UpdateCheck.h"
#include "app/UserGuide.h"
#include "app/WindowFunctions.h"
#include "engine/model/Edit.h"
#include "mixer/AudioDeviceSettingsPanel.h"
#include "platform/CallSlot.h"
#include "platform/WebBrowser.h"
#include "tracks/TempoMapPanel.h"

void MainWindow::wireToolWindows()
{
    auto& bar = dockingRoot->getTransportBar();

    bar.onShowAudioSettings = [this] { showAudioSettings(); };
    bar.onShowNoSoundCheck = [this] { showNoSoundCheck(); };
    bar.onShowMasterMeter = [this] (bool show) { showMasterMeter (show); };
    bar.isMasterMeterShown = [this] { return masterMeterWindow != nullptr; };
    bar.onShowMidiMonitor = [this] { showMidiMonitor(); };
    bar.onTempoAndTimeSignature = [this] { showTempoMap(); };

    bar.onShowUserGuide = [] { zell::openUserGuide(); };
    bar.onCheckForUpdates = [] { zell::updates::run (zell::applicationVersion(), true); };
    bar.isUpdateCheckOn = [] { return zell::updates::isEnabled(); };
    bar.onToggleUpdateCheck = [] { zell::updates::setEnabled (!zell::updates::isEnabled()); };
    bar.onShowAbout = [this]
    {
        zell::AboutBox::show (zell::applicationVersion(), zell::updates::forumAddress(), this,
                              [] (const juce::String& address) { return zell::platform::openInWebBrowser (address); });
    };
}

void MainWindow::showMasterMeter (bool show)
{
    zell::settings::setBool ("masterMeterOpen", show);

    if (!show)
    {
        if (masterMeterWindow != nullptr)
            zell::activateOwnerWindow (*masterMeterWindow);

        masterMeterWindow = nullptr;
        return;
    }

    if (masterMeterWindow != nullptr)
    {
        masterMeterWindow->toFront (false);
        return;
    }

    masterMeterWindow = std::make_unique<MasterMeterWindow> (engine, [this] { return projectManager.getEdit(); });
    zell::setOwnerWindow (*masterMeterWindow, *this);

    // The window cannot be deleted inside its own close button's handler.
    juce::Component::SafePointer<MainWindow> safeThis (this);
    masterMeterWindow->onClose = [safeThis]
    {
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->showMasterMeter (false);
            });
    };
    masterMeterWindow->toFront (false);
}

void MainWindow::showAudioSettings()
{
    if (audioSettingsWindow == nullptr)
    {
        auto* panel = new AudioDeviceSettingsPanel (engine, recorder);
        panel->onWhyNoSound = [this] { showNoSoundCheck(); };
        panel->rebuildMidiList();
        audioSettingsWindow = std::make_unique<PanelWindow> ("Audio & Input Settings", panel, 430, 500);
        zell::setOwnerWindow (*audioSettingsWindow, *this);
    }

    audioSettingsWindow->setVisible (true);
    audioSettingsWindow->toFront (true);
}

void MainWindow::showNoSoundCheck()
{
    if (noSoundWindow != nullptr)
    {
        if (auto* panel = dynamic_cast<zell::nosound::Panel*> (noSoundWindow->getContentComponent()))
            panel->refresh();

        noSoundWindow->setVisible (true);
    }
    else
    {
        // The panel lives in a window this one owns, so it never outlives what these capture; the edit and the
        // settings slot are asked for at each use.
        auto& bar = dockingRoot->getTransportBar();
        zell::nosound::Context context{engine, [this] { return projectManager.getEdit(); },
                                       [&bar] { zell::callSlot (bar.onShowAudioSettings); },
                                       [&bar] { return (bool)bar.onShowAudioSettings; }};
        noSoundWindow = std::make_unique<PanelWindow> ("Why is there no sound?",
                                                       new zell::nosound::Panel (std::move (context)), 560, 520);
        zell::setOwnerWindow (*noSoundWindow, *this);
    }

    noSoundWindow->toFront (true);
}

void MainWindow::showTempoMap()
{
    if (tempoMapWindow == nullptr)
    {
        auto* edit = projectManager.getEdit();

        if (edit == nullptr)
            return;

        // The panel holds the edit's tempo sequence: the window goes when the edit does (releaseEdit).
        auto* panel = new TempoMapPanel (engine);
        panel->setTempoSequence (&edit->tempoSequence);
        tempoMapWindow = std::make_unique<PanelWindow> (tempoMapTitle, panel, 470, 400);
        zell::setOwnerWindow (*tempoMapWindow, *this);
    }

    tempoMapWindow->setVisible (true);
    tempoMapWindow->toFront (true);
}

void MainWindow::showMidiMonitor()
{
    if (midiMonitorWindow == nullptr)
    {
        midiMonitorWindow = std::make_unique<zell::MidiMonitorWindow>();
        zell::setOwnerWindow (*midiMonitorWindow, *this);

        // Deleting the window closes the inputs its panel opened; that cannot happen inside its own close button's
        // handler, so the member lets go of it at once (the next use makes a new one) and the message loop deletes it.
        juce::Component::SafePointer<MainWindow> safeThis (this);
        midiMonitorWindow->onClose = [safeThis]
        {
            if (safeThis == nullptr || safeThis->midiMonitorWindow == nullptr)
                return;

            std::shared_ptr<zell::MidiMonitorWindow> closing (safeThis->midiMonitorWindow.release());
            zell::activateOwnerWindow (*closing);
            closing->setVisible (false);
            juce::MessageManager::callAsync ([closing] {}); // its last owner: the window goes once this has run
        };
    }

    midiMonitorWindow->toFront (true);
}
