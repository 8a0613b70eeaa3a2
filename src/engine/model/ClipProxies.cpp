/*
 * Keeps rendered copies of an audio clip, reversed or with its effects applied, and picks the file
 * the clip plays. File names are hashes of what went into the render, so a file that exists under
 * the current name can be used as it is. Tree changes either queue an async update or restart a
 * settle wait; when the wait runs out, or on load, startEffectsJob renders in the background.
 * jobFinished then clears the job's id and refreshes the file. makeReadyNow does the same render
 * on the spot.
 */
#include "engine/model/ClipProxies.h"

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/render/ClipProxyRender.h"

namespace engine
{
namespace
{
bool isTimingProperty (const juce::Identifier& p)
{
    return p == IDs::start || p == IDs::length || p == IDs::offset || p == IDs::speedRatio || p == IDs::loopStart ||
           p == IDs::loopLength || p == IDs::loopStartBeats || p == IDs::loopLengthBeats;
}

// The tree itself counts, so a change on EFFECTS is inside as well as one deep in a plugin's
// children.
bool isInsideEffects (const juce::ValueTree& tree)
{
    for (auto v = tree; v.isValid(); v = v.getParent())
        if (v.hasType (IDs::EFFECTS))
            return true;

    return false;
}

// The prefix separates the kinds of copy, and the hash gives changed input a new name instead of
// overwriting the old file.
juce::File proxyFile (const AudioClipBase& clip, const juce::String& prefix, const juce::String& hashText)
{
    return clip.edit.engine.getTemporaryFileManager()
        .getTempFolderForEdit (clip.edit)
        .getChildFile (prefix + juce::String::toHexString (hashText.hashCode64()) + ".wav");
}
} // namespace

ClipProxies::ClipProxies (AudioClipBase& c)
    : clip (c)
    , state (c.state)
    , clock ([] { return juce::Time::getMillisecondCounter(); })
{
    // Listeners belong to the particular ValueTree object they were added to, so the destructor
    // must remove this one from the same member.
    state.addListener (this);
    triggerAsyncUpdate(); // a loaded clip may need its proxies; it is part of the edit once the load is done
}

ClipProxies::~ClipProxies()
{
    state.removeListener (this);
    auto& jobs = clip.edit.engine.getBackgroundJobs();

    for (const auto id : {reverseJob, effectsJob})
        if (id != 0)
            jobs.cancelJob (id);
}

bool ClipProxies::needsReverseProxy() const
{
    return clip.getIsReversed();
}

// Reversal takes precedence: a reversed clip never needs an effects copy, so at most one kind is
// needed at a time.
bool ClipProxies::needsEffectsProxy() const
{
    if (!clip.getEffectsEnabled() || clip.getIsReversed())
        return false;

    for (const auto& effect : const_cast<AudioClipBase&> (clip).getClipEffects()->getEffects())
        if (effect.plugin != nullptr)
            return true;

    return false;
}

juce::String ClipProxies::sourceHashText() const
{
    // Size and modification time are part of the text, so a source rewritten under the same path
    // gets new copies.
    const auto file = clip.getOriginalFile();
    return file.getFullPathName() + "|" + juce::String (file.getSize()) + "|" +
           juce::String (file.getLastModificationTime().toMilliseconds());
}

juce::File ClipProxies::getReverseProxyFile() const
{
    return proxyFile (clip, "rev_", sourceHashText());
}

juce::File ClipProxies::getEffectsProxyFile() const
{
    return proxyFile (clip, "fx_",
                      sourceHashText() + "|" +
                          juce::String (const_cast<AudioClipBase&> (clip).getClipEffects()->getHash()));
}

juce::File ClipProxies::getPlayingFile() const
{
    // The reversed file is returned even before it exists, while an effects copy still to be
    // rendered leaves the original playing.
    if (needsReverseProxy())
        return getReverseProxyFile();

    if (needsEffectsProxy())
        if (const auto fx = getEffectsProxyFile(); fx.existsAsFile())
            return fx;

    return clip.getOriginalFile();
}

bool ClipProxies::mayPlay (const juce::File& file) const
{
    return file == clip.getOriginalFile() || (needsReverseProxy() && file == getReverseProxyFile()) ||
           (needsEffectsProxy() && file == getEffectsProxyFile());
}

void ClipProxies::sourceFileChanged()
{
    triggerAsyncUpdate(); // a rewritten source has new hashes, so the copies of the old one no longer count
}

bool ClipProxies::isBusy() const
{
    return reverseJob != 0 || effectsJob != 0 || waiting;
}

void ClipProxies::updateSourceFile()
{
    ENGINE_ASSERT_MESSAGE_THREAD;
    // The work a pending async update would do is done here at once, and the settle wait is
    // skipped.
    cancelPendingUpdate();

    if (needsReverseProxy() && reverseJob == 0 && !getReverseProxyFile().existsAsFile())
        startReverseJob();

    stopWait();

    if (needsEffectsProxy())
        startEffectsJob();
    else
        cancelEffectsJob();
}

std::unique_ptr<ClipProxyRender> ClipProxies::makeRender (bool reverse) const
{
    auto& engine = clip.edit.engine;
    std::vector<Plugin::Ptr> copies;

    if (!reverse)
    {
        for (const auto& effect : clip.getClipEffects()->getEffects())
        {
            if (effect.plugin == nullptr)
                continue;

            // Live settings are flushed before the tree is copied, so the render hears what the
            // user hears. It gets separate plugin instances, which leaves the edit's own free to
            // keep playing.
            effect.plugin->flushPluginStateToValueTree();

            if (auto copy = engine.getPluginManager().createPlugin ({clip.edit, effect.plugin->state.createCopy(), false}))
                copies.push_back (copy);
        }
    }

    const auto destination = reverse ? getReverseProxyFile() : getEffectsProxyFile();
    return std::make_unique<ClipProxyRender> (
        jobNamePrefix + clip.getName(), reverse ? ClipProxyRender::Kind::reverse : ClipProxyRender::Kind::effects,
        engine.getAudioFileManager().createReaderFor (clip.getOriginalFile()), destination, std::move (copies));
}

void ClipProxies::startReverseJob()
{
    auto render = makeRender (true);

    // No job is added on an error, so reverseJob stays 0 and a later update can try again.
    if (render->getError().isNotEmpty())
    {
        juce::Logger::writeToLog ("No reversed copy of \"" + clip.getName() + "\": " + render->getError());
        return;
    }

    reverseJob = addJob (std::move (render), true);
}

BackgroundJobManager::JobID ClipProxies::addJob (std::unique_ptr<ClipProxyRender> render, bool reverse)
{
    // The destination is remembered from the start of the job, since getEffectsProxyFile may name
    // another file by the time it ends. The weak reference lets a callback arrive after this
    // object is gone.
    const auto file = render->getDestination();
    return clip.edit.engine.getBackgroundJobs().addJob (
        std::move (render),
        [self = juce::WeakReference<ClipProxies> (this), file, reverse] (ThreadPoolJobWithProgress& job, bool)
        {
            if (self != nullptr)
                self->jobFinished (reverse, static_cast<ClipProxyRender&> (job).succeeded(), file);
        },
        {&clip.edit, false}); // the render plays copies of the plugins, so playing the edit may go on
}

void ClipProxies::startEffectsJob()
{
    cancelEffectsJob();
    const auto file = getEffectsProxyFile();

    if (file.existsAsFile())
    {
        // Settings that were rendered before: the graph moves over to that file.
        clip.edit.restartPlayback();
        return;
    }

    // Marked before makeRender, because its flush can write to these trees. Such a write would
    // otherwise reach valueTreePropertyChanged and restart the wait.
    for (const auto& effect : clip.getClipEffects()->getEffects())
        if (effect.plugin != nullptr)
            busyPlugins.insert (effect.plugin->itemID.toString());

    auto render = makeRender (false);

    if (render->getError().isNotEmpty())
    {
        busyPlugins.clear();
        juce::Logger::writeToLog ("No effects render of \"" + clip.getName() + "\": " + render->getError());
        return;
    }

    effectsJob = addJob (std::move (render), false);
}

void ClipProxies::cancelEffectsJob()
{
    if (effectsJob != 0)
        clip.edit.engine.getBackgroundJobs().cancelJob (effectsJob);

    effectsJob = 0;
    busyPlugins.clear();
}

// Each change cancels the render of outdated settings and pushes the due time back, so a run of
// edits ends in one render.
void ClipProxies::restartSettleWait()
{
    cancelEffectsJob();
    stopWait();

    if (needsEffectsProxy())
    {
        waiting = true;
        dueAtMs = clock() + (juce::uint32)settleMs;
        startTimer (pollIntervalMs);
    }
}

void ClipProxies::stopWait()
{
    waiting = false;
    stopTimer();
}

void ClipProxies::setClock (std::function<juce::uint32()> newClock)
{
    clock = std::move (newClock);
}

void ClipProxies::jobFinished (bool reverse, bool succeeded, const juce::File& file)
{
    if (reverse)
    {
        reverseJob = 0;
    }
    else if (file == getEffectsProxyFile())
    {
        effectsJob = 0;
        busyPlugins.clear();
    }

    if (succeeded)
        clip.edit.engine.getAudioFileManager().forceFileUpdate (file);
}

bool ClipProxies::makeReadyNow()
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    const bool reverse = needsReverseProxy();

    if (!reverse && !needsEffectsProxy())
        return true;

    // An existing file under the current name already matches the source and settings, so nothing
    // is rendered.
    if ((reverse ? getReverseProxyFile() : getEffectsProxyFile()).existsAsFile())
        return true;

    if (!reverse)
        stopWait(); // the render below is the one it waited for

    auto render = makeRender (reverse);

    if (render->getError().isNotEmpty() || !render->renderNow())
    {
        juce::Logger::writeToLog ("The proxy of \"" + clip.getName() + "\" could not be made: " + render->getError());
        return false;
    }

    return true;
}

void ClipProxies::timerCallback()
{
    checkSettled();
}

void ClipProxies::checkSettled()
{
    const auto now = clock();

    // The signed difference survives the wrap of the 32-bit millisecond counter: with dueAtMs 5
    // just past the wrap and now 4294967290, it is -11, so not yet due.
    if (!waiting || (int)(now - dueAtMs) < 0)
        return;

    if (clip.edit.engine.getUIBehaviour().isMouseButtonDown())
    {
        dueAtMs = now + (juce::uint32)mouseHeldRetryMs; // a control is still being dragged
        return;
    }

    // The wait ends before the job starts, so the timer cannot start a second one.
    stopWait();
    startEffectsJob();
}

void ClipProxies::handleAsyncUpdate()
{
    // Returning before settled is set keeps the clip counted as loading until an update finds it
    // in the edit.
    if (!clip.isPartOfEdit())
        return;

    if (needsReverseProxy() && reverseJob == 0 && !getReverseProxyFile().existsAsFile())
        startReverseJob();

    const bool loading = !settled;
    settled = true;

    if (!needsEffectsProxy())
        cancelEffectsJob();
    else if (loading)
        startEffectsJob(); // nothing to settle in a clip as it was saved
    else if (effectsJob == 0 && !waiting && !getEffectsProxyFile().existsAsFile())
        restartSettleWait();
}

void ClipProxies::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == state)
    {
        if (property == IDs::isReversed || property == IDs::effectsEnabled || property == IDs::source)
        {
            // Reversal has no settings to settle, so it goes straight to the async update.
            if (property != IDs::isReversed)
                restartSettleWait();

            triggerAsyncUpdate();
        }
        else if (isTimingProperty (property) && needsEffectsProxy())
        {
            // Timing is not part of the effects file's name, so when the wait ends an existing
            // copy is found and playback is restarted with it.
            restartSettleWait();
        }

        return;
    }

    if (!isInsideEffects (tree) || property == IDs::hash || property == IDs::process)
        return;

    if (tree.hasType (IDs::EFFECT))
    {
        if (property == IDs::zellSettings)
            restartSettleWait(); // the settings of the effect's plugin changed, as a curve would
        return;
    }

    // Only the PLUGIN tree's own properties are ignored during its render; a change in one of its
    // children still restarts the wait.
    if (tree.hasType (IDs::PLUGIN) && busyPlugins.count (tree[IDs::id].toString()) > 0)
        return;

    restartSettleWait();
}

void ClipProxies::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The second test catches the EFFECTS tree itself being added, whose parent is the clip and so
    // lies outside it.
    if (isInsideEffects (parent) || child.hasType (IDs::EFFECTS))
        restartSettleWait();
}

void ClipProxies::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isInsideEffects (parent) || child.hasType (IDs::EFFECTS))
        restartSettleWait();
}

} // namespace engine
