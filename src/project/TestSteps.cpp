/*
 * Runs a text script of test steps against the live main window and writes what it finds to the
 * log. The text is parsed into steps, and runFrom hands them one at a time to runStep, which acts
 * on the interface or reports its state. The outcome decides what follows: an error ends the run,
 * an unfinished step is tried again after a pause, and a finished one leads to the next. Between
 * tries and steps control goes back to the message loop, so the interface keeps working. The MIDI
 * player and the toast watch are held outside runStep because they outlast a single call.
 */
#include "project/TestSteps.h"

#include "project/MainWindow.h"
#include "app/AboutBox.h"
#include "app/NoSoundPanel.h"
#include "app/Toast.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/MidiFileMessages.h"
#include "riffmill/ui/RiffmillWindow.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelinePanel.h"
#include "tracks/KeyboardPanel.h"

namespace zell
{
namespace
{
using Step = TestSteps::Step;

/** What a step did: an error text, empty for success, and how long to wait before the next one. */
struct Outcome
{
    // Text here ends the whole run in runFrom, so a state that may still come about is reported
    // through again instead.
    juce::String error;
    // With again set, this is the pause before the same step is retried. Otherwise it is the pause
    // before the next step, which runFrom raises to at least 1 ms.
    int waitMs = 0;
    bool again = false; ///< the step is not done yet: run it again after waitMs
};

// 600 polls of 100 ms give an unfinished step 60000 ms of waiting before runFrom gives up on it.
// The limit covers the midi step too, so a file that plays for much longer than a minute ends the
// run with an error.
constexpr int pollMs = 100, maxPolls = 600;

/** The first component of a type in the tree under parent, depth first. */
template <typename Type>
Type* findChildOfType (juce::Component& parent)
{
    // The parent itself is not tested. A child's whole subtree is searched before the next
    // sibling, so a match deep inside the first child wins over a second child that matches
    // directly.
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* deeper = findChildOfType<Type> (*child))
            return deeper;
    }

    return nullptr;
}

/** Plays a MIDI file's messages in real time into the listener from a thread of its own, as a MIDI port does: each
    stamped with the time it arrives. */
class MidiFilePlayer : public juce::Thread
{
public:
    // The listener is held by reference and called from this thread, so it must outlive the
    // player. Nothing plays until startThread is called.
    MidiFilePlayer (ChordInputListener& target, juce::MidiMessageSequence messages)
        : juce::Thread ("Test MIDI port")
        , listener (target)
        , sequence (std::move (messages))
    {
    }

    // The thread has to end before the members it reads are destroyed. The waiting loop in run
    // checks for the exit request about every millisecond, so the 2000 ms limit leaves ample room.
    ~MidiFilePlayer() override { stopThread (2000); }

    void run() override
    {
        const auto startMs = juce::Time::getMillisecondCounterHiRes();

        for (const auto* event : sequence)
        {
            // Works on a copy, because the time stamp is overwritten below while the sequence
            // should keep its file times.
            auto message = event->message;

            // Meta events such as tempo or track names exist in MIDI files and are not sent over a
            // port, so the listener does not get them.
            if (message.isMetaEvent())
                continue;

            // File times are in seconds and the counter is in milliseconds: an event at 0.5 is due
            // 500 ms after the start. Measuring each event from the start rather than from the one
            // before keeps sleep errors from adding up.
            const auto dueMs = startMs + message.getTimeStamp() * 1000.0;

            while (!threadShouldExit() && juce::Time::getMillisecondCounterHiRes() < dueMs)
                juce::Thread::sleep (1);

            // The wait also ends when the thread is told to stop, and in that case the message is
            // not yet due and must not be sent.
            if (threadShouldExit())
                return;

            // The arrival time replaces the file time, converted from milliseconds to seconds.
            message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            listener.handleIncomingMidiMessage (nullptr, message);
        }
    }

private:
    ChordInputListener& listener;
    juce::MidiMessageSequence sequence;
};

// Lives between calls of runStep, since one midi step takes many. Null means that no file is being
// played, which is how the step tells its first run from the later ones.
std::unique_ptr<MidiFilePlayer> midiPlayer;

/** Logs the text of every toast that shows, once, from when it is made until the program shuts down. */
class ToastWatch : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    // Polls every 20 ms, so a toast that comes and goes between two ticks is not logged.
    ToastWatch() { startTimer (20); }

private:
    void timerCallback() override
    {
        juce::Array<Toast*> showing;

        for (auto* toast : Toast::liveToasts())
        {
            showing.add (toast);

            if (!seen.contains (toast))
                juce::Logger::writeToLog ("Toast: " + toast->getText());
        }

        // Replacing the list, rather than adding to it, drops toasts that are gone. A later toast
        // that happens to get the same address is then logged as new, provided a tick fell between
        // the two.
        seen = showing;
    }

    // The pointers are compared and not dereferenced, because a toast from the last tick may have
    // been deleted since.
    juce::Array<Toast*> seen;
};

ToastWatch* toastWatch = nullptr; // deleted at shutdown

// Makes one try at a step, on the message thread, by testing the verbs in turn. It must not wait
// in place, because what it waits for needs the message loop to run; it returns again with pollMs
// instead. A retried step starts from the top, so whatever it does before it finds its state
// missing must bear repeating.
Outcome runStep (MainWindow& window, const Step& step)
{
    auto& projectManager = window.getProjectManager();

    if (step.verb == "open")
    {
        const auto opened = projectManager.openProject (juce::File (step.argument));
        return {opened.failed() ? opened.getErrorMessage() : juce::String()};
    }

    if (step.verb == "rename-track")
    {
        // The first space splits number and name, so the name may contain spaces: "2 Lead Guitar"
        // renames the track at index 1 to "Lead Guitar". Text without a leading number reads as 0
        // and is refused by the range check.
        const auto number = step.argument.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        const auto name = step.argument.fromFirstOccurrenceOf (" ", false, false);
        auto* edit = projectManager.getEdit();

        if (edit == nullptr || number < 1 || number > edit->getAudioTracks().size())
            return {"there is no audio track " + juce::String (number)};

        edit->getAudioTracks()[number - 1]->setName (name);
        return {};
    }

    if (step.verb == "move-clip")
    {
        // As a command elsewhere moves a clip: the timeline learns of it from the project alone.
        const auto parts = juce::StringArray::fromTokens (step.argument, " ", {});
        // Reading parts before its size is checked works because StringArray gives an empty string
        // for an index out of range, which reads as 0. With "1 2 4.5" the second clip of the first
        // track gets the start 4.5.
        const auto trackNumber = parts[0].getIntValue(), clipNumber = parts[1].getIntValue();
        auto* edit = projectManager.getEdit();

        if (edit == nullptr || parts.size() != 3 || trackNumber < 1 || trackNumber > edit->getAudioTracks().size())
            return {"there is no audio track " + parts[0]};

        const auto clips = edit->getAudioTracks()[trackNumber - 1]->getClips();

        if (clipNumber < 1 || clipNumber > clips.size())
            return {"there is no clip " + parts[1] + " on track " + parts[0]};

        clips[clipNumber - 1]->setStart (parts[2].getDoubleValue(), false, true);
        return {};
    }

    if (step.verb == "slot")
    {
        auto& transportBar = window.getDockingRoot().getTransportBar();

        // An empty std::function throws when called, so the slot is tested as well as the name.
        if (step.argument != "onExportMix" || !transportBar.onExportMix)
            return {"no such slot"};

        transportBar.onExportMix();
        return {};
    }

    if (step.verb == "menu")
    {
        auto& model = window.getMenuBarModel();
        // The argument is the menu's name and the item's text with a bar between them, since both
        // may contain spaces, as in "File|Save".
        const auto menuName = step.argument.upToFirstOccurrenceOf ("|", false, false);
        const auto itemText = step.argument.fromFirstOccurrenceOf ("|", false, false);
        const auto index = model.getMenuBarNames().indexOf (menuName);

        if (index < 0 || itemText.isEmpty())
            return {"no such menu"};

        // The menu is built afresh here, so the enabled states tested below are those of this
        // moment.
        const auto menu = model.getMenuForIndex (index, menuName);

        // The true makes the iterator descend into submenus, so an item is found at whatever depth
        // it sits, without its path being named.
        for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        {
            const auto& item = items.getItem();

            // Entries that open a submenu and separators cannot be chosen, so they are passed
            // over. The text needs to match at its beginning alone, which lets a script leave out
            // a trailing ellipsis; where several items begin alike, the first one decides, even
            // when it is disabled.
            if (item.subMenu == nullptr && !item.isSeparator && item.text.startsWith (itemText))
            {
                if (!item.isEnabled)
                    return {"the item is disabled"};

                // The index is that of the top-level menu, also for an item found in a submenu.
                model.menuItemSelected (item.itemID, index);
                return {};
            }
        }

        return {"no such item"};
    }

    if (step.verb == "midi")
    {
        // Started on the first run of the step, which runs again until the file has played.
        if (midiPlayer == nullptr)
        {
            auto messages = readMidiFileMessages (juce::File (step.argument));

            // The player has not been made at this point, so a file that cannot be read leaves
            // midiPlayer null.
            if (!messages.has_value())
                return {"cannot read the MIDI file"};

            midiPlayer = std::make_unique<MidiFilePlayer> (window.getChordInput(), std::move (*messages));
            midiPlayer->startThread();
            return {{}, pollMs, true};
        }

        if (midiPlayer->isThreadRunning())
            return {{}, pollMs, true};

        // Destroying the finished player makes the next midi step start its own file instead of
        // taking this one for its own.
        midiPlayer = nullptr;
        return {};
    }

    // Text that is not a number reads as 0 and a negative number is raised to 0, so either
    // continues almost at once.
    if (step.verb == "wait")
        return {{}, juce::jmax (0, step.argument.getIntValue())};

    // An existing file finishes the step, though the next one still starts pollMs later, because
    // the wait is returned in both cases.
    if (step.verb == "wait-for")
        return {{}, pollMs, !juce::File (step.argument).exists()};

    if (step.verb == "watch-toasts")
    {
        // A second watch would log each toast twice, so repeating the step changes nothing.
        if (toastWatch == nullptr)
            toastWatch = new ToastWatch();

        return {};
    }

    if (step.verb == "transport")
    {
        auto* edit = projectManager.getEdit();

        if (edit == nullptr)
            return {"no project is open"};

        auto& transport = edit->getTransport();
        juce::Logger::writeToLog ("Transport: " + juce::String (transport.isPlaying() ? "playing " : "stopped ") +
                                  juce::String (transport.getPosition(), 3));
        const auto loop = transport.getLoopRange();
        // The transport's loop state and the button's toggle state are read separately, so the log
        // shows whether the two agree.
        juce::Logger::writeToLog (
            "Transport loop: " + juce::String (loop.start, 3) + " " + juce::String (loop.end, 3) + " " +
            (transport.isLooping() ? "on" : "off") + ", button " +
            (window.getDockingRoot().getTransportBar().loopButton.getToggleState() ? "on" : "off"));
        return {};
    }

    if (step.verb == "save")
    {
        projectManager.saveProject ({});
        return {};
    }

    if (step.verb == "timeline")
    {
        const auto& timeline = window.getDockingRoot().getTimeline();
        juce::StringArray rows, clips;

        // Row and clip bounds are relative to their parent components, while the timeline's own
        // bounds below are mapped into the main window.
        for (auto* header : timeline.getTrackHeaders())
            rows.add (header->getTrack().getName() + " " + header->getBounds().toString());

        for (auto* clip : timeline.getClipComponents())
            clips.add (clip->getBounds().toString());

        juce::Logger::writeToLog ("Timeline bounds: " +
                                  window.getLocalArea (&timeline, timeline.getLocalBounds()).toString());
        juce::Logger::writeToLog ("Timeline view: " + juce::String (timeline.getPixelsPerSecond()) + " " +
                                  juce::String (timeline.getScrollX()) + " " + juce::String (timeline.getScrollY()) +
                                  " " + juce::String (timeline.getDefaultTrackHeight()));
        juce::Logger::writeToLog ("Timeline rows: " + rows.joinIntoString (" | "));
        juce::Logger::writeToLog ("Timeline clips: " + clips.joinIntoString (" | "));

        auto& bar = window.getDockingRoot().getTransportBar();
        const auto inWindow = [&window] (juce::Component& c)
        { return window.getLocalArea (&c, c.getLocalBounds()).toString(); };
        auto& timelineToMap = window.getDockingRoot().getTimeline();
        juce::Logger::writeToLog ("Timeline scroll bars: " + inWindow (timelineToMap.getHorizontalScrollBar()) + " | " +
                                  inWindow (timelineToMap.getVerticalScrollBar()));
        juce::Logger::writeToLog ("Transport counter: " + inWindow (bar.counter));
        juce::Logger::writeToLog ("Transport add track: " + inWindow (bar.addTrackButton));
        juce::Logger::writeToLog ("Transport automation: " + inWindow (bar.automationButton));
        return {};
    }

    if (step.verb == "proxy-badge")
    {
        auto& badge = window.getDockingRoot().getTimeline().getProxyBusyBadge();
        // The word "hidden" waits for the badge to go; any other argument, an empty one included,
        // waits for it to appear.
        const bool wantShown = step.argument != "hidden";

        if (badge.isShowing() != wantShown)
            return {{}, pollMs, true};

        juce::Logger::writeToLog ("Proxy badge: " +
                                  (wantShown ? badge.getText() + " @ " +
                                                   window.getLocalArea (&badge, badge.getLocalBounds()).toString()
                                             : juce::String ("hidden")));
        return {};
    }

    if (step.verb == "master")
    {
        auto& master = window.getDockingRoot().getMasterPanel();

        // This is an error rather than a retry, so the panel must be showing before the step runs.
        if (!master.isShowing())
            return {"the master panel is not showing"};

        auto& add = master.getAddButton();
        juce::Logger::writeToLog ("Master add button: " + window.getLocalArea (&add, add.getLocalBounds()).toString());
        return {};
    }

    if (step.verb == "no-sound")
    {
        auto* noSound = window.getNoSoundWindow();
        auto* panel = noSound != nullptr ? dynamic_cast<nosound::Panel*> (noSound->getContentComponent()) : nullptr;

        // The window or its panel may still be on its way, so the step polls. A panel that is not
        // null implies a window that is not null, which makes the second test valid.
        if (panel == nullptr || !noSound->isShowing())
            return {{}, pollMs, true};

        // Positions are relative to the no-sound window, not to the main window, and are written
        // as x, y, width and height.
        const auto inWindow = [noSound] (juce::Component& c)
        {
            const auto area = noSound->getLocalArea (&c, c.getLocalBounds());
            return juce::String (area.getX()) + " " + juce::String (area.getY()) + " " +
                   juce::String (area.getWidth()) + " " + juce::String (area.getHeight());
        };
        juce::StringArray rows, buttons;

        for (auto* row : panel->getRows())
        {
            rows.add (juce::String (row->getFinding().severity) + " " + row->getFinding().title + " @ " +
                      inWindow (*row));

            // Rows without a button are left out here, so the buttons' list can be shorter than
            // the rows' and the two do not match by index.
            if (row->hasButton())
                buttons.add (row->getButton().getButtonText() + " @ " + inWindow (row->getButton()));
        }

        juce::Logger::writeToLog ("No-sound title line: " + panel->getTitleLine());
        juce::Logger::writeToLog ("No-sound rows: " + rows.joinIntoString (" | "));
        juce::Logger::writeToLog ("No-sound buttons: " + buttons.joinIntoString (" | "));
        return {};
    }

    if (step.verb == "about")
    {
        AboutBox* box = nullptr;

        // The loop stops at the first box that is showing; one that exists but is hidden does not
        // count, and the step keeps polling.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && box == nullptr; ++i)
            if (auto* shown = dynamic_cast<AboutBox*> (juce::TopLevelWindow::getTopLevelWindow (i));
                shown != nullptr && shown->isShowing())
                box = shown;

        if (box == nullptr)
            return {{}, pollMs, true};

        juce::StringArray buttons;

        // A result without a button gives null and is passed over, so the list may hold fewer than
        // two entries.
        for (const auto result : {0, 1})
            if (auto* button = box->getButtonFor (result))
                buttons.add (button->getButtonText() + " @ " +
                             box->getLocalArea (button, button->getLocalBounds()).toString());

        // Line breaks are written as a backslash and an n, which keeps the whole text on one line
        // of the log.
        juce::Logger::writeToLog ("About text: " + box->getText().replace ("\n", "\\n"));
        juce::Logger::writeToLog ("About buttons: " + buttons.joinIntoString (" | "));
        return {};
    }

    if (step.verb == "toasts")
    {
        juce::StringArray texts;

        for (auto* toast : Toast::liveToasts())
            texts.add (toast->getText());

        // Waits until at least one toast is live. The watch-toasts step suits a toast that may
        // vanish before this step is reached.
        if (texts.isEmpty())
            return {{}, pollMs, true};

        juce::Logger::writeToLog ("Toasts: " + texts.joinIntoString (" | "));
        return {};
    }

    if (step.verb == "control")
    {
        // The argument is the window's title and the button's text, as in "Export stems|OK"; both
        // must match exactly, unlike the prefix match of the menu step.
        const auto title = step.argument.upToFirstOccurrenceOf ("|", false, false);
        const auto text = step.argument.fromFirstOccurrenceOf ("|", false, false);

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* shown = juce::TopLevelWindow::getTopLevelWindow (i);

            if (shown == nullptr || !shown->isShowing() || shown->getName() != title)
                continue;

            // A std::function, because the lambda calls itself by name for the children. A
            // component is tested before its children, and hidden buttons are passed over.
            std::function<juce::Button*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Button*
            {
                if (auto* button = dynamic_cast<juce::Button*> (&c);
                    button != nullptr && button->isShowing() && button->getButtonText() == text)
                    return button;

                for (auto* child : c.getChildren())
                    if (auto* found = find (*child))
                        return found;

                return nullptr;
            };

            // A window with the right title but without the button does not end the search, since
            // another may share its title. If none has it, the step polls.
            if (auto* button = find (*shown))
            {
                juce::Logger::writeToLog ("Control " + step.argument + ": " +
                                          shown->getLocalArea (button, button->getLocalBounds()).toString());
                return {};
            }
        }

        return {{}, pollMs, true};
    }

    if (step.verb == "places")
    {
        // This step logs screen coordinates, which lets places in the main window and in separate
        // piano roll windows be compared directly.
        const auto onScreen = [] (juce::Component& c) { return c.getScreenBounds().toString(); };
        auto& timeline = window.getDockingRoot().getTimeline();
        juce::StringArray clips, rolls;

        for (auto* clip : timeline.getClipComponents())
            clips.add (clip->getClip().getName() + " " + onScreen (*clip));

        for (auto* roll : timeline.pianoRollWindows)
        {
            if (auto* content = roll->getContent())
            {
                auto& editor = content->getPianoRollComponent();
                const auto g = editor.geometry();
                // A hidden chord lane gets height 0, so its rectangle is still logged but is
                // empty. The lane lies right of the keyboard and below the ruler: in an editor 600
                // wide with a keyboard of 60 it starts at 60 and is 540 wide.
                const auto laneHeight = editor.isChordLaneShown() ? zell::PianoRollGeometry::chordLaneHeight : 0;
                const auto lane = editor.localAreaToGlobal (
                    juce::Rectangle<int> (g.keyboardWidth, zell::PianoRollGeometry::rulerHeight,
                                          juce::jmax (0, editor.getWidth() - g.keyboardWidth), laneHeight));
                rolls.add (roll->getName() + " | scroll " + juce::String (editor.getScroll(), 3) + " | visible " +
                           juce::String (g.visibleBeats(), 3) + " | chord lane " + lane.toString());
            }
        }

        auto& metronome = window.getDockingRoot().getTransportBar().metronomeButton;
        juce::Logger::writeToLog ("Places metronome: " + onScreen (metronome));
        juce::Logger::writeToLog ("Places Riffmill button: " +
                                  onScreen (window.getDockingRoot().getTransportBar().riffmillButton));
        juce::Logger::writeToLog ("Places clips: " + clips.joinIntoString (" | "));
        juce::Logger::writeToLog ("Places piano rolls: " + rolls.joinIntoString (" || "));
        return {};
    }

    if (step.verb == "panels")
    {
        auto& root = window.getDockingRoot();
        // The test for the top-level component gives "none" for something that shows in a window
        // of its own, where main window coordinates would mislead.
        const auto inWindow = [&window] (juce::Component* c, juce::Rectangle<int> area)
        {
            return c != nullptr && c->isShowing() && c->getTopLevelComponent() == &window
                       ? window.getLocalArea (c, area).toString()
                       : juce::String ("none");
        };

        auto* docked = root.getDockedPianoRoll();
        auto& keyboard = root.getKeyboardPanel().getKeyboard();
        // Computed with its own null test, because arguments are evaluated before inWindow can
        // check the pointer.
        const auto dockedBounds = docked != nullptr ? docked->getLocalBounds() : juce::Rectangle<int>();
        juce::Logger::writeToLog ("Docked piano roll: " + inWindow (docked, dockedBounds));
        juce::Logger::writeToLog ("Piano roll windows: " + juce::String (root.getTimeline().pianoRollWindows.size()));
        juce::Logger::writeToLog ("Keyboard middle C: " +
                                  inWindow (&keyboard, keyboard.getRectangleForKey (60).toNearestInt()));
        return {};
    }

    if (step.verb == "browser")
    {
        auto& browser = window.getDockingRoot().getBrowserPanel();
        juce::Logger::writeToLog ("Browser buttons: " + browser.describeButtons());
        juce::Logger::writeToLog ("Browser rows: " + browser.describeRows());
        return {};
    }

    if (step.verb == "focus")
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Hides the main window's name within this block: from here on, window is whichever
        // top-level component holds the focus, or null.
        auto* window = focused != nullptr ? focused->getTopLevelComponent() : nullptr;
        auto active = false;

        // A component can hold JUCE's focus while its native window lacks the system's, so the
        // peers are asked as well. With no focused component, a focused peer of whatever window
        // counts as active.
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i);
                peer->isFocused() && (window == nullptr || &peer->getComponent() == window))
                active = true;

        // Null unless the focused component is a text editor, in which case its text is logged
        // too.
        auto* field = dynamic_cast<juce::TextEditor*> (focused);
        juce::Logger::writeToLog ("Keyboard focus: " + (window != nullptr ? window->getName() : "none") + " | " +
                                  (focused != nullptr ? focused->getName() : juce::String()) + " | " +
                                  (field != nullptr ? field->getText() : juce::String()) + " | " +
                                  (active ? "active" : "inactive"));
        return {};
    }

    if (step.verb == "chooser")
    {
        juce::FileBrowserComponent* browser = nullptr;

        // Counts down because JUCE keeps the frontmost desktop window last, so the chooser on top
        // is found first.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0 && browser == nullptr;)
            if (auto* top = juce::Desktop::getInstance().getComponent (i); top != nullptr && top->isShowing())
                browser = findChildOfType<juce::FileBrowserComponent> (*top);

        // The absence of a chooser is a result here, not an error, so a script can also confirm
        // that one has closed.
        if (browser == nullptr)
        {
            juce::Logger::writeToLog ("Chooser: none");
            return {};
        }

        juce::StringArray files;

        // Files are listed when the browser shows them as a plain list; with another kind of
        // display the list stays empty. Row positions are taken relative to the list component, as
        // localAreaToGlobal expects.
        if (auto* list = dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent()))
            for (int row = 0; row < list->directoryContentsList.getNumFiles(); ++row)
                files.add (list->directoryContentsList.getFile (row).getFileName() + " " +
                           list->localAreaToGlobal (list->getRowPosition (row, true)).toString());

        // The first combo box found inside the browser is taken for the path box.
        auto* path = findChildOfType<juce::ComboBox> (*browser);
        juce::Logger::writeToLog ("Chooser: " + browser->getTopLevelComponent()->getName() + " | path " +
                                  (path != nullptr ? path->getScreenBounds().toString() : juce::String ("none")) +
                                  " | folder " + browser->getRoot().getFullPathName() + " | files " +
                                  files.joinIntoString (", "));
        return {};
    }

    if (step.verb == "riffmill")
    {
        auto& transportBar = window.getDockingRoot().getTransportBar();

        if (!transportBar.onOpenRiffmill)
            return {"the transport bar has no Riffmill command"};

        transportBar.onOpenRiffmill();
        // Asked for right after the command and without polling, so the command has to create the
        // window before it returns. The cast gives null both for no window and for one of another
        // type.
        auto* riffmill = dynamic_cast<RiffmillWindow*> (window.getRiffmillWindow());

        if (riffmill == nullptr)
            return {"no Riffmill window opened"};

        auto& panel = riffmill->getPanel();
        juce::Logger::writeToLog ("Riffmill title line: " + panel.getTitleLabel().getText());

        juce::StringArray chords;

        // The chords of all sections are joined into one line in song order, with no mark where a
        // section ends.
        for (const auto& section : panel.songAsShown().sections)
            for (const auto& chord : section.chords)
                chords.add (chord.note);

        juce::Logger::writeToLog ("Riffmill chords: " + chords.joinIntoString (" "));

        juce::StringArray instruments, genres;

        for (auto* button : panel.getInstrumentButtons())
            instruments.add (button->getButtonText());

        for (int i = 0; i < panel.getGenreBox().getNumItems(); ++i)
            genres.add (panel.getGenreBox().getItemText (i));

        juce::Logger::writeToLog ("Riffmill instrument buttons: " + instruments.joinIntoString (" | "));
        juce::Logger::writeToLog ("Riffmill genres: " + genres.joinIntoString (", "));

        juce::StringArray variations;

        for (int i = 0; i < panel.getVariationBox().getNumItems(); ++i)
            variations.add (panel.getVariationBox().getItemText (i));

        juce::Logger::writeToLog ("Riffmill variations: " + variations.joinIntoString (", "));

        juce::StringArray strip;

        // Feature buttons come first and block buttons after them, in one list.
        for (const auto* buttons : {&panel.getFeatureButtons(), &panel.getBlockButtons()})
            for (auto* button : *buttons)
                strip.add (button->getButtonText());

        juce::Logger::writeToLog ("Riffmill strip: " + strip.joinIntoString (" | "));
        juce::Logger::writeToLog ("Riffmill rows: " + panel.sectionRowNames().joinIntoString (" | "));

        // In the window's own coordinates, below its menu bar.
        for (auto* box : {&panel.getGenreBox(), &panel.getVariationBox()})
            juce::Logger::writeToLog ("Riffmill " +
                                      juce::String (box == &panel.getGenreBox() ? "genre" : "variation") +
                                      " box: " + riffmill->getLocalArea (box, box->getLocalBounds()).toString());
        return {};
    }

    return {"unknown step"};
}

void runFrom (juce::Component::SafePointer<MainWindow> window, std::shared_ptr<std::vector<Step>> steps, size_t index,
              int attempt = 0)
{
    // Ends the chain without a log line, both when the window has been deleted during a pause and
    // when the steps have run out.
    if (window == nullptr || index >= steps->size())
        return;

    // The reference stays valid throughout the call because the shared pointer, passed by value,
    // keeps the vector alive.
    const auto& step = (*steps)[index];
    auto outcome = runStep (*window, step);

    // The first try is attempt 0, so the limit is reached after 600 pauses. Turning it into an
    // error lets the failure path below report it and stop the run.
    if (outcome.again && attempt >= maxPolls)
        outcome.error = "still not done after " + juce::String (pollMs * maxPolls) + " ms";

    if (outcome.error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Test step failed: " + step.line + ": " + outcome.error);
        return;
    }

    if (outcome.again)
    {
        // The index stays the same and attempt grows. The capture holds the safe pointer and the
        // shared steps, which carry the run across the pause.
        juce::Timer::callAfterDelay (outcome.waitMs,
                                     [window, steps, index, attempt] { runFrom (window, steps, index, attempt + 1); });
        return;
    }

    juce::Logger::writeToLog ("Test step done: " + step.line);
    // Even a step without a wait goes through the timer, so messages it posted get a chance to run
    // and the call stack does not grow with the script. Leaving out attempt starts the next step's
    // count at 0.
    juce::Timer::callAfterDelay (juce::jmax (1, outcome.waitMs),
                                 [window, steps, index] { runFrom (window, steps, index + 1); });
}
} // namespace

std::vector<TestSteps::Step> TestSteps::parse (const juce::String& text)
{
    std::vector<Step> steps;

    // Blank lines are dropped. A line splits at its first space and the argument is trimmed: "wait
    // 500" gives "wait" and "500", while "save" alone gives an empty argument. The trimmed line is
    // kept for the log.
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();

        if (line.isNotEmpty())
            steps.push_back ({line.upToFirstOccurrenceOf (" ", false, false),
                              line.fromFirstOccurrenceOf (" ", false, false).trim(), line});
    }

    return steps;
}

void TestSteps::start (MainWindow& window, const juce::String& text)
{
    // Shared, because the steps must survive this call and every delayed call after it.
    auto steps = std::make_shared<std::vector<Step>> (parse (text));
    // The window may be deleted before the posted call runs; the safe pointer then reads as null
    // and runFrom returns at once.
    juce::Component::SafePointer<MainWindow> safeWindow (&window);

    // After what the window posted itself, so the recovery check comes first.
    juce::MessageManager::callAsync ([safeWindow, steps] { runFrom (safeWindow, steps, 0); });
}
} // namespace zell
