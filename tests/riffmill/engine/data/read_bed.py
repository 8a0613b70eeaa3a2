# Prints, as JSON, what mido reads from a rendered band's MIDI file: the header, the conductor's tempo, meter,
# key and ZBAU events, and per lane track its names, channels, programs, volume and sustain controllers, notes and
# the tick of its first note.
#
# With --intro after the file: an intro's drum track instead, every event in order with its tick: the tempo, the
# note-ons and note-offs with their channels (counted from 1), and the kinds of any other event.
import json
import sys

import mido

midi = mido.MidiFile(sys.argv[1])

if "--intro" in sys.argv[2:]:
    intro = {"type": midi.type, "ticks": midi.ticks_per_beat, "tracks": len(midi.tracks), "tempo": [], "on": [],
             "off": [], "other": []}
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                intro["tempo"].append([tick, message.tempo])
            elif message.type == "note_on" and message.velocity > 0:
                intro["on"].append([tick, message.channel + 1, message.note, message.velocity])
            elif message.type in ("note_on", "note_off"):
                intro["off"].append([tick, message.channel + 1, message.note])
            elif message.type != "end_of_track":
                intro["other"].append(message.type)
    print(json.dumps(intro))
    sys.exit(0)
result = {"type": midi.type, "ticks": midi.ticks_per_beat, "conductor": {}, "lanes": []}

for index, track in enumerate(midi.tracks):
    tick = 0
    info = {"name": None, "instrument": None, "channels": [], "programs": [], "volume": [], "sustain": [],
            "notes": 0, "first_note": None, "other": []}
    conductor = {"tempo": [], "meter": [], "key": [], "zbau": [], "other": []}

    for message in track:
        tick += message.time
        kind = message.type

        if kind == "end_of_track":
            continue

        if index == 0:
            if kind == "set_tempo":
                conductor["tempo"].append([tick, message.tempo])
            elif kind == "time_signature":
                conductor["meter"].append([tick, "%d/%d" % (message.numerator, message.denominator)])
            elif kind == "key_signature":
                conductor["key"].append([tick, message.key])
            elif kind == "sequencer_specific" and bytes(message.data[:4]) == b"ZBAU":
                conductor["zbau"].append([tick, bytes(message.data[4:]).decode("utf-8")])
            else:
                conductor["other"].append(kind)
            continue

        if hasattr(message, "channel") and message.channel not in info["channels"]:
            info["channels"].append(message.channel)

        if kind == "track_name":
            info["name"] = message.name
        elif kind == "instrument_name":
            info["instrument"] = message.name
        elif kind == "program_change":
            info["programs"].append([tick, message.program])
        elif kind == "control_change" and message.control == 7:
            info["volume"].append([tick, message.value])
        elif kind == "control_change" and message.control == 64:
            info["sustain"].append([tick, message.value])
        elif kind == "note_on" and message.velocity > 0:
            info["notes"] += 1
            if info["first_note"] is None:
                info["first_note"] = tick
        elif kind in ("note_on", "note_off"):
            pass
        else:
            info["other"].append(kind)

    if index == 0:
        result["conductor"] = conductor
    else:
        result["lanes"].append(info)

print(json.dumps(result))
