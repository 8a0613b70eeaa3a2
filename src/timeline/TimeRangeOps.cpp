/*
 * Keeps clips, tempo, meter, keys and automation in step while a stretch of the timeline is moved,
 * cut or opened up. Values are read first, as beat-based snapshots: a clip's offset in beats, and
 * the tempo, signature or key in force at a beat together with the changes inside a range. Once
 * the tempo map has changed, the snapshots are written back, and seconds are worked out afresh
 * from the new map. That order matters, since the same beat can lie at another time afterwards.
 * Tempo, meter and key edits go through the edit's undo manager.
 */
#include "timeline/TimeRangeOps.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditOperations.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>
#include <limits>

namespace zell
{
namespace
{
// Latest start in seconds, 48 hours, that moveClipKeepingBeatOffset gives a clip.
constexpr double maxClipStart = 172800.0;
// Offsets in seconds up to this size count as no offset when captured, so rounding residue is not
// carried along as beats.
constexpr double offsetEpsilon = 1.0e-9;

/** The auto-tempo clip whose offset is kept in source beats, else null: this engine reads such a clip's offset as
    seconds of source through its own tempo, so the source tempo (not the edit's) turns it into beats. */
const engine::AudioClipBase* beatOffsetAudio (const engine::Clip& clip)
{
    auto* audio = dynamic_cast<const engine::AudioClipBase*> (&clip);

    // A looping clip is left out, so its offset is neither captured in beats nor recomputed on a
    // split or trim.
    if (audio != nullptr && audio->canLoopByBeats() && !audio->isLooping())
        return audio;

    return nullptr;
}

double sourceBeatsPerSecond (const engine::AudioClipBase& audio)
{
    return audio.getLoopInfo().getBeatsPerSecond();
}

/** The source beat a tempo-following audio clip would play at time t, from its present start and offset. */
std::optional<double> sourceBeatAt (const engine::Clip& clip, double t)
{
    auto* audio = beatOffsetAudio (clip);

    if (audio == nullptr)
        return std::nullopt;

    const auto& tempo = clip.edit.tempoSequence;
    // The offset becomes source beats through the source tempo, and the distance from the clip
    // start is added in edit beats, since the clip plays one source beat per edit beat. With an
    // offset of 2 s in a source of 2 beats per second, and t three edit beats after the start, the
    // result is 2 * 2 + 3 = 7.
    return clip.getOffset() * sourceBeatsPerSecond (*audio) + tempo.toBeats (t) - tempo.toBeats (clip.getStart());
}

bool isStep (float curve)
{
    return curve >= 1.0f || curve <= -1.0f;
}

// Inclusive at the tolerance, so it is the exact counterpart of strictlyInside: a point near a
// range edge either stands at the edge or lies inside, not both.
bool standsAt (double pointBeat, double beat)
{
    return std::abs (pointBeat - beat) <= pointTolerance;
}

bool strictlyInside (double c, double a, double b)
{
    return c > a + pointTolerance && c < b - pointTolerance;
}
} // namespace

//==============================================================================
ClipBeatOffset captureClipBeatOffset (const engine::Clip& clip)
{
    // Call this before the tempo map changes or the clip moves, because the conversion reads the
    // clip's present start and the present map. The result is meant for moveClipKeepingBeatOffset.
    const auto offset = clip.getOffset();

    if (auto* audio = dynamic_cast<const engine::AudioClipBase*> (&clip))
    {
        // Audio that is looping or does not follow the tempo keeps its offset in seconds, so there
        // is nothing to convert.
        if (beatOffsetAudio (clip) == nullptr || offset <= offsetEpsilon)
            return {};

        return {ClipBeatOffset::Kind::scaledOffset, offset * sourceBeatsPerSecond (*audio)};
    }

    if (offset <= offsetEpsilon)
        return {};

    const auto& tempo = clip.edit.tempoSequence;
    const auto start = clip.getStart();
    // Other clips measure the offset as the beats between the start and the moment that many
    // seconds earlier. At a steady 120 bpm an offset of 1 s is 2 beats; moved to a place at 60
    // bpm, the same 2 beats become 2 s.
    return {ClipBeatOffset::Kind::beatSpan, tempo.toBeats (start) - tempo.toBeats (start - offset)};
}

ClipBeatOffset::Kind moveClipKeepingBeatOffset (engine::Clip& clip, double newStart, const ClipBeatOffset& offset)
{
    // A non-finite start, which a failed time conversion could give, lands at 0 instead of
    // reaching the clip.
    const auto start = juce::jlimit (0.0, maxClipStart, std::isfinite (newStart) ? newStart : 0.0);
    // The clip takes its new place first with its old offset in seconds; the cases below then
    // rewrite the offset, as the beat span has to be measured back from the new start.
    clip.setPosition ({{start, start + clip.getLength()}, clip.getOffset()});

    switch (offset.kind)
    {
        case ClipBeatOffset::Kind::scaledOffset:
            setClipOffsetBeats (clip, offset.value);
            break;
        case ClipBeatOffset::Kind::beatSpan:
        {
            const auto& tempo = clip.edit.tempoSequence;
            const auto s = clip.getStart();
            // Walks back the captured number of beats from the new start and takes the elapsed
            // seconds, so tempo changes within that span are counted. The floor at 0 guards
            // against a negative rounding result.
            clip.setOffset (std::max (0.0, s - tempo.toTime (tempo.toBeats (s) - offset.value)));
            break;
        }
        case ClipBeatOffset::Kind::noOffset:
            break;
    }

    return offset.kind;
}

void setClipOffsetBeats (engine::Clip& clip, double beats)
{
    beats = std::max (beats, 0.0);

    // Wider than beatOffsetAudio: a looping clip that can loop by beats is also converted with its
    // source tempo here.
    if (auto* audio = dynamic_cast<const engine::AudioClipBase*> (&clip); audio != nullptr && audio->canLoopByBeats())
    {
        clip.setOffset (beats / sourceBeatsPerSecond (*audio));
        return;
    }

    // Everything else uses the single tempo at the clip start: 4 beats at 120 bpm give 2 s.
    // Without a positive tempo the offset stays as it was.
    const auto bpm = clip.edit.tempoSequence.getBpmAt (clip.getStart());

    if (bpm > 0.0)
        clip.setOffset (beats / (bpm / 60.0));
}

engine::Clip::Ptr splitClipKeepingBeatOffset (engine::Clip& clip, double seconds)
{
    // Read before the split, while the clip still has the start and offset that the calculation
    // needs. The right part then gets the source beat that was due at the cut, so playback
    // continues across it.
    const auto rightBeats = sourceBeatAt (clip, seconds);
    auto right = engine::split (clip, seconds);

    if (right != nullptr && rightBeats.has_value())
        setClipOffsetBeats (*right, *rightBeats);

    // May be null when the split gave no right part, so callers have to check.
    return right;
}

void trimClipStartKeepingBeatOffset (engine::Clip& clip, double seconds)
{
    // Has to come before setStart: afterwards the clip would start at this very time, and the
    // beats trimmed away could no longer be measured.
    const auto newBeats = sourceBeatAt (clip, seconds);
    clip.setStart (seconds, true, false);

    if (newBeats.has_value())
        setClipOffsetBeats (clip, *newBeats);
}

//==============================================================================
double barStartBeat (const engine::TempoSequence& tempo, int bar)
{
    // Bars count from 1, so bar 1 and anything lower start at beat 0.
    if (bar < 2)
        return 0.0;

    return tempo.toBeats (engine::BarsAndBeats{bar - 1, 0.0});
}

double barsToBeats (const engine::TempoSequence& tempo, int bar, int numBars)
{
    bar = std::max (bar, 1);
    const auto barTime = tempo.toTime (engine::BarsAndBeats{bar - 1, 0.0});
    // Looks a hair before the bar line, so bars put in where the meter changes take the meter of
    // the bar before; bar 1 has none before it and uses its own. Beats are quarter notes: two bars
    // of 6/8 give 6 * 4 / 8 * 2 = 6 beats.
    const auto& sig = tempo.getTimeSigAt (std::max (barTime - 1.0e-5, 0.0));
    return std::max (sig.getNumerator(), 1) * 4.0 / std::max (sig.getDenominator(), 1) * numBars;
}

// The tempo on arrival at a time, coming from the left: a point standing exactly there does not
// count yet. This is what a glide has reached when it is cut at that time.
double tempoAtTime (const engine::TempoSequence& tempo, double seconds)
{
    const auto before = std::max (seconds - 1.0e-5, 0.0);
    auto* p = tempo.getTempoAt (before);

    if (p == nullptr)
        return tempo.getBpmAt (before);

    if (!isGradualTempoChange (tempo, *p))
        return p->getBpm();

    // Curved glides take the sequence's own value just before the time; the straight-line formula
    // below holds for curve 0 alone.
    if (p->getCurve() != 0.0f)
        return tempo.getBpmAt (before);

    auto* q = tempo.getTempo (p->getIndex() + 1);
    const auto span = q->getStartBeat() - p->getStartBeat();
    // Interpolates over beats, not seconds. From 100 bpm to 140 bpm over 8 beats, beat 6 gives f =
    // 0.75 and 130 bpm. Two points on the same beat give f = 1, the later tempo, without dividing
    // by zero.
    const auto f = span > 0.0 ? juce::jlimit (0.0, 1.0, (tempo.toBeats (seconds) - p->getStartBeat()) / span) : 1.0;
    return p->getBpm() + (q->getBpm() - p->getBpm()) * f;
}

//==============================================================================
TempoPoint tempoPointAt (const engine::TempoSequence& tempo, double beat)
{
    const auto t = tempo.toTime (beat);
    auto* p = tempo.getTempoAt (t);

    if (p == nullptr)
        return {beat, tempo.getBpmAt (t), 1.0f};

    // A point at the beat is returned with its own tempo and curve, not the tempo arriving from
    // the left, so a jump there is kept.
    if (standsAt (p->getStartBeat(), beat))
        return {beat, p->getBpm(), p->getCurve()};

    const auto bpm = beat < pointTolerance ? p->getBpm() : tempoAtTime (tempo, t);
    // Inside a glide the curve is passed on, so a point made from this result carries on towards
    // the next one; otherwise curve 1 makes it a step that holds its tempo.
    return {beat, bpm, isGradualTempoChange (tempo, *p) ? p->getCurve() : 1.0f};
}

TimeSigPoint timeSigPointAt (const engine::TempoSequence& tempo, double beat)
{
    const auto& sig = tempo.getTimeSigAt (tempo.toTime (beat));
    return {beat, sig.getNumerator(), sig.getDenominator(), sig.hasTriplets()};
}

KeyPoint keyPointAt (const engine::Edit& edit, double beat)
{
    const auto& keys = edit.pitchSequence;
    auto* chosen = keys.getPitch (0);

    // The last change at or before the beat wins, which relies on the sequence being in beat
    // order. A beat ahead of the first change gets that first key.
    for (int i = 1; i < keys.getNumPitches(); ++i)
        if (auto* k = keys.getPitch (i); k->getStartBeat() <= beat)
            chosen = k;

    if (chosen == nullptr)
        return {beat};

    return {beat, chosen->getPitch(), chosen->getScale(), chosen->isSharp()};
}

// Both edges are left out here and in the two functions below; the value at an edge comes from
// tempoPointAt, timeSigPointAt or keyPointAt, so joining the two gives no duplicate.
std::vector<TempoPoint> tempoPointsBetween (const engine::TempoSequence& tempo, double a, double b)
{
    std::vector<TempoPoint> points;

    for (int i = 0; i < tempo.getNumTempos(); ++i)
        if (auto* p = tempo.getTempo (i); strictlyInside (p->getStartBeat(), a, b))
            points.push_back ({p->getStartBeat(), p->getBpm(), p->getCurve()});

    return points;
}

std::vector<TimeSigPoint> timeSigPointsBetween (const engine::TempoSequence& tempo, double a, double b)
{
    std::vector<TimeSigPoint> points;

    for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
        if (auto* s = tempo.getTimeSig (i); strictlyInside (s->getStartBeat(), a, b))
            points.push_back ({s->getStartBeat(), s->getNumerator(), s->getDenominator(), s->hasTriplets()});

    return points;
}

std::vector<KeyPoint> keyPointsBetween (const engine::Edit& edit, double a, double b)
{
    std::vector<KeyPoint> points;

    for (int i = 0; i < edit.pitchSequence.getNumPitches(); ++i)
        if (auto* k = edit.pitchSequence.getPitch (i); strictlyInside (k->getStartBeat(), a, b))
            points.push_back ({k->getStartBeat(), k->getPitch(), k->getScale(), k->isSharp()});

    return points;
}

bool hasTempoPointAt (const engine::TempoSequence& tempo, double beat)
{
    for (int i = 0; i < tempo.getNumTempos(); ++i)
        if (standsAt (tempo.getTempo (i)->getStartBeat(), beat))
            return true;

    return false;
}

bool hasTimeSigAt (const engine::TempoSequence& tempo, double beat)
{
    for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
        if (standsAt (tempo.getTimeSig (i)->getStartBeat(), beat))
            return true;

    return false;
}

bool hasKeyChangeAt (const engine::Edit& edit, double beat)
{
    for (int i = 0; i < edit.pitchSequence.getNumPitches(); ++i)
        if (standsAt (edit.pitchSequence.getPitch (i)->getStartBeat(), beat))
            return true;

    return false;
}

// Writes one tempo point without doubling an existing one. With overwrite false, a point already
// at the beat wins and a new one that would change nothing is dropped.
void applyTempoPoint (engine::Edit& edit, const TempoPoint& p, bool overwrite)
{
    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();

    if (p.beat < pointTolerance)
    {
        // The first point is rewritten in place whatever overwrite says, as the sequence needs a
        // tempo at beat 0.
        tempo.getTempo (0)->set (0.0, p.bpm, p.curve, false, um);
        return;
    }

    for (int i = 1; i < tempo.getNumTempos(); ++i)
    {
        if (auto* existing = tempo.getTempo (i); standsAt (existing->getStartBeat(), p.beat))
        {
            if (overwrite)
                existing->set (existing->getStartBeat(), p.bpm, p.curve, false, um);

            return;
        }
    }

    if (!overwrite)
    {
        auto* inForce = tempo.getTempoAt (tempo.toTime (p.beat - 0.001));
        const bool glides = inForce != nullptr && isGradualTempoChange (tempo, *inForce);

        // A step to the tempo already in force is redundant, such as 120 bpm at beat 16 after a
        // steady 120 bpm. It is still needed when the tempo before it glides, because it ends that
        // glide, or when its own curve starts one.
        if (!glides && isStep (p.curve) && std::abs (tempoPointAt (tempo, p.beat - 0.001).bpm - p.bpm) < 1.0e-6)
            return;
    }

    tempo.insertTempo (p.beat, p.bpm, p.curve, um);
}

void applyTimeSigPoint (engine::Edit& edit, const TimeSigPoint& p)
{
    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();
    engine::TimeSigSetting* target = nullptr;

    if (p.beat < pointTolerance)
    {
        target = tempo.getTimeSig (0);
    }
    else
    {
        // A signature already at the beat is kept, and one equal to the meter in force is not
        // added, so repeated edits do not pile up idle changes.
        if (hasTimeSigAt (tempo, p.beat))
            return;

        const auto& inForce = tempo.getTimeSigAtBeat (p.beat);

        if (inForce.getNumerator() == p.numerator && inForce.getDenominator() == p.denominator
            && inForce.hasTriplets() == p.triplets)
            return;

        // A hair past the beat, so rounding never puts the new signature at the bar before.
        auto added = tempo.insertTimeSig (tempo.toTime (p.beat + 1.0e-7), um);
        target = added.get();
    }

    if (target == nullptr)
        return;

    target->setNumerator (p.numerator, um);
    target->setDenominator (p.denominator, um);

    if (target->hasTriplets() != p.triplets)
        target->setTriplets (p.triplets, um);
}

void applyKeyPoint (engine::Edit& edit, const KeyPoint& p)
{
    auto& keys = edit.pitchSequence;
    auto* um = &edit.getUndoManager();
    engine::PitchSetting* target = nullptr;
    // Held outside the branch so the new key change stays referenced while its values are set
    // through target.
    engine::PitchSetting::Ptr added;

    if (p.beat < pointTolerance)
    {
        target = keys.getPitch (0);
    }
    else
    {
        if (hasKeyChangeAt (edit, p.beat))
            return;

        // Asked before the insertion, since afterwards the new change itself would be the key in
        // force.
        const auto inForce = keyPointAt (edit, p.beat);

        if (inForce.pitch == p.pitch && inForce.scale == p.scale && inForce.sharps == p.sharps)
            return;

        added = keys.insertPitch (p.beat, um);
        target = added.get();
    }

    if (target == nullptr)
        return;

    target->setPitch (juce::jlimit (0, 127, p.pitch), um);
    target->setScale (p.scale, um);
    target->setSharp (p.sharps, um);
}

// Ends a glide just before the beat, so that points from the beat on can be moved or removed
// without altering its slope. Call it before they move. For a glide from 100 to 140 bpm over 8
// beats, a cut at beat 6 puts a step of 130 bpm tempoCutBeats ahead of it.
void cutTempoRampBefore (engine::Edit& edit, double beat)
{
    auto& tempo = edit.tempoSequence;

    if (beat < pointTolerance)
        return;

    const auto t = tempo.toTime (beat);
    auto* inForce = tempo.getTempoAt (t);

    // A point standing at the beat is about to move or go: the glide that leads into it is cut as well, or it
    // would stretch to whatever point comes next.
    if (hasTempoPointAt (tempo, beat))
    {
        for (int i = 1; i < tempo.getNumTempos(); ++i)
            if (std::abs (tempo.getTempo (i)->getStartBeat() - beat) <= pointTolerance)
                inForce = tempo.getTempo (i - 1);

        // The point before already sits within the cut distance, for example from an earlier cut,
        // so another one would land on or ahead of it.
        if (inForce != nullptr && inForce->getStartBeat() >= beat - tempoCutBeats - pointTolerance)
            return;
    }

    if (inForce == nullptr || !isGradualTempoChange (tempo, *inForce))
        return;

    tempo.insertTempo (beat - tempoCutBeats, tempoAtTime (tempo, t), 1.0f, &edit.getUndoManager());
}

//==============================================================================
void addPluginWithRackContents (juce::Array<engine::Plugin::Ptr>& plugins, engine::Plugin* plugin)
{
    // Keeps the list free of duplicates and nulls, so getAutomatedParameters does not list a
    // plugin's parameters twice and callers do not shift the same curve twice.
    if (plugin != nullptr && !plugins.contains (plugin))
        plugins.add (plugin);
}

void addTrackPlugins (juce::Array<engine::Plugin::Ptr>& plugins, engine::Track& track)
{
    if (auto* list = track.getPluginList())
        for (auto* p : list->getPlugins())
            addPluginWithRackContents (plugins, p);

    // Plugins on the clips themselves carry automation too, and the track's own list does not
    // contain them.
    if (auto* clipTrack = dynamic_cast<engine::ClipTrack*> (&track))
        for (auto* clip : clipTrack->getClips())
            if (auto* list = clip->getPluginList())
                for (auto* p : list->getPlugins())
                    addPluginWithRackContents (plugins, p);
}

bool floatsDiffer (float a, float b)
{
    // Also settles equal infinities, whose difference below would be NaN.
    if (a == b)
        return false;

    if (!std::isfinite (a) || !std::isfinite (b))
        return true;

    const auto diff = std::abs (a - b);
    // The allowed gap grows with the values: near 1000 it is about 0.00012, so 1000.001 counts as
    // different. The smallest normal float covers values close to zero.
    return !(diff <= std::numeric_limits<float>::min()
             || diff <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon());
}

// Opens a gap of the given length at t in each curve of the plugin, holding the value at t through
// the gap. Both are in the time unit of the curve points.
void insertTimeIntoAutomation (engine::Plugin& plugin, double t, double length, juce::UndoManager* um)
{
    for (auto* param : plugin.getAutomatableParameters())
    {
        auto& curve = param->getCurve();

        // An empty curve stays empty, so a parameter without automation does not gain any.
        if (curve.getNumPoints() == 0)
            continue;

        // Sampled before the points move, since the longer segment would give another value at t.
        const auto v = curve.getValueAt (t);

        // Goes from last to first, so a moved point does not pass one still waiting and the
        // remaining indices stay valid.
        for (int i = curve.getNumPoints(); --i >= 0;)
            if (const auto point = curve.getPoint (i); point.time >= t)
                curve.movePoint (i, point.time + length, point.value, um);

        // Pins the value at both ends of the gap where the moved points no longer give it. With
        // straight segments, points at 2 (0.0) and 5 (0.6), t = 4 and length 3, v is 0.4 and the
        // second point goes to 8. The line now gives 0.2 at 4, so 0.4 is added there, then again
        // at 7, and the rise from 0.4 to 0.6 keeps its one-unit length.
        if (floatsDiffer (curve.getValueAt (t), v))
            curve.addPoint (t, v, 0.0f, um);

        if (floatsDiffer (curve.getValueAt (t + length), v))
            curve.addPoint (t + length, v, 0.0f, um);
    }
}

namespace section
{
juce::Array<engine::ClipTrack*> getSectionClipTracks (const engine::Edit& edit)
{
    juce::Array<engine::ClipTrack*> tracks;

    for (auto* track : edit.getAllTracks())
        if (auto* clipTrack = dynamic_cast<engine::ClipTrack*> (track);
            clipTrack != nullptr && dynamic_cast<engine::ArrangerTrack*> (track) == nullptr)
            tracks.add (clipTrack);

    return tracks;
}

// Collects the plugins first and their parameters after, so a plugin reached by two routes is
// counted once. Parameters without automation points are left out.
juce::Array<engine::AutomatableParameter::Ptr> getAutomatedParameters (engine::Edit& edit)
{
    juce::Array<engine::Plugin::Ptr> plugins;

    for (auto* track : edit.getAllTracks())
        addTrackPlugins (plugins, *track);

    for (auto* p : edit.getMasterPluginList().getPlugins())
        addPluginWithRackContents (plugins, p);

    // The master volume is fetched separately; if the master list already held it, the duplicate
    // check drops it.
    addPluginWithRackContents (plugins, edit.getMasterVolumePlugin());

    juce::Array<engine::AutomatableParameter::Ptr> params;

    for (auto& plugin : plugins)
        for (auto* param : plugin->getAutomatableParameters())
            if (param->hasAutomationPoints())
                params.add (param);

    return params;
}
} // namespace section
} // namespace zell
