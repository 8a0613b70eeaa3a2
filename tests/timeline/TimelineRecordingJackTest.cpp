#include "../engine/devices/DeviceTestSupport.h"

#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// On JACK's dummy server, in real time, in a window: jack_metro recorded over a 4 s loop shows as a red box with a
// pass of waveform per time round the loop, the newest brightest, and MIDI notes played meanwhile show as bars where
// they were heard.
namespace
{
struct Gui
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct JackTimelineRecording : Gui, engine::test::NullDeviceFixture
{
    void SetUp() override
    {
        if (!engine::test::jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<engine::test::ScopedJackTestLock>();
        engine.getPluginManager().registerEngineBuiltInTypes();
        engine.setCountInMode (0);
        const auto songFolder = folder.getChildFile ("song");
        songFolder.createDirectory();

        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        const auto songFile = songFolder.getChildFile ("Song.zellbox");
        options.editFileRetriever = [songFile] { return songFile; };
        edit = engine::Edit::createEdit (options);
        metroTrack = edit->insertNewAudioTrack ({});
        metroTrack->setName ("Metro");
        keysTrack = edit->insertNewAudioTrack ({nullptr, metroTrack.get()});
        keysTrack->setName ("Keys");
    }

    void TearDown() override
    {
        metro.kill();

        if (edit != nullptr)
        {
            edit->getTransport().stop();
            panel.setEdit (nullptr);
            edit->getTransport().freePlaybackContext();
        }

        window.reset();
        metroTrack = keysTrack = nullptr;
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    /** Opens JACK and gives our client's first input port, or empty when none showed within 10 s. */
    juce::String openJack()
    {
        const auto before = engine::test::portsBeforeOpening();
        devices.initialise();
        EXPECT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();

        for (const auto end = juce::Time::getMillisecondCounter() + 10000u;; juce::Thread::sleep (100))
        {
            for (auto port : juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"})))
                if (!before.contains (port) && port.endsWith (":in_1"))
                    return port.trim();

            if (juce::Time::getMillisecondCounter() >= end)
                return {};
        }
    }

    engine::InputDeviceInstance* findInput (const juce::String& id)
    {
        for (auto* instance : edit->getCurrentPlaybackContext()->getAllInputs())
            if (instance->owner.getDeviceID() == id)
                return instance;

        return nullptr;
    }

    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    std::unique_ptr<engine::test::ScopedJackTestLock> jackLock;
    juce::ChildProcess metro;
    std::unique_ptr<engine::Edit> edit;
    engine::AudioTrack::Ptr metroTrack, keysTrack;
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    std::unique_ptr<juce::DocumentWindow> window;
};

/** The brightest level of a column of the box in the band above the first channel's middle line, where a click
    reaches and silence draws nothing (the two channels of the input pair each take half the row). */
int columnBrightness (const juce::Image& image, int x, int rowTop, int rowHeight)
{
    const auto middle = rowTop + 2 + (rowHeight - 4) / 4;
    int best = 0;

    for (int y = middle - 10; y <= middle - 4; ++y)
        best = std::max (best, (int)image.getPixelAt (x, y).getGreen());

    return best;
}
} // namespace

TEST_F (JackTimelineRecording, LoopPassesLayerInTheRedBoxAndPlayedNotesShowWhereHeard)
{
    const auto input = openJack();
    ASSERT_TRUE (input.isNotEmpty()) << engine::test::runTool ({"jack_lsp"});
    ASSERT_TRUE (metro.start ({"jack_metro", "-n", "zellmetro", "-b", "120", "-D", "20"}, 0));
    juce::String connected;

    for (int attempt = 0; attempt < 50 && !connected.contains ("zellmetro"); ++attempt)
    {
        juce::Thread::sleep (50);
        engine::test::runTool ({"jack_connect", "zellmetro:120_bpm", input});
        connected = engine::test::runTool ({"jack_lsp", "-c", input});
    }

    ASSERT_TRUE (connected.contains ("zellmetro")) << connected;

    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    auto* wave = findInput ("wavein:0+1");
    wave = wave != nullptr ? wave : findInput ("wavein:0");
    ASSERT_NE (wave, nullptr);
    ASSERT_TRUE (wave->setTarget (metroTrack->itemID, true, nullptr).wasOk());
    wave->setRecordingEnabled (metroTrack->itemID, true);

    auto& keyboard = engine.getDeviceManager().createVirtualMidiInput ("Keys");
    keyboard.setEnabled (true);
    auto* keys = findInput (engine::VirtualMidiInputDevice::makeDeviceID ("Keys"));
    ASSERT_NE (keys, nullptr);
    ASSERT_TRUE (keys->setTarget (keysTrack->itemID, false, nullptr).wasOk());
    keys->setRecordingEnabled (keysTrack->itemID, true);

    window = std::make_unique<juce::DocumentWindow> ("Timeline", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    panel.setSize (185 + 600, 300);
    window->setContentNonOwned (&panel, true);
    window->setVisible (true);
    panel.setEdit (edit.get());
    settle (100); // binding restores the edit's view on the message loop
    panel.setView (100.0, 0.0, 100, 0.0);

    transport.setLoopRange ({0.0, 4.0});
    transport.setLooping (true);
    transport.setPosition (0.0);
    ASSERT_TRUE (transport.record().wasOk());

    // Notes heard at known times of the first pass: 60 over 1-1.5 s, 64 over 2-2.5 s.
    struct Played
    {
        double at;
        juce::MidiMessage message;
        bool sent = false;
    };

    Played played[]{{1.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100)},
                    {1.5, juce::MidiMessage::noteOff (1, 60)},
                    {2.0, juce::MidiMessage::noteOn (1, 64, (juce::uint8)100)},
                    {2.5, juce::MidiMessage::noteOff (1, 64)}};

    // Round the loop twice, then into the third pass; a dummy server skipping cycles only makes it later.
    int wraps = 0;
    double last = 0.0;
    const auto deadline = juce::Time::getMillisecondCounter() + 40000u;

    while (!(wraps == 2 && transport.getPosition() > 2.6) && juce::Time::getMillisecondCounter() < deadline)
    {
        settle (10);
        const auto snapshot = transport.getPlayheadSnapshot();

        if (snapshot.audibleTime < last - 1.0)
            ++wraps;

        last = snapshot.audibleTime;

        for (auto& p : played)
            if (wraps == 0 && !p.sent && snapshot.audibleTime + 0.05 >= p.at && snapshot.audibleTime < p.at)
            {
                auto stamped = p.message;
                stamped.setTimeStamp (snapshot.wallClockSeconds + p.at - snapshot.audibleTime);
                keyboard.injectMidiMessage (stamped);
                p.sent = true;
            }
    }

    ASSERT_EQ (wraps, 2) << "the transport did not go round the loop";

    for (const auto& p : played)
        EXPECT_TRUE (p.sent) << p.at;

    ASSERT_TRUE (transport.isRecording());
    EXPECT_EQ (wave->getRecordingPassFiles (metroTrack->itemID).size(), 3) << "a file per pass";
    settle (100);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto position = transport.getPosition();
    const auto bars = panel.liveNoteBars();

    // The screenshot is of the window on the display; the panel's own picture above is read for its pixels.
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-loop-recording-" + juce::String (getpid()) + ".png");
    engine::test::runTool ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid()) << shot.getFullPathName();

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile ("zellbox-loop-recording.png"));

    shot.deleteFile();
    transport.stop();

    // The red box over the loop on the first row: 0-4 s is x 185-585, rows start at 32.
    constexpr int header = 185, rowTop = 32, rowHeight = 100;
    EXPECT_EQ (image.getPixelAt (header, rowTop + 10), zell::recordingBoxOutline);
    EXPECT_EQ (image.getPixelAt (header + 400 - 1, rowTop + 10), zell::recordingBoxOutline);
    EXPECT_EQ (image.getPixelAt (header + 250, rowTop + 4), zell::recordingBoxFill);

    // Clicks every 0.5 s: where the third pass has come (before the playhead) all three passes lie over each other
    // with the newest on top, bright; past it only the two older, faint ones.
    const auto playheadX = header + (int)(position * 100.0);
    int brightBefore = 0, faintAfter = 0, brightAfter = 0;

    for (int x = header + 4; x < header + 396; ++x)
    {
        if (std::abs (x - playheadX) < 12)
            continue;

        const auto level = columnBrightness (image, x, rowTop, rowHeight);

        if (x < playheadX)
            brightBefore += level > 200 ? 1 : 0;
        else
        {
            brightAfter += level > 200 ? 1 : 0;
            faintAfter += level > 110 && level < 200 ? 1 : 0;
        }
    }

    EXPECT_GE (brightBefore, 4) << "the newest pass's clicks";
    EXPECT_GE (faintAfter, 2) << "the older passes' clicks";
    EXPECT_EQ (brightAfter, 0) << "no newest pass past the playhead";

    // The notes as bars on the second row, where they were heard.
    ASSERT_EQ (bars.size(), 2u);

    for (size_t i = 0; i < bars.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (bars[i].row, 1);
        EXPECT_NEAR (bars[i].area.getX(), header + 100 + 100 * (int)i, 1);
        EXPECT_NEAR (bars[i].area.getWidth(), 50, 1);
        EXPECT_FALSE (bars[i].held);
        EXPECT_EQ (image.getPixelAt (bars[i].area.getCentreX(), bars[i].area.getCentreY()), zell::endedLiveNoteColour);
    }

    EXPECT_LT (bars[1].area.getY(), bars[0].area.getY()) << "64 above 60";
}
