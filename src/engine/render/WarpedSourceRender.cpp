#include "engine/render/WarpedSourceRender.h"

#include "engine/Engine.h"
#include "engine/TemporaryFileManager.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/Edit.h"
#include "engine/render/CheckedAudioFileWriter.h"

#include <rubberband/RubberBandStretcher.h>

#include <vector>

namespace engine
{
namespace
{
constexpr int framesPerBlock = 16384; // of silence written at a time

/** Warp seconds to source seconds (fromWarp) or back; beyond the outer markers the source plays at its own speed, as
    WaveClipNode plays it. */
double mapWithEnds (const std::vector<WarpMarker>& m, double t, bool fromWarp) noexcept
{
    const auto from = [fromWarp] (const WarpMarker& k) { return fromWarp ? k.warpTime : k.sourceTime; };
    const auto to = [fromWarp] (const WarpMarker& k) { return fromWarp ? k.sourceTime : k.warpTime; };

    if (t <= from (m.front()))
        return to (m.front()) + (t - from (m.front()));

    if (t >= from (m.back()))
        return to (m.back()) + (t - from (m.back()));

    return WarpTimeManager::mapThroughMarkers (m.data(), (int)m.size(), t, fromWarp);
}

constexpr int joinFadeFrames = 32; // a butt join between two pieces clicks; this short a fade does not blunt a hit
constexpr double cutLeadSeconds = 0.005;

/** The frames of one piece of source, read whole. */
bool readPiece (juce::AudioFormatReader& source, juce::int64 start, int frames, juce::AudioBuffer<float>& into)
{
    into.setSize ((int)source.numChannels, juce::jmax (1, frames), false, false, true);
    return source.read (&into, 0, frames, start, true, true);
}

/** A piece too short for the stretcher's windows, read at its new length in straight lines between frames. */
void resampleLinearly (const juce::AudioBuffer<float>& in, int inFrames, juce::AudioBuffer<float>& out, int outFrames)
{
    out.setSize (in.getNumChannels(), juce::jmax (1, outFrames), false, false, true);

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        for (int i = 0; i < outFrames; ++i)
        {
            const auto x = outFrames > 1 ? (double)i * (inFrames - 1) / (outFrames - 1) : 0.0;
            const auto i0 = juce::jlimit (0, inFrames - 1, (int)x);
            const auto i1 = juce::jmin (inFrames - 1, i0 + 1);
            const auto f = (float)(x - i0);
            out.setSample (ch, i, in.getSample (ch, i0) * (1.0f - f) + in.getSample (ch, i1) * f);
        }
}

/** One piece stretched to exactly outFrames by Rubber Band's offline engine, which starts and ends it in time. */
void stretchPiece (const juce::AudioBuffer<float>& in, int inFrames, double rate, juce::AudioBuffer<float>& out,
                   int outFrames)
{
    using RB = RubberBand::RubberBandStretcher;
    const auto channels = in.getNumChannels();
    RB stretcher ((size_t)rate, (size_t)channels,
                  RB::OptionProcessOffline | RB::OptionEngineFiner | RB::OptionThreadingNever,
                  (double)outFrames / (double)inFrames, 1.0);
    stretcher.setExpectedInputDuration ((size_t)inFrames);
    stretcher.setMaxProcessSize ((size_t)framesPerBlock);
    stretcher.study (in.getArrayOfReadPointers(), (size_t)inFrames, true);

    out.setSize (channels, juce::jmax (1, outFrames), false, false, true);
    out.clear();
    std::vector<const float*> from ((size_t)channels);
    std::vector<float*> into ((size_t)channels);
    int fed = 0, got = 0;

    // Its output is taken as it comes: it holds only a few blocks of it.
    const auto collect = [&]
    {
        for (int ready; got < outFrames && (ready = stretcher.available()) > 0;)
        {
            const auto n = juce::jmin (ready, outFrames - got);

            for (int ch = 0; ch < channels; ++ch)
                into[(size_t)ch] = out.getWritePointer (ch, got);

            stretcher.retrieve (into.data(), (size_t)n);
            got += n;
        }
    };

    while (fed < inFrames)
    {
        const auto n = juce::jmin (framesPerBlock, inFrames - fed);

        for (int ch = 0; ch < channels; ++ch)
            from[(size_t)ch] = in.getReadPointer (ch, fed);

        fed += n;
        stretcher.process (from.data(), (size_t)n, fed == inFrames);
        collect();
    }

    collect();
}
/** Where the pieces start in the source and in the copy, each a frame pair, ending with the source's end. The copy
    starts at warp time 0: source before it is never heard, and warp time before the source is silence.

    A piece starts a little before its marker, since a marker put on a hit may lie just after the hit's start and a
    hit's start at the end of a piece would be smeared back into it, early. Each piece is stretched evenly, so where
    it starts in the copy is worked back from the end to put its marker, that little way into it, on its frame. */
std::vector<std::pair<juce::int64, juce::int64>> piecesOf (const std::vector<WarpMarker>& markers, double rate,
                                                           juce::int64 length)
{
    const auto toWarpFrame = [&] (juce::int64 sourceFrame)
    { return mapWithEnds (markers, (double)sourceFrame / rate, false) * rate; };
    const auto lead = (juce::int64)std::llround (cutLeadSeconds * rate);
    const auto inStart = (juce::int64)std::llround (juce::jmax (0.0, mapWithEnds (markers, 0.0, true)) * rate);

    std::vector<juce::int64> cuts{inStart};
    std::vector<double> markedOut{0.0}; // the copy's frame of the marker lead frames into each piece

    for (const auto& m : markers)
    {
        const auto marker = (juce::int64)std::llround (m.sourceTime * rate);

        if (marker - lead > cuts.back() + lead && marker < length)
        {
            cuts.push_back (marker - lead);
            markedOut.push_back (m.warpTime * rate);
        }
    }

    cuts.push_back (length);
    std::vector<double> outs (cuts.size());
    outs.back() = toWarpFrame (length);
    outs.front() = juce::jmax (0.0, toWarpFrame (inStart));

    for (auto k = cuts.size() - 2; k >= 1; --k)
    {
        const auto pieceLength = (double)(cuts[k + 1] - cuts[k]);
        outs[k] = (markedOut[k] * pieceLength - (double)lead * outs[k + 1]) / (pieceLength - (double)lead);
    }

    std::vector<std::pair<juce::int64, juce::int64>> knots;

    for (size_t k = 0; k < cuts.size(); ++k)
        knots.push_back ({cuts[k], (juce::int64)std::llround (outs[k])});

    // A map whose pieces would fold back (a marker squeezed right up to the next) is cut where the map puts each cut.
    for (size_t k = 1; k < knots.size(); ++k)
        if (knots[k].second <= knots[k - 1].second)
        {
            for (size_t j = 1; j < knots.size(); ++j)
                knots[j].second = (juce::int64)std::llround (toWarpFrame (knots[j].first));

            break;
        }

    // What still folds back, or lies before the copy's start, is left out.
    std::vector<std::pair<juce::int64, juce::int64>> rising{knots.front()};

    for (size_t k = 1; k < knots.size(); ++k)
        if (knots[k].first > rising.back().first && knots[k].second > rising.back().second)
            rising.push_back (knots[k]);

    return rising;
}

} // namespace

juce::Result WarpedSourceRender::render (juce::AudioFormatReader& source, const std::vector<WarpMarker>& markers,
                                         const juce::File& destination)
{
    const auto rate = source.sampleRate;
    const auto cannotRead = juce::Result::fail ("The warped clip's audio file cannot be read.");

    if (markers.size() < 2 || !(rate > 0.0) || source.lengthInSamples <= 0 || source.numChannels == 0)
        return cannotRead;

    const auto knots = piecesOf (markers, rate, source.lengthInSamples);

    if (knots.size() < 2)
        return juce::Result::fail ("The warp markers leave nothing of the clip's audio to hear.");

    CheckedAudioFileWriter output (destination);
    juce::WavAudioFormat wav;
    const auto channels = (int)source.numChannels;

    if (!output.openFile() || !output.startWriter (wav, rate, channels, 32))
        return juce::Result::fail (output.getError().isNotEmpty() ? output.getError()
                                                                  : juce::String ("The WAV writer refused."));

    juce::AudioBuffer<float> in, out (channels, framesPerBlock);
    out.clear();

    for (auto pad = knots.front().second; pad > 0;)
    {
        const auto n = (int)juce::jmin ((juce::int64)framesPerBlock, pad);

        if (!output.write (out, 0, n))
            return juce::Result::fail (output.getError());

        pad -= n;
    }

    for (size_t k = 0; k + 1 < knots.size(); ++k)
    {
        const auto inFrames = (int)(knots[k + 1].first - knots[k].first);
        const auto outFrames = (int)(knots[k + 1].second - knots[k].second);

        if (!readPiece (source, knots[k].first, inFrames, in))
        {
            output.discard();
            return cannotRead;
        }

        if (inFrames == outFrames)
            out.makeCopyOf (in, true);
        else if (juce::jmin (inFrames, outFrames) < 2048)
            resampleLinearly (in, inFrames, out, outFrames);
        else
            stretchPiece (in, inFrames, rate, out, outFrames);

        const auto fade = juce::jmin (joinFadeFrames, outFrames / 4);

        if (k > 0 && fade > 0)
            out.applyGainRamp (0, fade, 0.0f, 1.0f);

        if (k + 2 < knots.size() && fade > 0)
            out.applyGainRamp (outFrames - fade, fade, 1.0f, 0.0f);

        if (!output.write (out, 0, outFrames))
            return juce::Result::fail (output.getError());
    }

    if (!output.commit())
        return juce::Result::fail (output.getError());

    return juce::Result::ok();
}

juce::File WarpedSourceRender::makeForRender (Edit& edit, const juce::File& source,
                                              const std::vector<WarpMarker>& markers)
{
    auto hashText = "pieces|" + source.getFullPathName() + "|" + juce::String (source.getSize()) + "|" +
                    juce::String (source.getLastModificationTime().toMilliseconds());

    for (const auto& m : markers)
        hashText << "|" << juce::String (m.sourceTime, 9) << ":" << juce::String (m.warpTime, 9);

    const auto copy = edit.engine.getTemporaryFileManager()
                          .getTempFolderForEdit (edit)
                          .getChildFile ("warp_" + juce::String::toHexString (hashText.hashCode64()) + ".wav");

    if (copy.existsAsFile())
        return copy;

    auto reader = edit.engine.getAudioFileManager().createReaderFor (source);
    const auto result = reader != nullptr ? render (*reader, markers, copy)
                                          : juce::Result::fail ("The warped clip's audio file cannot be read.");

    if (result.wasOk())
        return copy;

    juce::Logger::writeToLog ("Warped render of " + source.getFullPathName() + " plays the live stretch: " +
                              result.getErrorMessage());
    return {};
}

} // namespace engine
