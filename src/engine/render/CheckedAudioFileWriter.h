#pragma once

#include "platform/WholeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace engine
{

/** Writes an audio file the way the engine writes every file: into a hidden temporary sibling of the destination
    (".name.<hex>.part"), with every write, the last flush and the header written when the format's writer closes
    checked, and moved over the destination (synced to the disk) only when all of it worked.

    The framework's writers report success for bytes their stream only buffered and drop the failures of the flush
    and the header at the close; this one sees them all. Deleting it before commit() succeeds removes the temporary
    file and leaves any older destination whole. One thread at a time; made, used and deleted on any thread.
*/
class CheckedAudioFileWriter
{
public:
    explicit CheckedAudioFileWriter (const juce::File& destination);
    ~CheckedAudioFileWriter();

    /** Creates the temporary file; false, with the reason in getError(), when the folder cannot be written. */
    bool openFile();

    /** Starts the format's writer on the opened file; false when the format cannot write these settings (the
        caller says why: only it knows what was asked for). */
    bool startWriter (juce::AudioFormat&, double sampleRate, int numChannels, int bitDepth,
                      const juce::StringPairArray& metadata = {}, int qualityOptionIndex = 0);

    /** Writes the buffer's first numChannels channels; false, with the reason in getError(), when this write or an
        earlier one failed. */
    bool write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Closes the writer, checks that everything it wrote reached the file and moves the file into place. On
        failure the temporary file is gone and the reason is in getError(). */
    bool commit();

    /** Removes the temporary file, unless commit() has put it in place. */
    void discard();

    /** What failed, as a sentence naming the destination. */
    const juce::String& getError() const noexcept { return error; }

    const juce::File& getDestination() const noexcept { return destination; }
    bool isCommitted() const noexcept { return committed; }

    struct StreamState;

private:
    bool fail (const juce::String& sentence);

    juce::File destination;
    std::unique_ptr<zell::platform::PartFile> temporaryFile;
    std::shared_ptr<StreamState> state;
    std::unique_ptr<juce::OutputStream> stream; // until the writer owns it
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String formatName, error;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedAudioFileWriter)
};

} // namespace engine
