/*
 * Makes the sound effects and two music loops from numeric recipes instead of recorded files.
 * Pluck fills in a basic note, Glide and Noisy return altered copies of it, and Sequence mixes
 * notes with start times in seconds into one clip. Make runs all the recipes on the first call of
 * Sounds, which keeps the resulting kit, and GiveSounds then assigns its clips to a SoundManager.
 */
#include "content/SoundKit.h"

#include "presentation/SoundManager.h"

#include "platform/audio/Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace content {
namespace {

using platform::ClipRecipe;
using platform::SequenceNote;
using platform::Waveform;

/// The pitch of a MIDI note number (69 is A4 at 440 Hz).
float Note(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

/// A struck or plucked note: a quick fade in, then the level falls away over `decay`.
ClipRecipe Pluck(const std::string& name, Waveform wave, float pitch, float length, float volume,
                 float decay) {
    // The end pitch and noise are not set here; they keep ClipRecipe's defaults unless Glide or
    // Noisy changes them.
    ClipRecipe r;
    r.name = name;
    r.waveform = wave;
    r.frequency = pitch;
    r.duration = length;
    r.attack = 0.002f;
    // Capped at half the length so that the fade-out fits short notes: 0.05 s gets 0.025 s, while
    // 0.3 s gets the full 0.03 s.
    r.release = std::min(0.03f, length / 2);
    r.volume = volume;
    r.decay = decay;
    return r;
}

// Takes the recipe by value, so the caller's copy is unchanged and calls can be nested, as in
// Noisy(Glide(Pluck(...))).
ClipRecipe Glide(ClipRecipe r, float to) {
    r.endFrequency = to;
    return r;
}

ClipRecipe Noisy(ClipRecipe r, float noise) {
    r.noise = noise;
    return r;
}

platform::AudioClip Sequence(const std::string& name, float length, const std::vector<SequenceNote>& notes) {
    return platform::SynthesiseSequence(name, length, notes);
}

/// The log's blip for one height of the stack: a pentatonic ladder from A4, about two octaves high.
platform::AudioClip LogSound(int height) {
    // Semitones above A4, one entry per height. The height is not checked, so it must be 0 to 11.
    // Height 5 gives 12 semitones, note 81, which is 880 Hz.
    static const int kLadder[] = {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27};
    const float pitch = Note(69 + kLadder[height]);
    // Two layers start together: a sine that slides up by 3 percent, and a quieter triangle an
    // octave higher that dies away sooner and sharpens the onset.
    return Sequence("log", 0.12f,
                    {{0, Glide(Pluck("log", Waveform::Sine, pitch, 0.09f, 0.3f, 0.04f), pitch * 1.03f)},
                     {0, Pluck("log", Waveform::Triangle, pitch * 2, 0.05f, 0.08f, 0.015f)}});
}

/// Chords of a loop, one a bar, as MIDI roots with their third and fifth above.
struct Chord {
    // The root is a MIDI note, but the third is an interval in semitones above it: 4 for major, 3
    // for minor. The fifth is not stored, as it is 7 semitones in both cases.
    int root;
    int third;
};

platform::AudioClip MenuLoop() {
    // A calm arpeggio over C, A minor, F and G at 96 beats a minute: four bars, ten seconds.
    const float beat = 60.0f / 96.0f;
    const Chord chords[] = {{48, 4}, {45, 3}, {41, 4}, {43, 4}};
    std::vector<SequenceNote> notes;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chords[bar];
        // A beat lasts 0.625 s and a bar 2.5 s, so bar 2, counted from 0, starts at 5 s.
        const float at = static_cast<float>(bar) * 4 * beat;
        // The bass sounds on the first and third beats. Each note lasts 1.6 beats, so it ends
        // before the next one begins two beats later.
        for (int b : {0, 2})
            notes.push_back({at + static_cast<float>(b) * beat,
                             Pluck("menu", Waveform::Triangle, Note(c.root), beat * 1.6f, 0.32f, 0.35f)});
        // Root, third, fifth and octave, one octave up; 19 is the fifth's 7 plus 12. For the C
        // chord that is 60, 64, 67, 72, and the loop below raises them by another octave.
        const int tones[] = {c.root + 12, c.root + 12 + c.third, c.root + 19, c.root + 24};
        const int pattern[] = {0, 1, 2, 3, 2, 1, 2, 1};
        // Eight half-beat steps fill the four beats of the bar. A note lasts 0.9 beat, longer than
        // a step, so neighbours overlap and the arpeggio sounds smooth.
        for (int e = 0; e < 8; ++e)
            notes.push_back(
                {at + static_cast<float>(e) * beat / 2,
                 Pluck("menu", Waveform::Sine, Note(tones[pattern[e]] + 12), beat * 0.9f, 0.16f, 0.16f)});
    }
    // Four bars of four beats make 16. Adding a bar means changing this length too, or the clip
    // would no longer match the notes.
    return Sequence("menu_music", 16 * beat, notes);
}

platform::AudioClip RaceLoop() {
    // A driving loop over A minor, F, C and G at 132 beats a minute: kick, off-beat hats, a bass in eighths
    // and a short lead; four bars, about seven seconds.
    const float beat = 60.0f / 132.0f;
    const Chord chords[] = {{45, 3}, {41, 4}, {48, 4}, {43, 4}};
    const int lead[] = {81, 84, 86, 84, 81, 79, 76, 79};  // A5 C6 D6 C6 A5 G5 E5 G5, one a beat
    std::vector<SequenceNote> notes;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chords[bar];
        const float at = static_cast<float>(bar) * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            const float t = at + static_cast<float>(b) * beat;
            // The kick is a sine falling from 130 to 45 Hz on each beat; the hat follows half a
            // beat later as a very short burst with full noise.
            notes.push_back({t, Glide(Pluck("race", Waveform::Sine, 130, 0.14f, 0.42f, 0.05f), 45)});
            notes.push_back(
                {t + beat / 2, Noisy(Pluck("race", Waveform::Sine, 8000, 0.04f, 0.09f, 0.012f), 1)});
        }
        for (int e = 0; e < 8; ++e) {
            // The bass plays an octave below the root and jumps up to it on every fourth eighth.
            // For root 45 the bar runs 33, 33, 33, 45, twice.
            const int pitch = c.root - 12 + (e % 4 == 3 ? 12 : 0);
            notes.push_back({at + static_cast<float>(e) * beat / 2,
                             Pluck("race", Waveform::Triangle, Note(pitch), beat * 0.45f, 0.3f, 0.12f)});
        }
        // The lead is heard only in bars 1 and 3, counted from 0. Halving the bar number picks its
        // half of the tune: bar 1 plays entries 0 to 3, bar 3 entries 4 to 7.
        if (bar % 2 == 1)
            for (int n = 0; n < 4; ++n)
                notes.push_back({at + static_cast<float>(n) * beat,
                                 Pluck("race", Waveform::Triangle, Note(lead[(bar / 2) * 4 + n]), beat * 0.8f,
                                       0.14f, 0.18f)});
    }
    return Sequence("race_music", 16 * beat, notes);
}

SoundKit Make() {
    SoundKit k;
    // The braced recipes here give their values by position, so they depend on the order of
    // ClipRecipe's fields, unlike Pluck, which sets them by name.
    k.win = platform::Synthesise({"win", Waveform::Triangle, 520, 1040, 0.6f, 0.01f, 0.2f, 0, 0.6f});
    k.lost = platform::Synthesise({"lost", Waveform::Square, 330, 160, 0.6f, 0.01f, 0.25f, 0, 0.4f});
    k.coin = platform::Synthesise({"coin", Waveform::Sine, 1320, 1760, 0.12f, 0.002f, 0.06f, 0, 0.5f});
    k.click = platform::Synthesise({"button", Waveform::Sine, 880, -1, 0.05f, 0.002f, 0.03f, 0, 0.4f});
    k.rewarded =
        platform::Synthesise({"rewarded", Waveform::Triangle, 660, 990, 0.3f, 0.005f, 0.1f, 0, 0.5f});

    // The axe biting the wood: a click of noise and a low knock falling in pitch.
    k.chop = Sequence("scrape", 0.12f,
                      {{0, Noisy(Pluck("scrape", Waveform::Sine, 2000, 0.04f, 0.3f, 0.012f), 1)},
                       {0, Glide(Pluck("scrape", Waveform::Triangle, 220, 0.11f, 0.42f, 0.035f), 110)}});
    // Two racers colliding: a heavy thump under a crack.
    k.knock =
        Sequence("knife_hit", 0.24f,
                 {{0, Noisy(Glide(Pluck("knife_hit", Waveform::Square, 160, 0.22f, 0.4f, 0.07f), 55), 0.35f)},
                  {0, Noisy(Pluck("knife_hit", Waveform::Sine, 3000, 0.03f, 0.25f, 0.01f), 1)}});
    k.step = platform::Synthesise(
        Noisy(Glide(Pluck("step", Waveform::Triangle, 300, 0.07f, 0.38f, 0.025f), 240), 0.25f));
    // A rising C major chord, C5 E5 G5 C6, with notes 0.06 s apart. The last one ends at 0.43 s,
    // within the clip's 0.45 s.
    k.stair = Sequence("stair", 0.45f,
                       {{0, Pluck("stair", Waveform::Sine, Note(72), 0.25f, 0.26f, 0.12f)},
                        {0.06f, Pluck("stair", Waveform::Sine, Note(76), 0.25f, 0.26f, 0.12f)},
                        {0.12f, Pluck("stair", Waveform::Sine, Note(79), 0.25f, 0.26f, 0.12f)},
                        {0.18f, Pluck("stair", Waveform::Sine, Note(84), 0.25f, 0.3f, 0.15f)}});
    std::vector<SequenceNote> clatter;
    // Each pair is a start time and a pitch. The gaps widen as the pitch drops, like something
    // settling, and the last tap ends at 0.30 s of 0.32 s.
    const float taps[][2] = {{0, 520}, {0.04f, 430}, {0.09f, 380}, {0.15f, 300}, {0.22f, 250}};
    for (const auto& t : taps)
        clatter.push_back({t[0], Noisy(Pluck("spill", Waveform::Triangle, t[1], 0.08f, 0.3f, 0.03f), 0.5f)});
    k.spill = Sequence("spill", 0.32f, clatter);
    k.start =
        Sequence("start", 0.3f,
                 {{0, Pluck("start", Waveform::Triangle, Note(79), 0.12f, 0.34f, 0.06f)},
                  {0.08f, Glide(Pluck("start", Waveform::Triangle, Note(86), 0.2f, 0.36f, 0.1f), Note(91))}});
    // Two rising notes, while place_down below uses two falling ones, so the direction of the
    // change can be heard.
    k.placeUp = Sequence("place_up", 0.22f,
                         {{0, Pluck("place_up", Waveform::Sine, Note(88), 0.1f, 0.26f, 0.05f)},
                          {0.07f, Pluck("place_up", Waveform::Sine, Note(93), 0.14f, 0.28f, 0.07f)}});
    k.placeDown = Sequence("place_down", 0.24f,
                           {{0, Pluck("place_down", Waveform::Triangle, Note(81), 0.1f, 0.22f, 0.05f)},
                            {0.08f, Pluck("place_down", Waveform::Triangle, Note(76), 0.15f, 0.22f, 0.07f)}});
    std::vector<SequenceNote> bell;
    // All four notes start at 0 and sound as one chord. Each has a volume of only 0.17, so
    // together they add up to at most 0.68.
    for (int n : {84, 88, 91, 96})
        bell.push_back({0, Pluck("finish", Waveform::Sine, Note(n), 0.8f, 0.17f, 0.3f)});
    k.finish = Sequence("finish", 0.8f, bell);
    // The count must match the number of entries in LogSound's ladder, which is indexed by h.
    for (int h = 0; h < 12; ++h) k.logs.push_back(LogSound(h));
    k.menuMusic = MenuLoop();
    k.raceMusic = RaceLoop();
    return k;
}

}  // namespace

const SoundKit& Sounds() {
    // Built on the first call, which bears the cost of synthesising everything; later calls return
    // the same kit. The language makes sure that concurrent first calls build it only once.
    static const SoundKit kit = Make();
    return kit;
}

// Some names differ between the two sides: click goes to button, chop to ScrapeSound and knock to
// KnifeHit. A new clip needs a field in SoundKit, a recipe in Make and a line here.
void GiveSounds(Halvarin::SoundManager& sound, const SoundKit& kit) {
    sound.winSound = kit.win;
    sound.lostSound = kit.lost;
    sound.coinSound = kit.coin;
    sound.button = Halvarin::SoundClip(kit.click);
    sound.rewarded = Halvarin::SoundClip(kit.rewarded);
    sound.ScrapeSound = kit.chop;
    sound.KnifeHit = kit.knock;
    sound.logSounds = kit.logs;
    sound.stepSound = kit.step;
    sound.stairSound = kit.stair;
    sound.spillSound = kit.spill;
    sound.startSound = kit.start;
    sound.placeUpSound = kit.placeUp;
    sound.placeDownSound = kit.placeDown;
    sound.finishSound = kit.finish;
    sound.menuMusic = kit.menuMusic;
    sound.raceMusic = kit.raceMusic;
}

}  // namespace content
