#include "project/RiffmillBinder.h"

#include "app/PanelWindow.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "project/RiffmillSketchPanel.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/BandPlayerSettings.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/model/Song.h"
#include "riffmill/ui/BandMixWindow.h"
#include "riffmill/ui/MasterFxWindow.h"
#include "riffmill/ui/PerformPanel.h"
#include "riffmill/ui/RiffmillWindow.h"
#include "tracks/TransportBar.h"

#include <optional>

namespace
{
/** The Riffmill panel as the main window keeps the project's song in it. */
class PanelSketchLink : public RiffmillSketchPanel
{
public:
    explicit PanelSketchLink (RiffmillNativePanel& p)
        : panel (p)
    {
    }

    void loadSketchJson (const juce::String& json) override { panel.loadSketchJson (json); }
    void startFreshForProject() override { panel.startFreshForProject(); }
    void saveSketch() override { panel.saveSketch(); }
    juce::String sketchToJson() const override { return panel.sketchToJson(); }

private:
    RiffmillNativePanel& panel;
};

/** The band SoundFont chosen in the settings; none for an empty or relative path, which names no file. */
std::optional<juce::File> chosenBandSoundFont()
{
    const auto path = zell::settings::getString ("arrangerSoundFont", {});

    if (!juce::File::isAbsolutePath (path))
        return std::nullopt;

    return juce::File (path);
}
} // namespace

RiffmillBinder::RiffmillBinder (engine::Engine& engineToUse, juce::DocumentWindow& window, TransportBar& bar,
                                ChordInputListener& listener, std::function<void (bool asNewFile)> saveProject,
                                std::function<void (const riffmill::Bed&)> sendBandToProject)
    : engine (engineToUse)
    , mainWindow (window)
    , transportBar (bar)
    , save (std::move (saveProject))
    , sendBand (std::move (sendBandToProject))
    , chordInput (listener)
{
}

RiffmillNativePanel* RiffmillBinder::getPanel() noexcept
{
    if (auto* window = dynamic_cast<RiffmillWindow*> (riffmillWindow.get()))
        return &window->getPanel();

    return nullptr;
}

RiffmillBinder::~RiffmillBinder() = default;

void RiffmillBinder::fillSlots()
{
    transportBar.onOpenRiffmill = [this] { openWindow(); };
}

void RiffmillBinder::openWindow()
{
    if (riffmillWindow != nullptr)
    {
        riffmillWindow->setVisible (true);
        riffmillWindow->toFront (true);
        zell::callSlot (showSketchIn, sketchLink.get());
        return;
    }

    // A closed window still waiting for its deletion goes first, so its sketch is saved before the new panel reads it.
    closedWindow = nullptr;

    // The band's player first: its synthesisers load before the window shows.
    if (bandPlayer == nullptr)
    {
        bandPlayer = std::make_unique<SongPreviewPlayer> (engine);

        // A font that does not load leaves the default, which ensureStarted loads.
        if (const auto font = chosenBandSoundFont())
            bandPlayer->setBandSoundFont (*font);

        applyBandPlayerSettings (*bandPlayer, zell::settings::getDouble);
        bandPlayer->ensureStarted();
    }

    auto window = std::make_unique<RiffmillWindow>();
    zell::setOwnerWindow (*window, mainWindow);
    window->onClose = [this] (RiffmillWindow*) { closeWindow(); };
    auto& panel = window->getPanel();
    riffmillWindow = std::move (window);

    zell::callSlot (fillProjectHooks, panel);
    fillPanelSlots (panel);
    fillPadSlots (panel);
    fillPerformSlots (panel);
    laneInstruments.fillPanelSlots (panel);

    // An instrument that failed for an earlier window is tried again.
    panel.onBandRigChanged = [this] { loadLaneInstruments(); };
    failedLaneInstrumentKeys.fill ({});
    loadLaneInstruments();

    riffmillWindow->toFront (true);
    sketchLink = std::make_unique<PanelSketchLink> (panel);
    zell::callSlot (showSketchIn, sketchLink.get());
}

void RiffmillBinder::stopBand()
{
    if (bandPlayer == nullptr)
        return;

    bandPlayer->stopSynced();
    bandPlayer->stopBand();
}

void RiffmillBinder::loadLaneInstruments()
{
    auto* panel = getPanel();

    if (bandPlayer == nullptr || panel == nullptr)
        return;

    bandlanes::loadInto (*bandPlayer, engine, panel->getLibraryState().bandRig, failedLaneInstrumentKeys,
                         [] (const juce::String& message) { zell::Toast::showOnHost (message, 4000); });
}

void RiffmillBinder::fillPanelSlots (RiffmillNativePanel& panel)
{
    panel.onSaveProject = [this] { save (false); };
    panel.onSaveProjectAs = [this] { save (true); };
    // The band lands after the send's button has returned, from a copy of its own; a band of no tracks is dropped.
    panel.onSendBed = [safeWindow = juce::Component::SafePointer<juce::Component> (&mainWindow),
                       send = sendBand] (const riffmill::Bed& bed)
    {
        if (bed.trackCount == 0)
            return;

        juce::MessageManager::callAsync (
            [safeWindow, send, bed]
            {
                if (safeWindow != nullptr)
                    zell::callSlot (send, bed);
            });
    };

    bandPlayer->setMasterGain ((float)juce::jlimit (0.0, 1.0, zell::settings::getDouble ("rmMasterGain", 0.75)));
    // The player goes before the window when the main window closes: the hooks look for it each time.
    // The preview loops at the band's own length, not at whole bars of its first tempo, which a section of another
    // tempo would leave: the playhead and a band queued for the next pass count on that length.
    panel.onPlayBandMidi = [this] (const juce::MemoryBlock& midi)
    {
        if (bandPlayer != nullptr)
            bandPlayer->playLoop (midi, 0.0);
    };
    panel.onStopAllPlayback = [this] { stopBand(); };
    panel.isBandPlaying = [this] { return bandPlayer != nullptr && bandPlayer->isPlaying(); };
    panel.onLaneMute = [this] (int channel, bool muted)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setChannelMuted (channel, muted);
    };
    panel.onLaneLevel = [this] (int channel, int level)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setChannelVolume (channel, level);
    };
    panel.onSetBandLooping = [this] (bool looping)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setLooping (looping);
    };
    panel.onQueueBandMidi = [this] (const juce::MemoryBlock& midi)
    {
        if (bandPlayer != nullptr)
            bandPlayer->queueLoop (midi);
    };
    // Same timing, new notes: the playing band takes them over at its next bar line without stopping.
    panel.onSwapSongMidi = [this] (const juce::MemoryBlock& midi, const std::vector<double>& barTimes)
    {
        if (bandPlayer != nullptr)
            bandPlayer->replaceAtBoundary (midi, barTimes);
    };
    // The band plays the mix of the song on screen, a sketch's saved one from its opening on.
    panel.onBandMixChanged = [this, &panel]
    {
        if (bandPlayer != nullptr)
            bandPlayer->applyBandMix (panel.getState().song.bandMix);
    };
    panel.onBandMixChanged();
    panel.onOpenBandMix = [this] { openBandMix(); };
}

void RiffmillBinder::openBandMix()
{
    auto* panel = getPanel();

    if (bandPlayer == nullptr || panel == nullptr)
        return;

    if (bandMixWindow == nullptr)
    {
        bandMixWindow = std::make_unique<BandMixWindow> (*panel, *bandPlayer, [this] { openMasterFx(); });
        zell::setOwnerWindow (*bandMixWindow, *riffmillWindow);
    }

    bandMixWindow->setVisible (true);
    bandMixWindow->toFront (true);
}

void RiffmillBinder::openMasterFx()
{
    if (bandPlayer == nullptr)
        return;

    // The old window goes after the new one stands, so the desktop never loses its place between them.
    auto window = std::make_unique<MasterFxWindow> (*bandPlayer);
    std::swap (window, masterFxWindow);
    window = nullptr;
    masterFxWindow->setVisible (true);
    masterFxWindow->toFront (true);
}

void RiffmillBinder::closeWindow()
{
    // The lane instrument window belongs to the Riffmill window: its sound goes into the rig while the panel stands.
    laneInstruments.closeLaneInstrumentWindow();

    // The window's own close callback is still running: it is hidden now and deleted once that has returned.
    closedWindow = std::move (riffmillWindow);

    if (closedWindow == nullptr)
        return;

    // The project's song is taken from the panel while it stands.
    zell::callSlot (showSketchIn, nullptr);
    sketchLink = nullptr;

    // The Perform screen lives on the closed window's panel.
    performPanel = nullptr;

    // The pad window goes with the window that owns it; pads and chords stop being matched and named.
    padMappingPanel = nullptr;
    padMappingWindow = nullptr;
    zell::callSlot (stopLiveBand);
    chordInput.stopListening();
    stopBand();

    // The band mix edits the closed window's song: the next window's FX button makes one for its own.
    bandMixWindow = nullptr;

    // The lanes fall back to their SoundFont sounds; the next window loads the rig's instruments again.
    if (bandPlayer != nullptr)
        for (int lane = 0; lane < SongPreviewPlayer::numLanes; ++lane)
            bandPlayer->setLaneInstrument (lane, nullptr, {});

    masterFxWindow = nullptr;
    zell::activateOwnerWindow (*closedWindow);
    closedWindow->setVisible (false);

    juce::MessageManager::callAsync (
        [this, safeWindow = juce::Component::SafePointer<juce::Component> (&mainWindow)]
        {
            if (safeWindow != nullptr)
                closedWindow = nullptr;
        });
}
