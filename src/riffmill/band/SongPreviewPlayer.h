#pragma once

#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontSpread.h"
#include "plugins/SoundFontSynth.h"
#include "riffmill/band/BandEvent.h"
#include "riffmill/band/BandMidiReader.h"
#include "riffmill/band/FeatureAudio.h"
#include "riffmill/band/LaneStrip.h"
#include "riffmill/band/LivePathTrial.h"
#include "riffmill/band/MasterFx.h"
#include "riffmill/band/PerformTakes.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace engine
{
class Edit;
class Engine;
class NullAudioIODevice;
class TempoSequence;
class TransportControl;
} // namespace engine

namespace riffmill
{
struct BandMix;
}

/** The Riffmill band's own player: a callback of the engine's device hub beside project playback, so the band
    sounds whether or not the project plays. It plays rendered bands (MIDI files in memory) on seven SoundFont
    synthesisers (a main one and one per lane) or a lane's instrument; it loops a block, queues the next at a bar
    line, drops in fills and endings, plays an intro then the song, and follows the project transport.

    The message thread (and, for the live notes, the MIDI input thread) hands work to the audio thread through a
    mailbox under one spin lock that the audio thread only tries, once a block; single values are atomics. The
    audio thread never locks, allocates or frees: lists and synthesisers it replaces go back through the mailbox
    and are freed by the next operation on the message thread.

    Driven without an audio thread (the Null device in manual mode), each block renders its seven sources as jobs of
    the engine's render thread pool, and a run of blocks asked for at once is rendered ahead in stretches of at least
    2,048 frames, one job per source for each; live, the first playing blocks after each device setup try both ways,
    and the sources go on the pool only when that measured faster than the audio thread alone (LivePathTrial).

    Threads: message thread unless a method says otherwise. */
class SongPreviewPlayer : public juce::AudioIODeviceCallback
{
public:
    /** The fonts come from the cache (the process's own by default, whose default is gm.sf2 beside the program). */
    explicit SongPreviewPlayer (engine::Engine&, zell::SoundFontCache* fonts = nullptr);
    ~SongPreviewPlayer() override;

    static constexpr int numLanes = 6;
    static constexpr int leadChannel = 6;
    static constexpr int drumChannel = zell::SoundFontSynth::drumChannel;

    /** Loads the band SoundFont when none is loaded and registers with the device hub once; false when no
        SoundFont loads (nothing is posted then). */
    bool ensureStarted();

    /** The new current block from its start, repeating whole bars (barSeconds 0: no bar grid). */
    void playLoop (const juce::MemoryBlock& midiFile, double barSeconds);
    /** Whether the current block repeats; one that does not stops 1.5 s after its length. */
    void setLooping (bool shouldLoop);
    /** The next block, taking over at the next bar line with every note released. */
    void queueLoop (const juce::MemoryBlock& midiFile);
    /** The next block, taking over in the next audio block at the same time modulo its length, held notes chased. */
    void queueLoopNow (const juce::MemoryBlock& midiFile);
    /** Stops block playback, releasing every note. */
    void stopBand();
    /** A fill, or an ending (the band stops 1.5 s after it). */
    void queueFill (const juce::MemoryBlock& midiFile, bool ending);
    /** The intro once, then the main block (repeating when looping). */
    void playIntroThenLoop (const juce::MemoryBlock& intro, const juce::MemoryBlock& main, double barSeconds,
                            bool looping);
    /** Replaces the current block at the first of the times (seconds from the block start) after the play
        position, notes chased. */
    void replaceAtBoundary (const juce::MemoryBlock& midiFile, std::vector<double> switchTimes);

    /** Plays in beats, following the edit's transport and tempo (loop and bar lengths in beats, 0 for none). The edit
        must outlive the synced playback: call stopSynced before deleting it. */
    void playSynced (const juce::MemoryBlock& midiFile, engine::Edit&, double loopBeats, double barBeats);
    /** The next synced block, taken over at the transport's next bar line. */
    void queueSynced (const juce::MemoryBlock& midiFile);
    /** Stops synced playback and lets the edit go: on return the audio thread no longer reads it. */
    void stopSynced();

    /** [any thread] Every channel silenced at once in the next block; playback goes on. */
    void panic() noexcept;

    void setChannelMuted (int channel, bool muted);
    /** Controller 7 for a channel, clamped to 0..127. */
    void setChannelVolume (int channel, int value);
    /** The lead channel's General MIDI program; -1 releases the lead and drops later lead notes. */
    void setLeadProgram (int program);
    /** [MIDI input thread] A note of the player's own on the lead channel (velocity 0 for a note-off). */
    void postLeadNote (bool on, int note, int velocity);
    /** [MIDI input thread] A drum pad hit on the drum channel (note 0..127, velocity 1..127). */
    void postDrumHit (int note, int velocity, bool on);

    /** [any thread] 0..1, applied to every block's output. */
    void setMasterGain (float gain) noexcept;
    float getMasterGain() const noexcept { return masterGain.load(); }

    //==================================================================================================================
    // The band's mix: each lane through its strip (low cut, equaliser, compressor, the bass ducking under the kick, a
    // send to the shared band reverb), then the master effects and the master gain. Every value is an atomic stored
    // here, clamped, and read by the audio thread once a block.

    /** Stores every lane's strip values, the bass ducking and the band reverb's type and size, clamped. */
    void applyBandMix (const riffmill::BandMix&);

    /** A lane's strip values (0..5). */
    band::LaneStrip::Values getLaneMix (int lane) const noexcept;
    bool isBassDucked() const noexcept { return duckBass.load(); }
    int getBandReverbType() const noexcept { return reverbType.load(); }
    int getBandReverbSize() const noexcept { return reverbSize.load(); }

    /** The master effects; the main window and the master effects window set them. */
    band::MasterFx masterFx;

    //==================================================================================================================
    // Perform takes: the band's output as a 24-bit stereo WAV written on the "PerformRec" thread, and every note the
    // band and the player sound as a MIDI file. The note take's clock starts when the band starts.

    /** Starts an audio take into the file at the device rate, ending a running one first; fails, naming the file,
        when it cannot be written (no take runs then). */
    juce::Result startAudioTake (const juce::File&);
    /** Ends the audio take, its file complete; the file's path, empty when no take ran. */
    juce::String stopAudioTake();

    /** Starts capturing notes afresh; the take's clock starts with the band. */
    void startNoteTake();

    struct NoteTakeSaved
    {
        enum Outcome
        {
            written,
            nothingCaptured,
            failed
        };

        Outcome outcome = nothingCaptured;
        juce::String error; ///< names the file when it could not be written
    };

    /** Ends capturing and writes the notes as a type-1 MIDI file at the tempo (20..400 BPM); notes still held end at
        the take's end. After a failed write the notes are kept, so a second save elsewhere writes them all. */
    NoteTakeSaved saveNoteTake (const juce::File&, double bpm);

    static juce::String takeTrackName (int channel) { return band::takeTrackName (channel); }

    /** [any thread] An audio take runs or notes are being captured. */
    bool isTakeRecording() const noexcept { return audioTakeOn.load() || capturing.load(); }

    /** [any thread] The largest output sample since the last call, reset to 0. */
    float takePeakLevel() noexcept { return peakLevel.exchange (0.0f); }

    static constexpr int noteTakeCapacity = 262144;

    /** Chooses the band SoundFont: false, changing nothing, for an empty, missing or unloadable file; otherwise
        remembered, and swapped in at the next block when the band already plays. */
    bool setBandSoundFont (const juce::File& font);
    juce::String getBandSoundFont() const;

    /** Gives a lane (0..5) an instrument (null for none) in place of its SoundFont synthesiser; it gets the lane's
        notes on MIDI channel 1, no program changes, and controller 7 only as a gain. The old one is deleted here
        once the audio thread has left it. The key says which rig sound the instrument is (kept only beside an
        instrument), so an unchanged rig loads nothing again. */
    void setLaneInstrument (int lane, std::unique_ptr<juce::AudioProcessor>, const juce::String& displayName,
                            const juce::String& key = {});
    juce::String getLaneInstrumentName (int lane) const;
    juce::String getLaneInstrumentKey (int lane) const { return laneKeys[lane]; }
    /** The lane's instrument, null for none or another lane. */
    const juce::AudioProcessor* getLaneInstrument (int lane) const;

    /** Block playback runs (not set by synced playback). */
    bool isPlaying() const noexcept { return playingFlag.load(); }

    /** The lane of a band channel: 0 Pad, 1 Bass, 2 Piano, 3 Guitar, 4 Melody, 9 Drums -> 0..5; -1 for others. */
    static int laneForChannel (int channel) noexcept;

    /** Whether blocks run by hand on the Null device render their sources side by side (the default) or one after
        another, as live; the sound is the same. */
    void setOfflineParallel (bool shouldRenderInParallel) noexcept { offlineParallel.store (shouldRenderInParallel); }

    /** Where blocks run by hand render side by side, how many synthesisers the pad lane's notes spread over (see
        zell::SoundFontSpread): 0 (the default) as zell::SoundFontSpread::countFor chooses, 1 to keep the pad on one
        (sound sample for sample that of live playing). Spread, the pad sums to one synthesiser's within a
        fraction of the 24-bit step. */
    void setPadSynths (int count) noexcept { padSynths.store (count); }

    /** How many synthesisers the pad's notes were spread over in the last block run by hand (1 for none), and how
        many of its notes had their first block corrected since the spread was made (for tests; read while no block
        runs). */
    int getPadSynthsInUse() const noexcept { return padSpreading ? padSpread->getNumSynths() : 1; }
    int getPadNotesCorrected() const noexcept { return padSpread != nullptr ? padSpread->getNotesCorrected() : 0; }

    /** [any thread] Live, whether the trial since the device last started has ended, and whether it chose the
        render pool. */
    bool hasChosenLivePath() const noexcept { return livePathChosen.load(); }
    bool rendersOnPoolLive() const noexcept { return livePool.load(); }

    /** Keeps the time each of the next callbacks takes, in microseconds, up to capacity of them (for tools that
        report the audio thread's cost). Call while no block runs. */
    void measureCallbacks (int capacity);
    /** The times kept so far; call while no block runs, or accept a list that is a block behind. */
    std::vector<float> getCallbackTimes() const;

    //==================================================================================================================
    // Feature audio: the recordings a rendered band names ("ZBAU" references), opened when a block is read, played
    // stretched to the song's tempo and resampled to the device on feature channels 5, 8, 13 and 14, and retired
    // once no block has used them for a minute.

    static constexpr int maxFeatureSources = 32;
    static constexpr juce::uint32 featureRetireMilliseconds = 60000;

    /** The millisecond counter recordings are aged by: juce::Time::getMillisecondCounter unless set (tests set their
        own). Called on both threads; set while no block runs. */
    void setMillisecondClock (std::function<juce::uint32()> clock);

    /** Recordings open now, and retired ones not yet freed. */
    int getNumFeatureSources() const;
    int getNumRetiredFeatureSources() const noexcept { return (int)retiredFeatures.size(); }

    /** [any thread] Audio callbacks that did work. */
    juce::uint64 getCallbackCount() const noexcept { return callbackCounter.load(); }

    /** What the player sends its sound sources, told on the audio thread as it happens (tests and meters). */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void noteSent (int /*channel*/, int /*note*/, int /*velocity 0 = off*/) {}
        virtual void controllerSent (int /*channel*/, int /*number*/, int /*value*/) {}
        virtual void programSent (int /*channel*/, int /*program*/) {}
        virtual void channelReleased (int /*channel*/) {}
        virtual void channelSilenced (int /*channel*/) {}
        virtual void everythingReleased() {}
        virtual void synthsReset() {}
    };

    /** Set while no block runs. */
    void setListener (Listener* l) noexcept { listener = l; }

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override {}

private:
    struct LiveNote
    {
        bool on = false;
        int note = 0, velocity = 0;
    };

    struct SynthSet
    {
        std::unique_ptr<zell::SoundFontSynth> main;
        std::array<std::unique_ptr<zell::SoundFontSynth>, numLanes> lanes;
    };

    struct LaneInstrumentSlot
    {
        std::unique_ptr<juce::AudioProcessor> processor;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer emptyMidi;
        int blockSize = 1024;
        double sampleRate = 48000.0;
    };

    struct ChaseSet
    {
        float velocity[16][128];
        int program[16];
        int controller[16][128];
        void clear() noexcept;
    };

    struct Mailbox
    {
        juce::SpinLock lock;
        std::unique_ptr<SynthSet> synths; // pending when synthsPending, else one the audio thread gave back
        bool synthsPending = false;
        bool stop = false;
        struct
        {
            BandEventList events;
            double length = 0, bar = 0;
            bool pending = false;
        } loop;
        struct
        {
            BandEventList intro, main;
            double introLength = 0, mainLength = 0, bar = 0;
            bool looping = true, pending = false;
        } intro;
        struct
        {
            bool value = true, pending = false;
        } looping;
        struct
        {
            BandEventList events;
            double length = 0;
            bool immediate = false, pending = false;
        } queued;
        struct
        {
            BandEventList events;
            double length = 0;
            std::vector<double> times;
            bool pending = false;
        } swap;
        struct
        {
            BandEventList events;
            engine::Edit* edit = nullptr;
            engine::TransportControl* transport = nullptr;
            engine::TempoSequence* tempo = nullptr;
            double loopBeats = 0, barBeats = 0;
            bool pending = false;
        } syncedStart;
        struct
        {
            BandEventList events;
            bool pending = false;
        } syncedNext;
        bool syncedStop = false;
        struct
        {
            BandEventList events;
            double length = 0;
            bool ending = false, pending = false;
        } fill;
        std::vector<std::pair<int, bool>> mutes;
        std::vector<std::pair<int, int>> volumes;
        int leadProgram = -1;
        bool leadProgramPending = false;
        std::vector<LiveNote> leadNotes, drumHits;
    };

    // Playback state: the audio thread's alone once the mailbox handed it over.
    struct Playback
    {
        BandEventList current, queued, fill, resume, swap;
        size_t eventIndex = 0;
        juce::int64 position = 0;
        double length = 0, queuedLength = 0, fillLength = 0, resumeLength = 0, swapLength = 0;
        bool playing = false, looping = true;
        double barLength = 0, barIndex = 0;
        bool queuedPending = false, queuedImmediate = false, fillPending = false, fillIsEnding = false;
        bool oneShotActive = false, oneShotIsEnding = false, swapPending = false;
        std::vector<double> swapTimes;
        double nextSwapTime = -1;
        int leadProgram = -1;
    };

    struct Synced
    {
        bool active = false, started = false;
        engine::TransportControl* transport = nullptr;
        engine::TempoSequence* tempo = nullptr;
        double loopBeats = 0, barBeats = 0;
        BandEventList events, next;
        size_t index = 0;
        bool nextPending = false;
        double cycleOrigin = 0, lastBarStart = -1.0e18, lastPosition = -1.0e18, lastBeat = -1.0e18;
    };

    engine::Engine& engine;
    zell::SoundFontCache& fonts;
    Listener* listener = nullptr;

    std::unique_ptr<SynthSet> synths;
    zell::SharedSoundFontPtr bandFont;
    double sampleRate = 44100.0;
    bool registered = false;
    juce::String bandFontPath;
    mutable juce::SpinLock pathLock;

    Playback play;
    Synced synced;
    std::atomic<engine::Edit*> syncedEdit{nullptr};
    std::atomic<bool> playingFlag{false}, panicRequested{false};
    std::atomic<juce::uint64> callbackCounter{0};
    std::atomic<float> masterGain{1.0f};
    std::atomic<int> muteMask{0};
    std::array<float, 16> channelVolume;
    std::array<int, 16> lastProgram;
    std::unique_ptr<ChaseSet[]> chase; // two sets: before and after a switch

    std::array<std::unique_ptr<LaneInstrumentSlot>, numLanes> laneSlots;
    std::array<std::atomic<LaneInstrumentSlot*>, numLanes> laneSlotPointers;
    std::array<LaneInstrumentSlot*, numLanes> laneSlotSeen{}, blockSlots{};
    std::array<juce::MidiBuffer, numLanes> laneMidi;
    static constexpr int laneMidiBytes = 16384;
    bool laneMidiReserved = false;
    juce::StringArray laneNames, laneKeys;

    // One pair of work lists per source (main first), sized when the device starts; then the band reverb's bus.
    std::vector<std::vector<float>> work;
    std::array<std::vector<float>, 2> reverbBus;
    int workCapacity = 0;
    std::atomic<engine::NullAudioIODevice*> nullDevice{nullptr};
    std::atomic<bool> offlineParallel{true};
    LivePathTrial liveTrial; // audio thread; reset when the device starts
    std::atomic<bool> livePathChosen{false}, livePool{false};
    std::unique_ptr<float[]> callbackTimes;
    int callbackTimesCapacity = 0;
    std::atomic<int> numCallbackTimes{0};

    Mailbox mailbox;

    // The band mix (SongPreviewPlayerMix.cpp): the message thread stores the values, the rest is the audio thread's,
    // prepared while no block runs.
    std::array<band::LaneStrip, numLanes> strips;
    std::atomic<bool> duckBass{false};
    std::atomic<int> reverbType{0}, reverbSize{45};
    band::KickDucker ducker;
    std::array<float, numLanes> laneSend{};
    juce::Reverb bandReverb;
    band::MasterChain masterChain;
    bool effectsPrepared = false;

    void prepareEffects (double rate, int blockSize);
    void treatLane (int lane, float* left, float* right, int n, bool instrument) noexcept;
    void mixBandReverb (int count) noexcept;
    void hitKick (float velocity) noexcept;
    void meterAndTake (float* const* outputs, int numOutputs, int offset, int n) noexcept;

    // Takes (SongPreviewPlayerTakes.cpp). The audio thread reaches the audio take through its atomic pointer, marking
    // the time it holds it, so stopping waits for that moment only and the audio thread never waits.
    juce::TimeSliceThread recordThread{"PerformRec"};
    std::unique_ptr<band::AudioTakeWriter> audioTake;
    std::atomic<band::AudioTakeWriter*> liveTake{nullptr};
    std::atomic<bool> takeInUse{false}, audioTakeOn{false};
    std::atomic<float> peakLevel{0.0f};

    std::atomic<bool> capturing{false}, takeStarted{false};
    std::atomic<juce::int64> takeClock{0};
    juce::SpinLock noteLock;
    std::vector<band::TakeEvent> takeEvents;
    std::array<std::array<juce::uint8, 128>, 16> heldNotes{};

    void recordNote (bool on, int channel, int note, int velocity) noexcept;
    void recordHeldNotesOff (int channel) noexcept;
    void startTakeClockIfWaiting() noexcept;
    void playNote (int channel, int note, float velocity) noexcept;

    // Feature audio (SongPreviewPlayerFeatures.cpp). Slots are owned here and published to the audio thread by
    // their atomic pointers; a retired source is freed once the callback counter has passed its stamp by two.
    struct RetiredFeature
    {
        std::unique_ptr<FeatureSource> source;
        juce::uint64 counter = 0;
    };

    std::vector<std::unique_ptr<FeatureSource>> featureSources;
    std::array<std::atomic<FeatureSource*>, maxFeatureSources> featureSlots;
    std::vector<RetiredFeature> retiredFeatures;
    std::array<FeatureChannel, 16> featureChannels;
    std::array<std::vector<float>, 2> featureMix, featureWork;
    std::atomic<int> featureWorkSize{0};
    bool featureMixed = false;
    std::function<juce::uint32()> millisecondClock;

    juce::uint32 nowMilliseconds() const noexcept;
    BandEventList readBlock (const juce::MemoryBlock&, double& length);
    void openFeatureSources (const std::vector<FeatureReference>&, BandEventList&);
    void freeRetiredFeatures();
    void touchFeatures (const BandEventList&) noexcept;
    void renderFeatureBlock (const BandEvent&, int n, int& playedChannels) noexcept;
    void renderFeatureTails (int n, int playedChannels, bool clearFirst) noexcept;
    void renderFeature (FeatureChannel&, FeatureSource&, float* left, float* right, int count) noexcept;
    float featureGain (int channel) const noexcept;

    // Posting
    template <typename Store>
    void postBlock (const juce::MemoryBlock&, Store&&);
    void postQueued (const juce::MemoryBlock&, bool immediate);
    void collectReturned();
    std::unique_ptr<SynthSet> makeSynthSet (const zell::SharedSoundFontPtr&, double rate) const;
    void selectStartPrograms (SynthSet&) const;
    bool waitForCallbacks (int count, int maxMilliseconds) const;

    // Audio thread: mailbox and state machine (SongPreviewPlayerCallback.cpp)
    void takeMailbox() noexcept;
    void runSynced (int n) noexcept;
    void runBlockPlayback (int n) noexcept;
    void applyEvent (const BandEvent&) noexcept;
    size_t chaseState (double t, const BandEventList&, ChaseSet&) noexcept;
    size_t walkApplying (double t, const BandEventList&, ChaseSet&) noexcept;
    void switchNotes (const ChaseSet& before, const ChaseSet& after, int mutes, bool recorded) noexcept;
    void startDrumsAndLead() noexcept;
    void panicNow() noexcept;

    // Audio thread: sound sources (SongPreviewPlayerSources.cpp)
    zell::SoundFontSynth* synthForChannel (int channel) const noexcept;
    LaneInstrumentSlot* instrumentForChannel (int channel) const noexcept;
    void noteOn (int channel, int note, float velocity) noexcept;
    void noteOff (int channel, int note) noexcept;
    void controller (int channel, int number, int value) noexcept;
    void programChange (int channel, int program) noexcept;
    void channelNotesOff (int channel) noexcept;
    void releaseAllNotes() noexcept;
    void allNotesOff() noexcept;
    void resetSynths() noexcept;
    void sendToInstruments (int number, int value) noexcept;
    void addLaneMidi (int lane, const juce::MidiMessage&) noexcept;
    void renderSources (int n, bool playing) noexcept;
    void renderSource (int source, int n, int offset = 0) noexcept;
    void writeOutput (float* const* outputs, int numOutputs, int offset, int n, int from = 0) noexcept;

    // Offline stretches (SongPreviewPlayerStretch.cpp): on the Null device run by hand, when a run of blocks is
    // asked for at once, the block logic runs for a stretch of them ahead with every synthesiser command kept per
    // source and stamped with its block; each source then replays its commands and renders the whole stretch as one
    // job of the pool, and the blocks are handed out from it. The sound is that of block by block.
    enum SourceOp : juce::uint8
    {
        opNoteOn,
        opNoteOff,
        opController,
        opProgram,
        opMelodicProgram,
        opRelease,
        opSoundsOff,
        opReset,
        opKick // not a synthesiser's: the bass lane's ducking
    };

    struct SourceCommand
    {
        int block;
        SourceOp op;
        juce::int8 channel;
        juce::int16 a, b;
    };

    static constexpr int stretchFrames = 4096, maxStretchBlocks = 64, commandsPerSource = 16384;
    std::array<std::vector<SourceCommand>, 1 + numLanes> deferred;
    std::array<int, 1 + numLanes> deferredCount{}, renderedBlocks{};
    std::array<bool, maxStretchBlocks> stretchPlaying{}, stretchFeatures{};
    std::array<std::vector<float>, 2> stretchFeatureMix;
    bool deferring = false;
    int deferBlock = 0, stretchBlockSize = 0, stretchBlocks = 0, stretchServed = 0, stretchRun = 0;

    // The pad lane's spread, run by hand only: chosen at each callback's start, made (there: no audio thread waits)
    // for the pad synthesiser it spreads, and kept while that stays. Its commands go to the spread, which renders in
    // place of the pad synthesiser.
    std::atomic<int> padSynths{0};
    std::unique_ptr<zell::SoundFontSpread> padSpread;
    zell::SoundFontSpread::HeldNotes padHeld{};
    juce::uint32 synthGeneration = 0, padSpreadGeneration = 0, padSpreadFailedGeneration = 0;
    bool padSpreading = false;

    void choosePadSpread() noexcept;
    void spreadOp (const SourceCommand&, int at) noexcept;
    void renderPadSpread (float* left, float* right, int n) noexcept;

    void synthOp (zell::SoundFontSynth&, SourceOp, int channel, int a = 0, int b = 0) noexcept;
    static void applyOp (zell::SoundFontSynth&, const SourceCommand&) noexcept;
    int sourceOf (const zell::SoundFontSynth*) const noexcept;
    zell::SoundFontSynth* synthOfSource (int source) const noexcept;
    void catchUp (int source, int uptoBlock) noexcept;
    int stretchLength (int n) const noexcept;
    void renderStretch (int n, int blocks) noexcept;
    void runBlockLogic (int n) noexcept;
    void prepareStretch();
    void prepareInstrument (LaneInstrumentSlot&, double rate, int blockSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongPreviewPlayer)
};
