#include "tracks/WaveformCache.h"

#include "platform/WholeFileWriter.h"

#include "WaveformTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

using waveformtest::pumpUntil;
using waveformtest::writeWav;

namespace
{
struct WaveformCacheFixture : public ::testing::Test
{
    WaveformCacheFixture() { folder.createDirectory(); }

    ~WaveformCacheFixture() override { folder.deleteRecursively(); }

    juce::File wave (const juce::String& name, bool isLoud = true)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeWav (file, 1, 2.0, isLoud ? waveformtest::loud : waveformtest::silent));
        return file;
    }

    /** Asks for the file's thumbnail and waits until it is complete and written. */
    juce::AudioThumbnail* built (WaveformCache& cache, const juce::File& file)
    {
        auto* thumbnail = cache.getThumbnail (file);
        EXPECT_TRUE (pumpUntil ([&] { return cache.isSaved (file) && cache.getNumPendingWrites() == 0; }));
        return thumbnail;
    }

    juce::Array<juce::File> filesIn (const juce::File& dir) const
    {
        return dir.findChildFiles (juce::File::findFiles, false, "*");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("cache", {});
    juce::File cacheFolder = folder.getChildFile ("WaveCache");
};

float peakOf (juce::AudioThumbnail& thumbnail)
{
    return thumbnail.getApproximatePeak();
}
} // namespace

// The names come from the path, size and millisecond mtime exactly as an outside implementation of the framework's
// 64-bit hash computes them.
TEST_F (WaveformCacheFixture, ThumbNamesMatchAnIndependentHashOfPathSizeAndTime)
{
    WaveformCache cache (folder.getChildFile ("WaveCache"));
    juce::StringArray paths{folder.getChildFile ("plain.wav").getFullPathName(),
                            folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9 take.wav")).getFullPathName()};

    for (int i = 0;; ++i)
    {
        const auto candidate = folder.getChildFile ("n" + juce::String (i) + ".wav").getFullPathName();

        if (candidate.hashCode64() < 0)
        {
            paths.add (candidate);
            break;
        }
    }

    juce::StringArray expected;

    for (const auto& path : paths)
    {
        ASSERT_TRUE (writeWav (juce::File (path), 1, 0.25, waveformtest::loud));
        expected.add (cache.thumbFileFor (juce::File (path)).getFileName());
    }

    const auto names = waveformtest::pythonThumbNames (paths, folder.getChildFile ("paths.txt"));

    EXPECT_EQ (names, expected);
    EXPECT_TRUE (expected[2].startsWith ("-"));
    EXPECT_EQ (cache.thumbFileFor (juce::File (paths[0])).getParentDirectory(), folder.getChildFile ("WaveCache"));
}

// Linux tells A.wav from a.wav, so they must not share a waveform.
TEST_F (WaveformCacheFixture, PathsDifferingInLetterCaseAreTwoFiles)
{
    WaveformCache cache (cacheFolder);
    const auto upper = wave ("A.wav"), lower = wave ("a.wav", false);

    auto* first = built (cache, upper);
    auto* second = built (cache, lower);

    EXPECT_NE (first, second);
    EXPECT_EQ (cache.getThumbnail (juce::File (upper.getFullPathName())), first);
    EXPECT_GT (peakOf (*first), 0.5f);
    EXPECT_LT (peakOf (*second), 0.01f);
}

// A later cache draws from the ".thumb" even when the audio under it has changed but kept its size and time; a
// touched file gets a fresh thumbnail and the old ".thumb" stays. Within one cache a file keeps its first one.
TEST_F (WaveformCacheFixture, ALaterCacheLoadsTheThumbAndATouchedFileIsReadAgain)
{
    const auto file = wave ("take.wav");
    const auto written = std::filesystem::last_write_time (file.getFullPathName().toStdString());
    juce::File firstThumb;

    {
        WaveformCache cache (cacheFolder);
        auto* thumbnail = built (cache, file);
        EXPECT_FALSE (cache.isLoadedFromCache (file));
        firstThumb = cache.thumbFileFor (file);
        ASSERT_TRUE (firstThumb.existsAsFile());
        EXPECT_GT (peakOf (*thumbnail), 0.5f);
    }

    // The same bytes' worth of silence with the old time: only the ".thumb" can still show a tone.
    const auto size = file.getSize();
    ASSERT_TRUE (writeWav (file, 1, 2.0, waveformtest::silent));
    ASSERT_EQ (file.getSize(), size);
    std::filesystem::last_write_time (file.getFullPathName().toStdString(), written);

    WaveformCache later (cacheFolder);
    auto* loaded = later.getThumbnail (file);
    EXPECT_TRUE (later.isLoadedFromCache (file));
    EXPECT_TRUE (loaded->isFullyLoaded());
    EXPECT_GT (peakOf (*loaded), 0.5f);
    EXPECT_FALSE (later.isSaved (file));

    // Touched: a new name, read from the audio; the old ".thumb" stays. The first cache keeps what it showed.
    std::filesystem::last_write_time (file.getFullPathName().toStdString(), written + std::chrono::seconds (10));
    EXPECT_EQ (later.getThumbnail (file), loaded);
    EXPECT_GT (peakOf (*loaded), 0.5f);

    WaveformCache afterTouch (cacheFolder);
    EXPECT_NE (afterTouch.thumbFileFor (file), firstThumb);
    auto* reread = built (afterTouch, file);
    EXPECT_FALSE (afterTouch.isLoadedFromCache (file));
    EXPECT_LT (peakOf (*reread), 0.01f);
    EXPECT_TRUE (firstThumb.existsAsFile());
    EXPECT_TRUE (afterTouch.thumbFileFor (file).existsAsFile());
}

// A damaged or stray ".thumb" is not read: its header must agree with its length, or the audio is read instead.
TEST_F (WaveformCacheFixture, AThumbThatDoesNotMatchItsHeaderIsNotRead)
{
    const auto file = wave ("take.wav");
    juce::MemoryBlock whole;

    {
        WaveformCache cache (cacheFolder);
        built (cache, file);
        ASSERT_TRUE (cache.thumbFileFor (file).loadFileAsData (whole));
    }

    ASSERT_TRUE (WaveformCache::isWholeThumbData (whole.getData(), whole.getSize()));

    // A header alone that promises two billion thumbnail samples.
    juce::MemoryBlock huge (whole.getData(), 52);
    auto* thumbSamples = static_cast<char*> (huge.getData()) + 24;
    const juce::uint32 promised = 0x7fffffff;
    std::memcpy (thumbSamples, &promised, 4);

    juce::MemoryBlock longer (whole);
    longer.append ("x", 1);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {{"cut short", juce::MemoryBlock (whole.getData(), whole.getSize() - 100)},
                          {"one byte too many", longer},
                          {"a huge promise", huge},
                          {"no magic", juce::MemoryBlock ("nothing here at all", 19)}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (WaveformCache::isWholeThumbData (c.bytes.getData(), c.bytes.getSize()));

        WaveformCache cache (cacheFolder);
        ASSERT_TRUE (cache.thumbFileFor (file).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto* thumbnail = built (cache, file);
        EXPECT_FALSE (cache.isLoadedFromCache (file));
        EXPECT_TRUE (thumbnail->isFullyLoaded());
        EXPECT_GT (peakOf (*thumbnail), 0.5f);
    }
}

// The cache's end waits for the write under way, drops the one queued behind it and leaves no temporary file.
TEST_F (WaveformCacheFixture, DestroyingWaitsForTheRunningWriteAndDropsTheQueuedOne)
{
    const auto first = wave ("first.wav"), second = wave ("second.wav");
    juce::WaitableEvent writing;
    juce::File firstThumb, secondThumb;

    {
        WaveformCache cache (cacheFolder,
                             [&] (const juce::File& target, const juce::MemoryBlock& data)
                             {
                                 writing.signal();
                                 juce::Thread::sleep (3000);
                                 return zell::platform::writeWholeFile (target, data.getData(), data.getSize());
                             });
        firstThumb = cache.thumbFileFor (first);
        secondThumb = cache.thumbFileFor (second);
        cache.getThumbnail (first);
        ASSERT_TRUE (pumpUntil ([&] { return cache.isSaved (first); }));
        ASSERT_TRUE (writing.wait (10000));
        cache.getThumbnail (second);
        ASSERT_TRUE (pumpUntil ([&] { return cache.isSaved (second); }));
        ASSERT_EQ (cache.getNumPendingWrites(), 2);
    }

    EXPECT_TRUE (firstThumb.existsAsFile());
    EXPECT_FALSE (secondThumb.existsAsFile());
    EXPECT_EQ (filesIn (cacheFolder), juce::Array<juce::File>{firstThumb});
}

// A "WaveCache" that is a plain file takes no ".thumb", and the waveform still shows.
TEST_F (WaveformCacheFixture, AnUnwritableFolderLeavesNoThumb)
{
    const auto file = wave ("take.wav");
    ASSERT_TRUE (cacheFolder.replaceWithText ("in the way"));

    WaveformCache cache (cacheFolder);
    auto* thumbnail = built (cache, file);

    EXPECT_TRUE (thumbnail->isFullyLoaded());
    EXPECT_GT (peakOf (*thumbnail), 0.5f);
    EXPECT_EQ (cacheFolder.loadFileAsString(), "in the way");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.thumb").size(), 0);
    EXPECT_EQ (filesIn (folder).size(), 2);
}

// An unreadable file has no waveform, so nothing is written for it; moving the folder keeps made entries.
TEST_F (WaveformCacheFixture, UnreadableAudioWritesNothingAndTheFolderMovesForNewEntries)
{
    const auto bad = folder.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    const auto good = wave ("good.wav");

    WaveformCache cache (cacheFolder);
    auto* unreadable = cache.getThumbnail (bad);
    const auto before = cache.thumbFileFor (good);
    built (cache, good);

    const auto elsewhere = folder.getChildFile ("Project").getChildFile ("WaveCache");
    cache.setCacheFolder ({});
    EXPECT_EQ (cache.getCacheFolder(), cacheFolder);
    cache.setCacheFolder (elsewhere);
    EXPECT_TRUE (elsewhere.isDirectory());

    const auto other = wave ("other.wav");
    built (cache, other);
    EXPECT_TRUE (before.existsAsFile());
    EXPECT_EQ (cache.thumbFileFor (other).getParentDirectory(), elsewhere);
    EXPECT_TRUE (cache.thumbFileFor (other).existsAsFile());

    waveformtest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (unreadable->getTotalLength(), 0.0);
    EXPECT_FALSE (cache.isSaved (bad));
    EXPECT_FALSE (cache.thumbFileFor (bad).exists());
    EXPECT_EQ (cacheFolder.findChildFiles (juce::File::findFiles, false, "*.thumb").size(), 1);
}

// Files read on the decoding threads, several at once, give each the thumbnail the framework's own reader makes of
// it, byte for byte in its ".thumb" file: 16-bit mono, 24-bit stereo and a FLAC file, a block and a bit long.
TEST_F (WaveformCacheFixture, ThumbnailsReadInParallelMatchTheFrameworksOwnReading)
{
    struct Case
    {
        const char* name;
        juce::StringArray soxFormat;
        double seconds;
    };

    const Case cases[] = {
        {"mono16.wav", {"-r", "8000", "-c", "1", "-b", "16"}, 20.0},
        {"stereo24.wav", {"-r", "48000", "-c", "2", "-b", "24"}, 3.7},
        {"stereo.flac", {"-r", "44100", "-c", "2", "-b", "16"}, 2.9},
    };

    WaveformCache cache (cacheFolder);
    juce::Array<juce::File> files;

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        juce::ChildProcess sox;
        juce::StringArray args{"sox", "-n"};
        args.addArray (c.soxFormat);
        args.addArray ({file.getFullPathName(), "synth", juce::String (c.seconds), "pinknoise", "tremolo", "3", "70"});
        ASSERT_TRUE (sox.start (args) && sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0) << c.name;
        files.add (file);
    }

    for (const auto& file : files)
        cache.getThumbnail (file);

    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (const auto& file : files)
                if (!cache.isSaved (file))
                    return false;

            return cache.getNumPendingWrites() == 0;
        }));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioThumbnailCache frameworkCache (4);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::AudioThumbnail reference (512, formats, frameworkCache);
        reference.setSource (new juce::FileInputSource (file));
        ASSERT_TRUE (pumpUntil ([&] { return reference.isFullyLoaded(); }));
        juce::MemoryBlock expected;
        {
            juce::MemoryOutputStream stream (expected, false);
            reference.saveTo (stream);
        }

        juce::MemoryBlock stored;
        ASSERT_TRUE (cache.thumbFileFor (file).loadFileAsData (stored));
        EXPECT_EQ (stored.getSize(), expected.getSize());
        EXPECT_TRUE (stored == expected);
    }
}
