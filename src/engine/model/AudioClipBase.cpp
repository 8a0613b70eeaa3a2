/*
 * Reads and writes an audio clip's properties in its value tree, and derives from them the clip's
 * crossfades, loops and longest length. Setters do nothing once the clip has left the edit, and
 * floating-point input that isn't finite is dropped. Numeric getters check again, because the tree
 * can hold values that passed through no setter. Loop state, source length and LoopInfo's tempo
 * meet in getMaximumLength, which disableLooping uses to trim the clip. Conversions follow beats
 * when auto-tempo has a source tempo, else the speed ratio.
 */
#include "engine/model/AudioClipBase.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TempoDetect.h"
#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"

namespace engine
{

namespace
{
// Needed before a clamp: NaN compares false with both limits, so jlimit would hand it through
// unchanged.
double finiteOr (double value, double fallback)
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

AudioClipBase::AudioClipBase (Edit& e, const juce::ValueTree& v)
    : Clip (e, v, ClipType::wave)
    , loopInfo (state, &e.getUndoManager())
{
    // Binding with the edit's undo manager makes a plain assignment such as gain = x undoable. The
    // last argument is what reads back while the tree lacks the property.
    auto* um = &edit.getUndoManager();
    source.referTo (state, IDs::source, um);
    gain.referTo (state, IDs::gain, um, 0.0f);
    fadeIn.referTo (state, IDs::fadeIn, um, 0.0);
    fadeOut.referTo (state, IDs::fadeOut, um, 0.0);
    fadeInType.referTo (state, IDs::fadeInType, um, 1);
    fadeOutType.referTo (state, IDs::fadeOutType, um, 1);
    fadeInBehaviour.referTo (state, IDs::fadeInBehaviour, um, 0);
    fadeOutBehaviour.referTo (state, IDs::fadeOutBehaviour, um, 0);
    autoCrossfade.referTo (state, IDs::autoCrossfade, um, false);
    autoTempo.referTo (state, IDs::autoTempo, um, false);
    warpTime.referTo (state, IDs::warpTime, um, false);
    autoPitch.referTo (state, IDs::autoPitch, um, false);
    isReversed.referTo (state, IDs::isReversed, um, false);
    effectsEnabled.referTo (state, IDs::effectsEnabled, um, false);
    speedRatio.referTo (state, IDs::speedRatio, um, 1.0);
    stretchMode.referTo (state, IDs::stretchMode, um, 0);
    transpose.referTo (state, IDs::transpose, um, 0);
    autoPitchMode.referTo (state, IDs::autoPitchMode, um, 0);
    pitchChange.referTo (state, IDs::pitchChange, um, 0.0f);
    loopStart.referTo (state, IDs::loopStart, um, 0.0);
    loopLength.referTo (state, IDs::loopLength, um, 0.0);
    loopStartBeats.referTo (state, IDs::loopStartBeats, um, 0.0);
    loopLengthBeats.referTo (state, IDs::loopLengthBeats, um, 0.0);

    // The proxies come last because they are handed this clip, whose properties are bound and
    // whose plugin list is set up by then.
    pluginList = std::make_unique<PluginList> (edit);
    pluginList->initialise (state);
    proxies = std::make_unique<ClipProxies> (*this);
}

AudioClipBase::~AudioClipBase()
{
    // The order is explicit: the proxies go while the rest of the clip still exists, then the
    // plugin list. Member order alone would destroy the effects and warp markers before the plugin
    // list.
    proxies.reset();
    pluginList.reset();
}

PluginList* AudioClipBase::getPluginList()
{
    return pluginList.get();
}

juce::File AudioClipBase::getOriginalFile() const
{
    return edit.resolveSource (getSource());
}

AudioFile AudioClipBase::getAudioFile() const
{
    return AudioFile (edit.engine, proxies->getPlayingFile());
}

// Keeps the last length read, keyed by path and modification time, so repeated calls open the file
// again only when either changes.
double AudioClipBase::getSourceLength() const
{
    const auto file = getOriginalFile();
    auto& files = edit.engine.getAudioFileManager();

    // Asked before the cache is looked at, so a file that may not be opened gives 0 even if its
    // length was read earlier.
    if (!files.mayOpen (file))
        return 0.0;

    const auto modified = file.getLastModificationTime();

    if (cachedLengthSource == file.getFullPathName() && cachedLengthFileTime == modified)
        return cachedSourceLength;

    cachedLengthSource = file.getFullPathName();
    cachedLengthFileTime = modified;
    // Reset before opening, so a file that can't be read is remembered as unknown instead of being
    // tried on each call. Otherwise 441000 samples at 44100 Hz give 10 s.
    cachedSourceLength = 0.0;

    if (const auto reader = files.createReaderFor (file); reader != nullptr)
        if (reader->sampleRate > 0.0 && reader->lengthInSamples > 0)
            cachedSourceLength = (double)reader->lengthInSamples / reader->sampleRate;

    return cachedSourceLength;
}

juce::String AudioClipBase::getSource() const
{
    return source.get();
}

void AudioClipBase::setSource (const juce::String& newSource)
{
    if (isPartOfEdit())
        source = newSource;
}

float AudioClipBase::getGainDB() const
{
    // A stored infinity reads as 0 dB, not as the nearest limit.
    return juce::jlimit (minGainDb, maxGainDb, (float)finiteOr (gain.get(), 0.0));
}

void AudioClipBase::setGainDB (float db)
{
    if (isPartOfEdit() && std::isfinite (db))
        gain = juce::jlimit (minGainDb, maxGainDb, db);
}

double AudioClipBase::getFadeIn() const
{
    // Clamped on reading too, since the clip may have been shortened after the fade was stored: a
    // stored 3 s reads as 2 s in a 2 s clip, and as 3 s again once the clip is long enough.
    return juce::jlimit (0.0, getLength(), finiteOr (fadeIn.get(), 0.0));
}

double AudioClipBase::getFadeOut() const
{
    return juce::jlimit (0.0, getLength(), finiteOr (fadeOut.get(), 0.0));
}

void AudioClipBase::setFadeIn (double seconds)
{
    setFadeIn (seconds, getUndoManager());
}

// Takes the undo manager as an argument so that updateAutoCrossfades writes both clips' fades
// through the same one.
void AudioClipBase::setFadeIn (double seconds, juce::UndoManager* um)
{
    if (isPartOfEdit() && std::isfinite (seconds))
        fadeIn.setValue (juce::jlimit (0.0, getLength(), seconds), um);
}

void AudioClipBase::setFadeOut (double seconds)
{
    setFadeOut (seconds, getUndoManager());
}

void AudioClipBase::setFadeOut (double seconds, juce::UndoManager* um)
{
    if (isPartOfEdit() && std::isfinite (seconds))
        fadeOut.setValue (juce::jlimit (0.0, getLength(), seconds), um);
}

// Stored numbers outside 1..4, such as 0 or 5, read as linear, so the cast yields only named
// curves.
static AudioFadeCurve toFadeCurve (int value)
{
    return value >= 1 && value <= 4 ? (AudioFadeCurve)value : AudioFadeCurve::linear;
}

AudioFadeCurve AudioClipBase::getFadeInType() const
{
    return toFadeCurve (fadeInType.get());
}
AudioFadeCurve AudioClipBase::getFadeOutType() const
{
    return toFadeCurve (fadeOutType.get());
}

void AudioClipBase::setFadeInType (AudioFadeCurve c)
{
    if (isPartOfEdit())
        fadeInType = (int)c;
}

void AudioClipBase::setFadeOutType (AudioFadeCurve c)
{
    if (isPartOfEdit())
        fadeOutType = (int)c;
}

FadeBehaviour AudioClipBase::getFadeInBehaviour() const
{
    // Any stored number other than 1 counts as a gain fade.
    return fadeInBehaviour.get() == 1 ? FadeBehaviour::speedRamp : FadeBehaviour::gainFade;
}

FadeBehaviour AudioClipBase::getFadeOutBehaviour() const
{
    return fadeOutBehaviour.get() == 1 ? FadeBehaviour::speedRamp : FadeBehaviour::gainFade;
}

void AudioClipBase::setFadeInBehaviour (FadeBehaviour b)
{
    if (isPartOfEdit())
        fadeInBehaviour = (int)b;
}

void AudioClipBase::setFadeOutBehaviour (FadeBehaviour b)
{
    if (isPartOfEdit())
        fadeOutBehaviour = (int)b;
}

bool AudioClipBase::getAutoCrossfade() const
{
    return autoCrossfade.get();
}

void AudioClipBase::setAutoCrossfade (bool b)
{
    if (isPartOfEdit())
        autoCrossfade = b;
}

bool AudioClipBase::getAutoTempo() const
{
    return autoTempo.get();
}

void AudioClipBase::setAutoTempo (bool b)
{
    if (isPartOfEdit())
        autoTempo = b;
}

double AudioClipBase::getSpeedRatio() const
{
    // The lower limit keeps the ratio above zero, which getMaximumLength needs in order to divide
    // by it.
    return juce::jlimit (0.1, 10.0, finiteOr (speedRatio.get(), 1.0));
}

void AudioClipBase::setSpeedRatio (double ratio)
{
    if (isPartOfEdit() && std::isfinite (ratio))
        speedRatio = juce::jlimit (0.1, 10.0, ratio);
}

bool AudioClipBase::getWarpTime() const
{
    return warpTime.get();
}

// Nothing replaces the manager once it is made, so the reference stays good for as long as the
// clip lives.
WarpTimeManager& AudioClipBase::getWarpTimeManager()
{
    if (warpTimeManager == nullptr)
        warpTimeManager = std::make_unique<WarpTimeManager> (*this);

    return *warpTimeManager;
}

ClipEffects* AudioClipBase::getClipEffects()
{
    if (clipEffects == nullptr)
        clipEffects = std::make_unique<ClipEffects> (*this);

    return clipEffects.get();
}

void AudioClipBase::setWarpTime (bool b)
{
    if (isPartOfEdit())
        warpTime = b;
}

TimeStretcher::Mode AudioClipBase::getTimeStretchMode() const
{
    return TimeStretcher::modeFromInt (stretchMode.get());
}

void AudioClipBase::setTimeStretchMode (TimeStretcher::Mode mode)
{
    if (isPartOfEdit())
        stretchMode = (int)mode;
}

float AudioClipBase::getPitchChange() const
{
    return juce::jlimit (-24.0f, 24.0f, (float)finiteOr (pitchChange.get(), 0.0));
}

void AudioClipBase::setPitchChange (float semitones)
{
    if (isPartOfEdit() && std::isfinite (semitones))
        pitchChange = juce::jlimit (-24.0f, 24.0f, semitones);
}

int AudioClipBase::getTranspose() const
{
    return juce::jlimit (-24, 24, transpose.get());
}

void AudioClipBase::setTranspose (int semitones)
{
    if (isPartOfEdit())
        transpose = juce::jlimit (-24, 24, semitones);
}

bool AudioClipBase::getAutoPitch() const
{
    return autoPitch.get();
}

void AudioClipBase::setAutoPitch (bool b)
{
    if (isPartOfEdit())
        autoPitch = b;
}

AutoPitchMode AudioClipBase::getAutoPitchMode() const
{
    return autoPitchMode.get() == 1 ? AutoPitchMode::chordTrack : AutoPitchMode::keyTrack;
}

void AudioClipBase::setAutoPitchMode (AutoPitchMode mode)
{
    if (isPartOfEdit())
        autoPitchMode = (int)mode;
}

bool AudioClipBase::getIsReversed() const
{
    return isReversed.get();
}

void AudioClipBase::setIsReversed (bool b)
{
    if (isPartOfEdit())
        isReversed = b;
}

bool AudioClipBase::getEffectsEnabled() const
{
    return effectsEnabled.get();
}

void AudioClipBase::enableEffects (bool b)
{
    if (isPartOfEdit())
        effectsEnabled = b;
}

void AudioClipBase::updateSourceFile()
{
    if (isPartOfEdit())
        proxies->updateSourceFile();
}

namespace
{
/** The tempo search as a job, so that the program can show it behind its progress window. */
class TempoDetectJob : public ThreadPoolJobWithProgress
{
public:
    TempoDetectJob (std::unique_ptr<juce::AudioFormatReader> r)
        : ThreadPoolJobWithProgress ("Detecting tempo")
        , reader (std::move (r))
    {
    }

    JobStatus runJob() override
    {
        // The detector polls shouldExit, so a cancelled job can stop early. Without a reader the
        // result keeps its default.
        if (reader != nullptr)
            result = TempoDetect::detect (*reader, {0, reader->lengthInSamples}, [this] { return shouldExit(); });

        // Progress goes from 0 to 1 only here, as the detector is given no callback to report
        // through.
        progress = 1.0f;
        return jobHasFinished;
    }

    float getCurrentTaskProgress() override { return progress.load(); }

    TempoDetect::Result result;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Atomic because it may be read while runJob is working on another thread.
    std::atomic<float> progress{0.0f};
};
} // namespace

bool AudioClipBase::performTempoDetect()
{
    if (!isPartOfEdit())
        return false;

    auto reader = edit.engine.getAudioFileManager().createReaderFor (getOriginalFile());

    if (reader == nullptr)
        return false;

    // The job lives on this stack frame and its result is read straight after the call, so
    // runTaskWithProgressBar must not return before the job has finished with it.
    TempoDetectJob job (std::move (reader));
    edit.engine.getUIBehaviour().runTaskWithProgressBar (job);

    // Membership is tested again because the clip may have left the edit while the task ran.
    if (!job.result.ok || !isPartOfEdit())
        return false;

    // The first transaction separates the tempo change from earlier edits and names it; the
    // unnamed one after it keeps later edits from joining that step.
    edit.getUndoManager().beginNewTransaction ("Detect tempo");
    loopInfo.setBpm (job.result.bpm);
    edit.getUndoManager().beginNewTransaction();
    return true;
}

bool AudioClipBase::setupARA (bool quiet)
{
    if (!quiet)
        edit.engine.getUIBehaviour().showWarningAlert ("ARA", "ARA editing isn't available in this build.");

    return false;
}

// Compares this clip with each other audio clip on the track and fades both across the shared
// time. With this clip at 0..4 s and a neighbour at 3..8 s, the overlap is 4 - 3 = 1 s: this clip
// gets a 1 s fade-out, the neighbour a 1 s fade-in if its side may change.
void AudioClipBase::updateAutoCrossfades (bool includeOverlapped)
{
    auto* track = getClipTrack();

    if (!isPartOfEdit() || !getAutoCrossfade() || track == nullptr)
        return;

    auto* um = getUndoManager();
    constexpr double touching = 1.0e-6;

    for (auto* other : track->getClips())
    {
        auto* neighbour = dynamic_cast<AudioClipBase*> (other);

        if (neighbour == nullptr || neighbour == this)
            continue;

        const auto overlap = std::min (getEnd(), neighbour->getEnd()) - std::max (getStart(), neighbour->getStart());

        // Clips that are apart give a negative overlap, and clips that merely meet give zero or a
        // rounding error; neither changes existing fades.
        if (overlap <= touching)
            continue;

        // When both start together, the one that ends first counts as the earlier.
        const bool neighbourFirst = neighbour->getStart() < getStart() ||
                                    (neighbour->getStart() == getStart() && neighbour->getEnd() < getEnd());
        auto& earlier = neighbourFirst ? *neighbour : *this;
        auto& later = neighbourFirst ? *this : *neighbour;
        const bool both = includeOverlapped || neighbour->getAutoCrossfade();

        // The side belonging to this clip is written in any case, the neighbour's only when both
        // is set.
        if (&earlier == this || both)
        {
            earlier.setFadeOut (overlap, um);
            earlier.fadeOutType.setValue ((int)AudioFadeCurve::convex, um);
        }

        if (&later == this || both)
        {
            later.setFadeIn (overlap, um);
            later.fadeInType.setValue ((int)AudioFadeCurve::convex, um);
        }
    }
}

void AudioClipBase::updateAutoCrossfadesAsync (bool includeOverlapped)
{
    // The captured Ptr keeps the clip alive until the callback runs, but not in the edit, hence
    // the isPartOfEdit test there.
    juce::MessageManager::callAsync (
        [clip = Clip::Ptr (this), includeOverlapped]
        {
            if (auto* audio = dynamic_cast<AudioClipBase*> (clip.get()); audio != nullptr && audio->isPartOfEdit())
                audio->updateAutoCrossfades (includeOverlapped);
        });
}

int AudioClipBase::autoPitchShift (int rootNote, int targetRoot) noexcept
{
    if (rootNote < 0 || targetRoot < 0)
        return 0;

    // In C++ the remainder keeps the sign of the difference, so 12 is added to bring it into
    // 0..11. From root 9 to 0, -9 becomes 3, a shift up by 3; from 0 to 7, 7 is above 5 and
    // becomes -5.
    const auto up = ((targetRoot - rootNote) % 12 + 12) % 12;
    return up > 5 ? up - 12 : up;
}

// Guards the beat branches of getMaximumLength and getContentTimeBetween, the second of which
// divides by the source's beats per second.
bool AudioClipBase::canLoopByBeats() const
{
    return getAutoTempo() && loopInfo.getBpm() > 0.0;
}

double AudioClipBase::getLoopStart() const
{
    return Clip::clampTime (loopStart.get());
}
double AudioClipBase::getLoopLength() const
{
    return Clip::clampTime (loopLength.get());
}

double AudioClipBase::getLoopStartBeats() const
{
    // Negative or non-finite stored beats read as 0.
    const auto b = loopStartBeats.get();
    return std::isfinite (b) ? std::max (0.0, b) : 0.0;
}

double AudioClipBase::getLoopLengthBeats() const
{
    const auto b = loopLengthBeats.get();
    return std::isfinite (b) ? std::max (0.0, b) : 0.0;
}

void AudioClipBase::setLoopRange (TimeRange sourceRange)
{
    if (!isPartOfEdit() || !std::isfinite (sourceRange.start) || !std::isfinite (sourceRange.end))
        return;

    const auto range = TimeRange::between (Clip::clampTime (sourceRange.start), Clip::clampTime (sourceRange.end));
    loopStart = range.start;
    loopLength = range.getLength();
}

void AudioClipBase::setLoopRangeBeats (BeatRange beats)
{
    if (!isPartOfEdit() || !std::isfinite (beats.start) || !std::isfinite (beats.end))
        return;

    // Both ends are clamped before the length is taken, so beats -2..3 are stored as start 0 and
    // length 3, not 5. An empty range leaves the beat loop off.
    const auto range = BeatRange::between (std::max (0.0, beats.start), std::max (0.0, beats.end));
    loopStartBeats = range.start;
    loopLengthBeats = range.getLength();
}

void AudioClipBase::disableLooping()
{
    if (!isPartOfEdit())
        return;

    if (getLoopLength() > 0.0)
        loopLength = 0.0;

    if (getLoopLengthBeats() > 0.0)
        loopLengthBeats = 0.0;

    // Must follow the clearing of both loops: while the clip loops, getMaximumLength returns the
    // edit's limit and nothing would be trimmed.
    if (getLength() > getMaximumLength())
        setLength (getMaximumLength(), false);
}

// A stored beat loop counts only while auto-tempo is on, whereas the time loop counts either way.
bool AudioClipBase::isLooping() const
{
    return getLoopLength() > 0.0 || (getAutoTempo() && getLoopLengthBeats() > 0.0);
}

double AudioClipBase::getMaximumLength() const
{
    if (isLooping())
        return EditLimits::maxEditTimeSeconds;

    const auto sourceLength = getSourceLength();

    // An unknown length sets no limit of its own; taken as zero, it would cut a clip with a
    // missing file down to the minimum length.
    if (sourceLength <= 0.0)
        return EditLimits::maxEditTimeSeconds;

    // The offset is subtracted in source seconds, before any conversion to edit time.
    const auto remaining = std::max (0.0, sourceLength - getOffset());

    if (canLoopByBeats())
    {
        // Source seconds become beats, then edit time through the tempo sequence, so tempo changes
        // under the clip count. With 4 s left at 120 BPM there are 8 beats, which last 8 s in an
        // edit at 60 BPM.
        const auto startBeat = getStartBeat();
        const auto endTime = edit.tempoSequence.toTime (startBeat + remaining * loopInfo.getBeatsPerSecond());
        return std::max (getMinimumLength(), endTime - getStart());
    }

    // At ratio 2, 4 s of source fill 2 s of the edit.
    return std::max (getMinimumLength(), remaining / getSpeedRatio());
}

// Converts the other way from getMaximumLength, from edit time to source seconds. For a 120 BPM
// source in a 60 BPM edit, 8 s span 8 beats, hence 4 s of source; without beats, 3 s at ratio 2
// use 6 s.
double AudioClipBase::getContentTimeBetween (double fromSeconds, double toSeconds) const
{
    if (canLoopByBeats())
        return (edit.tempoSequence.toBeats (toSeconds) - edit.tempoSequence.toBeats (fromSeconds)) /
               loopInfo.getBeatsPerSecond();

    return (toSeconds - fromSeconds) * getSpeedRatio();
}

} // namespace engine
