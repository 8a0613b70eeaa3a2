/*
 * Tests the user guide: the HTML it produces, the folder it writes, and the choice of the copy
 * that is opened. The fixture gives UserGuide its own program, data and temporary folders and an
 * opener that only records files. An installed guide is used when it carries the running version;
 * otherwise a fresh copy goes to the temporary folder. Written pages are read back as raw bytes or
 * through Python's HTML parser, so the result isn't judged by the code that made it. The last test
 * uses the free functions and their process-wide opener, which it has to reset.
 */
#include <gtest/gtest.h>

#include "app/DataFolder.h"
#include "app/UserGuide.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

using zell::UserGuide;

namespace
{
// Sections that must exist as headings in the guide. An unknown section makes openAt fall back to
// the whole guide without complaint, so a renamed heading would otherwise go unnoticed.
const juce::StringArray helpAnchors { "riffmill", "arranger-quickstart", "arranger", "patterns", "pat-drums",
                                      "pat-bass", "pat-guitar", "pat-piano", "pat-fills", "melody-lane",
                                      "melody-maker", "real-parts", "song-mode", "set-list", "perform" };

/** Runs a Python script with arguments; its output, or a failure when Python failed. */
juce::String runPython (const juce::String& script, const juce::StringArray& arguments)
{
    // Passed as separate arguments, not as one command line, so the script and paths with spaces
    // or quotes arrive unchanged.
    juce::StringArray command { ZELLBOX_TEST_PYTHON, "-c", script };
    command.addArray (arguments);

    juce::ChildProcess python;
    if (! python.start (command))
    {
        ADD_FAILURE() << "could not start " << ZELLBOX_TEST_PYTHON;
        return {};
    }

    // Reads to the end before waiting; a child that filled the pipe with nobody reading would
    // never exit. Error output is captured too, so a Python traceback shows up in the failure
    // message.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    EXPECT_EQ (python.getExitCode(), 0u) << output;
    return output;
}

// Keeps the line ends as they are on disk, which hasOnlyCrLfLineEnds relies on. The result of
// loading isn't checked: a file that can't be read gives an empty text.
juce::String rawText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

// Fails on a line feed without a carriage return in front: in "a\r\nb\n" the one at index 4
// follows the b. A text without line feeds passes, and a lone carriage return isn't looked for.
bool hasOnlyCrLfLineEnds (const juce::String& text)
{
    const auto bytes = text.toStdString();
    // The test for index 0 comes first, because i - 1 would wrap round to a huge unsigned number
    // there.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    return true;
}

class UserGuideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Inside this test process's own home, so parallel test processes never share it.
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("user-guide-test");
        // Removes what an interrupted earlier run may have left behind, which could pass for an
        // installed guide.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
        programFolder = root.getChildFile ("program");
        ASSERT_TRUE (programFolder.createDirectory().wasOk());
        tempFolder = root.getChildFile ("temp");
        ASSERT_TRUE (tempFolder.createDirectory().wasOk());
    }

    void TearDown() override { root.deleteRecursively(); }

    // Takes the folders as they are at the moment of the call, so a test that changes
    // programFolder must do so first. The data folder is only named, not created, and the opener
    // holds a pointer to this fixture.
    UserGuide::Places places (const juce::String& version)
    {
        UserGuide::Places p;
        p.programFolder = programFolder;
        p.dataFolder = root.getChildFile ("data");
        p.tempFolder = tempFolder;
        p.version = version;
        p.open = [this] (const juce::File& file)
        {
            opened.add (file);
            return true;
        };
        return p;
    }

    juce::File root, programFolder, tempFolder;
    juce::Array<juce::File> opened;
};
} // namespace

TEST_F (UserGuideTest, WrittenFolderReadsBackInAnOutsideHtmlParser)
{
    const auto folder = root.getChildFile ("out");
    ASSERT_TRUE (zell::writeUserGuideFolder (folder));

    // The script checks both directions: every page in Help must lead by its refresh and its link
    // to an id in the guide, and every plain id must have its page. It also refuses duplicate ids,
    // dead inner links and anything the page would load. It prints OK or the errors first, then
    // one line with id and tag for each element.
    const juce::String script = R"py(
import os, re, sys, urllib.parse
from html.parser import HTMLParser

class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.tags, self.metas, self.hrefs, self.loads = [], {}, [], [], []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if 'id' in a:
            self.ids.append(a['id'])
            self.tags[a['id']] = tag
        if tag == 'meta':
            self.metas.append(a)
        if tag == 'a' and 'href' in a:
            self.hrefs.append(a['href'])
        if 'src' in a or tag == 'link':
            self.loads.append(tag)

def read(path):
    p = Page()
    with open(path, encoding='utf-8') as f:
        p.feed(f.read())
    p.close()
    return p

folder, version = sys.argv[1], sys.argv[2]
guidePath = os.path.join(folder, 'Zellbox User Guide.html')
guide = read(guidePath)
errors = []
versions = [m.get('content') for m in guide.metas if m.get('name') == 'zellbox-version']
if versions != [version]:
    errors.append('version tags %r' % versions)
ids = set(guide.ids)
if len(ids) != len(guide.ids):
    errors.append('duplicate ids')
for href in guide.hrefs:
    if href.startswith('#') and href[1:] not in ids:
        errors.append('link to a missing anchor ' + href)
if guide.loads:
    errors.append('the page loads something: %r' % guide.loads)

help = os.path.join(folder, 'Help')
pages = sorted(os.listdir(help))
for name in pages:
    m = re.fullmatch(r'go-(.+)\.html', name)
    if not m:
        errors.append('stray file ' + name)
        continue
    page = read(os.path.join(help, name))
    target = '../Zellbox%20User%20Guide.html#' + m.group(1)
    refresh = [x.get('content') for x in page.metas if x.get('http-equiv') == 'refresh']
    if refresh != ['0; url=' + target] or page.hrefs != [target]:
        errors.append('%s points at %r / %r' % (name, refresh, page.hrefs))
    path, _, fragment = target.partition('#')
    if os.path.normpath(os.path.join(help, urllib.parse.unquote(path))) != os.path.normpath(guidePath):
        errors.append(name + ' does not lead to the guide')
    if fragment not in ids:
        errors.append(name + ' opens a missing anchor ' + fragment)
for i in guide.ids:
    if re.fullmatch(r'[a-z0-9_-]+', i) and 'go-' + i + '.html' not in pages:
        errors.append('no redirect page for ' + i)

print('\n'.join(errors) if errors else 'OK')
for i in guide.ids:
    print('ID', i, guide.tags[i])
)py";

    const auto output = runPython (script, { folder.getFullPathName(), "1.0.11" });
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[0], "OK") << output;

    // Takes the lines apart again: "ID pat-drums h2" is stored under pat-drums with the value h2.
    std::map<juce::String, juce::String> tagOfId;
    for (const auto& line : lines)
        if (line.startsWith ("ID "))
            tagOfId[line.fromFirstOccurrenceOf ("ID ", false, false).upToFirstOccurrenceOf (" ", false, false)] =
                line.fromLastOccurrenceOf (" ", false, false);

    for (const auto& anchor : helpAnchors)
    {
        SCOPED_TRACE (anchor.toStdString());
        // Asks with count first, since the square brackets on the next line would quietly add an
        // empty entry for a missing anchor.
        ASSERT_TRUE (tagOfId.count (anchor) == 1);
        EXPECT_TRUE (tagOfId[anchor] == "h2" || tagOfId[anchor] == "h3");
    }
    EXPECT_EQ (tagOfId["q"], "input");
    EXPECT_EQ (tagOfId["prev"], "button");
    EXPECT_EQ (tagOfId["next"], "button");
    EXPECT_EQ (tagOfId["cnt"], "span");
    EXPECT_EQ (tagOfId.count ("top"), 1u);

    // Byte-level form: UTF-8 without a byte-order mark, CR LF only, the tag early enough, no placeholder left.
    const auto guideFile = folder.getChildFile ("Zellbox User Guide.html");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (guideFile.loadFileAsData (bytes));
    // Stops here on an empty file, before the first byte is read.
    ASSERT_GT (bytes.getSize(), 3u);
    // 0xef is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE (static_cast<const unsigned char*> (bytes.getData())[0], 0xef);
    const auto text = rawText (guideFile);
    EXPECT_TRUE (hasOnlyCrLfLineEnds (text));
    EXPECT_FALSE (text.contains ("%%"));
    // Judges only the position; that the tag exists was settled by the script. The limit matters
    // because installedGuideIsCurrent doesn't accept a tag beyond the first 2048 bytes.
    EXPECT_LT (text.indexOf ("<meta name=\"zellbox-version\" content=\"1.0.11\">"), 2048);
    EXPECT_EQ (rawText (folder.getChildFile ("Help/go-pat-drums.html")),
               UserGuide::redirectPage ("../Zellbox%20User%20Guide.html#pat-drums"));
}

TEST_F (UserGuideTest, RedirectPageIsTheFixedPage)
{
    // Compared in full, so any change to the page's wording has to be made here as well.
    EXPECT_EQ (UserGuide::redirectPage ("Zellbox_User_Guide.html#melody-maker"),
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0; "
               "url=Zellbox_User_Guide.html#melody-maker\"><title>Zellbox User Guide</title></head><body><a "
               "href=\"Zellbox_User_Guide.html#melody-maker\">Open the Zellbox User Guide</a></body></html>");

    // A target that could end the attribute stays inside it.
    const auto page = UserGuide::redirectPage ("a\"><script>x</script>");
    EXPECT_FALSE (page.contains ("<script>"));
    EXPECT_TRUE (page.contains ("a&quot;&gt;&lt;script&gt;"));
}

TEST_F (UserGuideTest, OnlyPlainLowerCaseIdsGetRedirectPages)
{
    // Capitals, a dot or an empty id rule an element out, and data-x is no id at all. The last id
    // has no closing quote and runs to the end of the text, yet it counts. The results keep the
    // order of the page.
    const auto page = juce::String ("<p id=\"pat-drums\"><i id=\"Upper\"></i><b id=\"a.b\"></b><b id=\"\"></b>"
                                    "<b id=\"snake_1\"></b><b id=\"top\"></b><b data-x=\"1\"></b><u id=\"tail");
    EXPECT_EQ (UserGuide::redirectIds (page), juce::StringArray ({ "pat-drums", "snake_1", "top", "tail" }));
}

TEST_F (UserGuideTest, InstalledGuideCountsOnlyForThisVersion)
{
    const auto guide = programFolder.getChildFile ("Zellbox User Guide.html");
    const juce::String tag13 = "<meta name=\"zellbox-version\" content=\"1.3\">";

    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        bool current;
    };
    // The version must match up to its closing quote, so 1.3.1 doesn't pass for 1.3. In the row
    // with 2040 spaces the 43-character tag begins before byte 2048 but ends at 2083, which shows
    // that the whole tag has to lie within the limit.
    const Case cases[] = {
        { "no guide", [] {}, false },
        { "this version", [&] { guide.replaceWithText ("<head>" + tag13 + "</head>"); }, true },
        { "older version", [&] { guide.replaceWithText (tag13.replace ("1.3", "1.2")); }, false },
        { "longer version", [&] { guide.replaceWithText (tag13.replace ("1.3", "1.3.1")); }, false },
        { "tag past 2048 bytes", [&] { guide.replaceWithText (juce::String::repeatedString (" ", 2040) + tag13); },
          false },
        { "a folder by that name", [&] { guide.createDirectory(); }, false },
        { "written by the writer", [&] { UserGuide (places ("1.3")).writeFolder (programFolder); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rows leave either a file or a folder under this name, so both kinds must be cleared
        // before the next one prepares its own.
        guide.deleteRecursively();
        c.prepare();
        EXPECT_EQ (UserGuide (places ("1.3")).installedGuideIsCurrent(), c.current);
    }
}

TEST_F (UserGuideTest, CurrentInstalledGuideOpensThroughItsRedirectPages)
{
    const UserGuide guide (places ("1.3"));
    ASSERT_TRUE (guide.writeFolder (programFolder));

    const auto installed = programFolder.getChildFile ("Zellbox User Guide.html");
    EXPECT_EQ (guide.open(), installed);
    // A known section opens its small redirect page, which then leads to the anchor in the guide.
    EXPECT_EQ (guide.openAt ("pat-drums"), programFolder.getChildFile ("Help/go-pat-drums.html"));
    // A section without a redirect page, or a text that tries to climb out of Help, opens the
    // guide at its start.
    EXPECT_EQ (guide.openAt ("no-such-section"), installed);
    EXPECT_EQ (guide.openAt ("../Zellbox User Guide"), installed);
    EXPECT_EQ (opened.size(), 4);
    // With a current installed guide no temporary copy is written.
    EXPECT_TRUE (tempFolder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (UserGuideTest, OlderInstalledGuideGivesWayToAFreshTemporaryCopy)
{
    // Writes the program folder as version 1.2 would have, while the running version is 1.3.
    ASSERT_TRUE (UserGuide (places ("1.2")).writeFolder (programFolder));
    const UserGuide guide (places ("1.3"));

    const auto tempGuide = tempFolder.getChildFile ("Zellbox_User_Guide.html");
    EXPECT_EQ (guide.open(), tempGuide);
    EXPECT_TRUE (rawText (tempGuide).contains ("<meta name=\"zellbox-version\" content=\"1.3\">"));
    EXPECT_TRUE (hasOnlyCrLfLineEnds (rawText (tempGuide)));

    const auto redirect = tempFolder.getChildFile ("Zellbox_User_Guide_go.html");
    // One redirect file serves all sections and is rewritten on each call, so its text is read
    // before the next openAt. It names the guide without a path because both files lie in the same
    // folder.
    EXPECT_EQ (guide.openAt ("melody-maker"), redirect);
    EXPECT_EQ (rawText (redirect), UserGuide::redirectPage ("Zellbox_User_Guide.html#melody-maker"));
    EXPECT_EQ (guide.openAt ("perform"), redirect);
    EXPECT_EQ (rawText (redirect), UserGuide::redirectPage ("Zellbox_User_Guide.html#perform"));
    EXPECT_EQ (opened.size(), 3);
}

TEST_F (UserGuideTest, TempCopyThatCannotBeWrittenOpensNothing)
{
    // A path below a regular file can't be created by any user, root included, which removing
    // write permission would not guarantee.
    const auto blocker = root.getChildFile ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    auto p = places ("1.3");
    p.tempFolder = blocker.getChildFile ("Temp");

    const UserGuide guide (p);
    // An empty File reports that nothing was opened, and the opener isn't called with a file that
    // doesn't exist.
    EXPECT_EQ (guide.open(), juce::File());
    EXPECT_EQ (guide.openAt ("perform"), juce::File());
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (UserGuideTest, WriterStopsAtTheFirstFileThatCannotBeWritten)
{
    const UserGuide guide (places ("1.3"));
    // Two ids are needed: the page of the first is blocked in one row, and the page of the second
    // must then be missing.
    const auto ids = UserGuide::redirectIds (guide.html (true));
    ASSERT_GE (ids.size(), 2);

    struct Case
    {
        const char* name;
        std::function<juce::File()> prepare; // gives the folder to write
        bool guideWritten;
    };
    // The rows follow the order of writing, guide, Help folder, then the redirect pages, and each
    // blocks one step later than the row before. Only the first keeps the guide itself from being
    // written.
    const Case cases[] = {
        { "folder below a regular file",
          [&]
          {
              root.getChildFile ("a file").replaceWithText ("x");
              return root.getChildFile ("a file/guide");
          },
          false },
        { "Help is a regular file",
          [&]
          {
              const auto folder = root.getChildFile ("help-file");
              // Creates the missing parent folder along with the file, so the guide can be written
              // before Help gets in the way.
              folder.getChildFile ("Help").create();
              return folder;
          },
          true },
        { "first redirect page is a folder",
          [&]
          {
              const auto folder = root.getChildFile ("page-folder");
              // The file inside keeps the folder from being empty, so it can't simply be removed
              // to make room for the page.
              folder.getChildFile ("Help/go-" + ids[0] + ".html/keep").create();
              return folder;
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = c.prepare();
        EXPECT_FALSE (guide.writeFolder (folder));
        EXPECT_EQ (folder.getChildFile ("Zellbox User Guide.html").existsAsFile(), c.guideWritten);
        EXPECT_FALSE (folder.getChildFile ("Help/go-" + ids[1] + ".html").exists());
    }
}

TEST_F (UserGuideTest, InsertedPathsAreEscapedAndLinksEncoded)
{
    // Holds markup, both kinds of quotes and a literal &amp;. If the ampersand weren't escaped,
    // the parser would turn that into a bare & and the path would no longer match.
    const juce::String awkward = "a <b>&amp; \"quoted\" 'single' x";
    programFolder = root.getChildFile ("prog " + awkward);
    ASSERT_TRUE (programFolder.createDirectory().wasOk());
    ASSERT_TRUE (programFolder.getChildFile ("THIRD-PARTY-NOTICES.txt").replaceWithText ("notices"));
    ASSERT_TRUE (programFolder.getChildFile ("EULA.txt").replaceWithText ("eula"));

    auto p = places ("1.3");
    p.dataFolder = root.getChildFile ("data " + awkward);
    const auto page = root.getChildFile ("page.html");
    ASSERT_TRUE (page.replaceWithText (UserGuide (p).html (false)));
    EXPECT_FALSE (page.loadFileAsString().contains (awkward));

    // Finds links by their decoded text and compares the decoded file address with the real path,
    // so escaping in the text and encoding in the href are both undone by other code. Each
    // expected link must occur at least once, and every occurrence must be right.
    const juce::String script = R"py(
import sys, urllib.parse
from html.parser import HTMLParser

class Links(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.href, self.text, self.bold = [], None, '', 0
    def handle_starttag(self, tag, attrs):
        if tag == 'a':
            self.href, self.text = dict(attrs).get('href'), ''
        if tag == 'b':
            self.bold += 1
    def handle_endtag(self, tag):
        if tag == 'a' and self.href is not None:
            self.links.append((self.href, self.text))
            self.href = None
    def handle_data(self, data):
        if self.href is not None:
            self.text += data

parser = Links()
with open(sys.argv[1], encoding='utf-8') as f:
    parser.feed(f.read())
expected = {sys.argv[2]: sys.argv[2], 'THIRD-PARTY-NOTICES.txt': sys.argv[3], 'EULA.txt': sys.argv[4]}
for text, path in expected.items():
    hrefs = [h for h, t in parser.links if t == text]
    if len(hrefs) < 1:
        print('no link named', repr(text))
        continue
    for href in hrefs:
        url = urllib.parse.urlparse(href)
        if url.scheme != 'file' or urllib.parse.unquote(url.path) != path:
            print('link', repr(text), 'goes to', repr(href))
print('done')
)py";

    const auto output = runPython (script, { page.getFullPathName(), p.dataFolder.getFullPathName(),
                                             programFolder.getChildFile ("THIRD-PARTY-NOTICES.txt").getFullPathName(),
                                             programFolder.getChildFile ("EULA.txt").getFullPathName() });
    // Any complaint would be printed in front of this word.
    EXPECT_EQ (output.trim(), "done");
}

TEST_F (UserGuideTest, LicenceAndFolderWordingFollowsWhereTheGuideLives)
{
    struct Case
    {
        const char* name;
        bool forProgramFolder;
        bool filesBesideProgram;
        const char* notices;
        const char* eula;
    };
    // A guide for the program folder links to the files by relative name, whether or not they are
    // there yet. At run time a file found beside the program gets a full file address, and a
    // missing one is only named, so no dead link appears.
    const Case cases[] = {
        { "program folder", true, false,
          "The full licence texts are in <a href=\"THIRD-PARTY-NOTICES.txt\"><b>THIRD-PARTY-NOTICES.txt</b></a>, in "
          "the Zellbox program folder.",
          "The licence agreement you accepted when installing is in <a href=\"EULA.txt\"><b>EULA.txt</b></a>, in the "
          "Zellbox program folder." },
        { "run time without the files", false, false,
          "The full licence texts are in the file <b>THIRD-PARTY-NOTICES.txt</b> in the Zellbox program folder.",
          "The licence agreement you accepted when installing is in the file <b>EULA.txt</b> in the Zellbox program "
          "folder." },
        { "run time with the files", false, true,
          "The full licence texts are in <a href=\"file://",
          "The licence agreement you accepted when installing is in <a href=\"file://" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sets up or removes both files for every row, so nothing carries over from the one
        // before.
        for (auto name : { "THIRD-PARTY-NOTICES.txt", "EULA.txt" })
        {
            const auto file = programFolder.getChildFile (name);
            if (c.filesBesideProgram)
                file.replaceWithText ("text");
            else
                file.deleteFile();
        }

        const auto html = UserGuide (places ("1.3")).html (c.forProgramFolder);
        EXPECT_TRUE (html.contains (c.notices));
        EXPECT_TRUE (html.contains (c.eula));
        // The installed guide names the data folder in general form, while the run-time guide
        // links to the actual folder of this user.
        EXPECT_EQ (html.contains ("<b>~/.config/Zellbox</b>"), c.forProgramFolder);
        EXPECT_EQ (html.contains (UserGuide::escapeHtml (root.getChildFile ("data").getFullPathName()) + "</a>"),
                   ! c.forProgramFolder);
    }
}

TEST_F (UserGuideTest, VersionIsFilledEverywhereAndDefaults)
{
    const auto html = UserGuide (places ("1.3")).html (false);
    EXPECT_EQ (html.indexOf ("%%VERSION%%"), -1);
    EXPECT_GE (html.indexOf ("Zellbox 1.3 "), 0);       // subtitle
    EXPECT_GE (html.indexOf ("version 1.3</footer>"), 0); // footer

    // Without a version in its places, the guide falls back to 0.4.
    EXPECT_TRUE (UserGuide (places ({})).html (true).contains ("<meta name=\"zellbox-version\" content=\"0.4\">"));
}

TEST_F (UserGuideTest, FreeFunctionsOpenTheRunningProgramsTempCopy)
{
    // With a current guide beside the program the calls would open that one, and the temporary
    // files expected below would not be written.
    if (zell::installedGuideIsCurrent())
        GTEST_SKIP() << "a current guide stands beside the test program";

    juce::Array<juce::File> handed;
    // The opener is shared by the whole process and refers to a local array. It is therefore reset
    // before the ASSERT below, which could leave the test early.
    zell::setUserGuideOpener ([&] (const juce::File& file)
                              {
                                  handed.add (file);
                                  return true;
                              });
    zell::openUserGuideAt ("perform");
    zell::openUserGuide();
    zell::setUserGuideOpener ({});

    const auto temp = zell::tempFolder();
    ASSERT_EQ (handed.size(), 2);
    EXPECT_EQ (handed[0], temp.getChildFile ("Zellbox_User_Guide_go.html"));
    EXPECT_EQ (handed[1], temp.getChildFile ("Zellbox_User_Guide.html"));
    // Still holds the page for perform, because opening the whole guide afterwards leaves the
    // redirect file alone.
    EXPECT_EQ (rawText (handed[0]), zell::userGuideRedirectPage ("Zellbox_User_Guide.html#perform"));
    EXPECT_TRUE (rawText (handed[1]).contains ("<meta name=\"zellbox-version\" content=\"" ZELLBOX_VERSION "\">"));
    EXPECT_TRUE (rawText (handed[1]).contains (UserGuide::escapeHtml (zell::dataFolder().getFullPathName())));
}
