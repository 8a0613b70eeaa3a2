/*
 * Lets the user choose a style, key, form and other options, previews the chords and length of the
 * resulting song, and hands the choices over when Build is pressed. The controls are read by
 * buildSpec into a StarterSpec, from which refresh builds a whole song to fill the rows and the
 * summary. The form key and the progression picks live in the panel, while the other choices are
 * read from the controls when needed. Controls set by code send no notification, so the code that
 * sets them must also bring the preview up to date. Plain functions ahead of the class work out
 * the values, texts and places.
 */
#include "riffmill/ui/SongStarterPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/ChordNames.h"

#include <cmath>

namespace zell
{
namespace
{
const juce::StringArray& sharpKeyNames()
{
    // The key box lists its twelve keys in this same order under other spellings, and the two are
    // matched by index, so neither can be reordered alone.
    static const juce::StringArray names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

constexpr int margin = 14;
} // namespace

// Selections arrive as combo box indexes or ids. An index of -1, meaning nothing selected, is
// taken as the first entry, and ids without a case of their own fall to a default: major, 4/4, a
// 4-bar intro and a held ending. The ids follow the order in which the panel's constructor adds
// the items.
riffmill::StarterSpec starterSpecFrom (const juce::StringArray& genreKeys, const StarterControls& controls)
{
    riffmill::StarterSpec starter;
    starter.genre = genreKeys[juce::jmax (0, controls.styleIndex)];
    starter.variation = juce::jmax (0, controls.feelIndex);
    starter.key = sharpKeyNames()[juce::jmax (0, controls.keyIndex)];
    starter.mode = controls.modeId == 2 ? "minor" : "major";
    starter.bpm = (int)controls.tempo;
    // Beats are quarter notes: id 2 (3/4) and id 3 (6/8) both give 3, and id 4 (12/8) gives 6. The
    // compound flag on the next line is what tells 6/8 from 3/4.
    starter.beatsPerBar = controls.timeId == 2 || controls.timeId == 3 ? 3 : controls.timeId == 4 ? 6 : 4;
    starter.compound = controls.timeId == 3 || controls.timeId == 4;
    starter.form = controls.form;
    starter.introBars = controls.introId == 1 ? 0 : controls.introId == 2 ? 2 : 4;

    switch (controls.endingId)
    {
    case 2:
        starter.ending = "button";
        break;
    case 3:
        starter.ending = "fade";
        break;
    case 4:
        starter.ending = "none";
        break;
    default:
        starter.ending = "hold";
        break;
    }

    starter.progressionChoice = controls.picks;
    starter.colourful = controls.colourful;
    return starter;
}

// The genre key itself stays the value used for lookups, and this text is only for show: "pop"
// becomes "Pop".
juce::String starterStyleText (const juce::String& genreKey)
{
    if (genreKey == "rnb")
        return "R&B";

    return genreKey.substring (0, 1).toUpperCase() + genreKey.substring (1);
}

// The limits equal the tempo box's range, so the box can show the suggestion unchanged. Only the
// genre and variation of the spec are read, so its other fields may still be out of date.
int starterTempo (const riffmill::StarterSpec& starter)
{
    return juce::jlimit (40, 240, riffmill::suggestedTempo (starter.genre, starter.variation));
}

juce::String starterSummary (const riffmill::StarterSpec& starter, const riffmill::Song& song)
{
    double bars = 0.0;

    for (const auto& section : song.sections)
        bars += section.lengthInBars();

    // The held last chord rings on for two bars.
    if (starter.ending == "hold")
        bars += 2.0;

    // For 42 bars of 4 beats at 100 bpm this is 4 * 42 * 60 / 100 = 100.8 seconds, shown as 1 min
    // 41 s. The lower limit of 1 prevents a division by zero when the tempo is 0.
    const auto seconds = starter.beatsPerBar * bars * 60.0 / juce::jmax (1, starter.bpm);
    const auto minutes = (int)(seconds / 60.0);
    // The default rounding mode takes a half to the even neighbour.
    const auto rest = (int)std::nearbyint (seconds - 60.0 * minutes);

    // The bar count has its fraction cut off, and it includes the two bars added for a held
    // ending.
    return "About " + juce::String (minutes) + " min " + juce::String (rest) + " s, " + juce::String ((int)bars) +
           " bars. Builds a new song in Riffmill; Undo brings the old one back.";
}

juce::String starterChordsText (const riffmill::Section& section)
{
    juce::StringArray items;

    for (const auto& chord : section.chords)
    {
        const auto bars = chord.lengthInBars();
        // Chords longer than 0 and shorter than 0.95 bars get the half sign, whatever their exact
        // length. A length of 0.95 or more counts as a full bar and stays unmarked.
        items.add (riffmill::chordLabel (chord) + (bars > 0.0 && bars < 0.95 ? juce::String (L"\u00bd") : ""));
    }

    return items.joinIntoString ("  ");
}

// Returns the first section with the role's name, so repeated parts are represented by their first
// one, or null when there is none. The pointer leads into the given song, which must outlive its
// use. The role "Blues" is looked up under the id "Verse".
const riffmill::Section* starterSectionForRole (const riffmill::Song& song, const juce::String& role)
{
    const auto wanted = role == "Blues" ? juce::String ("Verse") : role;

    for (const auto& section : song.sections)
        if (section.id == wanted)
            return &section;

    return nullptr;
}

StarterRowInfo starterRowInfo (int bars, int pick, int progressions)
{
    const auto count = juce::jmax (1, progressions);
    // The pick grows with each press of the button and is wrapped here: pick 5 of 4 progressions
    // gives 5 % 4 + 1 = 2, shown as "2/4". With no progressions the count is taken as 1, so the
    // row shows "1/1" and cannot step.
    const auto shown = juce::jmax (0, pick) % count + 1;
    return {juce::String (bars) + " bars  " + juce::String (shown) + "/" + juce::String (count),
            "Progression " + juce::String (shown) + " of " + juce::String (count) +
                " for this style - press the refresh button for the next",
            count > 1};
}

// Just the label differs. The lookup and the picks go on using the role itself.
juce::String starterRowName (const juce::String& role)
{
    return role == "Blues" ? juce::String ("12-bar") : role;
}

StarterLayout starterLayout (int width, int height)
{
    StarterLayout layout;
    // The 68 is two margins of 14 plus five gaps of 8 between six columns. At a width of 640 each
    // column is 572 / 6 = 95 wide, and the pixels lost in the division stay free at the right.
    const auto column = (width - 68) / 6;

    for (int i = 0; i < 6; ++i)
    {
        const auto x = margin + i * (column + 8);
        layout.labels[(size_t)i] = {x, margin, column, 18};
        layout.boxes[(size_t)i] = {x, margin + 18, column, 28};
    }

    const auto formY = layout.boxes[0].getBottom() + 12;
    layout.formLabel = {margin, formY, width - 2 * margin, 18};
    // Likewise 46 is two margins plus three gaps of 6, which makes each form button 148 wide at a
    // width of 640.
    const auto formWidth = (width - 46) / 4;

    for (int i = 0; i < 4; ++i)
        layout.formButtons[(size_t)i] = {margin + i * (formWidth + 6), formY + 18, formWidth, 28};

    const auto optionsY = layout.formButtons[0].getBottom() + 8;
    const auto right = width - margin;
    layout.intro = {margin, optionsY, 150, 26};
    const auto endingX = layout.intro.getRight() + 8;
    // The ending and colour controls shrink when the right margin comes closer than their full
    // width, down to 0 and never below.
    layout.ending = {endingX, optionsY, juce::jlimit (0, 230, right - endingX), 26};
    const auto colourX = layout.ending.getRight() + 12;
    layout.colourful = {colourX, optionsY, juce::jlimit (0, 170, right - colourX), 26};

    // The bottom line is anchored to the panel's lower edge and filled from the right: Build, then
    // Cancel, and the summary takes what is left. At 640 they start at 506 and 408, leaving the
    // summary 386 wide.
    const auto bottomY = height - margin - 30;
    layout.build = {right - 120, bottomY, 120, 30};
    layout.cancel = {layout.build.getX() - 8 - 90, bottomY, 90, 30};
    layout.summary = {margin, bottomY, juce::jmax (0, layout.cancel.getX() - 8 - margin), 30};
    layout.note = {margin, bottomY - 6 - 18, width - 2 * margin, 18};

    // The rows get the height between the options above and the note below, so both must be placed
    // first. At 640 x 560 the rows start at 162 and the note at 492, which with the gap of 4
    // leaves 326.
    const auto rowsY = layout.intro.getBottom() + 10;
    layout.rows = {margin, rowsY, width - 2 * margin, juce::jmax (0, layout.note.getY() - 4 - rowsY)};
    return layout;
}

int starterRowHeight (int areaHeight, int rowCount)
{
    // An even share is held between 26 and 34, so a few rows do not stretch: 326 for 5 rows gives
    // 65 and so 34, while 200 for 7 rows gives 28. No rows gives 34 without dividing by zero.
    const auto share = areaHeight / juce::jmax (1, rowCount);
    return juce::jmin (34, juce::jmax (share, rowCount == 0 ? 34 : 26));
}

//==============================================================================
SongStarterPanel::Row::Row()
{
    nameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    nameLabel.setColour (juce::Label::textColourId, palette::text);
    infoLabel.setFont (juce::Font (12.5f));
    infoLabel.setColour (juce::Label::textColourId, palette::secondaryText);
    // The monospaced face has the "½" the chords are marked with.
    chordsLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    chordsLabel.setColour (juce::Label::textColourId, palette::text);
    // The circular arrow is given as a code point, so it does not depend on the source file's
    // encoding.
    nextButton.setButtonText (juce::String::charToString (0x21bb));
    nextButton.setTooltip ("Try another progression that suits this style");

    for (auto* child : std::initializer_list<juce::Component*>{&nameLabel, &infoLabel, &chordsLabel, &nextButton})
        addAndMakeVisible (child);
}

void SongStarterPanel::Row::paint (juce::Graphics& g)
{
    g.setColour (palette::card);
    // The card leaves one pixel free above and below, which widens the visible gap between
    // neighbouring rows.
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 1.0f, (float)getWidth(), (float)getHeight() - 2.0f), 4.0f);
}

void SongStarterPanel::Row::resized()
{
    // The name and info columns have fixed widths and the button hangs on the right edge, so the
    // chords take up any change in width. In a row 612 wide the button starts at 572 and the
    // chords get 572 - 6 - 180 = 386.
    const auto w = getWidth(), h = getHeight();
    nameLabel.setBounds (8, 3, 80, h - 6);
    infoLabel.setBounds (88, 3, 92, h - 6);
    nextButton.setBounds (w - 8 - 32, 5, 32, h - 10);
    chordsLabel.setBounds (180, 3, juce::jmax (0, nextButton.getX() - 6 - 180), h - 6);
}

//==============================================================================
SongStarterPanel::SongStarterPanel (const juce::String& key, const juce::String& mode)
    : genreKeys (riffmill::genreNames())
{
    for (auto* box : {&styleBox, &feelBox, &keyBox, &modeBox, &timeBox, &introBox, &endingBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
        box->setColour (juce::ComboBox::textColourId, palette::text);
        box->setColour (juce::ComboBox::outlineColourId, palette::outline);
        addAndMakeVisible (box);
    }

    const std::pair<juce::Label*, const char*> labels[] = {
        {&styleLabel, "Style"},
        {&feelLabel, "Feel"},
        {&keyLabel, "Key"},
        {&modeLabel, " "},
        {&tempoLabel, "Tempo"},
        {&timeLabel, "Time"},
        {&formLabel, "Form"},
        {&summaryLabel, ""},
        {&noteLabel, "Verse 2, the later choruses and repeated A parts use the same chords as the first."}};

    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.5f));
        label->setColour (juce::Label::textColourId, palette::secondaryText);
        addAndMakeVisible (label);
    }

    // Ids start at 1 because a combo box uses 0 for no selection. Items are added in the order of
    // genreKeys, so the selected index leads straight back to the key.
    for (int i = 0; i < genreKeys.size(); ++i)
        styleBox.addItem (starterStyleText (genreKeys[i]), i + 1);

    styleBox.setSelectedItemIndex (juce::jmax (0, genreKeys.indexOf ("pop")), juce::dontSendNotification);

    keyBox.addItemList ({"C", "C# / Db", "D", "Eb / D#", "E", "F", "F# / Gb", "G", "Ab / G#", "A", "Bb / A#", "B"}, 1);
    // A key that sharpKeyNames does not hold gives -1 and is shown as C.
    keyBox.setSelectedItemIndex (juce::jmax (0, sharpKeyNames().indexOf (key)), juce::dontSendNotification);
    modeBox.addItemList ({"Major", "Minor"}, 1);
    modeBox.setSelectedId (mode == "minor" ? 2 : 1, juce::dontSendNotification);
    // The ids run from 1 in list order, and starterSpecFrom tests for those numbers. A new entry
    // in this list, the intro list or the ending list needs its case there.
    timeBox.addItemList ({"4/4", "3/4", "6/8", "12/8"}, 1);
    timeBox.setSelectedId (1, juce::dontSendNotification);
    introBox.addItemList ({"No intro", "2-bar intro", "4-bar intro"}, 1);
    introBox.setSelectedId (3, juce::dontSendNotification);
    endingBox.addItemList ({"Ending: hold the last chord", "Ending: one short hit", "Ending: fade out", "No ending"},
                           1);
    endingBox.setSelectedId (1, juce::dontSendNotification);

    tempoBox.setSliderStyle (juce::Slider::IncDecButtons);
    tempoBox.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 52, 24);
    // The same range limits the suggestions in starterTempo, so the two belong together.
    tempoBox.setRange (40.0, 240.0, 1.0);
    tempoBox.setValue (100.0, juce::dontSendNotification);
    addAndMakeVisible (tempoBox);

    const std::pair<const char*, const char*> forms[] = {{"Verse - Chorus - Bridge", "vcb"},
                                                         {"Verse - Chorus", "vc"},
                                                         {"A - A - B - A", "aaba"},
                                                         {"12-bar blues", "blues"}};

    for (const auto& [text, key] : forms)
    {
        auto* button = formButtons.add (new juce::TextButton (text));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (formRadioGroup, juce::dontSendNotification);
        button->setColour (juce::TextButton::buttonOnColourId, palette::accent.withAlpha ((juce::uint8)140));
        button->setColour (juce::TextButton::buttonColourId, palette::controlFill);
        button->onClick = [this, button, formKeyText = juce::String (key)]
        {
            // A button that its radio group switches off can get a click callback too. Without
            // this test it could write its own key over the newly chosen one.
            if (!button->getToggleState())
                return;

            formKey = formKeyText;
            refresh();
        };
        addAndMakeVisible (button);
    }

    // No notification means onClick does not run, so formKey keeps its initial value, which must
    // stand for this first form.
    formButtons[0]->setToggleState (true, juce::dontSendNotification);

    colourfulToggle.setButtonText ("Colourful chords");
    colourfulToggle.setColour (juce::ToggleButton::textColourId, palette::text);
    colourfulToggle.setTooltip (
        "Simple = plain chords. Colourful = the same progressions with the colour this style plays them with: 7ths "
        "and 9ths for R&B and jazz, 6ths for country and 50s, add9 and sus for pop and folk.");
    addAndMakeVisible (colourfulToggle);

    buildButton.setButtonText ("Build song");
    buildButton.setColour (juce::TextButton::buttonColourId, palette::accent.withAlpha ((juce::uint8)191));
    cancelButton.setButtonText ("Cancel");
    addAndMakeVisible (buildButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (rowsArea);

    // The handlers are set after the controls have their first values. The order within this one
    // matters: styleChanged refills the feels, and applyStyleTempo then reads the selected feel
    // and refreshes the preview.
    styleBox.onChange = [this]
    {
        styleChanged();
        applyStyleTempo();
    };
    feelBox.onChange = [this] { applyStyleTempo(); };
    keyBox.onChange = [this] { refresh(); };
    // The progressions depend on the mode, so picks made for the old one would point at different
    // chords. Changing the key keeps the picks.
    modeBox.onChange = [this]
    {
        picks.clear();
        refresh();
    };
    // Tempo and ending feed the summary but not the rows, so the rows need no rebuilding here.
    tempoBox.onValueChange = [this] { refreshSummary(); };
    timeBox.onChange = [this] { refresh(); };
    introBox.onChange = [this] { refresh(); };
    endingBox.onChange = [this] { refreshSummary(); };
    colourfulToggle.onClick = [this] { refresh(); };
    // The spec is read at the moment of the click through the same buildSpec as the preview, so it
    // carries the settings on screen.
    buildButton.onClick = [this] { zell::callSlot (onBuild, buildSpec()); };
    cancelButton.onClick = [this] { zell::callSlot (onCancel); };

    // Does by hand what choosing a style would do, filling the feels, the tempo and the rows for
    // the first time. Setting the size afterwards runs resized, which gives the rows their real
    // places.
    styleChanged();
    applyStyleTempo();
    setSize (640, 560);
}

SongStarterPanel::~SongStarterPanel() = default;

// The one place where the controls are read, shared by the preview, the summary and the Build
// button. A new option is added here and in starterSpecFrom.
riffmill::StarterSpec SongStarterPanel::buildSpec() const
{
    StarterControls controls;
    controls.styleIndex = styleBox.getSelectedItemIndex();
    controls.feelIndex = feelBox.getSelectedItemIndex();
    controls.keyIndex = keyBox.getSelectedItemIndex();
    controls.modeId = modeBox.getSelectedId();
    controls.tempo = tempoBox.getValue();
    controls.timeId = timeBox.getSelectedId();
    controls.introId = introBox.getSelectedId();
    controls.endingId = endingBox.getSelectedId();
    controls.form = formKey;
    controls.picks = picks;
    controls.colourful = colourfulToggle.getToggleState();
    return starterSpecFrom (genreKeys, controls);
}

// Leaves the preview out of date, so a call to applyStyleTempo must follow. The feel box is
// refilled silently, because its handler would otherwise refresh once more. The picks are dropped
// since they count within the old style's progressions.
void SongStarterPanel::styleChanged()
{
    const auto genre = genreKeys[juce::jmax (0, styleBox.getSelectedItemIndex())];
    feelBox.clear (juce::dontSendNotification);
    feelBox.addItemList (riffmill::variationNamesForGenre (genre), 1);
    feelBox.setSelectedItemIndex (0, juce::dontSendNotification);
    picks.clear();
}

// Replaces the tempo the user may have set, for a new feel as well as a new style. The box is set
// silently because refresh updates the summary anyway.
void SongStarterPanel::applyStyleTempo()
{
    tempoBox.setValue (starterTempo (buildSpec()), juce::dontSendNotification);
    refresh();
}

// Deletes the rows and makes new ones from a freshly built song. It must not run inside a row
// button's own click, because that button would be deleted while its callback is still running.
void SongStarterPanel::refresh()
{
    const auto starter = buildSpec();
    const auto roles = riffmill::starterSectionNames (starter);
    const auto song = riffmill::buildStarterSong (starter);

    rows.clear();

    for (const auto& role : roles)
    {
        const auto* section = starterSectionForRole (song, role);

        // A role that has no section in the built song gets no row, so there can be fewer rows
        // than roles.
        if (section == nullptr)
            continue;

        auto* row = rows.add (new Row());
        rowsArea.addAndMakeVisible (row);

        row->nameLabel.setText (starterRowName (role), juce::dontSendNotification);

        const auto progressions = riffmill::progressionForSection (starter, starter.mode, role).size();
        const auto info = starterRowInfo ((int)section->lengthInBars(), picks[role], progressions);
        row->infoLabel.setText (info.info, juce::dontSendNotification);
        row->infoLabel.setTooltip (info.tooltip);

        const auto chords = starterChordsText (*section);
        row->chordsLabel.setText (chords, juce::dontSendNotification);
        row->chordsLabel.setTooltip (chords);

        row->nextButton.setEnabled (info.canStep);
        // The role is captured by value, because the list it comes from is gone when the button is
        // pressed.
        row->nextButton.onClick = [this, role]
        {
            ++picks[role];

            // The refresh deletes the row whose button this is, so it runs after the click.
            juce::MessageManager::callAsync (
                [safe = juce::Component::SafePointer<SongStarterPanel> (this)]
                {
                    // The panel may have been closed between the click and this message, and the
                    // safe pointer is then null.
                    if (safe != nullptr)
                        safe->refresh();
                });
        };
    }

    // New rows have no bounds yet, and resized does not run when only their number changes.
    layoutRows();
    refreshSummary();
}

// Called after the rows change and after the area changes, since the height depends on both. With
// a height of 34 the rows start at 0, 36, 72 and so on.
void SongStarterPanel::layoutRows()
{
    const auto h = starterRowHeight (rowsArea.getHeight(), rows.size());

    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * (h + 2), rowsArea.getWidth(), h);
}

void SongStarterPanel::refreshSummary()
{
    // Builds its own spec and song instead of taking them from refresh, so the tempo and ending
    // handlers can call it alone.
    const auto starter = buildSpec();
    const auto summary = starterSummary (starter, riffmill::buildStarterSong (starter));
    summaryLabel.setText (summary, juce::dontSendNotification);
    // The line may be wider than its place at the program's label size.
    summaryLabel.setTooltip (summary);
}

void SongStarterPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);
}

void SongStarterPanel::resized()
{
    const auto layout = starterLayout (getWidth(), getHeight());
    // The two lists run in parallel: entry i of each goes to column i, so a label and its box must
    // stand at the same index.
    juce::Label* labels[] = {&styleLabel, &feelLabel, &keyLabel, &modeLabel, &tempoLabel, &timeLabel};
    juce::Component* boxes[] = {&styleBox, &feelBox, &keyBox, &modeBox, &tempoBox, &timeBox};

    for (size_t i = 0; i < 6; ++i)
    {
        labels[i]->setBounds (layout.labels[i]);
        boxes[i]->setBounds (layout.boxes[i]);
    }

    formLabel.setBounds (layout.formLabel);

    // The layout holds four button places, so a fifth form needs room in StarterLayout and
    // starterLayout first.
    for (int i = 0; i < formButtons.size(); ++i)
        formButtons[i]->setBounds (layout.formButtons[(size_t)i]);

    introBox.setBounds (layout.intro);
    endingBox.setBounds (layout.ending);
    colourfulToggle.setBounds (layout.colourful);
    rowsArea.setBounds (layout.rows);
    noteLabel.setBounds (layout.note);
    summaryLabel.setBounds (layout.summary);
    cancelButton.setBounds (layout.cancel);
    buildButton.setBounds (layout.build);
    // Comes after rowsArea has its new bounds, because the row width and height are taken from
    // them.
    layoutRows();
}
} // namespace zell
