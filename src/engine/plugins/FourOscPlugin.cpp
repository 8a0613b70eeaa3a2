/*
 * Turns a block's MIDI into audio by cutting the block at each event: applyToBuffer reads the
 * parameters once, renders up to an event, lets handle change the voices, and goes on to the
 * block's end, where the level is applied. The voices array is the shared state: a note of -1
 * marks a free voice, held and sustained show that a voice is not yet released, and renderVoice
 * frees it when its envelope ends. Waves and tunings reach the audio thread as atomic copies.
 * initialise must come before rendering, because it sizes the scratch buffer and prepares the
 * filters.
 */
#include "engine/plugins/FourOscPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

FourOscPlugin::FourOscPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (level, IDs::level, -6.0f);
    bindProperty (attack, IDs::attack, 0.005f);
    bindProperty (decay, IDs::decay, 0.2f);
    bindProperty (sustain, IDs::sustain, 0.8f);
    bindProperty (release, IDs::release, 0.3f);
    bindProperty (filterFreq, IDs::filterFreq, 8000.0f);
    bindProperty (filterRes, IDs::filterRes, 0.1f);

    juce::NormalisableRange<float> freqRange (20.0f, 20000.0f);
    // The geometric mean, about 632 Hz, sits at the middle of the control. On a linear range it
    // would lie only about 3% of the way up.
    freqRange.setSkewForCentre (std::sqrt (20.0f * 20000.0f));

    levelParam = addParam ("level", "Level", {-60.0f, 0.0f}, -6.0f, &level);
    attackParam = addParam ("attack", "Attack", {0.001f, 5.0f}, 0.005f, &attack);
    decayParam = addParam ("decay", "Decay", {0.001f, 5.0f}, 0.2f, &decay);
    sustainParam = addParam ("sustain", "Sustain", {0.0f, 1.0f}, 0.8f, &sustain);
    releaseParam = addParam ("release", "Release", {0.001f, 5.0f}, 0.3f, &release);
    filterFreqParam = addParam ("filterFreq", "Filter frequency", freqRange, 8000.0f, &filterFreq);
    filterResParam = addParam ("filterRes", "Filter resonance", {0.0f, 1.0f}, 0.1f, &filterRes);

    const juce::Identifier waveIDs[] = {IDs::osc1Wave, IDs::osc2Wave, IDs::osc3Wave, IDs::osc4Wave};
    const juce::Identifier tuneIDs[] = {IDs::osc1Tune, IDs::osc2Tune, IDs::osc3Tune, IDs::osc4Tune};

    for (int i = 0; i < numOscillators; ++i)
    {
        bindProperty (waves[i], waveIDs[i], i == 0 ? 2 : 0);
        bindProperty (tunes[i], tuneIDs[i], 0);
        // The callback ignores its argument and goes through getWave, so the audio thread gets the
        // range-checked value: a stored 9 arrives as 0.
        bindAtomicCopy<int> (waves[i], [this, i] (int) { wavesForAudio[(size_t)i] = getWave (i); });
        bindAtomicCopy<int> (tunes[i], [this, i] (int) { tunesForAudio[(size_t)i] = getTune (i); });
    }

    // A different seed for each voice keeps noise voices from playing the same sequence, which
    // would add up as one louder noise.
    for (size_t v = 0; v < voices.size(); ++v)
        voices[v].noise.setSeed ((juce::int64) (v + 1) * 7919);
}

FourOscPlugin::~FourOscPlugin()
{
    notifyListenersOfDeletion();
}

int FourOscPlugin::getWave (int oscillator) const
{
    if (!juce::isPositiveAndBelow (oscillator, numOscillators))
        return 0;

    const auto wave = waves[oscillator].get();
    // An unknown stored value reads as off, whereas setWave clamps: a stored 7 reads as 0, but
    // setWave (0, 7) stores 4.
    return wave >= 0 && wave <= 4 ? wave : 0;
}

void FourOscPlugin::setWave (int oscillator, int wave)
{
    if (isPartOfEdit() && juce::isPositiveAndBelow (oscillator, numOscillators))
        waves[oscillator] = juce::jlimit (0, 4, wave);
}

int FourOscPlugin::getTune (int oscillator) const
{
    return juce::isPositiveAndBelow (oscillator, numOscillators) ? juce::jlimit (-36, 36, tunes[oscillator].get()) : 0;
}

void FourOscPlugin::setTune (int oscillator, int semitones)
{
    if (isPartOfEdit() && juce::isPositiveAndBelow (oscillator, numOscillators))
        tunes[oscillator] = juce::jlimit (-36, 36, semitones);
}

namespace
{
// The band-limiting correction for a step in a saw or square at phase t (0..1) with phase increment dt.
inline double polyBlep (double t, double dt) noexcept
{
    // Just after the step: the correction runs from -1 at t = 0 to 0 at t = dt. A saw at phase 0
    // thus gives -1 - (-1) = 0, the middle of its jump.
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }

    // Just before the step: it rises from 0 at t = 1 - dt towards 1 at t = 1. The two ranges
    // cannot overlap while dt stays below 0.5, which the 0.45 cap in renderVoice ensures.
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }

    return 0.0;
}
} // namespace

void FourOscPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    voiceBuffer.setSize (1, getBlockSize());

    for (auto& v : voices)
    {
        v.envelope.setSampleRate (getSampleRate());
        // One channel is enough, because a voice is rendered in mono and copied to the outputs
        // afterwards.
        v.filter.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 1});
        v.filter.setMode (juce::dsp::LadderFilterMode::LPF24);
        v.filter.setDrive (1.0f);
    }

    levelGain.prepare (getSampleRate(), 0.02, 0.5f);
    // -1 lies outside the clamped ranges of both values, so the readParameters call inside reset
    // must send cutoff and resonance to the newly prepared filters.
    lastCutoff = lastResonance = -1.0f;
    reset();
}

void FourOscPlugin::reset()
{
    for (auto& v : voices)
    {
        v.note = -1;
        v.held = v.sustained = false;
        v.envelope.reset();
        v.filter.reset();
    }

    sustainDown = false;
    readParameters (true);
}

int FourOscPlugin::getNumActiveVoices() const noexcept
{
    return (int)std::count_if (voices.begin(), voices.end(), [] (const Voice& v) { return v.note >= 0; });
}

// With snap the level jumps to its value and the envelopes are set even if nothing changed, which
// they need after a new sample rate; without it the level glides and only changed settings are
// passed on.
void FourOscPlugin::readParameters (bool snap) noexcept
{
    // The level is in decibels: -6 gives a gain of about 0.5, and the lowest setting, -60, gives
    // 0.001 rather than silence.
    const auto gain = juce::Decibels::decibelsToGain (fx::finiteOr (levelParam->getCurrentValue(), -6.0f));

    if (snap)
        levelGain.snap (gain);
    else
        levelGain.setTarget (gain);

    const juce::ADSR::Parameters p{juce::jlimit (0.001f, 5.0f, attackParam->getCurrentValue()),
                                   juce::jlimit (0.001f, 5.0f, decayParam->getCurrentValue()),
                                   juce::jlimit (0.0f, 1.0f, sustainParam->getCurrentValue()),
                                   juce::jlimit (0.001f, 5.0f, releaseParam->getCurrentValue())};

    if (snap || p.attack != envelopeParameters.attack || p.decay != envelopeParameters.decay ||
        p.sustain != envelopeParameters.sustain || p.release != envelopeParameters.release)
    {
        envelopeParameters = p;

        for (auto& v : voices)
            v.envelope.setParameters (p);
    }

    // The upper limit follows the sample rate to keep the cutoff below half of it: at 44100 Hz a
    // setting of 20000 becomes 19845.
    const auto cutoff = juce::jlimit (20.0f, (float)(getSampleRate() * 0.45),
                                      fx::finiteOr (filterFreqParam->getCurrentValue(), 8000.0f));
    const auto resonance = juce::jlimit (0.0f, 1.0f, fx::finiteOr (filterResParam->getCurrentValue(), 0.1f));

    if (cutoff != lastCutoff || resonance != lastResonance)
    {
        lastCutoff = cutoff;
        lastResonance = resonance;

        for (auto& v : voices)
        {
            v.filter.setCutoffFrequencyHz (cutoff);
            v.filter.setResonance (resonance);
        }
    }
}

// A note that is already sounding is not looked up, so playing it again takes another voice.
void FourOscPlugin::startNote (int note, int velocity) noexcept
{
    // A free voice, else the oldest released one, else the oldest of all.
    Voice* chosen = nullptr;

    for (auto& v : voices)
        if (v.note < 0)
        {
            chosen = &v;
            break;
        }

    auto oldest = [this] (bool releasedOnly)
    {
        Voice* best = nullptr;

        // Released means neither held by a key nor kept by the pedal. The result is null if no
        // voice qualifies, which cannot happen when releasedOnly is false.
        for (auto& v : voices)
            if ((!releasedOnly || (!v.held && !v.sustained)) && (best == nullptr || v.startedAt < best->startedAt))
                best = &v;

        return best;
    };

    if (chosen == nullptr)
        chosen = oldest (true);

    if (chosen == nullptr)
        chosen = oldest (false);

    auto& v = *chosen;

    // Only a free voice starts from phase zero with a cleared filter. A stolen one is still
    // sounding, so its waveform and filter state carry on to avoid a jump.
    if (v.note < 0)
    {
        v.phases = {};
        v.filter.reset();
    }

    v.note = note;
    // Full velocity gives 0.5 and velocity 64 about 0.25, which leaves headroom for chords.
    v.gain = 0.5f * (float)juce::jlimit (1, 127, velocity) / 127.0f;
    v.held = true;
    v.sustained = false;
    v.startedAt = ++noteCounter;
    v.envelope.noteOn();
}

// Starts the release stage but leaves note set, so the voice keeps sounding and counts as active
// until renderVoice finds the envelope finished.
void FourOscPlugin::releaseVoice (Voice& v) noexcept
{
    v.held = false;
    v.sustained = false;
    v.envelope.noteOff();
}

void FourOscPlugin::handle (const MidiMessageArray::Event& e) noexcept
{
    if (e.isNoteOn())
    {
        startNote (e.getNoteNumber(), e.getVelocity());
        return;
    }

    if (e.isNoteOff())
    {
        // Every held voice with this note number is released, whatever the channel. Testing held
        // leaves alone the voices that the pedal keeps or that are already fading.
        for (auto& v : voices)
            if (v.note == e.getNoteNumber() && v.held)
            {
                v.held = false;

                if (sustainDown)
                    v.sustained = true;
                else
                    releaseVoice (v);
            }

        return;
    }

    if (!e.isController())
        return;

    switch (e.getControllerNumber())
    {
    case 64:
        sustainDown = e.getControllerValue() >= 64;

        // Lifting the pedal ends only notes whose keys are already up; voices with held set play
        // on.
        if (!sustainDown)
            for (auto& v : voices)
                if (v.sustained)
                    releaseVoice (v);
        break;

    case 120: // all sound off
        for (auto& v : voices)
        {
            // The voice is freed at once, with no release stage, so it is skipped from the next
            // render call on.
            v.note = -1;
            v.held = v.sustained = false;
            v.envelope.reset();
        }
        break;

    case 123: // all notes off
        for (auto& v : voices)
            if (v.note >= 0 && (v.held || v.sustained))
                releaseVoice (v);
        break;

    default:
        break;
    }
}

void FourOscPlugin::renderVoice (Voice& v, float* out, int num) noexcept
{
    const auto noteHz = juce::MidiMessage::getMidiNoteInHertz (v.note);
    double steps[numOscillators]{};
    int waveOf[numOscillators]{};
    int numActive = 0;

    for (size_t o = 0; o < (size_t)numOscillators; ++o)
    {
        waveOf[o] = wavesForAudio[o].load (std::memory_order_relaxed);
        // The step is the part of a cycle covered by one sample: note 69 is 440 Hz, and a tune of
        // 12 doubles it to 880. With the 0.45 cap, one subtraction is enough to wrap the phase
        // below.
        steps[o] = std::min (0.45, noteHz * std::pow (2.0, tunesForAudio[o].load (std::memory_order_relaxed) / 12.0) /
                                       getSampleRate());
        numActive += waveOf[o] != 0 ? 1 : 0;
    }

    // Dividing by the number of active oscillators keeps the loudness bounded as more are switched
    // on. With none on, the gain is 0 but the envelope still advances, so the voice can end and be
    // freed.
    const auto mixGain = numActive > 0 ? v.gain / (float)numActive : 0.0f;

    for (int i = 0; i < num; ++i)
    {
        double sample = 0.0;

        for (size_t o = 0; o < (size_t)numOscillators; ++o)
        {
            auto& p = v.phases[o];
            const auto dt = steps[o];

            switch (waveOf[o])
            {
            case 1:
                sample += std::sin (juce::MathConstants<double>::twoPi * p);
                break;
            case 2:
                sample += 2.0 * p - 1.0 - polyBlep (p, dt);
                break;
            case 3:
                // A square steps twice in a cycle, up at phase 0 and down at 0.5. The second
                // correction is therefore shifted by half a cycle and subtracted.
                sample += (p < 0.5 ? 1.0 : -1.0) + polyBlep (p, dt) - polyBlep (std::fmod (p + 0.5, 1.0), dt);
                break;
            case 4:
                sample += v.noise.nextFloat() * 2.0f - 1.0f;
                break;
            default:
                break;
            }

            p += dt;

            if (p >= 1.0)
                p -= 1.0;
        }

        // The sample is assigned, not added, so the scratch buffer needs no clearing between
        // voices.
        out[i] = (float)sample * mixGain * v.envelope.getNextSample();
    }

    float* channels[]{out};
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t)num);
    v.filter.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (!v.envelope.isActive())
    {
        v.note = -1;
        v.held = v.sustained = false;
    }
}

void FourOscPlugin::render (juce::AudioBuffer<float>& buffer, int start, int num, int numChannels) noexcept
{
    for (int pos = 0; pos < num;)
    {
        // The scratch buffer has a fixed size, so a longer stretch is done in pieces instead of
        // allocating on the audio thread. A num of 0, as between two events at the same offset,
        // renders nothing.
        const auto chunk = std::min (num - pos, voiceBuffer.getNumSamples());
        auto* scratch = voiceBuffer.getWritePointer (0);

        for (auto& v : voices)
        {
            if (v.note < 0)
                continue;

            renderVoice (v, scratch, chunk);

            for (int ch = 0; ch < numChannels; ++ch)
                buffer.addFrom (ch, start + pos, scratch, chunk);
        }

        pos += chunk;
    }
}

void FourOscPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    readParameters (false);

    const auto [buffer, numChannels, start, n] = fx::blockOf (context);
    int done = 0;

    if (context.bufferForMidiMessages != nullptr)
        for (const auto& e : *context.bufferForMidiMessages)
        {
            // With 512 samples and events at 100 and 300, the pieces are 0 to 100, 100 to 300 and
            // 300 to 512. The lower limit of done keeps an out-of-order event from moving
            // backwards, and one beyond the block takes effect at its end.
            const auto at = juce::jlimit (done, n, (int)e.sampleOffset);
            render (buffer, start + done, at - done, numChannels);
            done = at;
            handle (e);
        }

    render (buffer, start + done, n - done, numChannels);

    // The level ramps over the whole block so a move does not click.
    const auto from = levelGain.current();
    const auto to = levelGain.skip (n);

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.applyGainRamp (ch, start, n, from, to);
}

} // namespace engine
