/*
 * Builds the panel's right-click menus as plain item lists and turns the chosen id into a change
 * to the edit. showPanelMenu finds what lies under the pointer, gets the item list from a free
 * function and pairs it with a closure made by one of the MenuAnswer methods. The menus are
 * asynchronous, so the closures keep a SafePointer to the panel and the edit they were opened on,
 * and compare both with the present state before acting. A tempo change or time signature added
 * from the lane keeps its undo transaction open in tempoPointHold until the matching edit method
 * releases it.
 */
#include "app/NotAvailable.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelineMenus.h"
#include "timeline/TimelinePanel.h"

// The right-click menus of the panel itself: the tempo lane's three, a key change's, a marker's and the rows'. The
// header column's add-track menu and the loop on the ruler answer in TimelinePanelMouse.cpp.

namespace zell
{
// The first tempo gets its delete item with false as the last argument and a text that says why;
// pointMenuAnswer also refuses to delete index 0, so the rule does not rest on the menu alone.
HeaderMenu tempoPointMenu (bool firstTempo)
{
    return {menuItem (changeTempoPointId, "Change tempo..."),
            firstTempo ? menuItem (deleteTempoPointId, "Delete tempo change (the song's first tempo stays)", false)
                       : menuItem (deleteTempoPointId, "Delete tempo change")};
}

// Uses the same two ids as tempoPointMenu. That works because the id only says change or delete;
// which point is meant, and of which kind, is held by the closure from pointMenuAnswer.
HeaderMenu timeSigMenu (bool firstTimeSig)
{
    return {menuItem (changeTempoPointId, "Change time signature..."),
            firstTimeSig
                ? menuItem (deleteTempoPointId, "Delete time signature change (the song's first one stays)", false)
                : menuItem (deleteTempoPointId, "Delete time signature change")};
}

HeaderMenu tempoLaneMenu()
{
    return {menuItem (addTempoPointHereId, "Add tempo change here..."),
            menuItem (addTimeSigHereId, "Add time signature change here...")};
}

HeaderMenu keyChangeMenu (bool firstKey)
{
    return {menuItem (changeKeyId, "Change key..."), menuItem (deleteKeyId, "Delete key change", !firstKey)};
}

HeaderMenu markerMenu()
{
    return {menuItem (renameMarkerId, "Rename marker..."),
            menuItem (deleteMarkerId, "Delete marker"),
            menuSeparator(),
            menuItem (duplicateMarkerSectionId, "Duplicate this section  (a copy right after it)"),
            menuItem (copyMarkerSectionId, "Copy this section to..."),
            menuItem (moveMarkerSectionId, "Move this section to..."),
            menuItem (deleteMarkerSectionId, "Delete this section  (close the gap)")};
}

// The four section commands appear only when a section was found under the click. Otherwise a
// single hint item, passed false, takes their place. Their ids differ from those in markerMenu, so
// each menu has its own decoder below.
HeaderMenu trackAreaMenu (bool clipboardHoldsClips, const std::optional<SectionUnderClick>& section)
{
    HeaderMenu menu{menuItem (pasteHereId, "Paste here", clipboardHoldsClips),
                    menuItem (pasteAtPlayheadId, "Paste at playhead", clipboardHoldsClips), menuSeparator(),
                    menuItem (insertBarsHereId, "Insert bars here...")};

    if (section)
        menu.push_back (menuSubmenu ("Section: " + describeBarRange (section->name, section->firstBar, section->endBar),
                                     {menuItem (duplicateSectionId, "Duplicate it  (a copy right after it)"),
                                      menuItem (copySectionId, "Copy it to..."),
                                      menuItem (moveSectionId, "Move it to..."),
                                      menuItem (deleteSectionId, "Delete it  (close the gap)")}));
    else
        menu.push_back (
            menuItem (sectionHintId, "Section: Alt-drag across some bars, or add markers, to copy or move them", false));

    menu.push_back (menuSeparator());
    menu.push_back (menuItem (trackAreaAddTrackId, "Add track"));
    menu.push_back (menuItem (trackAreaAddTracksId, "Add tracks..."));
    return menu;
}

namespace
{
/** The section commands of four consecutive ids, in the menus' order: duplicate, copy, move, delete. */
std::optional<section::SectionAction> sectionActionFrom (int id, int firstId)
{
    using A = section::SectionAction;
    // This order has to match the four consecutive ids, because the id's distance from firstId is
    // the index: firstId + 2 gives moveToPlace. Reordering the ids or this table alone would run
    // the wrong command.
    static constexpr A inMenuOrder[] = {A::duplicateAfter, A::copyToPlace, A::moveToPlace, A::deleteAndCloseGap};

    // Ids outside the four give nothing, which lets callers put this test last in their chain of
    // id checks.
    if (id < firstId || id >= firstId + 4)
        return std::nullopt;

    return inMenuOrder[id - firstId];
}
} // namespace

std::optional<section::SectionAction> markerMenuSectionAction (int id)
{
    return sectionActionFrom (id, duplicateMarkerSectionId);
}

std::optional<section::SectionAction> trackAreaSectionAction (int id)
{
    return sectionActionFrom (id, duplicateSectionId);
}

// Finds the tempo or time signature box under x. The upper half of the lane looks only at tempos
// and the lower half only at time signatures, so at most one index is set and the other keeps its
// negative default. A box starts at its point's x and both edges count: a point drawn at 200 is
// hit from 200 to 234.
TempoLaneHit tempoLaneHitAt (const engine::Edit& edit, int x, bool upperHalf,
                             const std::function<int (double)>& timeToX)
{
    constexpr int boxWidth = 34;
    const auto& tempo = edit.tempoSequence;
    const auto holds = [&] (double seconds)
    {
        const auto boxX = timeToX (seconds);
        return boxX <= x && x <= boxX + boxWidth;
    };

    TempoLaneHit hit;

    if (upperHalf)
    {
        // Runs from the last point to the first and stops at the first hit, so the later of two
        // overlapping boxes wins. With boxes starting at 100 and 120, a click at 125 lies in both
        // and yields the one at 120.
        for (int i = tempo.getNumTempos(); --i >= 0 && hit.tempoIndex < 0;)
            if (holds (tempo.getTempo (i)->getStartTime()))
                hit.tempoIndex = i;
    }
    else
    {
        for (int i = tempo.getNumTimeSigs(); --i >= 0 && hit.timeSigIndex < 0;)
            if (holds (tempo.getTimeSig (i)->getStartTime()))
                hit.timeSigIndex = i;
    }

    return hit;
}
} // namespace zell

namespace
{
// Looks the point up by address and gives -1 when the sequence no longer holds it. The index is
// worked out anew when the menu answers, since the one from the click may have shifted while the
// menu was open.
template <typename Point>
int indexIn (const engine::TempoSequence& tempo, const Point& point)
{
    if constexpr (std::is_same_v<Point, engine::TempoSetting>)
    {
        for (int i = 0; i < tempo.getNumTempos(); ++i)
            if (tempo.getTempo (i) == &point)
                return i;
    }
    else
    {
        for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
            if (tempo.getTimeSig (i) == &point)
                return i;
    }

    return -1;
}

/** The menu answer of a tempo change or time signature: 1 opens its dialog, 2 removes it as one step unless it is
    the song's first. */
template <typename Point, typename Change, typename Remove>
std::function<void (int)> pointMenuAnswer (TimelinePanel& panel, Point& point, const char* deleteStep, Change change,
                                           Remove remove)
{
    // The counted pointer keeps the point alive even if it leaves the sequence meanwhile, so its
    // address cannot be reused by another point and the lookup in indexIn stays sound.
    return [safePanel = juce::Component::SafePointer<TimelinePanel> (&panel), held = typename Point::Ptr (&point),
            boundTo = panel.getEdit(), deleteStep, change, remove] (int id)
    {
        // boundTo is a plain pointer and may be stale. It is only compared here, and is used
        // further down once it is known to be the panel's present edit.
        if (safePanel == nullptr || safePanel->getEdit() == nullptr || safePanel->getEdit() != boundTo)
            return;

        auto& tempo = boundTo->tempoSequence;
        const auto index = indexIn (tempo, *held);

        // The point was taken out while the menu was open, for instance by an undo.
        if (index < 0)
            return;

        if (id == zell::changeTempoPointId)
        {
            change (*safePanel, *held);
        }
        else if (id == zell::deleteTempoPointId && index > 0)
        {
            // The new transaction has to begin before the removal; otherwise the deletion would
            // join the previous step and one undo would take back both.
            auto& undo = boundTo->getUndoManager();
            undo.beginNewTransaction (deleteStep);
            remove (tempo, index, undo);
            safePanel->repaint();
        }
    };
}

// The tempo lane starts right below the ruler. tempoLaneHalf is the first pixel row of its lower
// half, where the time signatures answer.
constexpr int tempoLaneTop = zell::TimelineGeometry::rulerHeight;
constexpr int tempoLaneHalf = tempoLaneTop + zell::TimelineGeometry::tempoLaneHeight / 2;
} // namespace

// Gives true when the click was used for a menu. The lanes are tested one by one and the rows come
// last, so whatever above the rows matches no lane is turned away by the final test against top.
bool TimelinePanel::showPanelMenu (const juce::MouseEvent& event)
{
    if (edit == nullptr || !event.mods.isPopupMenu() || event.x < view.headerWidth || evenOutClick != nullptr)
        return false;

    const auto geometry = getGeometry();
    const auto top = geometry.getTopAreaHeight();

    // A right click in the automation lanes takes a point away instead.
    if (automationMode && event.y >= top)
        return false;

    if (showTempoLane && event.y >= tempoLaneTop && event.y < tempoLaneTop + zell::TimelineGeometry::tempoLaneHeight)
    {
        const auto hit = zell::tempoLaneHitAt (*edit, event.x, event.y < tempoLaneHalf,
                                               [&geometry] (double t) { return geometry.timeToX (t); });
        auto& tempo = edit->tempoSequence;

        // Index 0 is the song's first point, whose menu does not offer deletion. A click beside
        // the boxes offers to add a point at the snapped time, held at zero or later.
        if (hit.tempoIndex >= 0)
            showMenuAtMouse (zell::tempoPointMenu (hit.tempoIndex == 0),
                             tempoPointMenuAnswer (*tempo.getTempo (hit.tempoIndex)));
        else if (hit.timeSigIndex >= 0)
            showMenuAtMouse (zell::timeSigMenu (hit.timeSigIndex == 0),
                             timeSigMenuAnswer (*tempo.getTimeSig (hit.timeSigIndex)));
        else
            showMenuAtMouse (zell::tempoLaneMenu(),
                             tempoLaneMenuAnswer (snapToGrid (juce::jmax (0.0, geometry.xToTime (event.x)))));

        return true;
    }

    if (isInKeyLane (event.y))
    {
        // A click in the key lane beside a key change ends here with false and does not fall
        // through to the rows' menu.
        auto* key = findKeyChangeAt (event.x, event.y);

        if (key == nullptr)
            return false;

        // The position is taken now because the answer comes later, when the mouse may have moved.
        // It serves both as the menu's one-pixel target and as the place handed on to
        // chooseFromKeyMenu.
        const auto at = event.getScreenPosition();
        zell::toPopupMenu (zell::keyChangeMenu (edit->pitchSequence.getPitch (0) == key))
            .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({at.x, at.y, 1, 1}),
                            keyMenuAnswer (*key, at));
        return true;
    }

    if (event.y < zell::TimelineGeometry::rulerHeight)
    {
        auto* marker = markerAt (event.getPosition());

        if (marker != nullptr)
            showMenuAtMouse (zell::markerMenu(), markerMenuAnswer (*marker));

        return marker != nullptr;
    }

    if (isInChordLane (event.y))
    {
        showChordLaneMenu (chordClipAtX (event.x), event.getScreenPosition());
        return true;
    }

    if (event.y < top)
        return false;

    // The same snapped time picks the section shown in the menu and is stored in the answer, so
    // the command works from the place the menu described.
    const auto at = snapToGrid (juce::jmax (0.0, geometry.xToTime (event.x)));
    showMenuAtMouse (trackAreaMenuAt (at), trackAreaMenuAnswer (at));
    return true;
}

// Returns at once; the answer runs later with the chosen id, or with 0 when the menu is dismissed.
void TimelinePanel::showMenuAtMouse (const zell::HeaderMenu& menu, std::function<void (int)> answer)
{
    zell::toPopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (answer));
}

// Supplies the two tempo-specific steps to pointMenuAnswer. The false tells editTempoValue that
// the point already existed, so it leaves tempoPointHold alone.
std::function<void (int)> TimelinePanel::tempoPointMenuAnswer (engine::TempoSetting& point)
{
    return pointMenuAnswer (*this, point, "Delete tempo change",
                            [] (TimelinePanel& panel, engine::TempoSetting& held) { panel.editTempoValue (held, false); },
                            [] (engine::TempoSequence& tempo, int index, juce::UndoManager& undo)
                            { tempo.removeTempo (index, true, &undo); });
}

std::function<void (int)> TimelinePanel::timeSigMenuAnswer (engine::TimeSigSetting& point)
{
    return pointMenuAnswer (
        *this, point, "Delete time signature change",
        [] (TimelinePanel& panel, engine::TimeSigSetting& held) { panel.editTimeSigValue (held, false); },
        [] (engine::TempoSequence& tempo, int index, juce::UndoManager& undo) { tempo.removeTimeSig (index, &undo); });
}

// The time comes in already snapped and not negative. A new tempo change takes the speed in force
// at that time, so the song's tempo there is the starting value for the dialog.
std::function<void (int)> TimelinePanel::tempoLaneMenuAnswer (double seconds)
{
    return [safeThis = juce::Component::SafePointer<TimelinePanel> (this), boundTo = edit, seconds] (int id)
    {
        if (safeThis == nullptr || safeThis->edit == nullptr || safeThis->edit != boundTo)
            return;

        auto& tempo = boundTo->tempoSequence;
        auto& undo = boundTo->getUndoManager();

        // The point and what its dialog answers are one step.
        if (id == zell::addTempoPointHereId)
        {
            // The hold is created after the transaction begins and before the insertion. If
            // nothing is inserted, the local pointer is the last owner and the hold ends with this
            // branch.
            undo.beginNewTransaction ("Add tempo change");
            auto hold = std::make_shared<engine::Edit::ScopedTransactionHold> (*boundTo);

            if (auto point = tempo.insertTempo (tempo.toBeats (seconds), tempo.getBpmAt (seconds), 1.0f, &undo))
            {
                // The hold must reach the panel before editTempoValue is called, because that
                // method may release it. Stored afterwards, it would stay in the panel and keep
                // the transaction open.
                safeThis->tempoPointHold = std::move (hold);
                safeThis->repaint();
                safeThis->editTempoValue (*point, true);
            }
        }
        else if (id == zell::addTimeSigHereId)
        {
            // Follows the same order as the tempo branch: transaction, hold, insertion, hand-over,
            // dialog.
            undo.beginNewTransaction ("Add time signature change");
            auto hold = std::make_shared<engine::Edit::ScopedTransactionHold> (*boundTo);

            if (auto point = tempo.insertTimeSig (seconds, &undo))
            {
                safeThis->tempoPointHold = std::move (hold);
                safeThis->repaint();
                safeThis->editTimeSigValue (*point, true);
            }
        }
    };
}

std::function<void (int)> TimelinePanel::keyMenuAnswer (engine::PitchSetting& key, juce::Point<int> screenPosition)
{
    return [safeThis = juce::Component::SafePointer<TimelinePanel> (this), held = engine::PitchSetting::Ptr (&key),
            boundTo = edit, screenPosition] (int id)
    {
        if (safeThis != nullptr && safeThis->edit != nullptr && safeThis->edit == boundTo)
            safeThis->chooseFromKeyMenu (*held, id, screenPosition);
    };
}

// The small offset puts the time inside the section that begins at the marker instead of on the
// border with the one before: a marker at 8.0 gives 8.0001. It is computed here, so moving the
// marker while the menu is open does not change the section.
std::function<void (int)> TimelinePanel::markerMenuAnswer (engine::MarkerClip& marker)
{
    // The section is the one at the marker when the menu opened.
    const auto at = marker.getStart() + 0.0001;

    return [safeThis = juce::Component::SafePointer<TimelinePanel> (this), held = engine::MarkerClip::Ptr (&marker),
            boundTo = edit, at] (int id)
    {
        // The marker may have been removed while the menu was open. The counted pointer keeps it
        // alive, but only one still in the manager's list is acted on.
        if (safeThis == nullptr || safeThis->edit == nullptr || safeThis->edit != boundTo
            || !boundTo->getMarkerManager().getMarkers().contains (held.get()))
            return;

        if (id == zell::renameMarkerId)
        {
            safeThis->renameMarker (*held);
        }
        else if (id == zell::deleteMarkerId)
        {
            held->removeFromParent();
            safeThis->repaint();
        }
        else if (const auto action = zell::markerMenuSectionAction (id))
        {
            // A region marked by Alt-drag is dropped before the marker's section command runs;
            // trackAreaMenuAnswer leaves such a region in place.
            safeThis->clearTimeRegion();
            safeThis->runSectionCommand (*action, at);
        }
    };
}

// findSectionAt fills found through its arguments, and the result is copied into the optional only
// on success, so a failed search leaves the section empty and the menu shows the hint.
zell::HeaderMenu TimelinePanel::trackAreaMenuAt (double seconds)
{
    std::optional<zell::SectionUnderClick> section;
    zell::SectionUnderClick found;

    if (edit != nullptr && findSectionAt (seconds, found.firstBar, found.endBar, found.name))
        section = found;

    return zell::trackAreaMenu (!clipClipboard.empty(), section);
}

std::function<void (int)> TimelinePanel::trackAreaMenuAnswer (double seconds)
{
    return [safeThis = juce::Component::SafePointer<TimelinePanel> (this), boundTo = edit, seconds] (int id)
    {
        if (safeThis == nullptr || safeThis->edit == nullptr || safeThis->edit != boundTo)
            return;

        auto& panel = *safeThis;

        // Paste here uses the time of the click, while Paste at playhead reads the transport when
        // the answer arrives, so during playback it follows the playhead past the moment the menu
        // opened.
        if (id == zell::pasteHereId)
            panel.pasteClipsAt (seconds);
        else if (id == zell::pasteAtPlayheadId)
            panel.pasteClipsAt (boundTo->getTransport().getPosition());
        else if (id == zell::trackAreaAddTrackId)
            panel.addTracks (1, {});
        else if (id == zell::insertBarsHereId)
            panel.showInsertBarsDialog (seconds);
        else if (id == zell::trackAreaAddTracksId)
            panel.showAddTracksDialog();
        else if (const auto action = zell::trackAreaSectionAction (id))
            panel.runSectionCommand (*action, seconds);
    };
}

// Only a point just added has a hold waiting, hence the isNew test. Resetting tempoPointHold lets
// go of the ScopedTransactionHold that tempoLaneMenuAnswer stored just before this call.
void TimelinePanel::editTempoValue (engine::TempoSetting&, bool isNew)
{
    zell::sayNotAvailableYet ("The Tempo dialog");

    // Until the dialog answers, the point added by a click waits; without one, the step ends here.
    if (isNew)
        tempoPointHold.reset();
}

void TimelinePanel::editTimeSigValue (engine::TimeSigSetting&, bool isNew)
{
    zell::sayNotAvailableYet ("The Time signature dialog");

    // Releases the hold from adding a time signature, which shares tempoPointHold with the tempo
    // changes.
    if (isNew)
        tempoPointHold.reset();
}
