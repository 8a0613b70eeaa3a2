/*
 * Supplies the recorder tests with an AudioRecorder on a simulated audio device, and with an
 * instrument that logs the MIDI reaching a track. The fixture's constructor registers the
 * instrument type; startRecorder() must then run before a test uses the recorder, the edit or the
 * keyboards. From there tests add tracks, drive the recorder and compare plain text: routing()
 * lists the input destinations and describe() the logged MIDI. Messages the recorder would show
 * land in warnings and notices, and pumpUntil() waits for results that arrive through the message
 * loop.
 */
#pragma once

#include "app/Settings.h"
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/recording/RecordingTestSupport.h"
#include "tracks/AudioRecorder.h"

#include <map>

namespace recordertest
{
/** A test-only instrument that keeps every MIDI message it receives with its source. Type "testMidiLog". */
class MidiLogPlugin : public engine::Plugin
{
public:
    explicit MidiLogPlugin (const engine::PluginCreationInfo& info)
        : engine::Plugin (info)
    {
    }

    // Listeners are told here, while the MidiLogPlugin part of the object still exists.
    ~MidiLogPlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testMidiLog";
    juce::String getName() const override { return "Test MIDI Log"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    bool isSynth() override { return true; }
    bool takesMidiInput() override { return true; }

    void applyToBuffer (const engine::PluginRenderContext& c) override
    {
        // The buffer pointer may be null for a block, which then adds nothing.
        if (c.bufferForMidiMessages != nullptr)
            for (const auto& e : *c.bufferForMidiMessages)
                if (const auto n = count.load(); n < (int)events.size())
                {
                    // The event is written before the count is raised, so a reader that goes by
                    // count sees finished entries only. Once 4096 events are stored, later ones
                    // are dropped.
                    events[(size_t)n] = e;
                    count.store (n + 1);
                }
    }

    /** What arrived so far, as "noteOff 1 60" / "cc 3 64 0" lines. */
    juce::StringArray describe() const
    {
        juce::StringArray lines;

        for (int i = 0; i < count.load(); ++i)
        {
            const auto& e = events[(size_t)i];

            // JUCE counts a note-on with velocity 0 as a note-off, so it is listed as "noteOff"
            // here and must be tested before isNoteOn(). Messages that are neither notes nor
            // controllers are stored but give no line.
            if (e.isNoteOff())
                lines.add ("noteOff " + juce::String (e.getChannel()) + " " + juce::String (e.getNoteNumber()));
            else if (e.isController())
                lines.add ("cc " + juce::String (e.getChannel()) + " " + juce::String (e.getControllerNumber()) + " " +
                           juce::String (e.getControllerValue()));
            else if (e.isNoteOn())
                lines.add ("noteOn " + juce::String (e.getChannel()) + " " + juce::String (e.getNoteNumber()));
        }

        return lines;
    }

    // A fixed size lets the audio thread append without allocating.
    std::array<engine::MidiMessageArray::Event, 4096> events{};
    std::atomic<int> count{0};
};

/** The recorder bound to an edit on the Null device in manual mode with three inputs and two virtual keyboards; its
    alerts and notices are kept instead of shown. The edit's file sits in the song's Recordings folder, as the
    project manager places it. */
struct RecorderFixture : public engine::test::RecordingFixture
{
    RecorderFixture()
    {
        // Tests start from default settings, whatever an earlier run left in the file.
        zell::settings::settingsFile().deleteFile();
        // Without this registration the plugin cache could not create the type by name, as
        // addTrack() does for an instrument track.
        engine.getPluginManager().createBuiltInType ({MidiLogPlugin::xmlTypeName,
                                                      [] (const engine::PluginCreationInfo& info)
                                                      { return engine::Plugin::Ptr (new MidiLogPlugin (info)); }});
    }

    ~RecorderFixture() override
    {
        // The recorder's hooks capture this fixture and write to warnings, notices and processed.
        // Those members are declared after the recorder and would be destroyed before it, so it is
        // released here while they still exist.
        recorder.reset();
        zell::settings::settingsFile().deleteFile();
    }

    juce::File getRecordingsFolder() const { return getSongFolder().getChildFile ("Recordings"); }

    void startRecorder (int numInputs = 3)
    {
        start (0, 0, numInputs);
        // The track made by start() is removed so that the edit holds just the tracks a test adds.
        // The pointer is cleared as well, so it does not keep the removed track.
        edit->deleteTrack (track.get());
        track = nullptr;
        const auto editFile = getRecordingsFolder().getChildFile ("project.tracktionedit");
        // The file is captured by value because the edit calls this after startRecorder() has
        // returned.
        edit->setEditFileRetriever ([editFile] { return editFile; });

        auto& devices = engine.getDeviceManager();
        keysA = &devices.createVirtualMidiInput ("Keys A");
        keysB = &devices.createVirtualMidiInput ("Keys B");

        recorder = std::make_unique<AudioRecorder> (engine);
        // The hooks are in place before the edit is attached, so a message raised by attaching is
        // kept too.
        recorder->showWarning = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + ": " + message); };
        recorder->showQuietNotice = [this] (const juce::String& message) { notices.add (message); };
        recorder->onRecordingProcessed = [this] { ++processed; };
        recorder->setEdit (edit.get());
        recorder->applyInputSettings();
    }

    /** Opens the Null device again with another number of inputs: every input object is made anew. */
    void reopenDevice (int numInputs)
    {
        auto& devices = engine.getDeviceManager();
        auto setup = devices.deviceManager.getAudioDeviceSetup();
        // With the default channels in use, the device manager would choose the inputs itself and
        // ignore the mask set below. For numInputs = 2 the mask has bits 0 and 1.
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, numInputs, true);
        // An empty string means success. A failed ASSERT leaves this helper only; the calling test
        // goes on.
        ASSERT_TRUE (devices.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        devices.rescanDeviceLists();
        // The old device pointer is out of date after the rescan, so the base fixture's member is
        // fetched again.
        device = devices.getNullDevice();
        ASSERT_NE (device, nullptr);
    }

    engine::AudioTrack& addTrack (const juce::String& name, bool instrument = false)
    {
        // New tracks go after the last one; in an edit without tracks getLast() is null and the
        // track becomes the first.
        auto added = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        added->setName (name);

        // The log goes to index 0 because logOf() looks at the first plugin.
        if (instrument)
            added->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (MidiLogPlugin::xmlTypeName, {}), 0);

        return *added;
    }

    engine::AudioTrack* findTrack (const juce::String& name) const
    {
        // With duplicate names the first match in track order is returned.
        for (auto* t : edit->getAudioTracks())
            if (t->getName() == name)
                return t;

        return nullptr;
    }

    static MidiLogPlugin& logOf (engine::AudioTrack& t)
    {
        // Valid only for tracks added with instrument = true: the cast result is dereferenced
        // without a check.
        return *dynamic_cast<MidiLogPlugin*> (t.pluginList.getPlugins().getFirst());
    }

    /** Every destination as "<track> <- <device>", with " (rec)" when it records, then "monitor <device>" for every
        audio input that is monitored; sorted. */
    juce::StringArray routing()
    {
        juce::StringArray lines;

        // Without a playback context the result is empty.
        if (auto* playback = edit->getCurrentPlaybackContext())
            for (auto* instance : playback->getAllInputs())
            {
                for (const auto& d : instance->getDestinations())
                {
                    // A target that is not an audio track is written as "?", so it still shows up
                    // in a comparison.
                    auto* target = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (d.targetID));
                    lines.add ((target != nullptr ? target->getName() : juce::String ("?")) + " <- " +
                               instance->owner.getDeviceID() + (d.recordEnabled ? " (rec)" : ""));
                }

                // An input with no wave device gives null here and gets no monitor line.
                if (const auto& wave = instance->getWaveInputDevice();
                    wave != nullptr && wave->getMonitorMode() == engine::MonitorMode::on)
                    lines.add ("monitor " + wave->getDeviceID());
            }

        // The sort is case-sensitive, so "Vox <- ..." comes before "monitor ...". Expected lists
        // must use that order.
        lines.sort (false);
        return lines;
    }

    /** Lines as one text, so a failure shows them. */
    static juce::String text (const juce::StringArray& lines) { return lines.joinIntoString (" | "); }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Runs the message loop until the condition holds, at most timeoutMs. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        // The condition is checked before each 20 ms of messages and once more after the deadline,
        // so a change made by the last pump still counts. A timeout of 0 checks once without
        // pumping.
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
             juce::Time::getMillisecondCounter() < end;)
        {
            if (condition())
                return true;

            pump (20);
        }

        return condition();
    }

    std::unique_ptr<AudioRecorder> recorder;
    engine::VirtualMidiInputDevice *keysA = nullptr, *keysB = nullptr;
    juce::StringArray warnings, notices;
    int processed = 0;
};
} // namespace recordertest
