#include "timeline/TimelinePanel.h"

#include "app/WindowFunctions.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

TimelinePanel::TimelinePanel (engine::Engine& engineToUse, AudioRecorder& recorderToUse)
    : engine (engineToUse)
    , recorder (recorderToUse)
{
    setWantsKeyboardFocus (true);
}

TimelinePanel::~TimelinePanel()
{
    pianoRollWindows.clear();
}

void TimelinePanel::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;
    rebuildComponents();
    repaint();
}

void TimelinePanel::rebuildComponents()
{
    prunePianoRollWindows();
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

bool zell::isClipOnAudioTrack (const engine::Edit& edit, const engine::Clip& clip)
{
    for (auto* track : edit.getAudioTracks())
        if (track->getClips().contains (const_cast<engine::Clip*> (&clip)))
            return true;

    return false;
}
