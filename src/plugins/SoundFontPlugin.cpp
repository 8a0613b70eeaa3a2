/*
 * Turns a track's MIDI into audio through one live synthesiser, with extra helper synthesisers for
 * offline renders. On the message thread, a chosen font goes through the shared cache into a new
 * synthesiser, which installSynth swaps in under synthLock; initialise does the same when the path
 * or the rate no longer fits. Settings reach applyToBuffer as atomics, which it compares with the
 * values last sent to the synthesisers. Each block sends changed settings first, then follows the
 * transport, then renders along one of three paths: renderDirect splits the block at its MIDI
 * messages, renderSpread shares it among the helpers, and renderAhead delays the output so that
 * long stretches can be rendered at once. The preset lists read currentFont under fontLock and so
 * never touch the live synthesiser.
 */
#include "plugins/SoundFontPlugin.h"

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

    // Returning here deletes the synthesiser at once, as the parameter still owns it. With no
    // message manager there is no thread to hand it to.
    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    // callAsync stores its callable in a std::function, which must be copyable; a lambda owning a
    // unique_ptr is not, so ownership moves to a shared_ptr. The empty lambda does nothing but
    // keep the synthesiser alive until the message has been handled.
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
    // The default of -1 forces no program, so the channels follow the MIDI's program changes.
    instrument.referTo (state, IDs::instrument, nullptr, -1);
    // This setting gets no atomic copy: the audio thread never reads the path. Here only
    // setSoundFontFile and initialise build a synthesiser from it.
    soundFontFile.referTo (state, IDs::soundFontFile, nullptr, {});
    bindAtomicCopy (drumKit, audioDrumKit);
    bindAtomicCopy (instrument, audioInstrument);
}

SoundFontPlugin::~SoundFontPlugin()
{
    // Called in this destructor, while the members of this class still exist; by the time a base
    // destructor runs they are gone.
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

    // The map sorts by program and keeps one entry for each. With presets 5 "A", 2 "B" and 5 "C"
    // in the bank, the list is 2 "B", 5 "A", because emplace leaves an existing key alone.
    std::map<int, juce::String> byProgram;

    for (const auto& p : font->presets)
        if (p.bank == bank && p.program >= 0 && p.program <= 127)
            byProgram.emplace (p.program, p.name.trim()); // the first of a number wins

    return {byProgram.begin(), byProgram.end()};
}

SoundFontPlugin::PresetList SoundFontPlugin::getInstruments() const
{
    // Only the pointer is copied under fontLock. The font is immutable and the copy keeps it
    // alive, so the list is built unlocked even if another font is installed meanwhile. Before the
    // first synthesiser is installed, the font comes from the cache, which may have to read the
    // file.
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
    // The setting names the font only once a synthesiser exists; until then the name depends on
    // whether the default font's file is on disk.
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
    // Font and rate are taken before the swap, since afterwards replacement holds the old
    // synthesiser. It must not be null.
    SharedSoundFontPtr font = replacement->getFont();
    const auto rate = replacement->getSampleRate();

    std::unique_ptr<SoundFontSpread> oldSpread;

    {
        // The audio thread skips any block that finds this lock taken, so only swaps and small
        // resets happen inside; the old spread and synthesiser are destroyed after it is released.
        const juce::SpinLock::ScopedLockType sl (synthLock);
        std::swap (synth, replacement);
        std::swap (spread, oldSpread);
        // These values mark the kit and the instrument as not yet sent, so the next block sends
        // them to the new synthesiser. The instrument needs -2 because -1 is a real setting, which
        // follows the MIDI.
        appliedDrumKit = -1;
        appliedInstrument = -2;
        heldNotes = {};
    }

    // A failed spread is not tried again until a new synthesiser is installed, which is the one
    // place this is cleared.
    spreadFailed = false;
    oldSpread.reset();

    // This is the path asked for, which may differ from the font's own path when the cache
    // answered with the default font. initialise compares it with the setting to decide whether to
    // load again.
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
    // An unusable path is stored as empty, so the setting, the display name and the font loaded
    // all agree on the default font.
    const auto value = isUsableFontPath (path) ? path : juce::String();
    soundFontFile = value;

    // The replacement is built completely before anything is swapped. If the font or the
    // synthesiser cannot be had, the old one plays on, though the setting has already changed.
    if (auto font = loadSharedFont (value))
        if (auto replacement = SoundFontSynth::create (font, renderRate))
            installSynth (std::move (replacement), value);

    changed();
}

void SoundFontPlugin::setDrumKit (int kit)
{
    // The value is stored as given; applyToBuffer limits it to 0 to 127 when it sends it.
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
    // Falling back to 44100 keeps the rate above zero, which the latency methods rely on when they
    // divide by it.
    renderRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    const auto path = soundFontFile.get();
    // When only the rate has changed, the live synthesiser's own font is used again and the cache
    // is not asked. When path, playable rate and upsampling factor all match, the synthesiser
    // stays.
    const bool sameFont = synth != nullptr && loadedPath == path;

    // A new rate means a new synthesiser, built here rather than retuned under the audio thread.
    if (!sameFont || synth->getSampleRate() != SoundFontSynth::playableRate (renderRate) ||
        synth->getUpsamplingFactor() != SoundFontSynth::upsamplingFactor (renderRate))
        if (auto font = sameFont ? synth->getFont() : loadSharedFont (path))
            if (auto replacement = SoundFontSynth::create (font, renderRate))
                installSynth (std::move (replacement), path);

    audioDrumKit = drumKit.get();
    audioInstrument = instrument.get();

    // The settings are marked as unsent even when the synthesiser was kept, so the first block
    // after preparing sends the kit and any forced instrument again.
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
    return SoundFontSpread::countFor (wanted);
}

double SoundFontPlugin::getRenderLatencySeconds()
{
    // Above 96 kHz the spread synthesisers cannot have their first blocks corrected, so they are not worth it.
    const auto looks =
        synthsForOfflineRender (synthsForRender.load()) > 1 && SoundFontSynth::upsamplingFactor (renderRate) == 1;
    // This call also sets the delay that applyToBuffer will use, so the latency reported and the
    // latency rendered come from one decision. At 48000 Hz the lookahead adds 8192 / 48000, about
    // 0.17 seconds.
    renderLookahead.store (looks ? lookaheadSamples : 0);
    return getLatencySeconds() + (looks ? lookaheadSamples / renderRate : 0.0);
}

void SoundFontPlugin::reset()
{
    if (aheadMidi != nullptr)
        aheadMidi->clear();

    // Both positions return to zero together with the emptied queue and ring, because message
    // times and ring indices are counted from them.
    inputAt = renderedTo = 0;
    std::fill (aheadLeft.begin(), aheadLeft.end(), 0.0f);
    std::fill (aheadRight.begin(), aheadRight.end(), 0.0f);

    // A correction still to come belongs to a note of what came before.
    if (spread != nullptr)
        spread->clearCorrections();
}

void SoundFontPlugin::deinitialise()
{
    // Notes are released while the helpers still exist, so that forEachSynth reaches them too.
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
            // Here -1 stands for every channel.
            s.releaseNotes (-1);

            for (int channel = 0; channel < 16; ++channel)
            {
                // Controller 64 is the sustain pedal; left down, it would hold the released notes.
                // The pitch wheel runs from 0 to 16383, with its centre at 8192.
                s.controller (channel, 64, 0);
                s.pitchWheel (channel, 8192);
            }
        });

    heldNotes = {};
}

//======================================================================================================================
bool SoundFontPlugin::prepareSpread (int count)
{
    if (spread == nullptr)
        spread = std::make_unique<SoundFontSpread>();

    // Room for the longest stretch rendered at once. With blocks of 512 and a lookahead of 8192
    // this is 1024 + 8192 = 9216 frames.
    const auto frames = std::max (getBlockSize(), renderChunk) + renderLookahead.load (std::memory_order_relaxed);

    if (!spread->prepare (*synth, heldNotes, count, frames, renderRate))
        return false;

    // The helpers start from nothing: the kit and a forced instrument go to every synthesiser again.
    appliedDrumKit = -1;
    appliedInstrument = -2;
    return true;
}

void SoundFontPlugin::dropSpread()
{
    // The object itself is kept, so a non-null spread does not mean there are helpers;
    // applyToBuffer asks isPrepared as well.
    if (spread != nullptr)
        spread->drop();
}

void SoundFontPlugin::renderSpread (juce::AudioBuffer<float>& buffer, int start, int n,
                                    const engine::MidiMessageArray* midi) noexcept
{
    // The spread handles the MIDI in place of handleMidi, so it has to know of a forced program
    // before any message is added.
    spread->setForcedProgram (appliedInstrument);

    if (midi != nullptr)
        for (const auto& m : *midi)
            spread->add ((int)m.sampleOffset, m.data, m.size);

    spread->render (n);
    const auto numChannels = buffer.getNumChannels();

    // Outputs are added to what the buffer already holds. A mono buffer gets the mean of both
    // sides: 0.4 and 0.2 add 0.3.
    for (const auto& out : spread->getOutputs())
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
    // The note-offs that would have ended these notes may never arrive. This runs before the
    // block's own MIDI, so notes starting at the new position are not cut.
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
        // With no previous end, the first block after a stop is not taken for a jump.
        lastBlockEnd = -1.0;
    }

    wasPlaying = context.isPlaying;
}

void SoundFontPlugin::handleMidi (const juce::uint8* data, int size) noexcept
{
    // Drops system messages (0xf0 and above) and data without a status byte; a status byte below
    // 0x80 cannot carry a channel.
    if (size < 1 || data[0] >= 0xf0 || data[0] < 0x80)
        return;

    const auto type = data[0] & 0xf0;
    const auto channel = data[0] & 0x0f;
    // Bytes that are absent count as 0, and the mask keeps both values within 0 to 127, which
    // makes them valid indices into heldNotes.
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
        // A note-on with velocity 0 is a note-off in MIDI.
        [[fallthrough]];

    case 0x80:
        heldNotes[(size_t)channel][(size_t)a] = false;
        synth->noteOff (channel, a);
        break;

    case 0xb0:
        // Controllers 123 and 120 are MIDI's all notes off and all sound off.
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
        // Two 7-bit values make one of 14 bits, high part second: b = 64 and a = 0 give 8192, the
        // centre.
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
        // renderLeft and renderRight hold renderChunk samples, so longer stretches go in pieces:
        // 2500 samples become 1024, 1024 and 452.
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
    // Held for the whole block, so a thread replacing the synthesiser waits until the block is
    // done.
    const juce::SpinLock::ScopedTryLockType tryLock (synthLock);

    // A swap in progress costs this block, rather than a wait.
    if (!tryLock.isLocked() || synth == nullptr || context.destBuffer == nullptr)
        return;

    // An offline render spreads the notes over several synthesisers (made here, on the render thread, once).
    bool spreading = false;

    if (context.isRendering)
    {
        // Above 96 kHz a spread cannot look ahead or have its first blocks corrected, so by default it is not made.
        const auto wanted = synthsForRender.load (std::memory_order_relaxed);
        const auto count =
            wanted == 0 && SoundFontSynth::upsamplingFactor (renderRate) > 1 ? 1 : synthsForOfflineRender (wanted);

        // A spread made before this render looked ahead has too little room for what it renders at once.
        const auto room = (size_t)(std::max (getBlockSize(), renderChunk) + renderLookahead.load());
        const auto prepared = spread != nullptr && spread->isPrepared();
        const auto tooSmall = prepared && (size_t)spread->getMaxFrames() < room;

        // Without a spread the count in use is 1. Asking for 4 therefore builds one on the first
        // rendered block, and later blocks find 4 equal to 4 and leave it alone.
        if ((count != (prepared ? spread->getNumSynths() : 1) || tooSmall) && !spreadFailed)
        {
            if (count == 1)
                dropSpread();
            else
                spreadFailed = !prepareSpread (count);
        }

        spreading = spread != nullptr && spread->isPrepared();
    }

    const auto kit = audioDrumKit.load (std::memory_order_relaxed);

    // Kit and instrument are sent before the block's MIDI, so its notes already sound with them.
    // The raw value is remembered, not the limited one: a kit of 200 is sent once as 127 rather
    // than again in every block.
    if (kit != appliedDrumKit)
    {
        forEachSynth ([kit] (SoundFontSynth& s)
                      { s.programChange (SoundFontSynth::drumChannel, juce::jlimit (0, 127, kit)); });
        appliedDrumKit = kit;
    }

    const auto program = audioInstrument.load (std::memory_order_relaxed);

    if (program != appliedInstrument)
    {
        // Going back to -1 sends nothing: each channel keeps the forced program until the MIDI
        // next changes it.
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
    // Limits the range to the buffer: starting at 500 of 512 samples, a request for 64 gives 12.
    const auto n = juce::jlimit (0, juce::jmax (0, buffer.getNumSamples() - start), context.bufferNumSamples);

    // Taken even when no spread could be made, because the reported latency already includes the
    // lookahead and the output has to be that late.
    if (context.isRendering && renderLookahead.load (std::memory_order_relaxed) > 0)
    {
        renderAhead (buffer, start, n, context.bufferForMidiMessages, spreading);
        return;
    }

    // A block longer than the spread was prepared for goes through the one synthesiser instead.
    if (spreading && n <= spread->getMaxFrames())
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
            // For n = 512 and messages at 100 and 300, the stretches are 0 to 100, 100 to 300 and
            // 300 to 512, each message being handled between two of them. A message at or before
            // the point already reached is handled without rendering.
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
                                   const engine::MidiMessageArray* midi, bool spreading) noexcept
{
    const auto lookahead = renderLookahead.load (std::memory_order_relaxed);
    // A render starts as soon as more than lookahead samples are waiting, so it never exceeds
    // lookahead plus one block. The samples still to be handed out then also fit in one chunk, and
    // a ring of two chunks cannot overwrite them.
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
        // Cleared first, since both render methods add to the buffer.
        aheadChunk.clear();

        if (spreading && length <= spread->getMaxFrames())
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
        // Positions below zero come before the first input, so the first lookahead samples add
        // nothing. Skipping them also keeps the remainder below from being negative.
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
