/*
 * Checks how an edit turns a clip's source string into a file, and a file back into a source
 * string. A source can be empty, a project item id, an absolute path or a path relative to the
 * folder of the edit file. That folder comes from a callback, so the same string can resolve
 * differently once the callback changes.
 */
#include "EngineTestSupport.h"

using namespace engine;

using EngineSourceResolution = test::EngineFixture;

TEST_F (EngineSourceResolution, ResolvesEmptyProjectItemsAbsoluteAndRelativePaths)
{
    const auto root = getTempFolder ("SourceResolution");
    const auto songFolder = root.getChildFile ("songs/My Song");
    songFolder.createDirectory();
    const auto editFile = songFolder.getChildFile ("My Song.zellbox");

    auto project = engine.getProjectManager().findOrCreateProject (root.getChildFile ("Zellbox.project"));
    const auto item = project->addItem (root.getChildFile ("library/kick.wav"), "wave");

    // Relative sources start from the folder of the file this callback returns, here songs/My
    // Song.
    auto& edit = createEdit (Edit::createEmptyEditState ("1"), [editFile] { return editFile; });

    struct Case
    {
        juce::String source;
        juce::File expected;
    };

    // Blank text, an unknown item and an unopened project all give an empty File. Backslashes
    // count as slashes, so "..\\..\\library\\kick.wav" climbs from My Song through songs to the
    // root, then goes down into library.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {item.toString(), root.getChildFile ("library/kick.wav")},
        {juce::String (project->getProjectID()) + "_999", {}},
        {"424242_1", {}}, // a project that is not open
        {"/var/audio/take 1.wav", juce::File ("/var/audio/take 1.wav")},
        {"Audio/take.wav", songFolder.getChildFile ("Audio/take.wav")},
        {"Audio\\take.wav", songFolder.getChildFile ("Audio/take.wav")},
        {"../shared/loop.wav", root.getChildFile ("songs/shared/loop.wav")},
        {"..\\..\\library\\kick.wav", root.getChildFile ("library/kick.wav")},
        {"./a/./b.wav", songFolder.getChildFile ("a/b.wav")},
        {"C:\\Users\\me\\take.wav", {}}, // a Windows drive names nothing here
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        EXPECT_EQ (edit.resolveSource (c.source), c.expected);
    }

    // The file a clip plays is its resolved source.
    auto track = edit.insertNewAudioTrack ({});
    auto clip =
        track->insertWaveClip ("Take", songFolder.getChildFile ("Audio/take.wav").getFullPathName(), {{0, 1}, 0});
    EXPECT_EQ (clip->getSource(), "Audio/take.wav") << "inside the edit folder a source is written relative, with /";
    EXPECT_EQ (clip->getOriginalFile(), songFolder.getChildFile ("Audio/take.wav"));
    // The library lies outside the edit folder, so its path stays absolute, even though the
    // project has an item for this file.
    EXPECT_EQ (edit.makeSourceString (root.getChildFile ("library/kick.wav")),
               root.getChildFile ("library/kick.wav").getFullPathName());

    // An untitled edit resolves only what needs no folder; a retriever set later applies at once.
    auto& untitled = createEdit();
    EXPECT_EQ (untitled.resolveSource ("Audio/take.wav"), juce::File());
    EXPECT_EQ (untitled.resolveSource ("/abs.wav"), juce::File ("/abs.wav"));
    // The same string gave no file a moment ago, so the earlier miss must not be remembered.
    untitled.setEditFileRetriever ([editFile] { return editFile; });
    EXPECT_EQ (untitled.resolveSource ("Audio/take.wav"), songFolder.getChildFile ("Audio/take.wav"));
    EXPECT_EQ (untitled.getRecordingsFolder(), songFolder);
}
