/*
 * Measures how loud a finished recording came out and tells the user when its peak is below -12
 * dB. The recorder gathers the original files of the snapshot's clips on the message thread and
 * hands a copy of the list to a launched thread, which finds the peak and turns it into text. Only
 * a non-empty text travels back as an asynchronous message. There the recorder is looked up again
 * through a weak reference and the user's setting is read before a notice appears.
 */
#include "tracks/AudioRecorder.h"

#include "app/Settings.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "platform/WholeFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cfenv>
#include <cmath>

namespace
{
// Both limits are strict: exactly -12 dB gives no notice, and exactly -60 dB still gets the quiet
// text with its number, not the silent one.
constexpr float silenceDb = -120.0f, quietBelowDb = -12.0f, silentBelowDb = -60.0f;
const char* const noticeSetting = "quietTakeNotice";

void showQuietRecordingAlert (const juce::String& message)
{
    auto* window = new juce::AlertWindow ("Quiet recording", message, juce::MessageBoxIconType::InfoIcon);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    window->addButton ("Don't show this again", 2);
    // The last argument makes JUCE delete the window when it is dismissed, so nothing here keeps
    // or frees the pointer.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [] (int result)
                                 {
                                     if (result == 2)
                                         zell::settings::setBool (noticeSetting, false);
                                 }),
                             true);
}
} // namespace

namespace zell
{
std::optional<float> peakLevelDbOfFiles (const juce::Array<juce::File>& files)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    float peak = 0.0f;
    bool anyRead = false;

    for (const auto& file : files)
    {
        if (!zell::platform::isRegularFile (file))
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        // A file without samples does not count as read, so on its own it gives no level instead
        // of silence.
        if (reader == nullptr || reader->lengthInSamples <= 0)
            continue;

        // The levels array holds two ranges, so the count is kept to 1 or 2; a six-channel file is
        // judged by its first two channels.
        const auto channels = juce::jmin (juce::jmax ((int)reader->numChannels, 1), 2);
        juce::Range<float> levels[2];
        reader->readMaxLevels (0, reader->lengthInSamples, levels, channels);

        // A range runs from the lowest to the highest sample, and either end may be the louder:
        // -0.5 to 0.25 gives a peak of 0.5, about -6 dB.
        for (int ch = 0; ch < channels; ++ch)
            peak = juce::jmax (peak, std::abs (levels[ch].getStart()), std::abs (levels[ch].getEnd()));

        anyRead = true;
    }

    if (!anyRead)
        return std::nullopt;

    // Zero is caught first because its logarithm is minus infinity; a tiny peak such as 0.0000001
    // (-140 dB) is raised to -120.
    return peak <= 0.0f ? silenceDb : juce::jmax (20.0f * std::log10 (peak), silenceDb);
}

juce::String quietTakeMessage (float levelDb)
{
    if (levelDb >= quietBelowDb)
        return {};

    if (levelDb < silentBelowDb)
        return "That take is silent - nothing reached Zellbox. Check the track's input (its In button) and that your "
               "microphone is chosen in Preferences > Audio & input settings.";

    // Halves go to the even neighbour.
    const auto previousMode = std::fegetround();
    // With this mode -14.5 becomes -14 and -13.5 also becomes -14. The mode belongs to the calling
    // thread, so the earlier one is put back afterwards.
    std::fesetround (FE_TONEAREST);
    const auto rounded = (int)std::nearbyint ((double)levelDb);
    std::fesetround (previousMode);

    return "That take recorded, but it's quiet - its loudest point is " + juce::String (rounded) +
           " dB - so its waveform looks small.\n\nTo record louder: turn up the gain knob on the microphone (if it has "
           "one), sing or speak closer, or raise Preferences > Audio & input settings > Recording boost. Aim for -10 "
           "to -6 dB on the track's meter.\n\nFor this take: right-click it > Gain > Normalise.\nTo see quiet takes "
           "better: View > Waveform size.";
}
} // namespace zell

void AudioRecorder::checkQuietTakes()
{
    checkQuietTakes (recording);
}

void AudioRecorder::checkQuietTakes (const Snapshot& snapshot)
{
    if (edit == nullptr)
        return;

    // Linux file names differ in case, so only the exact same path is the same file.
    juce::Array<juce::File> files;

    for (auto* track : edit->getAudioTracks())
        if (snapshot.armedTrackIds.contains (track->itemID.toString()))
            for (auto* clip : track->getClips())
                if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip);
                    wave != nullptr && snapshot.recordedClips.contains (clip->itemID.toString()))
                    if (const auto file = wave->getOriginalFile(); file != juce::File())
                        files.addIfNotAlreadyThere (file);

    if (files.isEmpty())
        return;

    // The thread owns its copy of the list and touches nothing else; the finished text comes back as a message.
    juce::WeakReference<AudioRecorder> weakThis (this);
    juce::Thread::launch (
        [files, weakThis]
        {
            const auto level = zell::peakLevelDbOfFiles (files);

            if (!level)
                return;

            if (auto message = zell::quietTakeMessage (*level); message.isNotEmpty())
                juce::MessageManager::callAsync (
                    [weakThis, message]
                    {
                        // The recorder may have been destroyed while the files were read, so the
                        // weak reference is resolved only here, on the message thread.
                        auto* recorder = weakThis.get();

                        if (recorder == nullptr || !zell::settings::getBool (noticeSetting, true))
                            return;

                        if (recorder->showQuietNotice)
                            recorder->showQuietNotice (message);
                        else
                            showQuietRecordingAlert (message);
                    });
        });
}
