// Commands of CModZalk, and a whole patch that must sound the same whether its settings came
// before or after a change of sample rate.
#include "BancModZalk.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace moteur;
using A = AccesTestModZalk;

// A record with every field set to something a command could misread.
ParamModZalk RecordPlein() {
    // Each field gets a value away from its default, so a command that reads a field it should not
    // would change what the engine then renders.
    ParamModZalk p;
    p.FreqEch = 22050.0f;
    p.NbrCanaux = 1;
    p.NbrNotesRelease = 1;
    p.NbrPolyphonie = 2;
    p.Etat = 3;
    p.Note = 70;
    p.Velocite = 50;
    p.TempsAttaque = p.TempsDecay = p.TempsRelease = p.TempsSlop = 200.0f;
    p.Volume = p.Niveau = p.Gain = p.Dry = p.Wet = -20.0f;
    p.Index = p.Canal = p.Pas = 1;
    p.Range = p.RangeAccord = p.ChoixKeyb = p.ChoixSeq = p.TypeFiltre = 2;
    p.Width = p.Tune = p.Transpose = p.Accord = p.PitchBend = p.Molette = 0.3f;
    p.Frequence = 300.0f;
    p.Polyphonie = 0;
    p.RoutageVca = p.Clip = p.SyncOn = 1;
    p.GainGauche = p.GainDroite = 0.1f;
    p.Rate = 3.0f;
    // Every amount is 0.7, so a command that wrongly takes any of them applies a non-zero
    // modulation depth.
    for (float& a : p.Amount) {
        a = 0.7f;
    }
    return p;
}

// An engine playing a chord through oscillator 1 and amplifier 1.
std::unique_ptr<CModZalk> Accord() {
    // Four voices and three held notes leave one voice free; two engines built this way render the
    // same samples, which makes one a reference for the other.
    auto m = Moteur();
    Instrument(*m);
    Commande(*m, kCmdNbrVoix, [](ParamModZalk& p) { p.NbrPolyphonie = 4; });
    for (int64_t n : {60, 64, 67}) {
        NoteOn(*m, n);
    }
    return m;
}

TEST(ModZalkCommandes, UnknownCodesChangeNothing) {
    auto m = Accord();
    auto temoin = Accord();
    ParamModZalk p = RecordPlein();
    // Codes the engine does not handle, including negatives and far beyond the range: each must
    // return 0 with the full record above.
    for (int64_t code : {-1, 0,  10, 11, 12, 13, 14, 15, 25, 32,  33,  35,  40,  50,  55,  59,
                         62, 63, 69, 71, 72, 74, 79, 91, 95, 106, 111, 113, 122, 127, 138, 1000}) {
        EXPECT_EQ(m->Parametrage(p, code), 0) << code;
    }
    // The twin got no commands, so equal left and right channels over 100 blocks show that no
    // unknown code touched any module's state.
    const Rendu a = Rend(*m, 100), b = Rend(*temoin, 100);
    EXPECT_EQ(a.G, b.G);
    EXPECT_EQ(a.D, b.D);
}

TEST(ModZalkCommandes, TheRateCommandReadsTheRateAlone) {
    auto m = Accord();
    auto temoin = Accord();
    ParamModZalk plein = RecordPlein();
    plein.FreqEch = 48000.0f;
    // The whole record goes with the rate command while the twin gets a default record holding
    // only the rate; equal renders show that only FreqEch was read.
    m->Parametrage(plein, kCmdFreqEch);
    Commande(*temoin, kCmdFreqEch, [](ParamModZalk& p) { p.FreqEch = 48000.0f; });
    // Rates that are not positive are ignored.
    for (float f : {0.0f, -44100.0f, std::nanf("")}) {
        // Zero, a negative rate and NaN each follow 48000 Hz; if any were taken, the two engines
        // would no longer share a rate and the renders would differ.
        Commande(*m, kCmdFreqEch, [&](ParamModZalk& p) { p.FreqEch = f; });
    }
    // The same notes are struck on both engines after the change, so each starts these voices at
    // its current rate.
    for (int64_t n : {60, 64, 67}) {
        NoteOn(*m, n);
        NoteOn(*temoin, n);
    }
    EXPECT_EQ(Rend(*m, 100).G, Rend(*temoin, 100).G);
}

TEST(ModZalkCommandes, OscillatorTuningClampsItsIndicesAndWritesTheWidthBack) {
    auto m = Moteur();
    // Builds a fixed tuning record, lets the lambda override fields, sends command 16 and returns
    // the record, so the test can read what the command wrote back into it.
    const auto accorde = [&](std::function<void(ParamModZalk&)> f) {
        ParamModZalk p;
        p.Index = 0;
        p.Range = 3;
        p.Transpose = 0.5f;
        p.Accord = 0.5f;
        p.Tune = 1.0f;
        p.Width = 0.3f;
        p.SuiviClavier = 1;
        f(p);
        m->Parametrage(p, 16);
        return p;
    };
    // Widths are held within 0..0.5, and the held value is written back both into the record and
    // into the oscillator: 0.7 becomes 0.5, -0.2 becomes 0.
    EXPECT_EQ(accorde([](ParamModZalk& p) { p.Width = 0.7f; }).Width, 0.5f);
    EXPECT_EQ(A::Largeur(*m, 0), 0.5f);
    EXPECT_EQ(accorde([](ParamModZalk& p) { p.Width = -0.2f; }).Width, 0.0f);
    accorde([](ParamModZalk& p) {
        p.Index = 12; // oscillator 9
        p.Width = 0.25f;
    });
    EXPECT_EQ(A::Largeur(*m, 8), 0.25f);
    // A negative index is held at 0: oscillator 1 takes the default width 0.3.
    accorde([](ParamModZalk& p) { p.Index = -4; });
    EXPECT_EQ(A::Largeur(*m, 0), 0.3f);

    // Footage: x1/1024 puts the oscillator in low-frequency mode; an unknown code keeps the tune
    // factor and takes the transpose ratio alone.
    accorde([](ParamModZalk& p) { p.Accord = 19.0f / 24.0f; });
    // Positions map onto a 25-entry table whose centre, entry 12, is unison: 19/24 lands on entry
    // 19, seven semitones up, a ratio of about 1.4983.
    const float huitPieds = A::FacteurGrossier(*m, 0);
    EXPECT_NEAR(huitPieds, std::pow(2.0f, 7.0f / 12.0f), 1e-6f);
    EXPECT_EQ(A::ModeLfo(*m, 0), 0);
    accorde([](ParamModZalk& p) {
        p.Accord = 19.0f / 24.0f;
        p.Range = 0;
    });
    // Range 0 divides that same ratio by 1024 and sets the oscillator to low-frequency mode.
    EXPECT_EQ(A::FacteurGrossier(*m, 0), huitPieds / 1024.0f);
    EXPECT_EQ(A::ModeLfo(*m, 0), 1);
    accorde([](ParamModZalk& p) {
        p.Range = 7;
        p.Tune = 3.0f;
        p.Transpose = 14.0f / 24.0f;
        p.RangeAccord = 1;
    });
    // Range 7 is no known code: Tune 3 is not taken, the tune factor and the low-frequency mode
    // stay as the previous call left them, and RangeAccord 1 reads 14/24 as entry 14 of the
    // octave-and-fourth table, a ratio of 2.
    EXPECT_EQ(A::FacteurGrossier(*m, 0), 2.0f); // octave-and-fourth steps: entry 14
    EXPECT_EQ(A::FacteurAccord(*m, 0), 1.0f);
    EXPECT_EQ(A::ModeLfo(*m, 0), 1);

    // Positions outside 0..1 (or undefined) are held within the 25-entry tables.
    const struct {
        float Position;
        float Ratio;
    } cas[] = {{2.0f, 2.0f}, {1.0f, 2.0f}, {-1.0f, 0.5f}, {std::nanf(""), 0.5f}, {1e30f, 2.0f}};
    for (const auto& c : cas) {
        accorde([&](ParamModZalk& p) { p.Transpose = c.Position; });
        EXPECT_EQ(A::FacteurGrossier(*m, 0), c.Ratio) << c.Position;
        accorde([&](ParamModZalk& p) { p.Accord = c.Position; });
        EXPECT_EQ(A::FacteurGrossier(*m, 0), c.Ratio) << c.Position;
    }
}

TEST(ModZalkCommandes, RecordsReachTheirModulesAsTheCommandsSay) {
    auto m = Moteur();
    // Filter amounts: the last two cross.
    Commande(*m, 42, [](ParamModZalk& p) {
        for (int k = 0; k < 5; ++k) {
            p.Amount[k] = static_cast<float>(k + 1);
        }
    });
    const float* amounts = A::AmountsFiltre(*m);
    EXPECT_EQ(std::vector<float>(amounts, amounts + 5), (std::vector<float>{1, 2, 3, 5, 4}));

    // One delay dry gain for both buses: the last command's.
    Commande(*m, 73, [](ParamModZalk& p) { p.Dry = -6.0f; });
    Commande(*m, 80, [](ParamModZalk& p) { p.Dry = -20.0f; });
    EXPECT_FLOAT_EQ(A::DryDelai(*m), 0.1f);

    // Sequencer rows: the sequencer runs while any oscillator or filter takes one.
    const CSequenceur& seq = A::Sequenceur(*m);
    // Sends a sequencer row choice for oscillator 3 (code 96) or filter 3 (code 100).
    const auto rangee = [&](int64_t code, int64_t choix) {
        Commande(*m, code, [&](ParamModZalk& p) {
            p.ChoixSeq = choix;
            p.Index = 3;
        });
    };
    rangee(96, 1);
    EXPECT_EQ(seq.OnOff(), 1);
    // Choosing row 2 while already running only stores it. The filter then takes row 4 and gives
    // it up, and the sequencer keeps running while the oscillator still holds row 2. It stops only
    // when the oscillator also chooses 0.
    rangee(96, 2); // stores only
    rangee(100, 4);
    rangee(100, 0);
    EXPECT_EQ(seq.OnOff(), 1);
    rangee(96, 0);
    EXPECT_EQ(seq.OnOff(), 0);

    // Go to step: the step, then the output-4 row.
    Commande(*m, 89, [](ParamModZalk& p) {
        p.Pas = 5;
        p.Canal = 1;
    });
    EXPECT_EQ(m->GetPasSequenceur(), 5);
}

TEST(ModZalkCommandes, WheelAndPadsGlideIntoTheirOutputsWhileReferenced) {
    auto m = Moteur();
    const BufferAudio* molette = m->RechercheAdresseSortie(83, 0);
    const BufferAudio* pad = m->RechercheAdresseSortie(120, 0);
    // The wheel has one output buffer: asking for instance 17 gives the same address as instance
    // 0.
    EXPECT_EQ(molette, m->RechercheAdresseSortie(83, 17));
    Commande(*m, 37, [](ParamModZalk& p) { p.Molette = 0.6f; });
    Commande(*m, 38, [](ParamModZalk& p) { p.Amount[3] = -0.4f; });
    Rend(*m, 1);
    // One step per block with the 0.1 ms coefficient.
    const float k = 1.0f - std::exp(-1.0f / 4.41f);
    EXPECT_NEAR(molette->Echantillons[0], 0.6f * k, 1e-6f);
    EXPECT_EQ(molette->Echantillons[43], molette->Echantillons[0]);
    Rend(*m, 100);
    EXPECT_NEAR(molette->Echantillons[0], 0.6f, 1e-6f);
    EXPECT_NEAR(pad->Echantillons[0], -0.4f, 1e-6f);
}

// ---- A whole patch across a change of sample rate ----

// Settings of a patch that uses every rate-dependent module: envelopes, LFOs with delay and
// fade, noise filters, sample-and-hold glide, followers, ring modulator (high quality),
// frequency shifter, formant filter, sequencer with smoothing and trigger length, trigger delay,
// amplifiers with clip, mixer with clip, ladder and biquad filters, both buses with filter banks,
// the chorus or the phaser and the delays.
void Reglages(CModZalk& m, bool chorus) {
    Commande(m, 128, [](ParamModZalk& p) { p.Tune = 0.1f; });
    Commande(m, 121, [](ParamModZalk& p) { p.Tune = 0.3f; });
    NbrVoix(m, 4);
    SuiviChromatique(m);
    Commande(m, kCmdGlide, [](ParamModZalk& p) {
        p.RoutageVca = 1;
        p.Portamento = 30.0f;
        p.RetriggClavier = 1;
    });
    // Eight envelope commands with attacks from 4 to 11 ms, so that each envelope differs from the
    // others.
    for (int64_t code = 2; code <= 9; ++code) {
        Commande(m, code, [&](ParamModZalk& p) {
            p.TempsAttaque = 2.0f + static_cast<float>(code);
            p.TempsSlop = 5.0f;
            p.TempsDecay = 40.0f;
            p.TempsRelease = 60.0f;
            p.NiveauSlop = 0.8f;
            p.NiveauSustain = 0.6f;
            p.RetriggEnveloppe = 1;
        });
    }
    RegleOscillateur(m, 0);
    // Oscillator 2 is detuned by 1.003 against oscillator 1.
    RegleOscillateur(m, 1, 1.003f);
    Commande(m, 17, [](ParamModZalk& p) {
        p.TypeFiltre = 12; // ladder low-pass
        p.Frequence = 1200.0f;
        p.Resonance = 5.0f;
        p.ValeurBrute = 0.4f;
        p.ChoixKeyb = 1;
    });
    Commande(m, 18, [](ParamModZalk& p) {
        p.TypeFiltre = 7; // band-pass
        p.Frequence = 900.0f;
        p.Resonance = 3.0f;
    });
    Commande(m, 42, [](ParamModZalk& p) {
        p.Amount[0] = 0.2f;
        p.Amount[1] = 0.1f;
    });
    // All four mixer channels at -3 dB, with only channel 0 clipping.
    for (int64_t c = 0; c < 4; ++c) {
        Commande(m, 21, [&](ParamModZalk& p) {
            p.Canal = c;
            p.Niveau = -3.0f;
            p.Clip = c == 0 ? 1 : 0;
        });
    }
    Commande(m, 22, [](ParamModZalk& p) {
        p.Canal = 0;
        p.Niveau = 0.2f;
    });
    // k = 1 and 2 set each of a pair of instances: amplifiers, filter amounts, LFOs with an 80 ms
    // delay and a 40 ms fade, and followers with glide, the second one clipping.
    for (int64_t k = 1; k <= 2; ++k) {
        Commande(m, 65 + k, [](ParamModZalk& p) {
            p.Volume = -2.0f;
            p.Clip = 1;
        });
        Commande(m, 47 + k, [](ParamModZalk& p) { p.Amount[0] = 0.3f; });
        Commande(m, 82 + k, [&](ParamModZalk& p) {
            p.Rate = 2.5f * static_cast<float>(k);
            p.WidthLfo = 0.4f;
            p.DelaiLfo = 80.0f;
            p.FadeLfo = 40.0f;
        });
        Commande(m, 117 + k, [&](ParamModZalk& p) {
            p.Rate = 7.0f;
            p.Portamento = 12.0f;
            p.Clip = k == 2 ? 1 : 0;
            p.Amount[0] = 0.5f;
        });
    }
    Commande(m, 46, [](ParamModZalk& p) {
        p.Index = 0;
        p.Amount[0] = 0.05f;
    });
    Commande(m, 70, [](ParamModZalk& p) {
        p.FreqPasseBas = 2000.0f;
        p.FreqPasseHaut = 200.0f;
    });
    Commande(m, 68, [](ParamModZalk& p) {
        p.TempsDelaiTrigg[0] = 20.0f;
        p.TempsDelaiTrigg[1] = 40.0f;
        p.ModeDelaiTrigg = 1;
    });
    Commande(m, 114, [](ParamModZalk& p) {
        p.TempsAttaque = 5.0f;
        p.Seuil = -20.0f;
        p.Etat = 1;
    });
    Commande(m, 120, [](ParamModZalk& p) {
        p.Rate = 300.0f;
        p.Niveau = 0.7f;
        p.Etat = 1; // high quality
        p.Amount[0] = 0.3f;
        p.Amount[1] = 0.2f;
    });
    Commande(m, 130, [](ParamModZalk& p) {
        p.Rate = 40.0f;
        p.Niveau = 0.3f;
        p.Range = 2;
        p.Amount[0] = 0.5f;
    });
    // Four bands at 400, 800, 1200 and 1600 Hz.
    for (int64_t b = 0; b < 4; ++b) {
        Commande(m, 129, [&](ParamModZalk& p) {
            p.Canal = b;
            p.Frequence = 400.0f * static_cast<float>(b + 1);
            p.Gain = 6.0f;
            p.Resonance = 4.0f;
            p.Amount[0] = 0.1f;
        });
    }
    Commande(m, 137, [](ParamModZalk& p) {
        p.ValeurBrute = 0.45f;
        p.Amount[3] = 0.5f;
    });
    // Eight steps, each pointing to the next, with step 7 going back to 0.
    for (int64_t s = 0; s < 8; ++s) {
        Commande(m, 85, [&](ParamModZalk& p) {
            p.Pas = s;
            p.SortiePas[0] = 0.25f * static_cast<float>(s % 4) - 0.5f;
            p.SortiePas[1] = 0.1f * static_cast<float>(s);
            p.AttentePas = 1;
            p.SuivantPas = (s + 1) % 8;
        });
    }
    Commande(m, 86, [](ParamModZalk& p) {
        p.Rate = 6.0f;
        p.Lissage[0] = 20.0f;
        p.Lissage[1] = 5.0f;
        p.TempsSustain = 60.0f;
    });
    for (int64_t b = 0; b < 2; ++b) {
        patchs::Bus(m, b, true); // every band, delay, chorus, the chorus-or-phaser switch
        Commande(m, 131 + b, [](ParamModZalk& p) {
            p.Type = 12;
            p.Sweep = 800.0f;
            p.RateEffet = 0.5f;
            p.Profondeur = 0.6f;
            p.Resonance = 0.5f;
            p.ProfStereo = 0.5f;
            p.Wet = -3.0f;
        });
    }
    // Code 133 switches between the chorus and the phaser.
    Commande(m, 133, [&](ParamModZalk& p) { p.Etat = chorus ? 1 : 0; });
    Pan(m, 0.9f, 0.6f, 0.5f, 0.8f);
    Commande(m, 136, [](ParamModZalk& p) {
        p.Tune = 1.0f;
        p.Niveau = -3.0f;
    });
}

// The cables of that patch, the sequencer's start and a few notes.
void Cables(CModZalk& m) {
    // Pairs of (output, input) handed to ValideConnection in order.
    const std::pair<int64_t, int64_t> cables[] = {
        {0, 100},   {6, 101},  {92, 102}, {57, 84},   {45, 183}, {152, 187}, {153, 201}, {156, 132},
        {46, 133},  {57, 89},  {94, 0},   {51, 80},   {150, 81}, {88, 177},  {0, 169},   {138, 200},
        {104, 202}, {52, 186}, {77, 144}, {86, 138},  {77, 136}, {77, 137},  {99, 116},  {6, 149},
        {108, 139}, {105, 11}, {89, 103}, {141, 104}, {45, 171}, {117, 82},  {84, 134}};
    for (const auto& [o, i] : cables) {
        m.ValideConnection(o, i);
    }
    // Code 87 takes no field; here it starts the sequencer.
    Commande(m, 87, [](ParamModZalk&) {});
}

Rendu Joue(CModZalk& m) {
    Rendu r;
    for (int64_t n : {57, 61, 64}) {
        NoteOn(m, n, 90);
    }
    Rendu tenu = Rend(m, 600);
    // This note comes after three are held on four voices. Note 57 is released right after it.
    NoteOn(m, 68, 110); // a fourth voice, gliding
    NoteOff(m, 57);
    Rendu suite = Rend(m, 400);
    NoteOff(m, -1);
    Rendu fin = Rend(m, 300);
    // The three parts are joined, so each channel holds 1300 blocks in playing order.
    for (const Rendu* x : {&tenu, &suite, &fin}) {
        r.G.insert(r.G.end(), x->G.begin(), x->G.end());
        r.D.insert(r.D.end(), x->D.begin(), x->D.end());
    }
    return r;
}

TEST(ModZalkFreqEch, APatchSetUpAt44100HzThenMovedTo48kHzSoundsAsOneSetUpAt48kHz) {
    for (bool chorus : {true, false}) {
        SCOPED_TRACE(chorus ? "chorus" : "phaser");
        auto avant = Moteur(44100.0f);
        Reglages(*avant, chorus);
        // The rate changes after every setting and before the cables. The other engine is built at
        // 48000 Hz from the start, and both then get the same settings and cables.
        Commande(*avant, kCmdFreqEch, [](ParamModZalk& p) { p.FreqEch = 48000.0f; });
        Cables(*avant);
        auto apres = Moteur(48000.0f);
        Reglages(*apres, chorus);
        Cables(*apres);
        const Rendu a = Joue(*avant), b = Joue(*apres);
        // Requires real sound, so that the equality below is not one between two silences.
        ASSERT_GT(fluxtest::rms(a.G), 0.01);
        size_t differents = 0;
        for (size_t i = 0; i < a.G.size(); ++i) {
            // Counts the samples that differ in either channel; the test asks for exact equality,
            // with no tolerance.
            differents += a.G[i] != b.G[i] || a.D[i] != b.D[i] ? 1 : 0;
        }
        EXPECT_EQ(differents, 0u);
    }
}

} // namespace
