#!/usr/bin/env python3
"""Synthesises the app's sound effects and encodes them as MP3 under assets/sfx/.

The sounds are ours: plain additive and noise synthesis, seeded, so a run gives the same audio.
Only the file names bind (the audio service plays them by name). Needs `lame` (Debian: lame).

    tools/generate_sfx.py            # writes every file
    tools/generate_sfx.py --check    # exits 1 when a file is missing
"""

import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "assets"))


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def envelope(n, attack, decay):
    """Linear attack then exponential decay, in seconds."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (decay * RATE)))
    return out


def tone(freq, seconds, attack=0.005, decay=0.2, partials=((1, 1.0),), glide=0.0):
    n = int(seconds * RATE)
    env = envelope(n, attack, decay)
    out = []
    phase = [0.0] * len(partials)
    for i in range(n):
        f = freq * (1 + glide * i / n)
        s = 0.0
        for k, (mult, amp) in enumerate(partials):
            phase[k] += 2 * math.pi * f * mult / RATE
            s += amp * math.sin(phase[k])
        out.append(s * env[i])
    return out


def noise(seconds, rng, attack=0.001, decay=0.05, lowpass=0.5):
    n = int(seconds * RATE)
    env = envelope(n, attack, decay)
    out, prev = [], 0.0
    for i in range(n):
        prev = prev + lowpass * (rng.uniform(-1, 1) - prev)
        out.append(prev * env[i])
    return out


def mix(*layers):
    """Each layer is (offset seconds, samples, gain)."""
    length = max(int(off * RATE) + len(s) for off, s, _ in layers)
    out = [0.0] * length
    for off, samples, gain in layers:
        start = int(off * RATE)
        for i, v in enumerate(samples):
            out[start + i] += v * gain
    return out


def normalise(samples, peak=0.85):
    top = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / top for v in samples]


def click(rng, freq=2400, seconds=0.03):
    return mix((0, noise(seconds, rng, decay=0.006, lowpass=0.9), 0.7),
               (0, tone(freq, seconds, attack=0.0005, decay=0.008), 0.6))


def coin_ring(freq, seconds=0.6):
    return tone(freq, seconds, attack=0.001, decay=0.18,
                partials=((1, 1.0), (2.76, 0.5), (5.4, 0.25), (8.9, 0.12)))


def make_sounds():
    sounds = {}

    rng = random.Random(1)
    flips = [(i * 0.07, coin_ring(3200 + 150 * (i % 3), 0.08), 0.5 * (1 - i / 14)) for i in range(12)]
    sounds["sfx/flipping-coin.mp3"] = mix(*flips, (0, noise(0.9, rng, decay=0.4, lowpass=0.05), 0.15))

    rng = random.Random(2)
    sounds["sfx/drop-coin.mp3"] = mix((0, noise(0.04, rng, decay=0.01), 0.8), (0, coin_ring(2600, 0.7), 0.7),
                                      (0.12, coin_ring(2650, 0.4), 0.35), (0.2, coin_ring(2700, 0.25), 0.15))

    rng = random.Random(3)
    clicks, t, gap = [], 0.0, 0.035
    while t < 2.6:
        clicks.append((t, click(rng, 2000 + rng.randint(-80, 80)), 1.0 - t / 3.0))
        t += gap
        gap *= 1.06
    sounds["sfx/wheel-spin-click-slow-down.mp3"] = mix(*clicks)

    rng = random.Random(4)
    sounds["sfx/generated/wheel_tick_crisp.mp3"] = mix((0, click(rng, 3100, 0.04), 1.0), (0, silence(0.06), 0))

    arcade = [(i * 0.09, tone(f, 0.18, decay=0.08, partials=((1, 1), (3, 0.3), (5, 0.15))), 0.8)
              for i, f in enumerate((523.25, 659.25, 783.99, 1046.5))]
    arcade.append((0.36, tone(1046.5, 0.6, decay=0.3, partials=((1, 1), (2, 0.4), (3, 0.2))), 0.9))
    sounds["sfx/generated/wheel_winner_arcade.mp3"] = mix(*arcade)

    rng = random.Random(5)
    rattles, t = [], 0.0
    for _ in range(14):
        rattles.append((t, mix((0, noise(0.05, rng, decay=0.012, lowpass=0.6), 1.0),
                                (0, tone(rng.uniform(700, 1400), 0.05, decay=0.01), 0.4)),
                        rng.uniform(0.4, 1.0) * (1 - t / 1.3)))
        t += rng.uniform(0.03, 0.11)
    sounds["sfx/dice-roll.mp3"] = mix(*rattles)

    rng = random.Random(6)
    sounds["sfx/duel-hit.mp3"] = mix((0, noise(0.25, rng, decay=0.06, lowpass=0.3), 1.0),
                                     (0, tone(110, 0.3, decay=0.08, glide=-0.5), 0.9))

    sounds["sfx/duel-score.mp3"] = mix((0, tone(880, 0.15, decay=0.08, partials=((1, 1), (2, 0.3))), 0.8),
                                       (0.1, tone(1318.5, 0.35, decay=0.15, partials=((1, 1), (2, 0.3))), 0.8))

    rng = random.Random(7)
    sounds["sfx/generated/bracket_card_clash.mp3"] = mix(
        (0, noise(0.3, rng, decay=0.08, lowpass=0.7), 0.9), (0, tone(220, 0.3, decay=0.1, glide=-0.3), 0.6),
        (0.01, coin_ring(1800, 0.3), 0.25))

    sounds["sfx/generated/bracket_advance.mp3"] = mix(
        (0, tone(392, 0.5, decay=0.25, glide=0.5, partials=((1, 1), (2, 0.25))), 0.8),
        (0.12, tone(784, 0.3, decay=0.12), 0.4))

    fanfare = [(t, tone(f, d, decay=d * 0.6, partials=((1, 1), (2, 0.5), (3, 0.3), (4, 0.15))), 0.7)
               for t, f, d in ((0, 523.25, 0.16), (0.16, 523.25, 0.16), (0.32, 523.25, 0.16),
                               (0.48, 659.25, 0.5), (0.8, 783.99, 0.3), (1.05, 1046.5, 0.9))]
    sounds["sfx/generated/bracket_champion_fanfare.mp3"] = mix(*fanfare)

    garden = [(i * 0.11, tone(f, 0.7, decay=0.35, partials=((1, 1), (2, 0.2))), 0.6)
              for i, f in enumerate((523.25, 587.33, 659.25, 783.99, 880.0))]
    rng = random.Random(8)
    garden.append((0, noise(1.2, rng, attack=0.3, decay=0.5, lowpass=0.02), 0.2))
    sounds["sfx/generated/adventure_reveal_garden.mp3"] = mix(*garden)

    city = [(i * 0.08, tone(f, 0.35, decay=0.12, partials=((1, 1), (3, 0.35), (5, 0.2))), 0.6)
            for i, f in enumerate((392.0, 493.88, 587.33, 783.99))]
    city.append((0.32, tone(98, 0.6, decay=0.25), 0.7))
    sounds["sfx/generated/adventure_reveal_city.mp3"] = mix(*city)

    rng = random.Random(9)
    sounds["sfx/generated/gridlet_place_tile.mp3"] = mix((0, noise(0.06, rng, decay=0.015, lowpass=0.4), 0.8),
                                                          (0, tone(620, 0.12, decay=0.03), 0.6))

    sounds["sfx/generated/gridlet_correct_chime.mp3"] = mix(
        (0, tone(1046.5, 0.5, decay=0.2, partials=((1, 1), (2.4, 0.3))), 0.7),
        (0.07, tone(1568, 0.5, decay=0.2, partials=((1, 1), (2.4, 0.3))), 0.6))

    bloom = [(i * 0.06, tone(f, 1.1, attack=0.02, decay=0.5, partials=((1, 1), (2, 0.3))), 0.45)
             for i, f in enumerate((261.63, 329.63, 392.0, 523.25, 659.25, 783.99, 1046.5))]
    sounds["sfx/generated/gridlet_complete_bloom.mp3"] = mix(*bloom)

    return {name: normalise(s) for name, s in sounds.items()}


def write_mp3(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "s.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in samples))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", "--noreplaygain", "-t", wav, path], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    sounds = make_sounds()
    if args.check:
        missing = [n for n in sounds if not os.path.isfile(os.path.join(ROOT, n))]
        for n in missing:
            print("missing", n)
        return 1 if missing else 0
    for name, samples in sorted(sounds.items()):
        write_mp3(os.path.join(ROOT, name), samples)
        print("wrote", name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
