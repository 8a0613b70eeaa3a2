#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/model/FolderTrack.h"
#include "engine/recording/RecordingTestSupport.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// The notes played into recording tracks, as the timeline's timer gathers them from the engine and the rows show
// them, on the Null device run block by block.
namespace
{
struct Gui
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** Rows "Vocal" and "After"; between them a folder whose nested track records from "Keys", while "After" records
    from "Pads". */
struct LiveNotesFixture : Gui, engine::test::RecordingFixture
{
    void SetUp() override
    {
        start (0, 0);
        folderTrack = edit->insertNewFolderTrack ({nullptr, track.get()}, false);
        nested = edit->insertNewAudioTrack ({folderTrack.get(), nullptr});
        after = edit->insertNewAudioTrack ({nullptr, folderTrack.get()});
        after->setName ("After");

        for (auto* name : {"Keys", "Pads"})
            engine.getDeviceManager().createVirtualMidiInput (name).setEnabled (true);

        arm (engine::VirtualMidiInputDevice::makeDeviceID ("Keys"), *nested);
        arm (engine::VirtualMidiInputDevice::makeDeviceID ("Pads"), *after);
        panel.setSize (185 + 1000, 500);
        panel.setEdit (edit.get());
        panel.setView (100.0, 0.0, 100, 0.0);
    }

    void TearDown() override
    {
        edit->getTransport().stop();
        panel.setEdit (nullptr);
    }

    /** Runs blocks until the audible position reaches seconds, then sends the message heard there. */
    void sendAt (const char* input, double seconds, const juce::MidiMessage& message)
    {
        runUntil (seconds);
        const auto playhead = context->getPlayheadSnapshot();
        auto stamped = message;
        stamped.setTimeStamp (playhead.wallClockSeconds + seconds - playhead.audibleTime);
        auto* device = dynamic_cast<engine::VirtualMidiInputDevice*> (
            engine.getDeviceManager().findMidiInputDevice (engine::VirtualMidiInputDevice::makeDeviceID (input)));
        ASSERT_NE (device, nullptr);
        device->injectMidiMessage (stamped);
    }

    void runUntil (double seconds)
    {
        while (context->getPlayheadSnapshot().audibleTime + (double)blockSize / rate <= seconds)
            runBlocks (1);
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    engine::FolderTrack::Ptr folderTrack;
    engine::AudioTrack::Ptr nested, after;
};
} // namespace

// A nested track recording beside the next row's track: the row's notes stay on their own row and the nested
// track's, gathered all the same, show on none. A held note grows with the playhead; the notes go when recording
// stops.
TEST_F (LiveNotesFixture, NotesShowOnTheirOwnRowAndANestedTracksOnNone)
{
    ASSERT_EQ (panel.rowTracks(), (juce::Array<engine::AudioTrack*>{track.get(), after.get()}));
    auto& transport = edit->getTransport();
    transport.setPosition (1.0);
    ASSERT_TRUE (transport.record().wasOk());
    runBlocks (2);
    panel.timerTick(); // the first tick of a recording

    sendAt ("Keys", 1.2, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    sendAt ("Pads", 1.25, juce::MidiMessage::noteOn (1, 72, (juce::uint8)100));
    sendAt ("Pads", 1.5, juce::MidiMessage::noteOff (1, 72));
    sendAt ("Pads", 1.6, juce::MidiMessage::noteOn (1, 74, (juce::uint8)100));
    runUntil (1.8);
    panel.timerTick();

    const auto* nestedNotes = panel.getLiveNotes().notesOf (nested->itemID.toString());
    ASSERT_NE (nestedNotes, nullptr);
    EXPECT_EQ (nestedNotes->size(), 1u) << "the nested track's notes are gathered";

    auto bars = panel.liveNoteBars();
    ASSERT_EQ (bars.size(), 2u) << "only the row's own notes are drawn";
    constexpr int rowTwoTop = 32 + 100;

    for (const auto& bar : bars)
    {
        EXPECT_EQ (bar.row, 1);
        EXPECT_GE (bar.area.getY(), rowTwoTop);
        EXPECT_LE (bar.area.getBottom(), rowTwoTop + 100);
    }

    // Edit times land on whole pixels toward zero, so a pixel either way.
    EXPECT_NEAR (bars[0].area.getX(), 185 + 125, 1);
    EXPECT_NEAR (bars[0].area.getWidth(), 25, 1);
    EXPECT_FALSE (bars[0].held);
    EXPECT_NEAR (bars[1].area.getX(), 185 + 160, 1);
    EXPECT_TRUE (bars[1].held);
    const auto heldWidth = bars[1].area.getWidth();
    EXPECT_NEAR (heldWidth, 20, 2);

    runUntil (2.3);
    panel.timerTick();
    bars = panel.liveNoteBars();
    ASSERT_EQ (bars.size(), 2u);
    EXPECT_NEAR (bars[1].area.getWidth(), heldWidth + 50, 2) << "the held note grows with the playhead";

    // On the screen: the held note's colour on the second row, nothing on the first.
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (bars[1].area.getCentreX(), bars[1].area.getCentreY()), zell::heldLiveNoteColour);
    EXPECT_EQ (image.getPixelAt (bars[0].area.getCentreX(), bars[0].area.getCentreY()), zell::endedLiveNoteColour);

    transport.stop();
    panel.timerTick();
    EXPECT_TRUE (panel.getLiveNotes().isEmpty()) << "the notes go with the recording";
    EXPECT_TRUE (panel.liveNoteBars().empty());
}
