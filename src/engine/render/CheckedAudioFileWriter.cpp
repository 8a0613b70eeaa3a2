/*
 * Writes encoded audio into a temporary part file and puts that file in the destination's place
 * once everything is known to have reached it. The calls run in order: openFile makes the part and
 * its stream, startWriter hands the stream to the format's writer, write feeds it, and commit
 * closes it and compares the file with what the stream recorded. StreamState carries failures from
 * the stream to this class and outlives the stream, so an error at closing is still seen. A
 * failure with a message goes through fail, which stores the sentence and discards the part.
 */
#include "engine/render/CheckedAudioFileWriter.h"

#include <cerrno>
#include <cstring>

namespace engine
{

/** What the writer's stream saw: whether any write, seek or flush failed, and how far into the file it wrote.
    Shared, because the format's writer deletes the stream when it closes and the file is checked afterwards. */
struct CheckedAudioFileWriter::StreamState
{
    bool failed = false;
    juce::String reason;
    // A high-water mark, not the current position: a file on the disk that is shorter than this
    // has lost data.
    juce::int64 furthestPosition = 0;

    // Keeps the first reason, since later failures usually follow from it. A status that is still
    // ok carries no message, so a full disk is suggested instead.
    void noteFailure (const juce::Result& status)
    {
        if (!failed)
            reason = status.failed() ? status.getErrorMessage() : juce::String ("the disk may be full");

        failed = true;
    }
};

namespace
{
juce::String describeFile (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

/** A file stream that remembers every failure, including those of the flush when it is closed. */
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, std::shared_ptr<CheckedAudioFileWriter::StreamState> stateToUse)
        : stream (file, 1 << 16)
        , state (std::move (stateToUse))
    {
        // FileOutputStream opens an existing file at its end, so the position goes back to zero
        // and old content is cut off before anything is written.
        if (stream.openedOk())
        {
            stream.setPosition (0);
            stream.truncate();
        }
    }

    ~CheckedFileStream() override
    {
        // Flushing here, while the member stream still exists, lets check record an error. The
        // stream's own destructor would flush too, but its failure would go unnoticed.
        if (stream.openedOk())
            flush();
    }

    bool openedOk() const { return stream.openedOk(); }
    juce::Result getStatus() const { return stream.getStatus(); }

    void flush() override
    {
        // The framework's flush returns nothing, so passing true makes check depend on the
        // stream's status alone.
        stream.flush();
        check (true);
    }

    bool setPosition (juce::int64 newPosition) override { return check (stream.setPosition (newPosition)); }
    juce::int64 getPosition() override { return stream.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto ok = check (stream.write (data, numBytes));
        // Writers seek back to complete a header, so the maximum is kept. After 1000 bytes, a seek
        // to 0 and a 44-byte header leave the position at 44 but this value at 1000.
        state->furthestPosition = std::max (state->furthestPosition, stream.getPosition());
        return ok;
    }

private:
    bool check (bool ok)
    {
        // A call can report success while the stream's status holds an earlier error, so both are
        // tested.
        if (!ok || stream.getStatus().failed())
        {
            state->noteFailure (stream.getStatus());
            return false;
        }
        return true;
    }

    juce::FileOutputStream stream;
    std::shared_ptr<CheckedAudioFileWriter::StreamState> state;
};
} // namespace

CheckedAudioFileWriter::CheckedAudioFileWriter (const juce::File& destinationFile)
    : destination (destinationFile)
{
}

CheckedAudioFileWriter::~CheckedAudioFileWriter()
{
    discard();
}

bool CheckedAudioFileWriter::openFile()
{
    const auto folder = destination.getParentDirectory();
    temporaryFile = std::make_unique<zell::platform::PartFile> (destination);

    // The reason is taken from errno, so no other system call should come between making the part
    // and this message.
    if (!temporaryFile->isValid())
        return fail ("Cannot write into the folder " + describeFile (folder) + ": " +
                     juce::String (std::strerror (errno)) + ".");

    state = std::make_shared<StreamState>();

    auto checked = std::make_unique<CheckedFileStream> (temporaryFile->getFile(), state);

    if (!checked->openedOk())
        return fail ("Cannot write into the folder " + describeFile (folder) + ": " +
                     checked->getStatus().getErrorMessage());

    stream = std::move (checked);
    return true;
}

bool CheckedAudioFileWriter::startWriter (juce::AudioFormat& format, double sampleRate, int numChannels, int bitDepth,
                                          const juce::StringPairArray& metadata, int qualityOptionIndex)
{
    if (stream == nullptr)
        return false;

    // The format gets a raw pointer because it takes ownership only when it returns a writer. On
    // null the stream stays in this object, and discard deletes it.
    writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, bitDepth, metadata,
                                          qualityOptionIndex));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    formatName = format.getFormatName();
    return true;
}

bool CheckedAudioFileWriter::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (writer == nullptr)
        return false;

    // The state is checked as well, because a failed buffer flush may show in the stream without
    // the format's writer passing it on.
    if (!writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples) || state->failed)
    {
        // Only fills in a reason when the stream recorded none; an existing reason is kept.
        state->noteFailure (juce::Result::ok());
        return fail ("Writing " + describeFile (destination) + " failed (" + state->reason + "); nothing was saved.");
    }

    return true;
}

bool CheckedAudioFileWriter::commit()
{
    if (writer == nullptr)
        return false;

    // Closing the writer is where the header is completed and an MP3 is encoded; its failures show only in the
    // stream's state and the size of what reached the disk.
    writer.reset();
    // Measured after the writer is gone, when the stream has been flushed and closed; any earlier,
    // buffered bytes would be missing from the size.
    const auto size = temporaryFile->getFile().getSize();

    // If the stream reached byte 1000 and the file holds 900, the save is refused even without a
    // reported error. An empty file is refused too.
    if (state->failed || size < state->furthestPosition || size <= 0)
    {
        if (!state->failed && size <= 0)
            state->reason = formatName + " encoder wrote nothing";
        else
            state->noteFailure (juce::Result::ok());

        return fail ("Finishing " + describeFile (destination) + " failed (" + state->reason + "); nothing was saved.");
    }

    if (!temporaryFile->replaceTarget())
        return fail (describeFile (destination) + " could not be saved: " + juce::String (std::strerror (errno)) +
                     ".");

    // Set only after the replacement worked, so that discard and the destructor leave the finished
    // file alone.
    committed = true;
    return true;
}

void CheckedAudioFileWriter::discard()
{
    // The writer goes first: it owns the stream once started, and closing it still writes to the
    // part. Removing the part comes last, when nothing has it open. Repeated calls do no harm.
    writer.reset();
    stream.reset();

    if (!committed)
        temporaryFile = nullptr; // removes the part
}

bool CheckedAudioFileWriter::fail (const juce::String& sentence)
{
    // The first sentence wins. Once discard has run, writer is null, so later write and commit
    // calls return false and leave this error in place.
    if (error.isEmpty())
        error = sentence;

    discard();
    return false;
}

} // namespace engine
