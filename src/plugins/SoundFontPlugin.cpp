#include "plugins/SoundFontPlugin.h"

#include "engine/RenderThreadPool.h"
#include "plugins/PluginIdentifiers.h"

#include <map>

namespace zell
{

namespace
{
/** Deletes a replaced synthesiser on the message thread. */
void retire (std::unique_ptr<SoundFontSynth> old)
{
    if (old == nullptr)
        return;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    std::shared_ptr<SoundFontSynth> handOver (old.release());
    juce::MessageManager::callAsync ([handOver] {});
}
} // namespace

SoundFontPlugin::SoundFontPlugin (const engine::PluginCreationInfo& info)
    : OwnPlugin (info)
    , renderLeft ((size_t)renderChunk, 0.0f)
    , renderRight ((size_t)renderChunk, 0.0f)
{
    // Plain settings, not undoable. A direct write of drumKit or instrument reaches the audio thread at once.
    drumKit.referTo (state, IDs::drumKit, nullptr, 0);
    instrument.referTo (state, IDs::instrument, nullptr, -1);
    soundFontFile.referTo (state, IDs::soundFontFile, nullptr, {});
    bindAtomicCopy (drumKit, audioDrumKit);
    bindAtomicCopy (instrument, audioInstrument);
}

SoundFontPlugin::~SoundFontPlugin()
{
    notifyListenersOfDeletion();
}

//======================================================================================================================
SharedSoundFontPtr SoundFontPlugin::loadSharedFont (const juce::String& path)
{
    return SoundFontCache::getInstance().load (path);
}

SharedSoundFontPtr SoundFontPlugin::getDefaultFont()
{
    return SoundFontCache::getInstance().getDefaultFont();
}

SoundFontPlugin::PresetList SoundFontPlugin::presetsOf (const SharedSoundFontPtr& font, int bank)
{
    if (font == nullptr)
        return {};

    std::map<int, juce::String> byProgram;

    for (const auto& p : font->presets)
        if (p.bank == bank && p.program >= 0 && p.program <= 127)
            byProgram.emplace (p.program, p.name.trim()); // the first of a number wins

    return {byProgram.begin(), byProgram.end()};
}

SoundFontPlugin::PresetList SoundFontPlugin::getInstruments() const
{
    SharedSoundFontPtr font;

    {
        const juce::ScopedLock sl (fontLock);
        font = currentFont;
    }

    return presetsOf (font != nullptr ? font : loadSharedFont (soundFontFile.get()), 0);
}

SoundFontPlugin::PresetList SoundFontPlugin::getDrumKits() const
{
    SharedSoundFontPtr font;

    {
        const juce::ScopedLock sl (fontLock);
        font = currentFont;
    }

    return presetsOf (font != nullptr ? font : loadSharedFont (soundFontFile.get()), 128);
}

juce::String SoundFontPlugin::getFontDisplayName() const
{
    const auto path = soundFontFile.get();
    return path.isEmpty() ? juce::String ("gm.sf2 (default)")
                          : juce::File::createFileWithoutCheckingPath (path).getFileName();
}

juce::File SoundFontPlugin::getFontFile() const
{
    const auto path = soundFontFile.get();
    return path.isEmpty() ? juce::File() : juce::File::createFileWithoutCheckingPath (path);
}

bool SoundFontPlugin::hasSynth() const
{
    const juce::ScopedLock sl (fontLock);
    return currentFont != nullptr;
}

double SoundFontPlugin::getSynthSampleRate() const
{
    const juce::ScopedLock sl (fontLock);
    return currentRate;
}

juce::String SoundFontPlugin::getName() const
{
    if (hasSynth())
    {
        const auto path = soundFontFile.get();
        return path.isEmpty() ? juce::String ("SoundFont")
                              : juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    }

    return SoundFontCache::getInstance().getDefaultFontFile().existsAsFile() ? "SoundFont"
                                                                             : "SoundFont (missing gm.sf2)";
}

//======================================================================================================================
void SoundFontPlugin::installSynth (std::unique_ptr<SoundFontSynth> replacement, const juce::String& path)
{
    SharedSoundFontPtr font = replacement->getFont();
    const auto rate = replacement->getSampleRate();

    std::vector<std::unique_ptr<SoundFontSynth>> oldHelpers;

    {
        const juce::SpinLock::ScopedLockType sl (synthLock);
        std::swap (synth, replacement);
        std::swap (helpers, oldHelpers);
        appliedDrumKit = -1;
        appliedInstrument = -2;
        heldNotes = {};
    }

    spreadFailed = false;

    for (auto& h : oldHelpers)
        retire (std::move (h));

    loadedPath = path;

    {
        const juce::ScopedLock sl (fontLock);
        currentFont = std::move (font);
        currentRate = rate;
    }

    retire (std::move (replacement));
}

void SoundFontPlugin::setSoundFontFile (const juce::String& path)
{
    const auto value = isUsableFontPath (path) ? path : juce::String();
    soundFontFile = value;

    if (auto font = loadSharedFont (value))
        if (auto replacement = SoundFontSynth::create (font, renderRate))
            installSynth (std::move (replacement), value);

    changed();
}

void SoundFontPlugin::setDrumKit (int kit)
{
    drumKit = kit;
    audioDrumKit.exchange (kit);
}

void SoundFontPlugin::setInstrument (int program)
{
    instrument = program;
    audioInstrument.exchange (program);
}

void SoundFontPlugin::initialise (const engine::PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    renderRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    const auto path = soundFontFile.get();
    const bool sameFont = synth != nullptr && loadedPath == path;

    // A new rate means a new synthesiser, built here rather than retuned under the audio thread.
    if (!sameFont || synth->getSampleRate() != SoundFontSynth::playableRate (renderRate) ||
        synth->getUpsamplingFactor() != SoundFontSynth::upsamplingFactor (renderRate))
        if (auto font = sameFont ? synth->getFont() : loadSharedFont (path))
            if (auto replacement = SoundFontSynth::create (font, renderRate))
                installSynth (std::move (replacement), path);

    audioDrumKit = drumKit.get();
    audioInstrument = instrument.get();

    const juce::SpinLock::ScopedLockType sl (synthLock);
    appliedDrumKit = -1;
    appliedInstrument = -2;
}

double SoundFontPlugin::getLatencySeconds()
{
    return SoundFontSynth::latencySamplesAt (renderRate) / renderRate;
}

int SoundFontPlugin::synthsForOfflineRender (int wanted) noexcept
{
    if (wanted > 0)
        return std::min (wanted, maxRenderSynths);

    return juce::jlimit (1, autoRenderSynths, engine::RenderThreadPool::getInstance().getConcurrency());
}

double SoundFontPlugin::getRenderLatencySeconds()
{
    // Above 96 kHz the spread synthesisers cannot have their first blocks corrected, so they are not worth it.
    const auto looks =
        synthsForOfflineRender (synthsForRender.load()) > 1 && SoundFontSynth::upsamplingFactor (renderRate) == 1;
    renderLookahead.store (looks ? lookaheadSamples : 0);
    return getLatencySeconds() + (looks ? lookaheadSamples / renderRate : 0.0);
}

void SoundFontPlugin::reset()
{
    if (aheadMidi != nullptr)
        aheadMidi->clear();

    inputAt = renderedTo = 0;
    std::fill (aheadLeft.begin(), aheadLeft.end(), 0.0f);
    std::fill (aheadRight.begin(), aheadRight.end(), 0.0f);

    // A correction still to come belongs to a note of what came before.
    std::fill (correctionLeft.begin(), correctionLeft.end(), 0.0f);
    std::fill (correctionRight.begin(), correctionRight.end(), 0.0f);
}

void SoundFontPlugin::deinitialise()
{
    allNotesOff();

    {
        const juce::SpinLock::ScopedLockType sl (synthLock);
        dropSpread();
    }

    Plugin::deinitialise();
}

void SoundFontPlugin::allNotesOff() noexcept
{
    if (synth == nullptr)
        return;

    forEachSynth (
        [] (SoundFontSynth& s)
        {
            s.releaseNotes (-1);

            for (int channel = 0; channel < 16; ++channel)
            {
                s.controller (channel, 64, 0);
                s.pitchWheel (channel, 8192);
            }
        });

    heldNotes = {};
}

//======================================================================================================================
bool SoundFontPlugin::prepareSpread (int count)
{
    dropSpread();
    helpers.resize ((size_t)(count - 1));
    const auto font = synth->getFont();

    // Each load of the font takes a while, so the helpers are made side by side.
    engine::RenderThreadPool::getInstance().parallelFor (
        count - 1, [&] (int i) { helpers[(size_t)i] = SoundFontSynth::create (font, renderRate); });

    probe = SoundFontSynth::create (font, renderRate);
    corrector = SoundFontSynth::create (font, renderRate, SoundFontSynth::Use::correcting);

    if (probe == nullptr || std::any_of (helpers.begin(), helpers.end(), [] (const auto& h) { return h == nullptr; }))
    {
        helpers.clear();
        return false;
    }

    presetNeedsOne.assign (129 * 128, -1);
    channelBank.fill (0);
    channelProgram.fill (0);
    channelOwner.fill (-1);

    const auto frames =
        (size_t)std::max (getBlockSize(), renderChunk) + (size_t)renderLookahead.load (std::memory_order_relaxed);
    spreadOutputs.resize ((size_t)count);

    for (auto& out : spreadOutputs)
    {
        out.left.assign (frames, 0.0f);
        out.right.assign (frames, 0.0f);
    }

    spreadEvents.reserve (16384);
    correctionLeft.assign (frames + 2 * SoundFontSynth::blockFrames, 0.0f);
    correctionRight.assign (frames + 2 * SoundFontSynth::blockFrames, 0.0f);
    notesCorrected = notesNotCorrected = 0;

    // The helpers start their blocks where the synthesiser that played so far is in its, so that a note starts at
    // the same sample whichever plays it.
    if (const auto phase = synth->getBlockPhase(); phase > 0)
        for (auto& h : helpers)
            h->render (spreadOutputs.front().left.data(), spreadOutputs.front().right.data(), phase);

    if (corrector != nullptr && (synth->getBlockPhase() < 0 || corrector->getBlockPhase() != 0))
        corrector.reset();

    for (auto& channel : keyOwner)
        channel.fill (-1);

    pedalDown = {};

    // One synthesiser's slots start as every synthesiser's do after it is made.
    const auto slots = synth->getNumVoiceSlots();
    bool followed = true;
    forEachSynth ([&] (SoundFontSynth& s)
                  { followed = followed && s.followsVoiceSlots() && s.getNumVoiceSlots() == slots; });
    oneSynthOwner.clear();
    oneSynthKeys.clear();
    standsFor.clear();

    if (followed)
    {
        oneSynthOwner.assign ((size_t)slots, -1);
        oneSynthKeys.resize ((size_t)slots);
        standsFor.assign ((size_t)count, std::vector<int> ((size_t)slots, -1));
        slotScratch.assign ((size_t)slots, 0);

        forEachSynth ([this] (SoundFontSynth& s) { s.updateVoiceSlots (slotScratch.data(), (int)slotScratch.size()); });

        // What the synthesiser still sounds (live playing does not follow its slots) stands for itself.
        synth->takeStartedVoiceSlots (slotScratch.data(), (int)slotScratch.size());

        for (int i = 0; i < slots; ++i)
        {
            oneSynthKeys[(size_t)i] = synth->getSlotKey (i);

            if (synth->isSlotBusy (i))
            {
                oneSynthOwner[(size_t)i] = 0;
                standsFor[0][(size_t)i] = i;
            }
        }
    }

    // The helpers start from nothing: the kit and a forced instrument go to every synthesiser again.
    appliedDrumKit = -1;
    appliedInstrument = -2;
    return true;
}

bool SoundFontPlugin::channelKeepsToOneSynth (int channel) noexcept
{
    const auto forced = appliedInstrument >= 0 && channel != SoundFontSynth::drumChannel;
    const auto bank = forced ? 0 : juce::jlimit (0, 128, channelBank[(size_t)channel]);
    const auto program = forced ? appliedInstrument : juce::jlimit (0, 127, channelProgram[(size_t)channel]);
    auto& known = presetNeedsOne[(size_t)(bank * 128 + program)];

    if (known < 0)
        known = probe->presetNeedsOneSynth (bank, program, !correctsFirstBlocks()) ? 1 : 0;

    return known == 1;
}

void SoundFontPlugin::dropSpread()
{
    helpers.clear();
    probe.reset();
    corrector.reset();
    spreadOutputs.clear();
}

void SoundFontPlugin::applySpreadEvent (SoundFontSynth& s, const SpreadEvent& e) noexcept
{
    const auto channel = e.data[0] & 0x0f;
    const int a = e.data[1], b = e.data[2];

    switch (e.data[0] & 0xf0)
    {
    case 0x90:
        if (e.restartsNote)
            s.noteOff (channel, a);

        s.noteOn (channel, a, b);
        break;
    case 0x80:
        s.noteOff (channel, a);
        break;
    case 0xb0:
        if (a == 123 || a == 120)
            s.releaseNotes (channel);
        else
            s.controller (channel, a, b);
        break;
    case 0xc0:
        s.programChange (channel, a);
        break;
    case 0xe0:
        s.pitchWheel (channel, b * 128 + a);
        break;
    default:
        break;
    }
}

void SoundFontPlugin::renderSpreadTo (int offset) noexcept
{
    const auto count = (int)helpers.size() + 1;
    const auto from = spreadDone;

    const auto renderOne = [this, from, offset] (int index)
    {
        auto& s = index == 0 ? *synth : *helpers[(size_t)(index - 1)];
        auto* left = spreadOutputs[(size_t)index].left.data();
        auto* right = spreadOutputs[(size_t)index].right.data();
        int done = from;

        for (const auto& e : spreadEvents)
        {
            if (e.at > done)
            {
                s.render (left + done, right + done, e.at - done);
                done = e.at;
            }

            if (e.target < 0 || e.target == index)
                applySpreadEvent (s, e);
        }

        if (offset > done)
            s.render (left + done, right + done, offset - done);
    };

    // Handing work to the pool costs more than an idle synthesiser's silence, so only the synthesisers at work go
    // to it, and only when there are two of them.
    std::array<int, maxRenderSynths> busy{};
    int numBusy = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& s = i == 0 ? *synth : *helpers[(size_t)(i - 1)];
        const auto targeted = std::any_of (spreadEvents.begin(), spreadEvents.end(),
                                           [i] (const SpreadEvent& e) { return e.target == i; });

        if (s.getActiveVoiceCount() > 0 || targeted)
            busy[(size_t)numBusy++] = i;
    }

    if (numBusy >= 2 && offset - from >= minParallelSamples)
    {
        engine::RenderThreadPool::getInstance().parallelFor (numBusy, [&] (int i) { renderOne (busy[(size_t)i]); });

        for (int i = 0, b = 0; i < count; ++i)
            if (b < numBusy && busy[(size_t)b] == i)
                ++b;
            else
                renderOne (i);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            renderOne (i);
    }

    // The corrector plays nothing between its corrections, but its channels follow every synthesiser's.
    if (corrector != nullptr)
        for (const auto& e : spreadEvents)
            if (const auto type = e.data[0] & 0xf0; type == 0xb0 || type == 0xc0 || type == 0xe0)
                applySpreadEvent (*corrector, e);

    spreadEvents.clear();
    spreadDone = offset;
}

void SoundFontPlugin::followEndedVoices() noexcept
{
    if (oneSynthOwner.empty())
        return;

    auto* ended = slotScratch.data();
    const auto room = (int)slotScratch.size();

    for (int index = 0; index <= (int)helpers.size(); ++index)
    {
        auto& s = index == 0 ? *synth : *helpers[(size_t)(index - 1)];
        auto& map = standsFor[(size_t)index];
        const auto numEnded = s.updateVoiceSlots (ended, room);

        for (int i = 0; i < numEnded; ++i)
        {
            const auto slot = ended[i];

            if (const auto one = map[(size_t)slot]; one >= 0)
            {
                oneSynthOwner[(size_t)one] = -1;
                oneSynthKeys[(size_t)one] = s.getSlotKey (slot);
                map[(size_t)slot] = -1;
            }
        }
    }
}

int SoundFontPlugin::chooseSynthForNote (int channel, int key) noexcept
{
    const auto count = (int)helpers.size() + 1;
    const auto busyOf = [this] (int i) { return (i == 0 ? *synth : *helpers[(size_t)(i - 1)]).getBusySlotCount(); };
    auto& owner = keyOwner[(size_t)channel][(size_t)key];

    // Drums all on the first, so that their exclusive classes cut one another as in one synthesiser; a held or
    // sustained key where its note is, since the new note ends that one.
    if (channel == SoundFontSynth::drumChannel)
        return 0;

    if (owner >= 0 && (heldNotes[(size_t)channel][(size_t)key] || pedalDown[(size_t)channel]))
        return owner;

    if (channelKeepsToOneSynth (channel))
    {
        auto& whole = channelOwner[(size_t)channel];

        if (whole < 0)
            for (int i = whole = 0; i < count; ++i)
                if (busyOf (i) < busyOf (whole))
                    whole = (juce::int8)i;

        return whole;
    }

    int least = 0;

    for (int i = 1; i < count; ++i)
        if (busyOf (i) < busyOf (least))
            least = i;

    // Where no correction can be had, a channel of differently panned voices keeps to one (channelKeepsToOneSynth).
    return least;
}

void SoundFontPlugin::startSpreadNote (const SpreadEvent& e) noexcept
{
    renderSpreadTo (e.at);
    followEndedVoices();
    const auto channel = e.data[0] & 0x0f;
    const auto target = chooseSynthForNote (channel, e.data[1]);
    auto& s = target == 0 ? *synth : *helpers[(size_t)(target - 1)];
    keyOwner[(size_t)channel][e.data[1]] = (juce::int8)target;

    // What the slots the note will take last held, in this synthesiser and in one playing every note.
    constexpr int maxVoices = 32;
    std::array<int, maxVoices> freeSlots{};
    std::array<SoundFontSynth::SlotKey, maxVoices> spreadKeys, oneKeys;
    const auto numFree = oneSynthOwner.empty() ? 0 : s.lowestFreeSlots (freeSlots.data(), maxVoices);

    for (int i = 0; i < numFree; ++i)
        spreadKeys[(size_t)i] = s.getSlotKey (freeSlots[(size_t)i]);

    applySpreadEvent (s, e);

    if (oneSynthOwner.empty())
        return;

    // The new voices take one synthesiser's lowest free slots, in order.
    auto* started = slotScratch.data();
    const auto numStarted = s.takeStartedVoiceSlots (started, (int)slotScratch.size());
    auto& map = standsFor[(size_t)target];
    size_t one = 0;
    bool followed = numStarted <= numFree;
    bool same = true;

    for (int i = 0; i < numStarted; ++i)
    {
        while (one < oneSynthOwner.size() && oneSynthOwner[one] >= 0)
            ++one;

        if (one == oneSynthOwner.size())
        {
            followed = false;
            break;
        }

        if (i < maxVoices)
        {
            oneKeys[(size_t)i] = oneSynthKeys[one];
            followed = followed && started[i] == freeSlots[(size_t)i];
            same = same && !(followed && spreadKeys[(size_t)i] != oneKeys[(size_t)i]);
        }

        oneSynthOwner[one] = (juce::int8)target;
        oneSynthKeys[one] = s.getSlotKey (started[i]);
        map[(size_t)started[i]] = (int)one;
    }

    if (followed && same)
        return;

    if (followed && correctsFirstBlocks())
        correctFirstBlock (target, e, spreadKeys.data(), oneKeys.data(), numStarted);
    else
        ++notesNotCorrected;
}

void SoundFontPlugin::correctFirstBlock (int target, const SpreadEvent& e, const SoundFontSynth::SlotKey* spreadKeys,
                                         const SoundFontSynth::SlotKey* oneKeys, int numVoices) noexcept
{
    const auto& s = target == 0 ? *synth : *helpers[(size_t)(target - 1)];
    const auto channel = e.data[0] & 0x0f;
    constexpr auto block = SoundFontSynth::blockFrames;
    float asSpread[2][block], asOne[2][block];

    if (!corrector->renderFirstBlock (channel, e.data[1], e.data[2], spreadKeys, numVoices, asSpread[0], asSpread[1]) ||
        !corrector->renderFirstBlock (channel, e.data[1], e.data[2], oneKeys, numVoices, asOne[0], asOne[1]))
    {
        ++notesNotCorrected;
        return;
    }

    // The note sounds from the synthesiser's next block on.
    const auto from = e.at + (block - s.getBlockPhase()) % block;

    if (from + block > (int)correctionLeft.size())
    {
        ++notesNotCorrected;
        return;
    }

    for (int i = 0; i < block; ++i)
    {
        correctionLeft[(size_t)(from + i)] += asOne[0][i] - asSpread[0][i];
        correctionRight[(size_t)(from + i)] += asOne[1][i] - asSpread[1][i];
    }

    ++notesCorrected;
}

void SoundFontPlugin::renderSpread (juce::AudioBuffer<float>& buffer, int start, int n,
                                    const engine::MidiMessageArray* midi) noexcept
{
    spreadEvents.clear();
    spreadDone = 0;

    // In order, as handleMidi would: every synthesiser hears everything but the notes; a note-on renders every
    // synthesiser up to it, so that its choice sees which voices have ended.
    if (midi != nullptr)
        for (const auto& m : *midi)
        {
            if (m.size < 1 || m.data[0] >= 0xf0 || m.data[0] < 0x80 || spreadEvents.size() == spreadEvents.capacity())
                continue;

            SpreadEvent e;
            e.at = std::max (spreadDone, juce::jlimit (0, n, (int)m.sampleOffset));
            e.size = (juce::uint8)std::min (3, (int)m.size);
            e.data[0] = m.data[0];
            e.data[1] = m.size > 1 ? (juce::uint8) (m.data[1] & 0x7f) : 0;
            e.data[2] = m.size > 2 ? (juce::uint8) (m.data[2] & 0x7f) : 0;
            const auto channel = e.data[0] & 0x0f;
            auto& held = heldNotes[(size_t)channel][e.data[1]];

            switch (e.data[0] & 0xf0)
            {
            case 0x90:
                if (e.data[2] > 0)
                {
                    e.restartsNote = held;
                    startSpreadNote (e);
                    held = true;
                    continue;
                }

                e.data[0] = (juce::uint8) (0x80 | channel);
                [[fallthrough]];

            case 0x80:
                held = false;
                e.target = keyOwner[(size_t)channel][e.data[1]];
                break;

            case 0xb0:
                if (e.data[1] == 123 || e.data[1] == 120)
                    heldNotes[(size_t)channel] = {};
                else if (channel == SoundFontSynth::drumChannel && (e.data[1] == 0 || e.data[1] == 32))
                    continue;
                else if (e.data[1] == 0)
                    channelBank[(size_t)channel] = e.data[2];
                else if (e.data[1] == 64)
                    pedalDown[(size_t)channel] = e.data[2] >= 64;
                break;

            case 0xc0:
                if (channel == SoundFontSynth::drumChannel || appliedInstrument >= 0)
                    continue;

                channelProgram[(size_t)channel] = e.data[1];
                break;

            case 0xe0:
                break;

            default:
                continue;
            }

            spreadEvents.push_back (e);
        }

    renderSpreadTo (n);
    const auto numChannels = buffer.getNumChannels();

    // The first blocks corrected: what falls in this block is added with the synthesisers' output, and the rest
    // moves to the front for the next.
    if (!correctionLeft.empty())
    {
        auto* left = spreadOutputs.front().left.data();
        auto* right = spreadOutputs.front().right.data();
        const auto rest = (int)correctionLeft.size() - n;

        for (int i = 0; i < n; ++i)
        {
            left[i] += correctionLeft[(size_t)i];
            right[i] += correctionRight[(size_t)i];
        }

        std::copy (correctionLeft.begin() + n, correctionLeft.end(), correctionLeft.begin());
        std::copy (correctionRight.begin() + n, correctionRight.end(), correctionRight.begin());
        std::fill (correctionLeft.begin() + rest, correctionLeft.end(), 0.0f);
        std::fill (correctionRight.begin() + rest, correctionRight.end(), 0.0f);
    }

    for (const auto& out : spreadOutputs)
    {
        if (numChannels >= 2)
        {
            buffer.addFrom (0, start, out.left.data(), n);
            buffer.addFrom (1, start, out.right.data(), n);
        }
        else if (numChannels == 1)
        {
            auto* mono = buffer.getWritePointer (0, start);

            for (int i = 0; i < n; ++i)
                mono[i] += (out.left[(size_t)i] + out.right[(size_t)i]) * 0.5f;
        }
    }
}

//======================================================================================================================
void SoundFontPlugin::followTransport (const engine::PluginRenderContext& context) noexcept
{
    if (wasPlaying && !context.isPlaying)
        allNotesOff(); // the transport stopped

    if (context.isPlaying)
    {
        // A loop jump or a relocation: consecutive blocks meet within 50 ms.
        if (wasPlaying && lastBlockEnd >= 0.0 && std::abs (context.editTime.start - lastBlockEnd) > 0.05)
            allNotesOff();

        lastBlockEnd = context.editTime.end;
    }
    else
    {
        lastBlockEnd = -1.0;
    }

    wasPlaying = context.isPlaying;
}

void SoundFontPlugin::handleMidi (const juce::uint8* data, int size) noexcept
{
    if (size < 1 || data[0] >= 0xf0 || data[0] < 0x80)
        return;

    const auto type = data[0] & 0xf0;
    const auto channel = data[0] & 0x0f;
    const int a = size > 1 ? data[1] & 0x7f : 0;
    const int b = size > 2 ? data[2] & 0x7f : 0;

    switch (type)
    {
    case 0x90:
        if (b > 0)
        {
            if (heldNotes[(size_t)channel][(size_t)a])
                synth->noteOff (channel, a); // a repeated note-on restarts the note

            heldNotes[(size_t)channel][(size_t)a] = true;
            synth->noteOn (channel, a, b);
            break;
        }
        [[fallthrough]];

    case 0x80:
        heldNotes[(size_t)channel][(size_t)a] = false;
        synth->noteOff (channel, a);
        break;

    case 0xb0:
        if (a == 123 || a == 120)
        {
            // Both release the channel's notes; neither cuts them.
            synth->releaseNotes (channel);
            heldNotes[(size_t)channel] = {};
        }
        else if (channel == SoundFontSynth::drumChannel && (a == 0 || a == 32))
        {
            // Channel 10 stays on the percussion bank.
        }
        else
        {
            synth->controller (channel, a, b);
        }
        break;

    case 0xc0:
        // A forced instrument wins, and channel 10 keeps its drum kit.
        if (channel != SoundFontSynth::drumChannel && appliedInstrument < 0)
            synth->programChange (channel, a);
        break;

    case 0xe0:
        synth->pitchWheel (channel, b * 128 + a);
        break;

    default:
        break;
    }
}

void SoundFontPlugin::renderInto (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, renderChunk);
        synth->render (renderLeft.data(), renderRight.data(), n);

        if (numChannels >= 2)
        {
            buffer.addFrom (0, start, renderLeft.data(), n);
            buffer.addFrom (1, start, renderRight.data(), n);
        }
        else if (numChannels == 1)
        {
            auto* out = buffer.getWritePointer (0, start);

            for (int i = 0; i < n; ++i)
                out[i] += (renderLeft[(size_t)i] + renderRight[(size_t)i]) * 0.5f;
        }

        start += n;
        numSamples -= n;
    }
}

void SoundFontPlugin::applyToBuffer (const engine::PluginRenderContext& context)
{
    const juce::SpinLock::ScopedTryLockType tryLock (synthLock);

    // A swap in progress costs this block, rather than a wait.
    if (!tryLock.isLocked() || synth == nullptr || context.destBuffer == nullptr)
        return;

    // An offline render spreads the notes over several synthesisers (made here, on the render thread, once).
    bool spread = false;

    if (context.isRendering)
    {
        // Above 96 kHz a spread cannot look ahead or have its first blocks corrected, so by default it is not made.
        const auto wanted = synthsForRender.load (std::memory_order_relaxed);
        const auto count =
            wanted == 0 && SoundFontSynth::upsamplingFactor (renderRate) > 1 ? 1 : synthsForOfflineRender (wanted);

        // A spread made before this render looked ahead has too little room for what it renders at once.
        const auto room = (size_t)(std::max (getBlockSize(), renderChunk) + renderLookahead.load());
        const auto tooSmall = !helpers.empty() && spreadOutputs.front().left.size() < room;

        if ((count != (int)helpers.size() + 1 || tooSmall) && !spreadFailed)
        {
            if (count == 1)
                dropSpread();
            else
                spreadFailed = !prepareSpread (count);
        }

        spread = !helpers.empty();
    }

    const auto kit = audioDrumKit.load (std::memory_order_relaxed);

    if (kit != appliedDrumKit)
    {
        forEachSynth ([kit] (SoundFontSynth& s)
                      { s.programChange (SoundFontSynth::drumChannel, juce::jlimit (0, 127, kit)); });
        appliedDrumKit = kit;
    }

    const auto program = audioInstrument.load (std::memory_order_relaxed);

    if (program != appliedInstrument)
    {
        if (program >= 0)
            forEachSynth (
                [program] (SoundFontSynth& s)
                {
                    for (int channel = 0; channel < 16; ++channel)
                        if (channel != SoundFontSynth::drumChannel)
                            s.selectMelodicProgram (channel, juce::jlimit (0, 127, program));
                });

        appliedInstrument = program;
    }

    followTransport (context);

    auto& buffer = *context.destBuffer;
    const auto start = juce::jmax (0, context.bufferStartSample);
    const auto n = juce::jlimit (0, juce::jmax (0, buffer.getNumSamples() - start), context.bufferNumSamples);

    if (context.isRendering && renderLookahead.load (std::memory_order_relaxed) > 0)
    {
        renderAhead (buffer, start, n, context.bufferForMidiMessages, spread);
        return;
    }

    if (spread && n <= (int)spreadOutputs.front().left.size())
    {
        renderSpread (buffer, start, n, context.bufferForMidiMessages);
        return;
    }

    renderDirect (buffer, start, n, context.bufferForMidiMessages);
}

void SoundFontPlugin::renderDirect (juce::AudioBuffer<float>& buffer, int start, int n,
                                    const engine::MidiMessageArray* midi) noexcept
{
    int done = 0;

    // Each message acts at its own sample, so notes keep their timing whatever the block size.
    if (midi != nullptr)
        for (const auto& e : *midi)
        {
            const auto at = juce::jlimit (0, n, (int)e.sampleOffset);

            if (at > done)
            {
                renderInto (buffer, start + done, at - done);
                done = at;
            }

            handleMidi (e.data, e.size);
        }

    if (n > done)
        renderInto (buffer, start + done, n - done);
}

void SoundFontPlugin::renderAhead (juce::AudioBuffer<float>& buffer, int start, int n,
                                   const engine::MidiMessageArray* midi, bool spread) noexcept
{
    const auto lookahead = renderLookahead.load (std::memory_order_relaxed);
    const auto chunk = lookahead + std::max (getBlockSize(), n);
    const auto ring = 2 * chunk;

    // Made on the first block, off the device's thread: this is an offline render.
    if (aheadChunk.getNumSamples() < chunk || (int)aheadLeft.size() != ring)
    {
        aheadChunk.setSize (2, chunk);
        aheadLeft.assign ((size_t)ring, 0.0f);
        aheadRight.assign ((size_t)ring, 0.0f);
        aheadMidi = std::make_unique<engine::MidiMessageArray> (65536);
        inputAt = renderedTo = 0;
    }

    if (midi != nullptr)
        for (const auto& e : *midi)
            aheadMidi->addRaw (e.data, e.size,
                               (double)(inputAt - renderedTo) + juce::jlimit (0.0, (double)n, e.sampleOffset));

    inputAt += n;
    const auto outputAt = inputAt - n - lookahead;

    // Everything heard so far is rendered at once when the output reaches what is not yet rendered.
    if (outputAt + n > renderedTo)
    {
        const auto length = (int)(inputAt - renderedTo);
        aheadChunk.clear();

        if (spread && length <= (int)spreadOutputs.front().left.size())
            renderSpread (aheadChunk, 0, length, aheadMidi.get());
        else
            renderDirect (aheadChunk, 0, length, aheadMidi.get());

        for (int i = 0; i < length; ++i)
        {
            const auto at = (size_t)((renderedTo + i) % ring);
            aheadLeft[at] = aheadChunk.getSample (0, i);
            aheadRight[at] = aheadChunk.getSample (1, i);
        }

        renderedTo = inputAt;
        aheadMidi->clear();
    }

    const auto numChannels = buffer.getNumChannels();

    for (int i = 0; i < n; ++i)
    {
        if (outputAt + i < 0)
            continue;

        const auto at = (size_t)((outputAt + i) % ring);

        if (numChannels >= 2)
        {
            buffer.addSample (0, start + i, aheadLeft[at]);
            buffer.addSample (1, start + i, aheadRight[at]);
        }
        else if (numChannels == 1)
        {
            buffer.addSample (0, start + i, (aheadLeft[at] + aheadRight[at]) * 0.5f);
        }
    }
}

} // namespace zell
