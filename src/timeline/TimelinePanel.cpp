#include "timeline/TimelinePanel.h"

#include "app/WindowFunctions.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "mixer/StripParts.h"
#include "tracks/TakeTracks.h"

#include <cmath>
#include <utility>

TimelinePanel::TimelinePanel (engine::Engine& engineToUse, AudioRecorder& recorderToUse)
    : engine (engineToUse)
    , recorder (recorderToUse)
{
    setWantsKeyboardFocus (true);
}

TimelinePanel::~TimelinePanel()
{
    headerTimer.stopTimer();
    pianoRollWindows.clear();
    clipComponents.clear();
    trackHeaders.clear();
}

void TimelinePanel::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;

    if (edit != nullptr)
    {
        const auto& state = edit->state;
        setView (state.getProperty (zoomKey, 100.0), state.getProperty (scrollXKey, 0.0),
                 state.getProperty (trackHeightKey, 100), state.getProperty (scrollYKey, 0.0));

        if (const auto file = edit->getEditFile(); file != juce::File())
            waveformCache.setCacheFolder (file.getParentDirectory().getChildFile ("WaveCache"));
    }

    rebuildComponents();
    repaint();

    if (edit != nullptr)
        headerTimer.startTimer (33);
    else
        headerTimer.stopTimer();
}

void TimelinePanel::setView (double newPixelsPerSecond, double newScrollX, int newTrackHeight, double newScrollY)
{
    // A hand-edited or damaged project may hold anything here, NaN included.
    const auto finiteOr = [] (double value, double fallback) { return std::isfinite (value) ? value : fallback; };
    pixelsPerSecond = juce::jlimit (10.0, 1000.0, finiteOr (newPixelsPerSecond, 100.0));
    scrollX = juce::jmax (0.0, finiteOr (newScrollX, 0.0));
    trackHeight = juce::jlimit (40, 160, newTrackHeight);
    scrollY = juce::jmax (0.0, finiteOr (newScrollY, 0.0));
    resized();
    repaint();
}

void TimelinePanel::setSnapToGrid (bool on)
{
    gridSnapEnabled = on;
    repaint();
}

void TimelinePanel::setGridDivision (double beats)
{
    gridBeats = std::isfinite (beats) ? juce::jlimit (0.0625, 4.0, beats) : 1.0;
    repaint();
}

void TimelinePanel::setAutomationMode (bool on)
{
    automationMode = on;
    repaint();
}

void TimelinePanel::setShowTempoTrack (bool on)
{
    if (std::exchange (showTempoTrack, on) == on)
        return;

    resized();
    repaint();
}

void TimelinePanel::setShowKeyTrack (bool on)
{
    if (std::exchange (showKeyTrack, on) == on)
        return;

    resized();
    repaint();
}

bool TimelinePanel::isInterestedInFiles (const juce::StringArray& files) const
{
    return edit != nullptr && !files.isEmpty();
}

void TimelinePanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    for (const auto& file : files)
        juce::Logger::writeToLog ("Timeline drop: " + file + " at (" + juce::String (x) + ", " + juce::String (y) +
                                  ")");
}

void TimelinePanel::refreshAsync()
{
    refresher.triggerAsyncUpdate();
}

juce::Array<engine::AudioTrack*> TimelinePanel::rowTracks() const
{
    juce::Array<engine::AudioTrack*> tracks;

    if (edit == nullptr)
        return tracks;

    for (auto* track : edit->getTopLevelTracks())
    {
        auto* audioTrack = dynamic_cast<engine::AudioTrack*> (track);

        if (audioTrack == nullptr || audioTrack->isHidden() || zell::isFxChannelOrGroupBus (*audioTrack))
            continue;

        tracks.add (audioTrack);
    }

    return tracks;
}

juce::Array<std::pair<engine::Clip*, int>> TimelinePanel::clipsOnRows() const
{
    juce::Array<std::pair<engine::Clip*, int>> clips;
    const auto tracks = rowTracks();

    for (int row = 0; row < tracks.size(); ++row)
        for (auto* clip : tracks.getUnchecked (row)->getClips())
            clips.add ({clip, row});

    return clips;
}

void TimelinePanel::buildTrackHeader (engine::AudioTrack& track)
{
    auto* header = trackHeaders.add (std::make_unique<TrackHeaderComponent> (track));
    header->setTakeLanes (zell::getTakeTracks (*edit, track).size(), true);
    header->onHeightChanged = [this, &track] (int height)
    {
        zell::applyTrackHeightRequest (track, height);
        resized();
        repaint();
    };
    header->onSelect = [this, header] (juce::ModifierKeys)
    {
        for (auto* other : trackHeaders)
            other->setSelected (other == header);
    };
    header->onWheelScroll = [this] (float delta)
    { setView (pixelsPerSecond, scrollX, trackHeight, scrollY - delta * 50.0); };
    header->onWheelResize = [this] (float delta)
    {
        const auto steps = delta > 0.0f ? 1 : (delta < 0.0f ? -1 : 0);
        setView (pixelsPerSecond, scrollX, trackHeight + 6 * steps, scrollY);
    };
    addAndMakeVisible (header);
}

void TimelinePanel::rebuildComponents()
{
    prunePianoRollWindows();
    clipComponents.clear();
    clipRows.clear();
    trackHeaders.clear();

    for (auto* track : rowTracks())
        buildTrackHeader (*track);

    for (const auto& [clip, row] : clipsOnRows())
    {
        addAndMakeVisible (clipComponents.add (std::make_unique<ClipComponent> (*clip, waveformCache)));
        clipRows.add (row);
    }

    // A clip scrolled left of the time area must not cover its header.
    for (auto* header : trackHeaders)
        header->toFront (false);

    resized();
}

void TimelinePanel::refreshTrackHeaders()
{
    for (auto* header : trackHeaders)
        header->refreshFromTrack();
}

void TimelinePanel::refreshRows()
{
    const auto tracks = rowTracks();
    const auto clips = clipsOnRows();
    auto sameTracks = tracks.size() == trackHeaders.size();

    for (int i = 0; sameTracks && i < tracks.size(); ++i)
        sameTracks = &trackHeaders.getUnchecked (i)->getTrack() == tracks.getUnchecked (i);

    auto same = sameTracks && clips.size() == clipComponents.size();

    for (int i = 0; same && i < clips.size(); ++i)
        same = &clipComponents.getUnchecked (i)->getClip() == clips.getReference (i).first &&
               clipRows[i] == clips.getReference (i).second;

    if (same)
        resized(); // clips may have moved
    else
        rebuildComponents();

    repaint();

    if (!sameTracks && onTracksChanged)
        onTracksChanged();
}

void TimelinePanel::resized()
{
    const auto visibleWidth = juce::jmax (0, getWidth() - headerWidth);
    const auto leftLimit = juce::jmax (headerWidth, headerWidth - (int)scrollX);

    juce::Array<int> rowTops, rowHeights;
    int rowsHeight = 0;

    for (auto* header : trackHeaders)
    {
        const auto height = zell::rowHeightOf (header->getTrack(), trackHeight);
        header->setBounds (0, (int)std::floor (rowsHeight - scrollY), headerWidth, height);
        rowTops.add (rowsHeight);
        rowHeights.add (height);
        rowsHeight += height;
    }

    for (int i = 0; i < clipComponents.size(); ++i)
    {
        auto* component = clipComponents.getUnchecked (i);
        const auto& clip = component->getClip();
        const auto row = clipRows[i];
        const auto x = headerWidth + (int)std::floor (clip.getStart() * pixelsPerSecond - scrollX);
        const auto right = headerWidth + (int)std::floor (clip.getEnd() * pixelsPerSecond - scrollX);
        const auto y = (int)std::floor (rowTops[row] - scrollY);
        component->setBounds (x, y, juce::jmax (1, right - x), rowHeights[row]);
        component->setLayoutLimits (leftLimit, 0, rowsHeight, visibleWidth);
    }
}

void TimelinePanel::prunePianoRollWindows()
{
    if (onCheckDockedPianoRoll)
        onCheckDockedPianoRoll();

    for (int i = pianoRollWindows.size(); --i >= 0;)
    {
        auto* clip = pianoRollWindows.getUnchecked (i)->getClip();

        if (edit == nullptr || clip == nullptr || !zell::isClipOnAudioTrack (*edit, *clip))
            pianoRollWindows.remove (i);
    }
}

void TimelinePanel::openPianoRollFor (engine::MidiClip& clip, double /*position*/)
{
    for (auto* window : pianoRollWindows)
    {
        if (window->getClip() == &clip)
        {
            window->toFront (true);
            return;
        }
    }

    auto* window = pianoRollWindows.add (std::make_unique<PianoRollWindow>());
    window->onEditorCreated = [this] (PianoRollComponent& editor) { wirePianoRollEditor (editor); };
    window->onDock = [this] (engine::MidiClip& clipToDock)
    {
        if (onDockPianoRoll)
            onDockPianoRoll (clipToDock);
    };
    window->onClosed = [this] (PianoRollWindow& closed) { pianoRollWindows.removeObject (&closed); };
    window->showClip (clip);

    if (auto* mainWindow = getTopLevelComponent(); mainWindow != this)
        window->centreAroundComponent (mainWindow, window->getWidth(), window->getHeight());

    window->setVisible (true);

    if (auto* mainWindow = getTopLevelComponent(); mainWindow != this)
        zell::setOwnerWindow (*window, *mainWindow);

    window->toFront (true);
}

void TimelinePanel::wirePianoRollEditor (PianoRollComponent&)
{
    // The editor's hooks come with the editor itself.
}

void TimelinePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c2a23));
}

int zell::rowHeightOf (const engine::Track& track, int defaultHeight)
{
    if (!track.state.hasProperty (trackHeightProperty))
        return defaultHeight;

    return juce::jlimit (40, 600, (int)track.state[trackHeightProperty]);
}

void zell::applyTrackHeightRequest (engine::Track& track, int requested)
{
    if (requested < 1)
        track.state.removeProperty (trackHeightProperty, nullptr);
    else
        track.state.setProperty (trackHeightProperty, juce::jlimit (40, 600, requested), nullptr);
}

bool zell::isClipOnAudioTrack (const engine::Edit& edit, const engine::Clip& clip)
{
    for (auto* track : edit.getAudioTracks())
        if (track->getClips().contains (const_cast<engine::Clip*> (&clip)))
            return true;

    return false;
}
