// zellbox-thumb AUDIO_FILE DATA_DIR: asks a waveform cache over DATA_DIR's "WaveCache" folder for the file's
// thumbnail, waits until it is complete and written, and prints the ".thumb" path and "built" (read from the audio)
// or "loaded" (from an earlier ".thumb"). Exits 1 with a message when the audio cannot be read or the ".thumb"
// could not be written. A path that is no regular file (a FIFO, a device) is refused unread, since reading one may
// never end.

#include "ToolSupport.h"
#include "platform/WholeFileReader.h"
#include "tracks/WaveformCache.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "zellbox-thumb: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: zellbox-thumb AUDIO_FILE DATA_DIR");

    juce::ScopedJuceInitialiser_GUI gui;
    const auto audio = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));
    const auto dataFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[2]));

    if (!zell::platform::isRegularFile (audio))
        return fail ("cannot read " + audio.getFullPathName() + " as audio (" +
                     benchsupport::describeUnreadable (audio) + ")");

    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audio));
            reader == nullptr || reader->lengthInSamples <= 0)
            return fail ("cannot read " + audio.getFullPathName() + " as audio (not a format it knows, or empty)");
    }

    WaveformCache cache (dataFolder.getChildFile ("WaveCache"));
    const auto thumbFile = cache.thumbFileFor (audio);
    cache.getThumbnail (audio);
    const auto loaded = cache.isLoadedFromCache (audio);

    while (!loaded && !(cache.isSaved (audio) && cache.getNumPendingWrites() == 0))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    if (!thumbFile.existsAsFile())
        return fail ("could not write " + thumbFile.getFullPathName());

    std::printf ("%s\n%s\n", thumbFile.getFullPathName().toRawUTF8(), loaded ? "loaded" : "built");
    return 0;
}
