#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AudioRecorder;
class DockingRoot;
class ProjectManager;
struct TimelineCommands;

namespace engine
{
class AudioTrack;
class Edit;
class Engine;
} // namespace engine

namespace zell
{
class ClipDeclicker;
class TransportStopper;
} // namespace zell

/** Keeps the main window's panels on the one edit: it fills the slots through which the transport bar, the
    timeline and the mixer reach the edit and each other, hands each new edit to the panels and to what follows
    the edit (declicker, transport stopper, recorder) and takes it back from them when the edit closes. While an
    edit is bound, a change of its transport outside a recording redraws the timeline. Message thread only. */
class EditBinder : private juce::ChangeListener
{
public:
    /** The channel-strip windows go into floatingWindows, which is cleared when the edit is released. */
    EditBinder (engine::Engine&, DockingRoot&, ProjectManager&, AudioRecorder&, zell::ClipDeclicker&,
                zell::TransportStopper&, TimelineCommands&, juce::OwnedArray<juce::DocumentWindow>& floatingWindows);
    ~EditBinder() override;

    /** Fills the slots, once: the transport bar's loop, punch, go-to, zoom, chord-track and warp commands, the
        timeline's track and selection reports, the mixer's strip clicks, the plugin-window requests of the timeline,
        the mixer and the master panel, the timeline's closing of a plugin's window, the channel-strip windows of
        the timeline, the mixer and the master panel, and the marker and zoom commands of the timeline commands. */
    void fillSlots();

    /** Hands the edit, or none, to the panels, the declicker, the transport stopper and the recorder, in that
        order, and watches its transport; a bound edit writes and reads automation. */
    void bind (engine::Edit*);

    /** Before the edit closes: stops watching its transport, closes its windows (plugin windows, floatingWindows, the
        docked piano roll) and takes it from everything bind gave it to. */
    void release();

    /** Puts the stored click setting onto the edit (none only shows it) and the count-in onto the engine. */
    void applyClickSetting (engine::Edit*);

    /** The one track selection goes to the recorder and the on-screen keyboard (the current track) and to the
        mixer (the selected tracks). */
    void handOverTrackSelection (engine::AudioTrack* current, const juce::Array<engine::AudioTrack*>& selected);

private:
    engine::Engine& engine;
    DockingRoot& dockingRoot;
    ProjectManager& projectManager;
    AudioRecorder& recorder;
    zell::ClipDeclicker& declicker;
    zell::TransportStopper& transportStopper;
    TimelineCommands& timelineCommands;
    juce::OwnedArray<juce::DocumentWindow>& floatingWindows;
    engine::Edit* listenedEdit = nullptr;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditBinder)
};
