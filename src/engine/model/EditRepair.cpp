/*
 * Brings a loaded edit tree into the shape the engine expects and reports in plain sentences what
 * was changed or looks out of place. Walker goes over the tree in several passes: it gathers ids,
 * hands out new ones, adds fixed children and level meters, then checks the elements it reaches
 * against the tables of known children, ranges and limits. A ValueTree is a counted handle to
 * shared data, so a change made through a copy lands in the caller's tree. Findings go through
 * Messages, which caps their number. The read-only query reuses the same walk with the range
 * checks alone.
 */
#include "engine/model/EditRepair.h"

#include "engine/Identifiers.h"
#include "engine/model/Clip.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"
#include "platform/CallSlot.h"

#include <map>

namespace engine
{

namespace
{
constexpr int maxMessages = 200;

// Keeps the first maxMessages findings and only counts the rest: 205 findings give 201 lines, the
// last saying that 5 more exist. Passes that run earlier therefore get the space first, so id
// changes are listed before range findings.
struct Messages
{
    juce::StringArray lines;
    int numDropped = 0;

    void add (const juce::String& text)
    {
        if (lines.size() < maxMessages)
            lines.add (text);
        else
            ++numDropped;
    }

    // Appends the closing line to the stored list itself, so call it once, after the last add(); a
    // second call would append that line again.
    juce::StringArray finish()
    {
        if (numDropped > 0)
            lines.add ("... and " + juce::String (numDropped) + " more findings.");

        return lines;
    }
};

//==============================================================================
// What the schema knows: the element types each element may hold. Elements not listed hold nothing known.
struct KnownChildren
{
    juce::Identifier parent;
    std::vector<juce::Identifier> children;
};

// Each parent may have only one entry, because isKnownChild() answers from the first match. An
// element type left out here is counted as unknown and not walked into, so nothing below it gets
// an id, a level meter or a check.
const std::vector<KnownChildren>& getKnownChildren()
{
    static const std::vector<KnownChildren> known{
        {IDs::EDIT,
         {IDs::TRANSPORT, IDs::MASTERVOLUME, IDs::MASTERPLUGINS, IDs::TEMPOSEQUENCE, IDs::PITCHSEQUENCE,
          IDs::AUXBUSNAMES, IDs::INPUTDEVICES, IDs::MARKERTRACK, IDs::CHORDTRACK, IDs::ARRANGERTRACK, IDs::TEMPOTRACK,
          IDs::MASTERTRACK, IDs::AUTOMATIONTRACK, IDs::TRACK, IDs::FOLDERTRACK}},
        {IDs::MASTERVOLUME, {IDs::PLUGIN}},
        {IDs::MASTERPLUGINS, {IDs::PLUGIN}},
        {IDs::TEMPOSEQUENCE, {IDs::TEMPO, IDs::TIMESIG}},
        {IDs::PITCHSEQUENCE, {IDs::PITCH}},
        {IDs::INPUTDEVICES, {IDs::INPUTDEVICEINSTANCE, IDs::INPUTDEVICE}},
        {IDs::INPUTDEVICEINSTANCE, {IDs::INPUTDEVICEDESTINATION}},
        {IDs::TRACK, {IDs::PLUGIN, IDs::AUDIOCLIP, IDs::MIDICLIP}},
        {IDs::FOLDERTRACK, {IDs::TRACK, IDs::FOLDERTRACK, IDs::PLUGIN}},
        {IDs::MARKERTRACK, {IDs::MARKERCLIP}},
        {IDs::CHORDTRACK, {IDs::CHORDCLIP}},
        {IDs::ARRANGERTRACK, {IDs::ARRANGERCLIP}},
        {IDs::AUDIOCLIP, {IDs::LOOPINFO, IDs::WARPMARKERS, IDs::TAKES, IDs::EFFECTS, IDs::PLUGIN}},
        {IDs::WARPMARKERS, {IDs::WARPMARKER}},
        {IDs::TAKES, {IDs::TAKE}},
        {IDs::EFFECTS, {IDs::EFFECT}},
        {IDs::EFFECT, {IDs::PLUGIN}},
        {IDs::MIDICLIP, {IDs::SEQUENCE, IDs::PLUGIN}},
        {IDs::SEQUENCE, {IDs::NOTE, IDs::CONTROL}},
        {IDs::CHORDCLIP, {IDs::PATTERNGENERATOR}},
        {IDs::PATTERNGENERATOR, {IDs::PROGRESSION}},
        {IDs::PROGRESSION, {IDs::PROGRESSIONITEM}},
        {IDs::AUTOMATIONCURVE, {IDs::POINT}},
    };

    return known;
}

// Elements whose contents are not ours to judge: the fixed tracks kept as read.
bool isOpaque (const juce::ValueTree& v)
{
    return v.hasType (IDs::TEMPOTRACK) || v.hasType (IDs::MASTERTRACK) || v.hasType (IDs::AUTOMATIONTRACK) ||
           v.hasType (IDs::INPUTDEVICE);
}

bool isKnownChild (const juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (parent.hasType (IDs::PLUGIN))
        return true; // a plugin may keep any children of its own; only its curves are ours

    const auto parentType = parent.getType();
    const auto childType = child.getType();

    for (const auto& entry : getKnownChildren())
        if (entry.parent == parentType)
            return std::find (entry.children.begin(), entry.children.end(), childType) != entry.children.end();

    return false;
}

//==============================================================================
std::optional<double> parseNumber (const juce::var& value)
{
    // A bool passes as a number too, so true reads as 1. A stored NaN or infinity is turned away
    // like text that is no number.
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        const auto d = (double)value;
        return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
    }

    if (!value.isString())
        return std::nullopt;

    // Only plain decimal numbers count: no "nan", "inf" or hex, which strtod would also take.
    const auto text = value.toString();
    // The pointer refers to the characters inside text, which has to stay alive until parsing is
    // done.
    const auto* utf8 = text.toRawUTF8();

    while (*utf8 == ' ' || *utf8 == '\t')
        ++utf8;

    bool hasDigit = false;

    // This filter only looks at which characters occur, not at their order. "1e3" and "1 2" both
    // get through; the check after strtod decides whether they form one number.
    for (const auto* c = utf8; *c != 0; ++c)
    {
        if (*c >= '0' && *c <= '9')
            hasDigit = true;
        else if (*c != '+' && *c != '-' && *c != '.' && *c != 'e' && *c != 'E' && *c != ' ')
            return std::nullopt;
    }

    // Needed for blank text: strtod would convert nothing, return 0 and leave end on the
    // terminator, and the value would pass as a valid 0.
    if (!hasDigit)
        return std::nullopt;

    char* end = nullptr;
    const auto d = std::strtod (utf8, &end);

    // Trailing spaces are allowed, anything else after the number is not. For "12 " end reaches
    // the terminator and the result is 12; for "1 2" it stops at the 2 and the text is refused.
    // "1e999" is read to its end but overflows to infinity, which the finite check refuses.
    while (end != nullptr && *end == ' ')
        ++end;

    if (end == nullptr || *end != 0 || !std::isfinite (d))
        return std::nullopt;

    return d;
}

// Both bounds are themselves allowed values, unless minimumExclusive turns the lower one away: a
// note length of 0 is a finding, one of 0.001 is not.
struct RangeRule
{
    juce::Identifier property;
    double minimum, maximum;
    bool minimumExclusive = false;
};

// An element type may stand in several groups, and the rules of every matching group apply: a
// MIDICLIP is checked for the times shared by all clips and then for its own loop and take values.
struct ElementRules
{
    std::vector<juce::Identifier> elements;
    std::vector<RangeRule> rules;
};

const std::vector<ElementRules>& getRangeRules()
{
    constexpr double maxTime = EditLimits::maxEditTimeSeconds;
    // The number of beats that fit into the longest edit at 300 bpm, the highest tempo the TEMPO
    // rule allows. With a limit of 48 hours that is 172800 s * 5 beats per second = 864000 beats.
    // Raising the bpm maximum below calls for the same change here.
    constexpr double maxBeats = maxTime * 300.0 / 60.0;

    static const std::vector<ElementRules> rules{
        {{IDs::AUDIOCLIP, IDs::MIDICLIP, IDs::CHORDCLIP, IDs::MARKERCLIP, IDs::ARRANGERCLIP},
         {{IDs::start, 0.0, maxTime}, {IDs::length, 0.0, maxTime}, {IDs::offset, 0.0, maxTime}}},
        {{IDs::AUDIOCLIP},
         {{IDs::gain, -100.0, 24.0},
          {IDs::fadeIn, 0.0, maxTime},
          {IDs::fadeOut, 0.0, maxTime},
          {IDs::speedRatio, 0.1, 10.0},
          {IDs::pitchChange, -24.0, 24.0},
          {IDs::transpose, -24.0, 24.0},
          {IDs::loopStart, 0.0, maxTime},
          {IDs::loopLength, 0.0, maxTime},
          {IDs::loopStartBeats, 0.0, maxBeats},
          {IDs::loopLengthBeats, 0.0, maxBeats}}},
        {{IDs::MIDICLIP},
         {{IDs::loopStartBeats, 0.0, maxBeats},
          {IDs::loopLengthBeats, 0.0, maxBeats},
          {IDs::currentTake, 0.0, 10000.0}}},
        {{IDs::MARKERCLIP}, {{IDs::markerID, 1.0, 1.0e9}}},
        {{IDs::LOOPINFO}, {{IDs::rootNote, -1.0, 127.0}}},
        {{IDs::SEQUENCE}, {{IDs::channel, 0.0, 16.0}}},
        {{IDs::NOTE},
         {{IDs::p, 0.0, 127.0}, {IDs::b, -maxBeats, maxBeats}, {IDs::l, 0.0, maxBeats, true}, {IDs::v, 0.0, 127.0}}},
        {{IDs::CONTROL}, {{IDs::b, -maxBeats, maxBeats}, {IDs::val, 0.0, 16383.0}}},
        {{IDs::TEMPO}, {{IDs::startBeat, 0.0, maxBeats}, {IDs::bpm, 20.0, 300.0}, {IDs::curve, -1.0, 1.0}}},
        {{IDs::TIMESIG}, {{IDs::startBeat, 0.0, maxBeats}, {IDs::numerator, 1.0, 32.0}}},
        {{IDs::PITCH}, {{IDs::startBeat, 0.0, maxBeats}, {IDs::pitch, 0.0, 127.0}, {IDs::scale, 0.0, 10.0}}},
        {{IDs::PROGRESSIONITEM}, {{IDs::length, 0.0, 1.0e4, true}}},
        {{IDs::POINT}, {{IDs::t, 0.0, maxTime}, {IDs::c, -1.0, 1.0}}},
        {{IDs::TRANSPORT},
         {{IDs::position, 0.0, maxTime},
          {IDs::loopStart, 0.0, maxTime},
          {IDs::loopEnd, 0.0, maxTime},
          {IDs::clickGain, 0.0, 1.0}}},
    };

    return rules;
}

bool isClipElement (const juce::ValueTree& v)
{
    return v.hasType (IDs::AUDIOCLIP) || v.hasType (IDs::MIDICLIP) || v.hasType (IDs::CHORDCLIP) ||
           v.hasType (IDs::MARKERCLIP) || v.hasType (IDs::ARRANGERCLIP);
}

/** The finding for a clip held for lying past the time limit; empty for any other element. */
juce::String describeHeldClip (const juce::ValueTree& v)
{
    if (!isClipElement (v))
        return {};

    // The result is empty when the clip lies within the limit, "end" when start plus length goes
    // past it, and otherwise the name of the offending property, which is why it can be used for
    // the lookup further down.
    const auto beyond = Clip::findTimeBeyondLimit (v);

    if (beyond.isEmpty())
        return {};

    const auto hours = juce::String (juce::roundToInt (EditLimits::maxEditTimeSeconds / 3600.0));
    const auto what = beyond == "end" ? "start \"" + v[IDs::start].toString() + "\" and length \"" +
                                            v[IDs::length].toString() + "\" end"
                                      : beyond + " \"" + v[beyond].toString() + "\" lies";
    return EditRepair::describe (v) + ": " + what + " past the " + hours +
           "-hour limit; the clip is kept in the file but left out of the song.";
}

// Only reports; the tree is not touched. Properties that are absent give no finding, and the
// messages quote the value as stored rather than the parsed number.
void checkRanges (const juce::ValueTree& v, Messages& messages)
{
    const auto type = v.getType();
    const auto held = describeHeldClip (v);

    if (held.isNotEmpty())
        messages.add (held);

    for (const auto& group : getRangeRules())
    {
        // The search goes on after a matching group, since later groups may hold more rules for
        // the same type.
        if (std::find (group.elements.begin(), group.elements.end(), type) == group.elements.end())
            continue;

        for (const auto& rule : group.rules)
        {
            const auto* value = v.getPropertyPointer (rule.property);

            if (value == nullptr)
                continue;

            // A held clip's times are reported once, above.
            if (held.isNotEmpty() &&
                (rule.property == IDs::start || rule.property == IDs::length || rule.property == IDs::offset))
                continue;

            const auto number = parseNumber (*value);
            // An empty number leaves outside false, so text that cannot be parsed is told apart
            // from a number out of range when the message is chosen.
            const bool outside = number && (*number < rule.minimum || *number > rule.maximum ||
                                            (rule.minimumExclusive && *number <= rule.minimum));

            if (number && !outside)
                continue;

            const auto prefix =
                EditRepair::describe (v) + ": " + rule.property.toString() + " \"" + value->toString() + "\" ";

            if (!number)
                messages.add (prefix + "is not a number; it reads as the default.");
            else
                messages.add (prefix + "is outside " + juce::String (rule.minimum) + " to " +
                              juce::String (rule.maximum) + "; it reads as the nearest allowed value.");
        }
    }

    // A range rule cannot express this set of powers of two: 3 lies between 1 and 32 but is still
    // a finding. The comparison is exact, so 4.0 passes and 4.5 does not.
    if (type == IDs::TIMESIG)
        if (const auto* d = v.getPropertyPointer (IDs::denominator))
            if (const auto n = parseNumber (*d); !n || !juce::Array<double>{1, 2, 4, 8, 16, 32}.contains (*n))
                messages.add (EditRepair::describe (v) + ": denominator \"" + d->toString() +
                              "\" is not 1, 2, 4, 8, 16 or 32; it reads as the nearest of those.");

    // Zero is accepted without a finding although it lies below 30, which a plain minimum and
    // maximum could not say. The lookup table therefore has no bpm rule for LOOPINFO.
    if (type == IDs::LOOPINFO)
        if (const auto* bpm = v.getPropertyPointer (IDs::bpm))
            if (const auto n = parseNumber (*bpm); !n || (*n != 0.0 && (*n < 30.0 || *n > 1000.0)))
                messages.add (EditRepair::describe (v) + ": bpm \"" + bpm->toString() +
                              "\" is outside 30 to 1000; it reads as unknown.");
}

//==============================================================================
bool isClipTrackElement (const juce::ValueTree& v)
{
    return v.hasType (IDs::TRACK) || v.hasType (IDs::MARKERTRACK) || v.hasType (IDs::CHORDTRACK) ||
           v.hasType (IDs::ARRANGERTRACK);
}

// Counts direct children only; the clips of a track inside a folder do not count towards the
// folder.
int countChildren (const juce::ValueTree& v, const std::function<bool (const juce::ValueTree&)>& predicate)
{
    int n = 0;

    for (const auto& child : v)
        if (predicate (child))
            ++n;

    return n;
}

int getPluginLimit (const juce::ValueTree& parent, const EditLimits& limits)
{
    if (parent.hasType (IDs::MASTERPLUGINS))
        return limits.maxNumMasterPlugins;

    if (isClipElement (parent))
        return limits.maxPluginsOnClip;

    if (parent.hasType (IDs::TRACK) || parent.hasType (IDs::FOLDERTRACK))
        return limits.maxPluginsOnTrack;

    // Other parents, such as MASTERVOLUME or EFFECT, have no limit of their own, and the largest
    // int makes the caller's comparison fail for them.
    return std::numeric_limits<int>::max();
}

// The id has to be a fresh one from the context, because plugins made here are added after the
// tree's ids were collected and are not looked at for duplicates again.
juce::ValueTree makePlugin (const juce::String& type, EditItemID id)
{
    juce::ValueTree plugin (IDs::PLUGIN);
    plugin.setProperty (IDs::type, type, nullptr);
    id.writeID (plugin, nullptr);
    return plugin;
}

//==============================================================================
struct Walker
{
    Walker (juce::ValueTree e, EditRepair::Context& c, Messages& m)
        : edit (e)
        , context (c)
        , messages (m)
    {
    }

    // Shares its data with the tree passed in, so what is added here appears in the caller's tree.
    juce::ValueTree edit;
    // Held by reference, as are the messages; both must outlive the walker.
    EditRepair::Context& context;
    Messages& messages;

    // These tallies only ever grow, so a walker is good for one run(). numTracks includes folders
    // and nested tracks.
    int numTracks = 0, numIDsAdded = 0, numLevelMetersAdded = 0;
    // Keyed by a description of the kind, so a thousand unknown elements of one kind take up one
    // message instead of using up the cap.
    std::map<juce::String, int> unknownElements, unknownPluginTypes;
    // Filled by collectIDs() in document order and emptied by nobody; assignIDs() relies on it
    // being complete.
    juce::Array<juce::ValueTree> itemsNeedingIDs;

    struct Entry
    {
        juce::ValueTree tree;
        int folderDepth;
    };

    // Visits the known structure, depth-first, without recursion.
    void forEachKnownElement (const std::function<void (const juce::ValueTree&, int folderDepth)>& visit,
                              bool reportUnknown)
    {
        std::vector<Entry> stack{{edit, 0}};

        while (!stack.empty())
        {
            // A copy, not a reference: pop_back() destroys the stack's own entry, and the pushes
            // below may move the storage.
            const auto entry = stack.back();
            stack.pop_back();
            visit (entry.tree, entry.folderDepth);

            // The element itself has been visited by now; only its children are passed over.
            if (isOpaque (entry.tree))
                continue;

            // A top-level folder arrives with depth 0 and gives its children depth 1. The folder
            // at nesting level maxDepth is thus still entered, while the one inside it is visited
            // but its contents are not.
            const auto childDepth = entry.folderDepth + (entry.tree.hasType (IDs::FOLDERTRACK) ? 1 : 0);

            if (entry.tree.hasType (IDs::FOLDERTRACK) && childDepth > FolderTrack::maxDepth)
            {
                if (reportUnknown)
                    messages.add (EditRepair::describe (entry.tree) + " is nested more than " +
                                  juce::String (FolderTrack::maxDepth) +
                                  " folders deep; its tracks are kept but not shown.");
                continue;
            }

            // Pushed last to first, so that the first child is popped first and elements are
            // visited in document order. collectIDs() depends on this: the first holder of an id
            // is the one that keeps it.
            for (int i = entry.tree.getNumChildren(); --i >= 0;)
            {
                const auto child = entry.tree.getChild (i);

                if (isKnownChild (entry.tree, child))
                    stack.push_back ({child, childDepth});
                else if (reportUnknown)
                    ++unknownElements[child.getType().toString() + " inside " + entry.tree.getType().toString()];
            }
        }
    }

    void collectIDs()
    {
        forEachKnownElement (
            [this] (const juce::ValueTree& v, int)
            {
                if (!EditItemID::isItemElement (v))
                    return;

                const auto id = EditItemID::fromID (v);

                // insert() reports whether the id was new, which makes this the duplicate test as
                // well. An invalid id is never inserted. With ids 5, 7, 5 the first two are kept
                // and the third element goes on the list.
                if (id.isValid() && context.usedIDs.insert (id.getRawID()).second)
                    return;

                itemsNeedingIDs.add (v);
            },
            false);
    }

    // Runs only once collectIDs() has finished. Handing out ids during that walk could give an
    // item a number that an element further down already holds.
    void assignIDs()
    {
        for (auto v : itemsNeedingIDs)
        {
            // Tells three cases apart: no id at all, which is only counted; a valid id, which can
            // be on the list only as a duplicate; and a value that is no id.
            const auto* old = v.getPropertyPointer (IDs::id);
            const auto newID = context.createNewID();

            if (old == nullptr)
                ++numIDsAdded;
            else if (EditItemID::fromVar (*old).isValid())
                messages.add (describe (v) + ": id " + old->toString() + " is used by another item; renumbered to " +
                              newID.toString() + ".");
            else
                messages.add (describe (v) + ": id \"" + old->toString() + "\" is not a valid id; renumbered to " +
                              newID.toString() + ".");

            // Comes after the messages because old points at the stored property, whose previous
            // text they quote.
            newID.writeID (v, nullptr);
        }

        if (numIDsAdded > 0)
            messages.add ("Gave " + juce::String (numIDsAdded) + " item" + (numIDsAdded == 1 ? "" : "s") +
                          " without an id a new one.");
    }

    static juce::String describe (const juce::ValueTree& v) { return EditRepair::describe (v); }

    // The visitor of the last pass. It gathers the totals that run() reports once the walk is
    // over.
    void checkElement (const juce::ValueTree& v, int)
    {
        checkRanges (v, messages);

        if (v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK))
            ++numTracks;

        if (isClipTrackElement (v))
        {
            const auto numClips = countChildren (v, isClipElement);

            if (numClips > context.limits.maxClipsInTrack)
                messages.add (describe (v) + " holds " + juce::String (numClips) + " clips, more than the limit of " +
                              juce::String (context.limits.maxClipsInTrack) + "; no more can be added.");
        }

        if (v.hasType (IDs::PLUGIN))
        {
            const auto type = v[IDs::type].toString();

            if (!zell::askSlot (context.isKnownPluginType, true, type))
                ++unknownPluginTypes[type];
        }

        const auto limit = getPluginLimit (v, context.limits);
        const auto numPlugins = countChildren (v, [] (const juce::ValueTree& c) { return c.hasType (IDs::PLUGIN); });

        if (numPlugins > limit)
            messages.add (describe (v) + " holds " + juce::String (numPlugins) + " plugins, more than the limit of " +
                          juce::String (limit) + "; no more can be added.");

        if (v.hasType (IDs::EDIT))
            for (const auto& type : {IDs::MARKERTRACK, IDs::CHORDTRACK, IDs::ARRANGERTRACK})
                if (const auto n = countChildren (v, [&type] (const juce::ValueTree& c) { return c.hasType (type); });
                    n > 1)
                    messages.add ("The edit holds " + juce::String (n) + " " + type.toString() +
                                  " elements; only the first is used, the others are kept unchanged.");
    }

    // The tracks are gathered first and changed afterwards, so the walk itself runs over an
    // unchanged tree.
    void addLevelMeters()
    {
        juce::Array<juce::ValueTree> tracks;
        forEachKnownElement (
            [&tracks] (const juce::ValueTree& v, int)
            {
                if (v.hasType (IDs::TRACK))
                    tracks.add (v);
            },
            false);

        for (auto track : tracks)
        {
            int lastPluginIndex = -1;
            bool hasLevel = false;

            for (int i = 0; i < track.getNumChildren(); ++i)
            {
                const auto child = track.getChild (i);

                if (child.hasType (IDs::PLUGIN))
                {
                    lastPluginIndex = i;
                    hasLevel = hasLevel || child[IDs::type].toString() == "level";
                }
            }

            if (!hasLevel)
            {
                // Goes right after the last plugin, or to the front if there is none. For the
                // children PLUGIN, PLUGIN, MIDICLIP the meter gets index 2, ahead of the clip and
                // at the end of the plugin chain.
                track.addChild (makePlugin ("level", context.createNewID()), lastPluginIndex + 1, nullptr);
                ++numLevelMetersAdded;
            }
        }
    }

    void addFixedChildren()
    {
        // Must be read before the first child is added. An edit without children is simply filled
        // in, with no message for each part.
        const bool wasEmpty = edit.getNumChildren() == 0;
        int insertIndex = 0;

        const auto ensure = [&] (const juce::Identifier& type, const std::function<juce::ValueTree()>& create)
        {
            auto existing = edit.getChildWithName (type);

            if (existing.isValid())
            {
                // Keeps later additions behind the fixed children already found, without moving
                // those. With TEMPOSEQUENCE, TRACK in the tree, the first three parts go to 0, 1
                // and 2, TEMPOSEQUENCE is then found at 3, and PITCHSEQUENCE goes in at 4, ahead
                // of the TRACK.
                insertIndex = std::max (insertIndex, edit.indexOf (existing) + 1);
                return existing;
            }

            // create is called only when the element is missing, so default states are not built
            // for nothing.
            auto added = create();
            edit.addChild (added, insertIndex++, nullptr);

            if (!wasEmpty)
                messages.add ("Added the missing " + type.toString() + ".");

            return added;
        };

        // The order of these calls is the order in which missing elements are placed.
        ensure (IDs::TRANSPORT, [] { return juce::ValueTree (IDs::TRANSPORT); });
        // Has to be read before the next line, which adds the element if it is absent. It keeps
        // the plugin from being reported as missing when the whole MASTERVOLUME was only just
        // created.
        const bool hadMasterVolume = edit.getChildWithName (IDs::MASTERVOLUME).isValid();
        auto masterVolume = ensure (IDs::MASTERVOLUME, [] { return juce::ValueTree (IDs::MASTERVOLUME); });
        ensure (IDs::MASTERPLUGINS, [] { return juce::ValueTree (IDs::MASTERPLUGINS); });
        ensure (IDs::TEMPOSEQUENCE, [] { return TempoSequence::createDefaultState(); });
        ensure (IDs::PITCHSEQUENCE, [] { return PitchSequence::createDefaultState(); });

        bool hasVolume = false;

        for (const auto& child : masterVolume)
            hasVolume = hasVolume || (child.hasType (IDs::PLUGIN) && child[IDs::type].toString() == "volume");

        if (!hasVolume)
        {
            masterVolume.appendChild (makePlugin ("volume", context.createNewID()), nullptr);

            if (hadMasterVolume)
                messages.add ("Added the missing master volume plugin.");
        }
    }

    void run()
    {
        // The order matters: collecting must precede every step that calls createNewID(), which
        // the two add steps do as well as assignIDs().
        collectIDs();
        assignIDs();
        addFixedChildren();
        addLevelMeters();

        // Runs after the additions, so its counts include the plugins added above. This is the one
        // pass that reports unknown elements and folders nested too deep; doing so in each pass
        // would repeat those findings.
        forEachKnownElement ([this] (const juce::ValueTree& v, int depth) { checkElement (v, depth); }, true);

        if (numTracks > context.limits.maxNumTracks)
            messages.add ("The edit holds " + juce::String (numTracks) + " tracks, more than the limit of " +
                          juce::String (context.limits.maxNumTracks) + "; no more can be added.");

        for (const auto& [what, count] : unknownElements)
            messages.add ("Kept " + juce::String (count) + " unknown " + what + " unchanged.");

        for (const auto& [type, count] : unknownPluginTypes)
            messages.add ("Plugin type \"" + type + "\" is not available (" + juce::String (count) +
                          "x); its settings are kept unchanged.");
    }
};
} // namespace

// Names and ids are cut to 40 and 24 characters, so one damaged property cannot swell a message. A
// plugin without a name is shown by its type.
juce::String EditRepair::describe (const juce::ValueTree& v)
{
    auto text = v.getType().toString();
    const auto name = v[IDs::name].toString();

    if (name.isNotEmpty())
        text << " '" << name.substring (0, 40) << "'";
    else if (v.hasType (IDs::PLUGIN))
        text << " '" << v[IDs::type].toString().substring (0, 40) << "'";

    if (const auto* id = v.getPropertyPointer (IDs::id))
        text << " (id " << id->toString().substring (0, 24) << ")";

    return text;
}

juce::StringArray EditRepair::repair (juce::ValueTree& editState, Context& context)
{
    Messages messages;
    Walker walker (editState, context, messages);
    walker.run();

    // Added after run(), so this line comes last and is only counted if the cap has already been
    // reached.
    if (walker.numLevelMetersAdded > 0)
        messages.add ("Added a level meter to " + juce::String (walker.numLevelMetersAdded) + " track" +
                      (walker.numLevelMetersAdded == 1 ? "" : "s") + " without one.");

    return messages.finish();
}

juce::StringArray EditRepair::findOutOfRangeValues (const juce::ValueTree& editState)
{
    Messages messages;
    std::unordered_set<juce::uint64> ids;
    // Only there because Walker needs a context. The empty functions are never called, since this
    // path neither assigns ids nor runs checkElement().
    Context context{ids, {}, {}, {}};
    Walker walker (editState, context, messages);
    // Calls checkRanges() directly and leaves reportUnknown off, so limits, unknown elements and
    // folder depth stay out of the result.
    walker.forEachKnownElement ([&messages] (const juce::ValueTree& v, int) { checkRanges (v, messages); }, false);
    return messages.finish();
}

} // namespace engine
