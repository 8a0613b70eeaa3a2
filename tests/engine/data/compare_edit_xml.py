"""Compares an edit file as written by hand with the same edit saved by the engine.

Every element and attribute of the original must be in the saved file unchanged. The only differences allowed
are the documented load repairs: fixed children added to EDIT, default sequence entries, a level plugin appended
to a TRACK that had none, a master volume plugin, an id given to an item that had none, and the ids named on the
command line renumbered. Prints one line per repair found and exits 1 on any other difference.
"""
import sys
import xml.etree.ElementTree as ET

ITEMS = {"TRACK", "FOLDERTRACK", "MARKERTRACK", "CHORDTRACK", "ARRANGERTRACK", "AUDIOCLIP", "MIDICLIP",
         "CHORDCLIP", "MARKERCLIP", "ARRANGERCLIP", "PLUGIN"}
ADDED_TO_EDIT = {"TRANSPORT", "MASTERVOLUME", "MASTERPLUGINS", "TEMPOSEQUENCE", "PITCHSEQUENCE"}

original = ET.parse(sys.argv[1]).getroot()
saved = ET.parse(sys.argv[2]).getroot()
renumbered = set(sys.argv[3].split(",")) if len(sys.argv) > 3 and sys.argv[3] else set()

repairs = []
errors = []


def allowed_insertion(parent, child):
    if parent.tag == "EDIT" and child.tag in ADDED_TO_EDIT:
        return True
    if parent.tag == "TRACK" and child.tag == "PLUGIN" and child.get("type") == "level" and len(child) == 0:
        return True
    if parent.tag == "MASTERVOLUME" and child.tag == "PLUGIN" and child.get("type") == "volume":
        return True
    if parent.tag == "TEMPOSEQUENCE" and child.tag in ("TEMPO", "TIMESIG"):
        return True
    if parent.tag == "PITCHSEQUENCE" and child.tag == "PITCH":
        return True
    return False


def compare(orig, new, path):
    for name, value in orig.attrib.items():
        if name not in new.attrib:
            errors.append(f"{path}: attribute {name} was dropped")
        elif new.attrib[name] != value:
            if name == "id" and value in renumbered:
                repairs.append(f"renumbered {orig.tag} {value}")
            else:
                errors.append(f"{path}: attribute {name} changed from {value!r} to {new.attrib[name]!r}")
    for name in new.attrib:
        if name not in orig.attrib:
            if name == "id" and orig.tag in ITEMS:
                repairs.append(f"id added to {orig.tag}")
            else:
                errors.append(f"{path}: attribute {name} was added")

    originals = list(orig)
    i = 0
    for child in new:
        if i < len(originals) and originals[i].tag == child.tag:
            compare(originals[i], child, f"{path}/{child.tag}[{i}]")
            i += 1
        elif allowed_insertion(new, child):
            repairs.append(f"added {child.tag}" + (f" {child.get('type')}" if child.tag == "PLUGIN" else "")
                           + f" to {new.tag}")
        else:
            errors.append(f"{path}: unexpected {child.tag}")
    for missing in originals[i:]:
        errors.append(f"{path}: {missing.tag} was dropped")


compare(original, saved, "EDIT")
for r in sorted(repairs):
    print(r)
for e in errors:
    print("ERROR", e)
sys.exit(1 if errors else 0)
