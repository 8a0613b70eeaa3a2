#pragma once

#include "engine/BackgroundJobManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <set>

namespace engine
{
class AudioClipBase;
class ClipProxyRender;

/** The files an audio clip plays in place of its source, and the background jobs that make them.

    A reversed clip plays <edit temp>/rev_<hash>.wav, the whole source reversed, and is silent until that file is
    ready. A clip with its effects on (and not reversed) plays <edit temp>/fx_<hash>.wav, the whole source through
    its plugin effects, and its raw source until then. Each hash is a 64-bit hash of the source's path, size and
    modification time (and for effects, of each effect plugin's state), so equal settings reuse the file.

    The jobs are named "Creating Proxy: " + the clip's name. A change of an effect plugin's state (ignored while
    that plugin's render runs), of an effect's "zellSettings" or of the clip's timing cancels the pending effects
    render and restarts a 500 ms wait, which a held mouse button stretches in 250 ms steps; "hash" and "process"
    changes are ignored. A finished proxy tells the engine's AudioFileManager, which rebuilds the graphs of the
    clips playing it. Message thread only.
*/
class ClipProxies : private juce::ValueTree::Listener, private juce::Timer, private juce::AsyncUpdater
{
public:
    explicit ClipProxies (AudioClipBase&);
    ~ClipProxies() override;

    /** The file the clip plays now: the reverse proxy when reversed (which may not exist yet), else the effects
        proxy once it exists, else the source. */
    juce::File getPlayingFile() const;

    /** Whether the clip plays a reversed copy, or one through its effects. */
    bool needsReverseProxy() const;
    bool needsEffectsProxy() const;

    juce::File getReverseProxyFile() const;
    juce::File getEffectsProxyFile() const;

    /** Whether file is the source or one of the proxies the clip may play. */
    bool mayPlay (const juce::File&) const;

    /** Makes the proxies of a source that was rewritten in place (soon, on the message loop). */
    void sourceFileChanged();

    /** Starts the jobs the clip needs now, ending the effects wait at once. */
    void updateSourceFile();

    /** For an offline render: makes the proxy the clip needs on the calling thread (the message thread) when it is
        missing, so the render hears the clip as it will sound. False when one was needed and could not be made. */
    bool makeReadyNow();

    /** Whether a proxy job of this clip runs, or an effects render waits to start. */
    bool isBusy() const;
    bool isWaitingToRender() const noexcept { return waiting; }

    /** Starts the waiting effects render once its time has come and no mouse button is held; a timer calls it
        while a render waits. */
    void checkSettled();

    /** The millisecond clock the wait reads; tests that drive the wait themselves give their own. */
    void setClock (std::function<juce::uint32()>);

    static constexpr int settleMs = 500, mouseHeldRetryMs = 250, pollIntervalMs = 50;

    /** The job name's start, shared with whoever counts proxy jobs. */
    static constexpr const char* jobNamePrefix = "Creating Proxy: ";

private:
    AudioClipBase& clip;
    juce::ValueTree state;
    BackgroundJobManager::JobID reverseJob = 0, effectsJob = 0;
    std::set<juce::String> busyPlugins; // item IDs of the plugins whose render runs
    std::function<juce::uint32()> clock;
    juce::uint32 dueAtMs = 0;
    bool waiting = false;
    bool settled = false; // false until the first look after the clip was made

    void startReverseJob();
    void startEffectsJob();
    void cancelEffectsJob();
    void restartSettleWait();
    void stopWait();
    std::unique_ptr<ClipProxyRender> makeRender (bool reverse) const;
    BackgroundJobManager::JobID addJob (std::unique_ptr<ClipProxyRender>, bool reverse);
    void jobFinished (bool reverse, bool succeeded, const juce::File&);
    juce::String sourceHashText() const;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClipProxies)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipProxies)
};

} // namespace engine
