/*
 * Serves a recording's frames to the audio thread from two places, a preroll in memory and a
 * streaming reader. FeatureSource::open checks the file and fills the preroll, prime and follow
 * tell the reader which frames come next, and read joins silence, preroll and streamed frames into
 * one block. FeatureChannel::setUp prepares the stretchers and buffers that playback needs before
 * the audio thread uses them.
 */
#include "riffmill/band/FeatureAudio.h"

#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
engine::ClipStreamReader::Window windowFrom (juce::int64 frame, const FeatureSource& s) noexcept
{
    engine::ClipStreamReader::Window w;
    // The window ends at the recording's end if that comes first; at 48000 Hz ten seconds ahead is
    // 480000 frames.
    w.add (frame, std::min (s.length, frame + (juce::int64) (FeatureSource::aheadSeconds * s.sampleRate)), 0.0);
    return w;
}
} // namespace

std::unique_ptr<FeatureSource> FeatureSource::open (engine::AudioFileManager& files, const juce::String& path,
                                                    int channel, double fileOffset)
{
    const juce::File file (path);

    if (!juce::File::isAbsolutePath (path) || !files.mayOpen (file))
        return {};

    auto fileReader = files.createReaderFor (file);

    // Written as a negated comparison so that a NaN sample rate is refused too.
    if (fileReader == nullptr || !(fileReader->sampleRate > 0) || fileReader->lengthInSamples <= 0)
        return {};

    auto s = std::make_unique<FeatureSource>();
    s->path = path;
    s->channel = channel;
    s->fileOffset = fileOffset;
    s->sampleRate = fileReader->sampleRate;
    s->length = fileReader->lengthInSamples;
    s->channels = fileReader->numChannels >= 2 ? 2 : 1;
    // An offset of 1.5 s at 48000 Hz starts at frame 72000. A negative offset becomes 0, and one
    // past the end becomes length, which leaves the preroll empty.
    s->startFrame = juce::jlimit ((juce::int64)0, s->length, (juce::int64)std::llround (s->sampleRate * fileOffset));

    s->reader = std::make_unique<engine::ClipStreamReader> (files, file, false);

    if (!s->reader->isValid())
        return {};

    s->prerollLength = (int)std::min ((juce::int64) (prerollSeconds * s->sampleRate), s->length - s->startFrame);
    s->preroll.setSize (2, juce::jmax (1, s->prerollLength));
    s->preroll.clear();

    if (s->prerollLength > 0)
    {
        fileReader->read (&s->preroll, 0, s->prerollLength, s->startFrame, true, s->channels == 2);

        // read copies both preroll channels whatever the channel count, so a mono recording must
        // fill the second as well.
        if (s->channels == 1)
            s->preroll.copyFrom (1, 0, s->preroll, 0, 0, s->prerollLength);
    }

    return s;
}

FeatureSource::~FeatureSource() = default;

void FeatureSource::prime (juce::int64 frame)
{
    if (frame < length && reader != nullptr)
        reader->requestWindow (windowFrom (std::max ((juce::int64)0, frame), *this));
}

void FeatureSource::follow (juce::int64 frame, bool jumped) noexcept
{
    if (frame >= length)
        return;

    // Published per reader block, not per audio block: an unchanged window costs nothing.
    constexpr auto block = engine::ClipStreamReader::blockFrames;
    // Rounding down keeps the frame about to be read inside the window. A frame before the
    // recording counts as 0, so its opening is read ahead during the silence.
    reader->setWindow (windowFrom ((std::max ((juce::int64)0, frame) / block) * block, *this), jumped);
}

void FeatureSource::read (juce::int64 start, int count, float* left, float* right) noexcept
{
    const auto prerollEnd = startFrame + prerollLength;

    // Each pass handles one stretch from a single place. With startFrame 0 and a long enough
    // preroll, a request for 512 frames from -100 gives 100 silent frames, then 412 from the
    // preroll.
    for (int done = 0; done < count;)
    {
        const auto f = start + done;
        int n = count - done;

        if (f < 0 || f >= length)
        {
            // Silence up to the recording's start, or to the end of the request.
            n = f < 0 ? (int)std::min ((juce::int64)n, -f) : n;
            juce::FloatVectorOperations::clear (left + done, n);
            juce::FloatVectorOperations::clear (right + done, n);
        }
        else if (f >= startFrame && f < prerollEnd)
        {
            n = (int)std::min ((juce::int64)n, prerollEnd - f);
            const auto at = (int)(f - startFrame);
            juce::FloatVectorOperations::copy (left + done, preroll.getReadPointer (0, at), n);
            juce::FloatVectorOperations::copy (right + done, preroll.getReadPointer (1, at), n);
        }
        else
        {
            // The reader's part runs to the preroll's start when that lies ahead, else to the request's end.
            if (f < startFrame && prerollLength > 0)
                n = (int)std::min ((juce::int64)n, startFrame - f);

            float* dest[] = {left + done, right + done};
            reader->readFrames (f, n, dest);
        }

        done += n;
    }
}

//======================================================================================================================
bool FeatureChannel::setUp()
{
    if (initialised.load())
        return true;

    // If either stretcher fails, initialised stays false and a later call tries again.
    if (!stretcher.initialise (48000.0, stretchBlock, 2, engine::TimeStretcher::rubberband, true) ||
        !monoStretcher.initialise (48000.0, stretchBlock, 1, engine::TimeStretcher::rubberband, true))
        return false;

    // One input buffer serves both stretchers, so it takes the larger need: 5000 and 3000 frames
    // would give 5016.
    stretchIn.setSize (2,
                       juce::jmax (4096, stretcher.getMaxFramesNeeded() + 16, monoStretcher.getMaxFramesNeeded() + 16));
    stretchOut.setSize (2, stretchBlock);
    fifo.setSize (2, fifoFrames);
    stretchIn.clear();
    stretchOut.clear();
    fifo.clear();
    fifoCount = 0;
    playing = ended = false;
    // Stored last, so a thread that reads true also sees the finished buffers; the early return
    // above then keeps a repeated call from resizing them.
    initialised.store (true);
    return true;
}
