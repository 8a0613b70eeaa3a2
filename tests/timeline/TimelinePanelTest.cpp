#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/FolderTrack.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
struct TimelineRowsFixture : public cliptest::ClipFixture
{
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// A row per shown top-level audio track, 100 pixels high, its clips at 100 px a second right of the header column;
// hidden tracks, FX channels, group buses and tracks in folders make no row.
TEST_F (TimelineRowsFixture, EachShownTopLevelAudioTrackIsARowOfItsClips)
{
    track->insertWaveClip ("A", audioFile ("a.wav").getFullPathName(), {{0.5, 2.0}});
    auto hidden = edit.insertNewAudioTrack ({nullptr, track.get()});
    hidden->insertMIDIClip ({0.0, 1.0});
    hidden->setHidden (true);
    auto fx = edit.insertNewAudioTrack ({nullptr, hidden.get()});
    fx->state.setProperty ("zellFxChannel", false, nullptr); // present counts, whatever it says
    fx->insertMIDIClip ({0.0, 1.0});
    auto folder = edit.insertNewFolderTrack ({nullptr, fx.get()}, false);
    edit.insertNewAudioTrack ({folder.get(), nullptr})->insertMIDIClip ({0.0, 1.0});
    auto second = edit.insertNewAudioTrack ({nullptr, folder.get()});
    second->insertMIDIClip ({3.0, 4.25}, "B");
    second->insertMIDIClip ({0.0, 0.004}, "tiny");

    panel.setSize (1200, 600);
    panel.setEdit (&edit);

    const auto& clips = panel.getClipComponents();
    ASSERT_EQ (clips.size(), 3);
    EXPECT_EQ (clips[0]->getBounds(), juce::Rectangle<int> (185 + 50, 0, 150, 100));
    EXPECT_EQ (clips[1]->getBounds(), juce::Rectangle<int> (185, 100, 1, 100)); // never narrower than a pixel
    EXPECT_EQ (clips[2]->getBounds(), juce::Rectangle<int> (185 + 300, 100, 125, 100));
    EXPECT_EQ (clips[0]->getParentComponent(), &panel);

    // Scrolling and zooming move them.
    panel.setView (200.0, 40.0, 60, 10.0);
    EXPECT_EQ (clips[2]->getBounds(), juce::Rectangle<int> (185 + 600 - 40, 60 - 10, 250, 60));
}

// A refresh rebuilds the rows when the clips on them changed, and only then.
TEST_F (TimelineRowsFixture, ARefreshRebuildsOnlyWhenTheClipsChanged)
{
    auto first = track->insertMIDIClip ({0.0, 1.0});
    panel.setEdit (&edit);
    auto* shown = panel.getClipComponents()[0];

    panel.refreshAsync();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (panel.getClipComponents()[0], shown);

    first->setStart (2.0, false, true);
    track->insertMIDIClip ({4.0, 5.0});
    panel.refreshAsync();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (panel.getClipComponents().size(), 2);
    EXPECT_EQ (panel.getClipComponents()[0]->getX(), 185 + 200);

    panel.setEdit (nullptr);
    EXPECT_TRUE (panel.getClipComponents().isEmpty());
}

// The thumbnails go to the "WaveCache" folder beside the edit's file once the edit has one.
TEST_F (TimelineRowsFixture, TheWaveCacheFolderIsBesideTheEdit)
{
    const auto before = panel.getWaveformCache().getCacheFolder();
    panel.setEdit (&edit);
    EXPECT_EQ (panel.getWaveformCache().getCacheFolder(), before);

    const auto editFile = folder.getChildFile ("Song").getChildFile ("song.tracktionedit");
    edit.setEditFileRetriever ([editFile] { return editFile; });
    panel.setEdit (&edit);
    EXPECT_EQ (panel.getWaveformCache().getCacheFolder(), editFile.getSiblingFile ("WaveCache"));
    EXPECT_TRUE (editFile.getSiblingFile ("WaveCache").isDirectory());
    panel.setEdit (nullptr);
}
