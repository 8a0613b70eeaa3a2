/*
 * Moves recorded audio from each source's FIFO to disk on the "Recording" thread, with one WAV
 * file per target and loop pass. addSource opens the first files and must come before start. run
 * then drains the FIFOs in turns: write fills gaps with silence so that a file's length matches
 * edit time, and startPass changes files when a chunk brings a new pass number. finish lets the
 * thread empty the FIFOs, stops it and deletes files that got no audio. The lock covers what other
 * threads read meanwhile: passes, current files and errors.
 */
#include "engine/recording/RecordingWriter.h"

#include "engine/recording/RecordingFileNames.h"

namespace engine
{

namespace
{
constexpr int pollIntervalMs = 5;
constexpr juce::uint32 flushIntervalMs = 1000;
constexpr int bitsPerSample = 24;
} // namespace

RecordingWriter::RecordingWriter (const juce::File& f, double rate, bool loop, juce::int64 loopStart,
                                  RecordingThumbnailManager* thumbnailManager)
    : juce::Thread ("Recording")
    , folder (f)
    , sampleRate (rate)
    , loopRecording (loop)
    , loopStartSample (loopStart)
    , thumbnails (thumbnailManager)
    , scratch (2, RecordingFifo::maxChunkFrames)
    , silence (2, RecordingFifo::maxChunkFrames)
{
    silence.clear();
}

RecordingWriter::~RecordingWriter()
{
    finish (2000);
}

juce::Result RecordingWriter::open (OpenFile& f, const juce::String& baseName, int numChannels)
{
    // Drops whatever f held, closing its file, before a new name is looked for.
    f = {};
    auto file = makeRecordingFile (folder, baseName, juce::Time::getCurrentTime());
    // Unbuffered: what a failed write leaves on disk is then exactly what the header counts.
    auto stream = std::make_unique<juce::FileOutputStream> (file, 0);

    if (stream->failedToOpen())
        return juce::Result::fail ("Zellbox cannot write recordings into \"" + folder.getFullPathName() + "\": " +
                                   stream->getStatus().getErrorMessage() + ". Choose a folder you can write to.");

    auto* rawStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        rawStream, sampleRate, (unsigned int)numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        // The writer takes the stream over only on success, so it is still owned here. It is
        // closed before the delete, since an open file can't be deleted on Windows.
        stream.reset();
        file.deleteFile();
        return juce::Result::fail ("Zellbox cannot write a WAV file at " + juce::String (sampleRate, 0) + " Hz with " +
                                   juce::String (numChannels) + " channels into \"" + folder.getFullPathName() + "\".");
    }

    stream.release(); // the writer owns it now
    f.file = file;
    f.writer = std::move (writer);
    f.stream = rawStream;
    return juce::Result::ok();
}

juce::Result RecordingWriter::addSource (std::shared_ptr<RecordingFifo> fifo, const juce::String& deviceID,
                                         std::vector<Target> targets)
{
    // run walks the sources without the lock, so the list must not change once the thread is
    // going.
    jassert (!isThreadRunning());

    auto source = std::make_unique<Source>();
    source->fifo = std::move (fifo);
    source->deviceID = deviceID;

    for (auto& t : targets)
    {
        TargetState state;
        state.target = t;

        if (auto result = open (state.current, t.baseName, source->fifo->getNumChannels()); result.failed())
        {
            for (auto& made : source->targets)
            {
                made.current = {};
                made.current.file.deleteFile();
            }

            return result;
        }

        source->targets.push_back (std::move (state));
    }

    const juce::ScopedLock sl (lock);
    sources.push_back (std::move (source));
    return juce::Result::ok();
}

void RecordingWriter::start()
{
    lastFlush = juce::Time::getMillisecondCounter();
    startThread();
}

void RecordingWriter::finish (int timeoutMs)
{
    if (isThreadRunning())
    {
        // Set before notify, so the woken thread sees it on its next turn instead of sleeping out
        // the poll interval.
        finishing.store (true);
        notify();

        // A paused or slow thread may never signal finished; giveUp then ends run and drain early,
        // and the chunks left over are counted below.
        if (!finished.wait (timeoutMs))
            giveUp.store (true);

        // Waits without a limit, because the code below uses the files and the FIFOs' reading
        // side, which belong to the thread while it runs.
        stopThread (-1);
    }

    // Whatever the thread did not take is lost; say how much, and close every file with what it has.
    const juce::ScopedLock sl (lock);

    for (auto& source : sources)
    {
        if (!source->fifo->isEmpty())
        {
            RecordingFifo::Chunk chunk;

            // Each chunk left behind counts as one overrun, so getNumOverruns reports it along
            // with the pushes that were refused.
            while (source->fifo->pop (chunk, scratch))
                ++source->abandonedOverruns;
        }

        for (auto& t : source->targets)
        {
            closeCurrent (t);

            // A take that got no audio (a punch range never reached) leaves no empty file behind.
            if (t.passes.empty() && t.current.file != juce::File())
                t.current.file.deleteFile();

            // A pass can be entered in the list and still get no frames, for instance when its
            // first write fails.
            for (auto& pass : t.passes)
                if (pass.numFrames == 0)
                    pass.file.deleteFile();

            std::erase_if (t.passes, [] (const Pass& p) { return p.numFrames == 0; });
            t.spare.writer.reset();

            if (t.spare.file != juce::File())
                t.spare.file.deleteFile();

            t.spare = {};
        }
    }
}

void RecordingWriter::run()
{
    while (!threadShouldExit() && !giveUp.load())
    {
        bool wroteAll = true;

        if (!paused.load())
            for (auto& source : sources)
                wroteAll = drain (*source) && wroteAll;

        // Unsigned subtraction gives the right interval even when the millisecond counter wraps
        // round to 0.
        if (juce::Time::getMillisecondCounter() - lastFlush >= flushIntervalMs)
        {
            flushAll();
            lastFlush = juce::Time::getMillisecondCounter();
        }

        // Ends only after a turn that left the FIFOs empty; with more waiting, the loop goes round
        // again.
        if (finishing.load() && wroteAll && !paused.load())
        {
            const juce::ScopedLock sl (lock);

            for (auto& source : sources)
                for (auto& t : source->targets)
                    closeCurrent (t);

            finished.signal();
            return;
        }

        wait (pollIntervalMs);
    }
}

bool RecordingWriter::drain (Source& source)
{
    RecordingFifo::Chunk chunk;

    // A bounded amount per turn keeps the periodic flush going under heavy load.
    for (int i = 0; i < 256 && !giveUp.load(); ++i)
    {
        // One chunk is popped once and written to every target from scratch, so scratch must stay
        // unchanged until the last target is done.
        if (!source.fifo->pop (chunk, scratch))
            return true;

        for (auto& t : source.targets)
            write (source, t, chunk);
    }

    return source.fifo->isEmpty();
}

void RecordingWriter::startPass (Source& source, TargetState& t, const RecordingFifo::Chunk& chunk)
{
    const auto channels = source.fifo->getNumChannels();

    // A negative pass means no chunk has arrived yet, and the file opened by addSource is used.
    // Later passes need a new one.
    if (t.pass >= 0)
    {
        closeCurrent (t);

        // Normally opened ahead; only a failed or missing spare is opened now.
        OpenFile next = std::move (t.spare);
        t.spare = {};

        if (next.writer == nullptr)
            if (auto result = open (next, t.target.baseName, channels); result.failed())
            {
                const juce::ScopedLock sl (lock);
                errors.addIfNotAlreadyThere (result.getErrorMessage());
                // t.pass keeps its old value here, so the next chunk tries to open a file again;
                // the same message is listed once.
                t.failed = true;
                writeFailed.store (true);
                return;
            }

        const juce::ScopedLock sl (lock);
        t.current = std::move (next);
    }

    t.pass = chunk.pass;
    // A loop pass starts at the loop start even if its first chunk comes later: with the loop at
    // 48000 and a chunk at 50000, write adds 2000 silent frames first. A chunk at 40000 lies
    // before the loop, so the file starts there.
    t.nextSample = loopRecording ? juce::jmin (loopStartSample, chunk.editSample) : chunk.editSample;

    if (thumbnails != nullptr)
    {
        t.thumbnail = thumbnails->getThumbnailFor (t.current.file);
        t.thumbnail->reset (channels, sampleRate, (double)t.nextSample / sampleRate);
    }

    const juce::ScopedLock sl (lock);
    // Starts with no frames; writeFrames adds to this last entry, so it must exist before anything
    // is written for the pass.
    t.passes.push_back ({t.current.file, t.nextSample, 0});
}

void RecordingWriter::write (Source& source, TargetState& t, const RecordingFifo::Chunk& chunk)
{
    if (chunk.pass != t.pass)
    {
        // A failure lasts for its pass only, and a new pass gets a fresh try.
        t.failed = false;
        startPass (source, t, chunk);

        // Opens the next pass's file now, so that the loop boundary needn't wait for the disk. A
        // failure isn't reported here, because startPass tries again when the file is needed.
        if (loopRecording && !t.failed && t.spare.writer == nullptr)
            if (auto result = open (t.spare, t.target.baseName, source.fifo->getNumChannels()); result.failed())
                t.spare = {};
    }

    if (t.failed || t.current.writer == nullptr)
        return;

    const auto channels = source.fifo->getNumChannels();
    auto skip = (juce::int64)0;

    // Chunks the FIFO dropped show up as a jump in editSample. With nextSample at 10000 and a
    // chunk at 14096, 4096 silent frames keep the later audio in its place.
    if (chunk.editSample > t.nextSample)
    {
        if (!writeSilence (t, chunk.editSample - t.nextSample, channels))
            return;
    }
    else
    {
        skip = t.nextSample - chunk.editSample; // never expected: the audio thread moves forwards within a pass
    }

    if (skip >= chunk.numFrames)
        return;

    std::array<const float*, 2> pointers{};

    // For a mono source the second pointer stays null, and the writer reads just the one channel
    // it was made with.
    for (int ch = 0; ch < channels && ch < 2; ++ch)
        pointers[(size_t)ch] = scratch.getReadPointer (ch, (int)skip);

    writeFrames (t, pointers.data(), chunk.numFrames - (int)skip, scratch, (int)skip);
}

bool RecordingWriter::writeFrames (TargetState& t, const float* const* channels, int numFrames,
                                   const juce::AudioBuffer<float>& from, int fromSample)
{
    if (numFrames <= 0)
        return true;

    if (!t.current.writer->writeFromFloatArrays (channels, (int)t.current.writer->getNumChannels(), numFrames))
    {
        const juce::ScopedLock sl (lock);
        errors.add ("Zellbox could not write to \"" + t.current.file.getFullPathName() +
                    "\"; the disk may be full. The take keeps what was recorded up to then.");
        t.failed = true;
        writeFailed.store (true);
        // Closes the file at once, so the frames written so far stay readable; write skips this
        // target until the pass changes.
        closeCurrent (t);
        return false;
    }

    t.nextSample += numFrames;

    const juce::ScopedLock sl (lock);

    // Before the addition below, numFrames is the position of this block in the take: after a
    // first block of 4096, the second is added at 4096.
    if (t.thumbnail != nullptr)
        t.thumbnail->addBlock (t.passes.back().numFrames, from, fromSample, numFrames);

    t.passes.back().numFrames += numFrames;
    return true;
}

bool RecordingWriter::writeSilence (TargetState& t, juce::int64 numFrames, int numChannels)
{
    std::array<const float*, 2> pointers{silence.getReadPointer (0), silence.getReadPointer (1)};
    juce::ignoreUnused (numChannels);

    while (numFrames > 0)
    {
        // A gap of 10000 frames goes out as 4096, 4096 and 1808, and writeFrames moves nextSample
        // forward each time.
        const auto n = (int)juce::jmin ((juce::int64)silence.getNumSamples(), numFrames);

        if (!writeFrames (t, pointers.data(), n, silence, 0))
            return false;

        numFrames -= n;
    }

    return true;
}

void RecordingWriter::closeCurrent (TargetState& t)
{
    // Deleting the writer brings the header up to date and closes the file.
    t.current.writer.reset();
    // The stream belonged to the writer and is gone with it. The file name stays, since finish and
    // getCurrentFile still use it.
    t.current.stream = nullptr;
}

void RecordingWriter::flushAll()
{
    for (auto& source : sources)
        for (auto& t : source->targets)
            if (t.current.writer != nullptr)
            {
                // Brings the WAV header up to date before the stream is flushed, so a take cut
                // short by a crash is readable up to about the last flush.
                t.current.writer->flush();
                t.current.stream->flush();
            }
}

std::vector<RecordingWriter::Take> RecordingWriter::getTakes() const
{
    // The passes are copied under the lock, so the caller gets a consistent snapshot even while
    // the thread adds frames.
    const juce::ScopedLock sl (lock);
    std::vector<Take> takes;

    for (auto& source : sources)
        for (auto& t : source->targets)
            takes.push_back ({t.target.trackID, source->deviceID, t.passes});

    return takes;
}

juce::File RecordingWriter::getCurrentFile (const juce::String& deviceID, EditItemID trackID) const
{
    const juce::ScopedLock sl (lock);

    for (auto& source : sources)
        if (source->deviceID == deviceID)
            for (auto& t : source->targets)
                if (t.target.trackID == trackID)
                    return t.current.file;

    return {};
}

juce::Array<juce::File> RecordingWriter::getPassFiles (const juce::String& deviceID, EditItemID trackID) const
{
    const juce::ScopedLock sl (lock);
    juce::Array<juce::File> files;

    for (auto& source : sources)
        if (source->deviceID == deviceID)
            for (auto& t : source->targets)
                if (t.target.trackID == trackID)
                    for (auto& pass : t.passes)
                        files.add (pass.file);

    return files;
}

juce::StringArray RecordingWriter::getErrors() const
{
    const juce::ScopedLock sl (lock);
    return errors;
}

bool RecordingWriter::hasCaughtUp() const noexcept
{
    // Judged by the FIFOs alone: a chunk already popped counts as taken even while it is being
    // written.
    for (auto& source : sources)
        if (!source->fifo->isEmpty())
            return false;

    return true;
}

int RecordingWriter::getNumOverruns() const
{
    const juce::ScopedLock sl (lock);
    int total = 0;

    // Counts chunks, not frames: pushes refused by a full FIFO plus those finish found unwritten.
    for (auto& source : sources)
        total += source->fifo->getNumOverruns() + source->abandonedOverruns;

    return total;
}

int RecordingWriter::getHighestFifoFill() const
{
    const juce::ScopedLock sl (lock);
    int highest = 0;

    for (auto& source : sources)
        highest = juce::jmax (highest, source->fifo->getHighestFill());

    return highest;
}

} // namespace engine
