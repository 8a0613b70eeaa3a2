#pragma once

#include "engine/audio/AudioFile.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/audio/WarpTimeManager.h"
#include "engine/model/Clip.h"
#include "engine/model/ClipEffects.h"
#include "engine/model/ClipProxies.h"
#include "engine/model/LoopInfo.h"

namespace engine
{

/** Fade shapes, as stored in fadeInType / fadeOutType. */
enum class AudioFadeCurve
{
    linear = 1,
    convex = 2, // equal power
    concave = 3,
    sCurve = 4
};

/** What a fade does: change the gain, or ramp the speed like a tape starting or stopping. */
enum class FadeBehaviour
{
    gainFade = 0,
    speedRamp = 1
};

/** What an auto-pitch clip follows. */
enum class AutoPitchMode
{
    keyTrack = 0,
    chordTrack = 1
};

/** An audio clip's properties (section 2.6 of the schema) over its AUDIOCLIP tree. WaveAudioClip is the only
    concrete kind. Message thread only. */
class AudioClipBase : public Clip
{
public:
    AudioClipBase (Edit&, const juce::ValueTree&);
    ~AudioClipBase() override;

    /** The source resolved to a file; {} when there is none or it cannot be resolved. */
    juce::File getOriginalFile() const;

    /** The file the clip plays: the reversed copy when reversed (silent until it exists), the copy through its
        effects once that is ready, else the source (ClipProxies). */
    AudioFile getAudioFile() const;

    /** The clip's proxy files and the jobs that make them. */
    ClipProxies& getProxies() const { return *proxies; }

    /** The length of the source file in seconds, read from its header; 0 when unknown. */
    double getSourceLength() const;

    juce::String getSource() const;
    void setSource (const juce::String&);

    /** dB, -100..+24; -100 is silence. */
    float getGainDB() const;
    void setGainDB (float);
    static constexpr float minGainDb = -100.0f, maxGainDb = 24.0f;

    /** Seconds, clamped to the clip's length. */
    double getFadeIn() const;
    double getFadeOut() const;
    void setFadeIn (double);
    void setFadeIn (double, juce::UndoManager*);
    void setFadeOut (double);
    void setFadeOut (double, juce::UndoManager*);

    AudioFadeCurve getFadeInType() const;
    AudioFadeCurve getFadeOutType() const;
    void setFadeInType (AudioFadeCurve);
    void setFadeOutType (AudioFadeCurve);

    FadeBehaviour getFadeInBehaviour() const;
    FadeBehaviour getFadeOutBehaviour() const;
    void setFadeInBehaviour (FadeBehaviour);
    void setFadeOutBehaviour (FadeBehaviour);

    bool getAutoCrossfade() const;
    void setAutoCrossfade (bool);

    /** With autoCrossfade on, each audio clip of the track that overlaps this one gets a convex crossfade as long
        as the overlap: the earlier clip's fade-out and the later one's fade-in. Without includeOverlapped only
        this clip's side changes, unless the other clip crossfades automatically too. Through the edit's undo
        manager, in the transaction open. */
    void updateAutoCrossfades (bool includeOverlapped);

    /** updateAutoCrossfades one message-loop turn later (so after the rest of the edit that asked), in the
        transaction open then; nothing when the clip has left the edit by then. */
    void updateAutoCrossfadesAsync (bool includeOverlapped);

    bool getAutoTempo() const;
    void setAutoTempo (bool);

    /** 0.1..10. */
    double getSpeedRatio() const;
    void setSpeedRatio (double);

    bool getWarpTime() const;
    void setWarpTime (bool);

    /** The clip's warp markers; made on first use. */
    WarpTimeManager& getWarpTimeManager();

    TimeStretcher::Mode getTimeStretchMode() const;
    void setTimeStretchMode (TimeStretcher::Mode);

    /** Semitones, -24..+24. */
    float getPitchChange() const;
    void setPitchChange (float semitones);

    /** Whole semitones added to the pitch change, -24..+24. */
    int getTranspose() const;
    void setTranspose (int);

    /** What auto-pitch shifts a source with a root note to reach a target root (pitch classes or notes): the
        difference folded into -6..+5 semitones, so a loop never moves more than 6; 0 when either is unknown (< 0). */
    static int autoPitchShift (int rootNote, int targetRoot) noexcept;

    bool getAutoPitch() const;
    void setAutoPitch (bool);
    AutoPitchMode getAutoPitchMode() const;
    void setAutoPitchMode (AutoPitchMode);

    bool getIsReversed() const;

    /** A reversed clip plays a reversed copy of its source, made by a background job; it is silent until then. */
    void setIsReversed (bool);

    bool getEffectsEnabled() const;

    /** With effects on (and not reversed) the clip plays its source through its plugin effects, rendered by a
        background job; until that is ready it plays the raw source. */
    void enableEffects (bool);

    /** Starts the render of the copy the clip plays now, without waiting for its settings to settle. */
    void updateSourceFile();

    /** Detects the source's tempo (TempoDetect) as a job through UIBehaviour::runTaskWithProgressBar and, when it
        finds a steady one, stores it as the LOOPINFO bpm in one undo step "Detect tempo". False when none was
        found, leaving the clip as it was. */
    bool performTempoDetect();

    /** ARA editing is not built on this platform (no ARA SDK, no ARA plugin for Linux): always false, and unless
        quiet the user is told so. The three below answer as for a clip without ARA. */
    bool setupARA (bool quiet);
    struct ARAPlayer;
    ARAPlayer* getARAPlayer() const noexcept { return nullptr; }
    void releaseARA() noexcept {}
    Clip::Ptr convertARANotesToMidiClip() const noexcept { return {}; }

    /** The clip's effect list; made on first use, never null. */
    ClipEffects* getClipEffects();

    LoopInfo& getLoopInfo() { return loopInfo; }
    const LoopInfo& getLoopInfo() const { return loopInfo; }

    /** Auto-tempo with a known source tempo. */
    bool canLoopByBeats() const;

    /** The time loop over the source (on when its length > 0) and the beat loop of auto-tempo clips. */
    double getLoopStart() const;
    double getLoopLength() const;
    double getLoopStartBeats() const;
    double getLoopLengthBeats() const;
    void setLoopRange (TimeRange sourceRange);
    void setLoopRangeBeats (BeatRange);

    /** Turns both loops off, keeping the position but trimming to getMaximumLength(). */
    void disableLooping();

    bool isLooping() const override;
    double getMaximumLength() const override;
    double getContentTimeBetween (double fromSeconds, double toSeconds) const override;

    PluginList* getPluginList() override;

protected:
    juce::CachedValue<juce::String> source;
    juce::CachedValue<float> gain;
    juce::CachedValue<double> fadeIn, fadeOut;
    juce::CachedValue<int> fadeInType, fadeOutType, fadeInBehaviour, fadeOutBehaviour;
    juce::CachedValue<bool> autoCrossfade, autoTempo, warpTime, autoPitch, isReversed, effectsEnabled;
    juce::CachedValue<double> speedRatio;
    juce::CachedValue<int> stretchMode, transpose, autoPitchMode;
    juce::CachedValue<float> pitchChange;
    juce::CachedValue<double> loopStart, loopLength, loopStartBeats, loopLengthBeats;

private:
    LoopInfo loopInfo;
    std::unique_ptr<PluginList> pluginList;
    std::unique_ptr<WarpTimeManager> warpTimeManager;
    std::unique_ptr<ClipEffects> clipEffects;
    std::unique_ptr<ClipProxies> proxies;

    mutable juce::String cachedLengthSource;
    mutable juce::Time cachedLengthFileTime;
    mutable double cachedSourceLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClipBase)
};

} // namespace engine
