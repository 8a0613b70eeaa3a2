#include "MainWindowTestSupport.h"

#include "../tracks/WaveformTestSupport.h"
#include "app/Settings.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "platform/CallSlot.h"
#include "timeline/TimelineGeometry.h"

// The X headers the window tests use name an event KeyPress.
#undef KeyPress

using namespace mainwindowtest;

// The transport bar's, the menus' and the keys' navigation commands reach the timeline of the open song.
TEST_F (MainWindowFixture, NavigationCommandsReachTheTimeline)
{
    auto& bar = window->getDockingRoot().getTransportBar();
    auto& timeline = window->getDockingRoot().getTimeline();
    const auto previousWarp = zell::settings::getBool ("globalWarpAudio", false);
    zell::settings::setBool ("globalWarpAudio", false);

    // Plain pointers: the edit keeps them, and they must not outlive it when another song opens.
    auto* track = edit().insertNewAudioTrack ({}).get();
    ASSERT_NE (track, nullptr);
    const auto wav = root.getChildFile ("a.wav");
    ASSERT_TRUE (waveformtest::writeWav (wav, 1, 2.0, waveformtest::loud));
    auto* clip = track->insertWaveClip ("a", wav.getFullPathName(), {{10.0, 12.0}, 0.0}).get();
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (edit().getMarkerManager().createMarker (1, 5.0), nullptr);
    timeline.refreshAsync();
    settle();

    // End goes to the song's end and shows it at 80 % of the view.
    zell::callSlot (bar.onGoToEnd);
    EXPECT_DOUBLE_EQ (edit().getTransport().getPosition(), 12.0);
    zell::TimelineView view;
    view.pixelsPerSecond = timeline.getPixelsPerSecond();
    EXPECT_DOUBLE_EQ (timeline.getScrollX(), zell::scrollShowingSongEnd (view, timeline.getWidth(), 12.0));

    // Left goes back to the marker; F and View's "Zoom to fit" toggle the fit.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_DOUBLE_EQ (edit().getTransport().getPosition(), 5.0);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('f', {}, 0)));
    EXPECT_TRUE (timeline.isZoomedToFit());
    window->getMenuBarModel().menuItemSelected (20, ZellMenuBarModel::viewMenu);
    EXPECT_FALSE (timeline.isZoomedToFit());

    // The chord-track switch makes the chord track and shows its lane.
    zell::callSlot (bar.onShowChordTrack, true);
    EXPECT_NE (edit().getChordTrack(), nullptr);
    EXPECT_TRUE (bar.isChordTrackShown());

    // The preference warps every audio clip and is kept.
    zell::callSlot (bar.onToggleGlobalWarp);
    EXPECT_TRUE (zell::settings::getBool ("globalWarpAudio", false));
    EXPECT_TRUE (bar.isGlobalWarpOn());
    EXPECT_TRUE (clip->getAutoTempo());
    zell::callSlot (bar.onToggleGlobalWarp);
    EXPECT_FALSE (clip->getAutoTempo());

    // The counter's double-click opens the go-to window.
    zell::callSlot (bar.onGoToPosition);
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getName(), "Go to position");
    modal->exitModalState (0);
    settle();
    EXPECT_DOUBLE_EQ (edit().getTransport().getPosition(), 5.0);

    // A song opened while the preference is on follows the tempo; opened while it is off, its clips keep theirs.
    const auto song = root.getChildFile ("warp.zellbox");
    clip->setAutoTempo (true);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());
    ASSERT_TRUE (manager().openProject (song).wasOk());
    settle();
    const auto firstClip = [this]
    {
        auto* opened = dynamic_cast<engine::AudioClipBase*> (edit().getAudioTracks().getFirst()->getClips()[0]);
        return opened != nullptr && opened->getAutoTempo();
    };
    EXPECT_TRUE (firstClip()) << "off leaves the clip as it was saved";

    auto* opened = dynamic_cast<engine::AudioClipBase*> (edit().getAudioTracks().getFirst()->getClips()[0]);
    ASSERT_NE (opened, nullptr);
    opened->setAutoTempo (false);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());
    zell::settings::setBool ("globalWarpAudio", true);
    ASSERT_TRUE (manager().openProject (song).wasOk());
    settle();
    EXPECT_TRUE (firstClip()) << "on makes it follow";

    zell::settings::setBool ("globalWarpAudio", previousWarp);
}
