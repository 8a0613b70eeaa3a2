#pragma once

#include "engine/EditItemID.h"
#include "engine/recording/RecordingFifo.h"
#include "engine/recording/RecordingThumbnailManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace engine
{
/** The "Recording" thread of one recording: every 5 ms it drains each input's RecordingFifo into 24-bit WAV files
    at the device rate, one file per target track and loop pass.

    Chunks land at the edit position they carry; what the audio thread had to drop is written as silence, so the
    take stays aligned. About once a second each file's header is brought up to date and the file flushed, so a
    file cut off by a crash reads up to then. A write error (a full disk) ends that file, keeps what was written and
    is reported (hasFailedToWrite turns true at once). Files are written without a buffer of their own, so a header
    never counts audio that did not reach the disk. With loop recording every pass's file starts at the loop start,
    and the next pass's file is opened ahead, before the wrap.

    Threads: the constructor, addSource, start, finish and the getters on the message thread; the rest runs on its
    own thread.
*/
class RecordingWriter : private juce::Thread
{
public:
    struct Target
    {
        EditItemID trackID;
        juce::String baseName; // the file name before its date, from makeRecordingBaseName
    };

    /** One file of a take: where its first frame sits in the edit, and how many frames were written. */
    struct Pass
    {
        juce::File file;
        juce::int64 startSample = 0, numFrames = 0;
    };

    /** What one input recorded onto one track, pass by pass. */
    struct Take
    {
        EditItemID trackID;
        juce::String deviceID;
        std::vector<Pass> passes;
    };

    /** loopStartSample is where every pass's file starts when loopRecording. */
    RecordingWriter (const juce::File& folder, double sampleRate, bool loopRecording, juce::int64 loopStartSample,
                     RecordingThumbnailManager* thumbnails = nullptr);
    ~RecordingWriter() override;

    /** Adds an input and opens its first file for each target; fails, naming the folder, when a file cannot be made. */
    juce::Result addSource (std::shared_ptr<RecordingFifo>, const juce::String& deviceID, std::vector<Target>);

    void start();

    /** Writes what the FIFOs still hold, closes every file and ends the thread. After timeoutMs it gives up on what
        is left (counted as dropped) and closes the files with what they have. */
    void finish (int timeoutMs);

    /** After finish: the takes, in the order the sources and targets were added. */
    std::vector<Take> getTakes() const;

    /** The file being written for a track (the latest pass), {} when none. */
    juce::File getCurrentFile (const juce::String& deviceID, EditItemID trackID) const;

    /** The files of a track's passes so far, oldest first (one without loop recording). */
    juce::Array<juce::File> getPassFiles (const juce::String& deviceID, EditItemID trackID) const;

    /** Write errors, one sentence each. */
    juce::StringArray getErrors() const;

    /** [any] Whether a file could no longer be written (a full disk): from then on that take records nothing. */
    bool hasFailedToWrite() const noexcept { return writeFailed.load(); }

    /** Overruns of every FIFO (including what finish gave up on) and the highest fill seen, in frames. */
    int getNumOverruns() const;
    int getHighestFifoFill() const;

    /** [any] Whether every FIFO has been written out. */
    bool hasCaughtUp() const noexcept;

    /** Holds the thread back from writing, so tests can make the FIFOs overflow. */
    void setPausedForTesting (bool shouldPause) noexcept { paused.store (shouldPause); }

private:
    struct OpenFile
    {
        juce::File file;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::FileOutputStream* stream = nullptr; // owned by writer
    };

    struct TargetState
    {
        Target target;
        OpenFile current, spare;
        int pass = -1;
        juce::int64 nextSample = 0;
        RecordingThumbnailManager::Thumbnail::Ptr thumbnail; // the pass's, when thumbnails are fed
        std::vector<Pass> passes;
        bool failed = false;
    };

    struct Source
    {
        std::shared_ptr<RecordingFifo> fifo;
        juce::String deviceID;
        std::vector<TargetState> targets;
        int abandonedOverruns = 0;
    };

    void run() override;
    bool drain (Source&);
    void write (Source&, TargetState&, const RecordingFifo::Chunk&);
    bool writeFrames (TargetState&, const float* const* channels, int numFrames, const juce::AudioBuffer<float>& from,
                      int fromSample);
    bool writeSilence (TargetState&, juce::int64 numFrames, int numChannels);
    void startPass (Source&, TargetState&, const RecordingFifo::Chunk&);
    void closeCurrent (TargetState&);
    void flushAll();
    juce::Result open (OpenFile&, const juce::String& baseName, int numChannels);

    const juce::File folder;
    const double sampleRate;
    const bool loopRecording;
    const juce::int64 loopStartSample;
    RecordingThumbnailManager* thumbnails;

    mutable juce::CriticalSection lock; // guards the file names and results the message thread reads
    std::vector<std::unique_ptr<Source>> sources;
    juce::StringArray errors;

    juce::AudioBuffer<float> scratch, silence;
    std::atomic<bool> paused{false}, finishing{false}, giveUp{false}, writeFailed{false};
    juce::WaitableEvent finished;
    juce::uint32 lastFlush = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingWriter)
};

} // namespace engine
