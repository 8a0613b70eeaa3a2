/*
 * Builds the editor for one chord and writes each choice back at once. The constructor fills the
 * controls from a copy of the chord; after that, each change goes through write, which asks
 * chordAccess for the chord again, alters it and then calls onChange. Selections set by code send
 * no notification, so showing a value does not write it. Combo box items are tied to parallel
 * lists of ids by position, so items and ids must be added in step. Navigation, splitting and
 * deleting are only passed on to the owner's callbacks.
 */
#include "riffmill/ui/ChordEditor.h"

#include "app/Palette.h"
#include "app/PrettifyName.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

namespace
{
namespace colours = zell::palette;

// Both tables are indexed by lane: 0 piano, 1 guitar, 2 drums. The same numbers pick the chord's
// pattern field, the combo box and its id list, so the order must stay the same throughout.
const char* const laneNamesShown[3] = {"Piano", "Guitar", "Drums"};
const char* const laneIdsOfEngine[3] = {"piano", "guitar", "drums"};

// Without a border the text starts at the edge of its bounds, and clicks pass through to what lies
// behind the label.
void setUpHeading (juce::Label& label, const juce::String& text, juce::Colour colour, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.5f, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}

void colourButton (juce::TextButton& button, juce::Colour face, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}

// A template because the three pattern lists have different record types that share a name field.
// Unnamed patterns are left out: the name is what a chord stores, and an empty one means the
// section's pattern.
template <typename Record>
juce::StringArray userNames (const juce::Array<Record>& patterns)
{
    juce::StringArray names;

    for (const auto& pattern : patterns)
        if (pattern.name.isNotEmpty())
            names.add (pattern.name);

    return names;
}

juce::StringArray userNamesForLane (int lane)
{
    switch (lane)
    {
    case 0:
        return userNames (riffmill::userPianoPatterns());
    case 1:
        return userNames (riffmill::userGuitarPatterns());
    default:
        return userNames (riffmill::userDrumPatterns());
    }
}

// Returns a reference into the chord so that a change passed to write can assign to it. It must
// not be kept after that call.
juce::String& lanePattern (riffmill::Chord& chord, int lane)
{
    return lane == 0 ? chord.pianoPat : lane == 1 ? chord.guitarPat : chord.drumsPat;
}
} // namespace

// The sectionPatterns list is read by lane number, 0 to 2; JUCE gives an empty string for a
// missing entry, which the tooltip words as "what the section plays". chordsFollow only enables
// the button that copies patterns to the end.
RiffmillNativePanel::ChordEditor::ChordEditor (ChordAccess chord, const juce::StringArray& roots,
                                               const std::vector<riffmill::QualityChoice>& qualities,
                                               const juce::String& key, const juce::String& mode,
                                               const juce::StringArray& sectionPatterns, bool chordsFollow)
    : rootNames (roots)
    , chordAccess (std::move (chord))
{
    // The copy serves just to set the first selections. Without a chord, a default one takes its
    // place, so the controls are still built in full.
    const auto* shown = zell::askSlot (chordAccess, (riffmill::Chord*)nullptr);
    const auto start = shown != nullptr ? *shown : riffmill::Chord();

    // The key's chords, each in its family's colour.
    const char* const familyTitles[3] = {"Core - fits the key", "Borrowed - colour", "Tension - spice"};

    for (int family = 0; family < 3; ++family)
    {
        setUpHeading (familyHeadings[family], familyTitles[family], juce::Colour (familyArgb[family]), true);
        addAndMakeVisible (familyHeadings[family]);
    }

    keyOptions = riffmill::chordOptionsForKey (key, mode);

    for (const auto& option : keyOptions)
    {
        // Limits the family to 0 to 2, because it indexes the three-entry colour and heading
        // arrays here and the counters in layoutControls.
        const auto family = juce::jlimit (0, 2, option.family);
        auto* button = keyChordButtons.add (new juce::TextButton (riffmill::chordSymbol (option.root, option.quality)));
        // Added once per button, so both lists share an index; layoutControls relies on that.
        keyChordFamilies.add (family);
        colourButton (*button, juce::Colour (familyArgb[family]), juce::Colours::white);
        button->setTooltip (option.roman);
        // The option is captured by value because the handler runs long after the loop variable is
        // gone.
        button->onClick = [this, option]
        {
            write (
                [&option] (riffmill::Chord& c)
                {
                    c.note = option.root;
                    c.quality = option.quality;
                    // A key chord replaces the whole harmony, so a slash bass left from the chord
                    // before is dropped.
                    c.bass = {};
                });
            // The custom boxes now show stale values and are refreshed. Since this runs after
            // write, onChange must not delete the editor.
            showRootAndQuality();
            showSlashBass();
        };
        addAndMakeVisible (button);
    }

    // Any root with any quality.
    setUpHeading (customHeading, "Custom", colours::secondaryText, true);
    addAndMakeVisible (customHeading);

    // Ids start at 1 because JUCE keeps 0 for "nothing selected".
    rootBox.addItemList (rootNames, 1);
    rootBox.onChange = [this]
    {
        // With nothing selected the index is -1, for which JUCE returns an empty string, and the
        // chord is left alone.
        const auto name = rootNames[rootBox.getSelectedId() - 1];

        if (name.isNotEmpty())
            write ([&name] (riffmill::Chord& c) { c.note = name; });
    };
    addAndMakeVisible (rootBox);

    for (size_t i = 0; i < qualities.size(); ++i)
    {
        // Item n of the box stands for qualityIds[n - 1]; the box shows the readable text while
        // the chord gets the id.
        qualityIds.add (qualities[i].first);
        qualityBox.addItem (qualities[i].second, (int)i + 1);
    }

    qualityBox.onChange = [this]
    {
        const auto id = qualityIds[qualityBox.getSelectedId() - 1];

        if (id.isNotEmpty())
            write ([&id] (riffmill::Chord& c) { c.quality = id; });
    };
    addAndMakeVisible (qualityBox);
    showRootAndQuality();

    // The slash bass.
    setUpHeading (slashHeading, "Bass note (slash chord)", colours::secondaryText, true);
    addAndMakeVisible (slashHeading);
    slashBox.addItem ("The chord's root (no slash)", 1);

    // Item 1 is taken by "no slash", so root i has the id i + 2.
    for (int i = 0; i < rootNames.size(); ++i)
        slashBox.addItem ("/ " + rootNames[i], i + 2);

    slashBox.setTooltip ("Play a different note in the bass under this chord - G with B = G/B. Handy for walk-downs "
                         "(C - G/B - Am) and pedal notes.");
    slashBox.onChange = [this]
    {
        // Item 1 gives index -1 and thus an empty name, which clears the bass. Item 2 gives
        // rootNames[0].
        const auto bass = rootNames[slashBox.getSelectedId() - 2];
        // A bass equal to the root is stored as no slash: choosing "/ C" on a C chord leaves the
        // bass empty.
        write ([&bass] (riffmill::Chord& c) { c.bass = bass == c.note ? juce::String() : bass; });
    };
    addAndMakeVisible (slashBox);
    showSlashBass();

    // The length.
    setUpHeading (lengthHeading, "This chord's length", colours::secondaryText, true);
    addAndMakeVisible (lengthHeading);

    for (const auto& item : riffmill::chordLengthItems())
        lengthBox.addItem (item.text, item.id);

    lengthBox.setSelectedId (riffmill::chordLengthItemFor (start), juce::dontSendNotification);
    lengthBox.onChange = [this]
    {
        // Looks the item up by its id, so the lengths may be listed in any order.
        for (const auto& item : riffmill::chordLengthItems())
            if (item.id == lengthBox.getSelectedId())
                write (
                    [&item] (riffmill::Chord& c)
                    {
                        c.barFraction = item.bars;
                        // From here on the fraction alone sets the length. chordLengthMark falls
                        // back to split when the fraction is 0 or less, so a flag left set could
                        // still show a half mark.
                        c.split = false;
                    });
    };
    addAndMakeVisible (lengthBox);

    // The fill.
    setUpHeading (fillHeading, "Drum fill on this bar", colours::secondaryText, true);
    addAndMakeVisible (fillHeading);
    // The list is kept as a member because the handler below needs it to turn an item back into a
    // fill.
    fillIds = riffmill::patternIdsForLane ("fill");
    fillBox.addItem ("No fill", 1);
    fillBox.addItem ("Use section fill", 2);
    fillBox.addSeparator();

    for (int i = 0; i < fillIds.size(); ++i)
        fillBox.addItem (zell::prettifyName (fillIds[i]), i + 3);

    fillBox.setSelectedId (riffmill::chordFillItemFor (start, fillIds), juce::dontSendNotification);
    fillBox.onChange = [this]
    {
        const auto id = fillBox.getSelectedId();
        // Items 1 and 2 carry no name and differ only in the fill flag: 1 turns it off, 2 turns it
        // on and leaves the fill to the section. Item 4 stores fillIds[1].
        const auto name = id >= 3 ? fillIds[id - 3] : juce::String();
        write (
            [id, &name] (riffmill::Chord& c)
            {
                c.fill = id >= 2;
                c.fillName = name;
            });
    };
    addAndMakeVisible (fillBox);

    // The band hit.
    setUpHeading (hitHeading, "Band hit on this chord", colours::secondaryText, true);
    addAndMakeVisible (hitHeading);
    hitBox.addItemList ({"None (play the groove)", "Hold (hit + sustain)", "Shot (short stab)", "Rest (silence)"}, 1);
    hitBox.setSelectedId (riffmill::chordHitItemFor (start.punch), juce::dontSendNotification);
    hitBox.setTooltip ("The whole band punches this chord instead of grooving: Hold = hit and sustain, Shot = one "
                       "short stab, Rest = silence. Great to cap or hold a section.");
    hitBox.onChange = [this]
    {
        // The item order is the punch number plus 1: "Shot" is item 3 and stores 2. The limit
        // turns "nothing selected" into 0, the plain groove.
        const auto punch = juce::jlimit (0, 3, hitBox.getSelectedId() - 1);
        write ([punch] (riffmill::Chord& c) { c.punch = punch; });
    };
    addAndMakeVisible (hitBox);

    // The piano voicing and inversion.
    setUpHeading (voicingHeading, "Piano voicing and inversion", colours::secondaryText, true);
    addAndMakeVisible (voicingHeading);
    voicingBox.addItemList ({"Song's voicing", "Close", "Open (spread)", "Rootless", "Shell (1-3-7)"}, 1);
    // An unknown voicing is found at -1 and shown as the first item; the chord itself keeps its
    // value until the user picks another.
    voicingBox.setSelectedId (juce::jmax (0, voicingIds.indexOf (start.voicing)) + 1, juce::dontSendNotification);
    voicingBox.setTooltip ("How the piano spaces this chord: Close (tight), Open (spread over two octaves), Rootless "
                           "(the bass has the root - jazz), Shell (root, 3rd and 7th). Song's voicing = whatever the "
                           "song or section uses.");
    voicingBox.onChange = [this]
    {
        const auto id = voicingBox.getSelectedId();
        // Item 1 stores an empty voicing, which hands the choice back to the song or section.
        // Higher items read voicingIds[id - 1].
        const auto voicing = id >= 2 ? voicingIds[id - 1] : juce::String();
        write ([&voicing] (riffmill::Chord& c) { c.voicing = voicing; });
    };
    addAndMakeVisible (voicingBox);

    // The order of these items must agree with chordInversionItemFor and chordInversionForItem,
    // which convert in the two directions.
    inversionBox.addItemList ({"Inversion: Auto", "Root position", "1st (3rd at the bottom)", "2nd (5th at the bottom)",
                               "3rd (7th at the bottom)"},
                              1);
    inversionBox.setSelectedId (riffmill::chordInversionItemFor (start.inversion), juce::dontSendNotification);
    inversionBox.setTooltip ("Which chord tone the piano and pad put at the bottom of this chord. Auto picks the "
                             "smoothest move from the chord before. The bass still plays the root (use Bass note for "
                             "a slash chord).");
    inversionBox.onChange = [this]
    {
        const auto inversion = riffmill::chordInversionForItem (inversionBox.getSelectedId());
        write ([inversion] (riffmill::Chord& c) { c.inversion = inversion; });
    };
    addAndMakeVisible (inversionBox);

    // The chord's own patterns.
    setUpHeading (patternsHeading, "Patterns on this chord", colours::secondaryText, true);
    addAndMakeVisible (patternsHeading);

    for (int lane = 0; lane < 3; ++lane)
    {
        setUpHeading (laneLabels[lane], laneNamesShown[lane], colours::secondaryText, false);
        addAndMakeVisible (laneLabels[lane]);
        buildPatternBox (lane, start, sectionPatterns[lane]);
        addAndMakeVisible (laneBoxes[lane]);
    }

    // The buttons.
    colourButton (useToEndButton, colours::controlFill, colours::text);
    useToEndButton.setTooltip ("Give every chord after this one in the section the same three patterns");
    useToEndButton.setEnabled (chordsFollow);
    useToEndButton.onClick = [this] { zell::callSlot (onUsePatternsToEnd); };
    addAndMakeVisible (useToEndButton);

    previousButton.setButtonText (juce::String::fromUTF8 ("\xe2\x80\xb9 Previous"));
    colourButton (previousButton, colours::controlFill, colours::text);
    previousButton.setTooltip ("Edit the chord before this one");
    previousButton.onClick = [this] { zell::callSlot (onPrevious); };
    addAndMakeVisible (previousButton);

    colourButton (nextButton, colours::accent.darker (0.35f), juce::Colours::white);
    nextButton.onClick = [this] { zell::callSlot (onNext); };
    addAndMakeVisible (nextButton);

    colourButton (startSectionButton, juce::Colour (0xff2d6b56u), colours::text);
    startSectionButton.setTooltip ("Split: this chord and everything after it become a new section below");
    startSectionButton.onClick = [this] { zell::callSlot (onStartSectionHere); };
    addAndMakeVisible (startSectionButton);

    colourButton (deleteButton, juce::Colour (0xff6b3540u), colours::text);
    deleteButton.onClick = [this] { zell::callSlot (onDeleteChord); };
    addAndMakeVisible (deleteButton);

    // Gives both buttons a first text and state. It must come after the buttons are built but can
    // be called again whenever the chord's place in the section changes.
    setNavigation (true, false);
    // Comes last because the layout counts the key chord buttons. The first pass only measures the
    // height; setSize then calls resized, which places the controls.
    setSize (editorWidth, layoutControls (editorWidth, false));
}

RiffmillNativePanel::ChordEditor::~ChordEditor() = default;

// Fills one lane's box in the order section, off, own patterns, built-in ones, and selects the
// chord's present choice. Throughout, item n stands for ids[n - 1]; headings take no id and so do
// not disturb the count.
void RiffmillNativePanel::ChordEditor::buildPatternBox (int lane, const riffmill::Chord& chord,
                                                        const juce::String& sectionPattern)
{
    auto& box = laneBoxes[lane];
    auto& ids = laneIds[lane];

    box.addItem ("Section's", 1);
    // The empty id comes first, so a chord without its own pattern is found at index 0 and shows
    // "Section's".
    ids.add ({});
    box.addItem ("Off on this chord", 2);
    ids.add ("off");

    const auto own = userNamesForLane (lane);

    if (!own.isEmpty())
    {
        box.addSectionHeading ("Your patterns");

        for (const auto& name : own)
        {
            // The id is added before the item, so the new size is the item's number: the first own
            // pattern becomes ids[2] and item 3.
            ids.add (name);
            box.addItem (name, ids.size());
        }
    }

    box.addSectionHeading ("Built-in");

    // A built-in pattern that shares a name with one of the user's is skipped. The chord stores
    // just the name, so two entries could not be told apart.
    for (const auto& id : riffmill::patternIdsForLane (laneIdsOfEngine[lane]))
        if (!own.contains (id))
        {
            ids.add (id);
            box.addItem (zell::prettifyName (id), ids.size());
        }

    const auto& chosen = lane == 0 ? chord.pianoPat : lane == 1 ? chord.guitarPat : chord.drumsPat;
    auto index = ids.indexOf (chosen);

    // A pattern no longer in the library stays shown, so opening the editor changes nothing.
    if (index < 0 && chosen.isNotEmpty())
    {
        ids.add (chosen);
        box.addItem (zell::prettifyName (chosen), ids.size());
        index = ids.size() - 1;
    }

    box.setSelectedId (juce::jmax (0, index) + 1, juce::dontSendNotification);

    const juce::String laneName (laneNamesShown[lane]);
    juce::String plays = "what the section plays";

    // The tooltip spells out what "Section's" means here. A section pattern of "off" on the guitar
    // lane reads "off (the section has no guitar)".
    if (sectionPattern == "off")
        plays = "off (the section has no " + laneName.toLowerCase() + ")";
    else if (sectionPattern.isNotEmpty())
        plays = zell::prettifyName (sectionPattern);

    box.setTooltip (laneName + " on this chord only. Section's = " + plays +
                    ". Off = this instrument rests on this chord. A lane muted for the whole song stays muted.");
    box.onChange = [this, lane]
    {
        const auto item = laneBoxes[lane].getSelectedId();
        // Item 2 gives index 1, which is "off". A selection outside the list gives an empty id,
        // the same as "Section's".
        const auto id =
            juce::isPositiveAndBelow (item - 1, laneIds[lane].size()) ? laneIds[lane][item - 1] : juce::String();
        write ([lane, &id] (riffmill::Chord& c) { lanePattern (c, lane) = id; });
    };
}

// The one way a control alters the chord. The chord is asked for on each call and no pointer is
// kept, so the owner may move or replace it between two changes. If there is none, the change is
// dropped and onChange is not called.
void RiffmillNativePanel::ChordEditor::write (const std::function<void (riffmill::Chord&)>& change)
{
    auto* chord = zell::askSlot (chordAccess, (riffmill::Chord*)nullptr);

    if (chord == nullptr)
        return;

    change (*chord);

    // Called after the change, so the owner already sees the new values.
    zell::callSlot (onChange);
}

// Brings the custom boxes in line with the chord without triggering their handlers. A root or
// quality missing from the lists shows as the first item, and the chord keeps its own value.
void RiffmillNativePanel::ChordEditor::showRootAndQuality()
{
    const auto* chord = zell::askSlot (chordAccess, (riffmill::Chord*)nullptr);

    if (chord == nullptr)
        return;

    rootBox.setSelectedId (juce::jmax (0, rootNames.indexOf (chord->note)) + 1, juce::dontSendNotification);
    qualityBox.setSelectedId (juce::jmax (0, qualityIds.indexOf (chord->quality)) + 1, juce::dontSendNotification);
}

// The next button stays enabled on the last chord and only changes its wording. It runs onNext in
// both cases, so the owner has to tell adding from moving on.
void RiffmillNativePanel::ChordEditor::setNavigation (bool hasPrevious, bool isLast)
{
    previousButton.setEnabled (hasPrevious);
    nextButton.setButtonText (
        juce::String::fromUTF8 (isLast ? "Add next chord \xe2\x80\xba" : "Next chord \xe2\x80\xba"));
    nextButton.setTooltip (isLast ? "Add a chord after this one (a copy to start from) and edit it"
                                  : "Edit the next chord in this section");
}

void RiffmillNativePanel::ChordEditor::showSlashBass()
{
    const auto* chord = zell::askSlot (chordAccess, (riffmill::Chord*)nullptr);
    // An empty bass, one missing from the root list and a missing chord all give -1 and select "no
    // slash".
    const auto index = chord != nullptr && chord->bass.isNotEmpty() ? rootNames.indexOf (chord->bass) : -1;
    slashBox.setSelectedId (index >= 0 ? index + 2 : 1, juce::dontSendNotification);
}

// Computes the bounds of the controls for a width and returns the height they need. With apply
// false nothing moves, which lets the constructor learn the height before the editor has a size.
int RiffmillNativePanel::ChordEditor::layoutControls (int width, bool apply)
{
    int sizes[3] = {0, 0, 0};

    // Counts the key chords per family: families 0, 0, 1 give the sizes 2, 1, 0.
    for (auto family : keyChordFamilies)
        ++sizes[family];

    const auto b = riffmill::layoutChordEditor (width, sizes);

    if (apply)
    {
        int placed[3] = {0, 0, 0};

        for (int i = 0; i < keyChordButtons.size(); ++i)
        {
            const auto family = keyChordFamilies[i];
            // The running count gives each button the next free place in its family, in list
            // order. With families 0, 1, 0 the third button takes place 1 of family 0.
            keyChordButtons[i]->setBounds (b.familyButtons[family][(size_t)placed[family]++]);
        }

        for (int family = 0; family < 3; ++family)
            familyHeadings[family].setBounds (b.familyHeadings[family]);

        customHeading.setBounds (b.customHeading);
        rootBox.setBounds (b.root);
        qualityBox.setBounds (b.quality);
        slashHeading.setBounds (b.slashHeading);
        slashBox.setBounds (b.slash);
        lengthHeading.setBounds (b.lengthHeading);
        lengthBox.setBounds (b.length);
        fillHeading.setBounds (b.fillHeading);
        fillBox.setBounds (b.fill);
        hitHeading.setBounds (b.hitHeading);
        hitBox.setBounds (b.hit);
        voicingHeading.setBounds (b.voicingHeading);
        voicingBox.setBounds (b.voicing);
        inversionBox.setBounds (b.inversion);
        patternsHeading.setBounds (b.patternsHeading);

        for (int lane = 0; lane < 3; ++lane)
        {
            laneLabels[lane].setBounds (b.laneLabels[lane]);
            laneBoxes[lane].setBounds (b.laneBoxes[lane]);
        }

        useToEndButton.setBounds (b.useToEnd);
        previousButton.setBounds (b.previous);
        nextButton.setBounds (b.next);
        startSectionButton.setBounds (b.startSection);
        deleteButton.setBounds (b.deleteChord);
    }

    return b.height;
}

void RiffmillNativePanel::ChordEditor::resized()
{
    // Only the width shapes the layout. The returned height is ignored, so resizing does not lead
    // to another resize.
    layoutControls (getWidth(), true);
}
