// COscillateur: waveform generation of one voice into its rings.
//
// WHAT IT COMPUTES
//   A pulse of period N ticks, high for M ticks (ticks = samples x os, os = 512, 1024 or 2048
//   by sample-rate band), and a ramp that shares its edges, both band-limited by inserting a
//   tabulated band-limited step (BLEP) at every edge.
//
// PHASE AND EDGES
//   The ramp value `phase` falls by inc = os / (N - M) per sample, i.e. by 1 over the low part
//   and by J = M / (N - M) over the high part. A high pulse falls when the phase reaches
//   0.5 - J (the phase then jumps up by J), a low pulse rises when it reaches -0.5 (jump by 1):
//
//       phase  0.5 \        |\          the pulse is high for M ticks, low for N - M;
//                   \ J     | \ 1       width 0: one falling ramp per period (J = 0);
//                    \______|  \___     width 0.5: two equal teeth per period (J = 1).
//
//   The thresholds carry + inc/2, so the first sample at or below one is the sample nearest the
//   exact crossing. The exact crossing instant, in ticks, follows from the phase itself:
//   position = (0.5 - phase)(N - M) ticks since the rising edge (+ M while low).
//
// BAND-LIMITED STEP
//   A jump of height h at instant t0 (between samples) becomes h T((t - t0) os) where T is a
//   band-limited unit step sampled os times per sample, centred on entry Z (T ~ 0 before,
//   T ~ 1 after). Since the naive signal already holds the jump from the edge sample c on, the
//   correction added is h T before c and h (T - 1) from c on; i.e. the ring holds
//   naive + h (T - H), H the naive unit step. T's entry for slot s is Z + (ticks from t0 to s),
//   so the correction sits on t0 to one tick whatever the sample grid.
//
//   T reaches about L/2 samples before its centre, so an edge is only applied S = L/4 samples
//   after its crossing was first seen (the confirmation count), and generation runs at least a
//   block ahead of the reader so that these back corrections land in slots not yet read. After
//   applying an edge the generator rewinds S + 1 samples and generates them again with the
//   post-edge state: the rings keep what was written (the jump lives in the correction), while
//   the sync positions, the regenerated phase and any period change start from the edge.
//
// HARD SYNC
//   The master's sync output carries its position (ticks since its rising edge) per sample. A
//   drop of more than a quarter of its period marks a reset m ticks ago; the slave's phase at
//   that instant is phase + m r. S + 1 samples later the slave jumps by 0.5 - that phase (to a
//   fresh rising edge m ticks old) with the same band-limited step, centred on the reset.
//
// Everything here runs on the engine thread, allocates nothing and reads tables only inside
// their bounds.
#include "engine/COscillateur.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Chaotic generators x <- 4 r x (1 - x), the factor 4 r formed in single precision.
constexpr double kFacteurX1 = static_cast<double>(4.0f * 0.999f); // start phases
constexpr double kFacteurX2 = static_cast<double>(4.0f * 0.98f);  // step-height jitter
constexpr double kFacteurX3 = static_cast<double>(4.0f * 1.0f);   // drift

constexpr float kFrequenceMin = 0.0107f; // Hz
constexpr float kFrequenceMax = 20000.0f;
constexpr float kLargeurMax = 0.95f;
constexpr float kEcartLargeur = 0.001f;
constexpr double kFmLineaire = 10000.0; // Hz per unit of the linear FM input

// Shrink factor slope of the step heights, by the voice's frequency (none from 1500 Hz up).
float PenteSaut(float frequence) {
    if (frequence < 32.0f) {
        return -0.006f;
    }
    if (frequence < 65.0f) {
        return -0.003f;
    }
    if (frequence < 130.0f) {
        return -0.002f;
    }
    if (frequence < 1000.0f) {
        return -0.001f;
    }
    if (frequence < 1500.0f) {
        return -0.0005f;
    }
    return 0.0f;
}

} // namespace

float COscillateur::Puissance16(float x) const {
    return Puissance16Lecteur.Lire(x);
}

void COscillateur::CoefficientsTriangle(Voix& v) const {
    // G = 4 x 6^(0.5 - w); a = 10^(-f 6^(0.5 - w) / rate), formed as 10^(f G / 64 x (-16 / rate)).
    const float G = 4.0f * static_cast<float>(std::pow(6.0, 0.5 - static_cast<double>(v.LargeurCoefTri)));
    v.GainTriCible = G;
    v.CoefPasseHaut = static_cast<float>(
        std::pow(10.0, static_cast<double>(0.015625f * v.FrequenceCoefTri * G * MoinsSeizeSurFreqEch)));
    v.CoefTriAJour = 1;
}

// Inlined into the pass loop, where it runs at every sample while the FM varies.
[[gnu::always_inline]] inline int64_t COscillateur::GestionNote(Voix& v, int64_t indexPasse,
                                                                int64_t etatFront) {
    // Width goal and its 1 ms smoothing (taken at once on a new note).
    float cible = 0.5f * ModPwm.Echantillons[0] + v.LargeurCible;
    if (cible < 0.0f) {
        cible = 0.0f;
    }
    if (cible > kLargeurMax) {
        cible = kLargeurMax;
    }
    v.LargeurLissee -= (v.LargeurLissee - cible) * Coef1ms;
    int64_t bouge = 0;
    if (v.Depart) {
        v.LargeurLissee = cible;
    } else if (std::fabs(v.LargeurLissee - cible) > kEcartLargeur) {
        bouge = 1;
    } else {
        v.LargeurLissee = cible;
    }

    // Frequency: base x 16^(exponential FM) + 10000 Hz x linear FM, clamped (NaN -> minimum).
    float e, l;
    int64_t resultat;
    if (v.FmLente) {
        e = ModExp.Echantillons[0];
        l = ModLin.Echantillons[0];
        resultat = bouge;
    } else {
        e = ModExp.Echantillons[indexPasse];
        l = ModLin.Echantillons[indexPasse];
        resultat = 1;
    }
    float f = v.FrequenceBase;
    if (e != 0.0f) {
        f *= Puissance16(e);
    }
    f = static_cast<float>(static_cast<double>(f) + kFmLineaire * static_cast<double>(l));
    if (!(f >= kFrequenceMin)) {
        f = kFrequenceMin;
    }
    if (f > kFrequenceMax) {
        f = kFrequenceMax;
    }
    if (f != v.Frequence) {
        v.FrequenceChangee = 1;
        v.Frequence = f;
    }
    // While an edge or a sync is pending, changes wait for it.
    if (etatFront != 0) {
        return resultat;
    }

    resultat |= kNoteVerrouilleSync;
    v.LargeurChangee = 0;
    // Triangle gain and DC filter follow the width; computed when the triangle reads them.
    if (v.LargeurLissee != v.LargeurAppliquee || v.Depart) {
        v.LargeurCoefTri = v.LargeurLissee;
        v.FrequenceCoefTri = v.Frequence;
        v.CoefTriAJour = 0;
        v.LargeurChangee = 1;
    }
    // A new note computes its period even when its frequency equals the one left by the stop.
    if (v.FrequenceChangee || v.Depart) {
        v.FrequenceChangee = 0;
        v.Periode = 1.0f / v.Frequence;
        if (v.Depart) {
            v.LargeurAppliquee = v.LargeurLissee;
            v.LargeurChangee = 0;
        }
        resultat |= kNoteParametres;
    }
    return resultat;
}

void COscillateur::CalculParametres(Voix& v) {
    const double os = static_cast<double>(Surech);
    if (v.FrontsUtiles) {
        v.N = static_cast<int64_t>(SurechFreqEch * v.Periode + 0.5f);
        const float w = v.LargeurAppliquee;
        if (w != 0.5f) {
            v.M = static_cast<int64_t>(w * static_cast<float>(v.N) + 0.5f);
            v.R = 1.0 / static_cast<double>(v.N - v.M);
            v.Inc = os * v.R;
            v.SeuilBas = v.Inc / 2.0 - 0.5;
            v.J = static_cast<double>(v.M) * v.R;
            v.SeuilHaut = 0.5 - v.J + v.Inc / 2.0;
        } else {
            v.M = v.N / 2;
            v.N = 2 * v.M;
            v.R = 1.0 / static_cast<double>(v.M);
            v.Inc = os * v.R;
            v.SeuilBas = v.Inc / 2.0 - 0.5;
            v.SeuilHaut = v.SeuilBas;
            v.J = 1.0;
        }
        if (v.TriangleLu) {
            const float x = v.Frequence / (2.0f * FreqEch) - 1.0f;
            v.CoefPasseBas = x * x;
        }
    }
    if (v.SinusLu) {
        v.IncSinus = static_cast<float>(TailleTableSinus) * v.Frequence * InvFreqEch;
    }
    if (ModeLfo) {
        v.IncTriLfo = v.M > 0 ? static_cast<float>(Surech) / static_cast<float>(v.M) : 0.0f;
    }

    if (v.Depart) {
        v.ArretEfface = 1;
        v.Depart = 0;
        if (PhaseAleatoire) {
            X1 = kFacteurX1 * X1 * (1.0 - X1);
            if (X1 == 0.0) {
                X1 = 1e-6;
            } else if (X1 == 1.0) {
                X1 = 0.999999;
            }
        } else {
            X1 = 0.0;
        }
        v.Phase = 0.5 - X1;
        const double nm = static_cast<double>(v.N - v.M);
        if (v.SeuilHaut > v.Phase) {
            v.Haut = 0;
            v.Niveau = -0.5f;
            v.Position = static_cast<int64_t>(static_cast<double>(v.M) + (0.5 - v.Phase) * nm + 0.5);
            v.ValeurTriLfo = static_cast<float>(v.Phase);
        } else {
            v.Niveau = 0.5f;
            v.Haut = 1;
            v.Position = static_cast<int64_t>((0.5 - v.Phase) * nm + 0.5);
            v.ValeurTriLfo = static_cast<float>(v.Position) * v.IncTriLfo / static_cast<float>(Surech) - 0.5f;
        }
        v.PhaseSinus = 0.0f;
        v.SlotFront = -1;
    }
}

namespace {

// The state a pass touches at every sample, held in locals (registers) during the pass and
// written back to the voice around the pitch step and the period parameters, which work on the
// voice itself.
struct EtatPasse {
    double Phase, Inc, SeuilHaut, SeuilBas, J, R, PhaseSync;
    int64_t Position, N, M, Haut, EtatFront, Compteur, SlotFront, DernierMaitre, ModeSyncVerrouille;
    float Niveau, PhaseSinus, IncSinus, ValeurTriLfo, IncTriLfo;

    template <class V> void Charge(const V& v) {
        Phase = v.Phase, Inc = v.Inc, SeuilHaut = v.SeuilHaut, SeuilBas = v.SeuilBas, J = v.J, R = v.R;
        PhaseSync = v.PhaseSync, Position = v.Position, N = v.N, M = v.M, Haut = v.Haut;
        EtatFront = v.EtatFront, Compteur = v.Compteur, SlotFront = v.SlotFront;
        DernierMaitre = v.DernierMaitre, ModeSyncVerrouille = v.ModeSyncVerrouille, Niveau = v.Niveau;
        PhaseSinus = v.PhaseSinus, IncSinus = v.IncSinus, ValeurTriLfo = v.ValeurTriLfo,
        IncTriLfo = v.IncTriLfo;
    }
    template <class V> void Range(V& v) const {
        v.Phase = Phase, v.Inc = Inc, v.SeuilHaut = SeuilHaut, v.SeuilBas = SeuilBas, v.J = J, v.R = R;
        v.PhaseSync = PhaseSync, v.Position = Position, v.N = N, v.M = M, v.Haut = Haut;
        v.EtatFront = EtatFront, v.Compteur = Compteur, v.SlotFront = SlotFront;
        v.DernierMaitre = DernierMaitre, v.ModeSyncVerrouille = ModeSyncVerrouille, v.Niveau = Niveau;
        v.PhaseSinus = PhaseSinus, v.IncSinus = IncSinus, v.ValeurTriLfo = ValeurTriLfo,
        v.IncTriLfo = IncTriLfo;
    }
};

// Adds the n step entries t[0..n) times the jumps to n consecutive ring slots from slot s (the
// ring wrapping at masque + 1): h t into each, or h t - h with kMoinsSaut, as a product, then a
// difference, then a sum; slot after slot or several at once, each slot gets the same value.
template <bool kMoinsSaut>
[[gnu::always_inline]] inline void AjouteEchelon(float* __restrict scie, float* __restrict carre, int64_t s,
                                                 int64_t masque, const float* __restrict t, int64_t n,
                                                 float sautScie, float sautCarre) {
    while (n > 0) {
        const int64_t tranche = std::min(n, masque + 1 - s);
        float* __restrict a = scie + s;
        float* __restrict b = carre + s;
        for (int64_t k = 0; k < tranche; ++k) {
            if constexpr (kMoinsSaut) {
                a[k] += t[k] * sautScie - sautScie;
                b[k] += t[k] * sautCarre - sautCarre;
            } else {
                a[k] += t[k] * sautScie;
                b[k] += t[k] * sautCarre;
            }
        }
        t += tranche;
        n -= tranche;
        s = 0;
    }
}

// Adds the n phases (as floats) and the pulse level to n consecutive ring slots from slot s (the
// ring wrapping at masque + 1), slot after slot or several at once: each slot gets the same sums.
[[gnu::always_inline]] inline void AjoutePhases(float* __restrict scie, float* __restrict carre, int64_t s,
                                                int64_t masque, const double* __restrict phases, int64_t n,
                                                float niveau) {
    while (n > 0) {
        const int64_t tranche = std::min(n, masque + 1 - s);
        float* __restrict a = scie + s;
        float* __restrict b = carre + s;
        for (int64_t k = 0; k < tranche; ++k) {
            a[k] += static_cast<float>(phases[k]);
            b[k] += niveau;
        }
        phases += tranche;
        n -= tranche;
        s = 0;
    }
}

} // namespace

void COscillateur::GenerationOscillateurs(int64_t iv, bool sinusLu, bool triangleLu, bool frontsUtiles,
                                          bool synchroLu) {
    Voix& v = Voies[iv];
    // An output read again after a pause finds its period parameters (or sine and triangle
    // increments) as they were when it was last read: recompute them at the next pitch step.
    if ((sinusLu && !v.SinusLu) || (triangleLu && !v.TriangleLu) || (frontsUtiles && !v.FrontsUtiles)) {
        v.FrequenceChangee = 1;
    }
    v.SinusLu = sinusLu ? 1 : 0;
    v.TriangleLu = triangleLu ? 1 : 0;
    v.FrontsUtiles = frontsUtiles ? 1 : 0;

    const int64_t masque = MasqueAnneau;
    const int64_t os = Surech;
    const int bitsOs = std::countr_zero(static_cast<uint64_t>(os)); // os is a power of two
    const int64_t S = Confirmation;
    const int64_t Z = CentreEchelon;
    const int64_t ltab = TailleEchelon;
    const float* Tp = EchelonParPhase;
    const int64_t K = ColonnesEchelon;
    float* scie = v.AnneauScie;
    float* carre = v.AnneauCarre;
    float* tri = v.AnneauTriangle;
    float* sinus = v.AnneauSinus;
    int64_t* synchro = v.AnneauSynchro;
    const BufferAudio* maitre = Entrees[kSync][iv];
    const bool lfoTri = ModeLfo && triangleLu;
    // The rings this call may write into: the sweeps behind the reader (EffaceDerriere) clear
    // them for a whole turn from now on.
    const int64_t tour = BalayagesParTour;
    if (frontsUtiles) {
        v.BalayagesDus[kAnneauScie] = v.BalayagesDus[kAnneauCarre] = tour;
    }
    if (lfoTri) {
        v.BalayagesDus[kAnneauTriangle] = tour;
    }
    if (sinusLu) {
        v.BalayagesDus[kAnneauSinus] = tour;
    }
    if (synchroLu) {
        v.BalayagesDus[kAnneauSynchro] = tour;
    }
    // The free run below serves voices whose edges are used but not their sync positions.
    const bool libre = frontsUtiles && !synchroLu && !lfoTri && !sEssai.OscillateurPasParPas;
    const float tailleSinus = static_cast<float>(TailleTableSinus);
    const float dernierIndexSinus = tailleSinus - 1.0f;
    const float* tableSinus = TableSinus;

    while (((v.PositionEcriture - IndexLecture) & masque) < Avance) {
        int64_t courant = v.PositionEcriture;
        int64_t precedent = (courant - 1) & masque;
        int64_t indexPasse = 0;

        // Chaotic generators: step-height jitter and drift.
        X2 = kFacteurX2 * X2 * (1.0 - X2);
        if (X2 < 1e-11) {
            X2 = 1e-6;
        } else if (X2 > 0.9999999999999) {
            X2 = 0.999999;
        }
        X3 = kFacteurX3 * X3 * (1.0 - X3);
        if (X3 < 1e-12) {
            X3 = 1e-6;
        } else if (X3 > 0.9999999999999) {
            X3 = 0.999999;
        }
        Derive -= CoefDerive * (Derive - static_cast<float>(1.0 - 2.0 * X3));
        v.FrequenceBase *= 1.0f + Derive * AmplitudeDerive;

        TraitBufferModulationFm(iv);
        TraitBufferModulationWidth(iv);

        EtatPasse e;
        e.Charge(v);
        int64_t noteRepete = 1;
        while (indexPasse < NbrEchSynthese) {
            // Free run: while no pitch step is due, no sync is pending or possible and only the
            // ramp, the pulse (and the sine) are written, a sample is the phase step, the edge
            // test's count, the two ring sums (and the sine, from the slot of the last edge on);
            // the run stops before the sample that applies an edge, which the full step below
            // then takes. These are the operations the full step does for such a sample, in its
            // order.
            if (libre && !noteRepete && e.EtatFront != 2 &&
                !(e.ModeSyncVerrouille >= 1 && maitre != nullptr)) {
                const double seuil = e.Haut ? e.SeuilHaut : e.SeuilBas;
                const double inc = e.Inc;
                const float niveau = e.Niveau;
                double phase = e.Phase;
                float phaseSinus = e.PhaseSinus;
                const float incSinus = e.IncSinus;
                int64_t etatFront = e.EtatFront;
                int64_t compteur = e.Compteur;
                int64_t slotFront = e.SlotFront;
                int64_t c = courant;
                int64_t n = indexPasse;
                // Without the sine, in two passes over a stretch of samples: the phase steps (the
                // one chain of dependent operations), then the ring sums, several slots at once.
                while (!sinusLu && n < NbrEchSynthese) {
                    constexpr int64_t kTroncon = 64;
                    double phases[kTroncon];
                    int64_t m = 0;
                    const int64_t fin = std::min(NbrEchSynthese - n, kTroncon);
                    bool arret = false;
                    // The samples before the threshold crossing, counted ahead so that the loops
                    // below end on counts known early rather than on tests of the phase chain.
                    // Over at most kTroncon steps from |phase| <= 4 the rounding stays far below
                    // one step (inc >= f / rate > 5e-8), so the first (phase - seuil) / inc - 1
                    // of them are surely above the threshold.
                    const double pas = (phase - seuil) / inc;
                    int64_t sur = 0;
                    if (pas >= 2.0 && std::fabs(phase) <= 4.0) {
                        sur = pas >= static_cast<double>(fin + 1) ? fin : static_cast<int64_t>(pas) - 1;
                    }
                    for (; m < sur; ++m) {
                        phase -= inc;
                        phases[m] = phase;
                    }
                    for (; m < fin; ++m) {
                        const double suivante = phase - inc;
                        if (suivante <= seuil) {
                            break;
                        }
                        phase = suivante;
                        phases[m] = phase;
                    }
                    if (m < fin) {
                        // From the crossing on the phase only falls (inc > 0: N - M >= 1), so every
                        // sample stays at or below the threshold: S - compteur more are taken, then
                        // the run stops before the one that applies the edge.
                        const int64_t pris = std::clamp<int64_t>(S - compteur, 0, fin - m);
                        for (int64_t k = 0; k < pris; ++k, ++m) {
                            phase -= inc;
                            phases[m] = phase;
                        }
                        if (pris > 0) {
                            etatFront = 1;
                            compteur += pris;
                        }
                        arret = m < fin;
                    }
                    if (slotFront >= 0 && ((slotFront - c) & masque) < m) {
                        slotFront = -1;
                    }
                    AjoutePhases(scie, carre, c, masque, phases, m, niveau);
                    c = (c + m) & masque;
                    n += m;
                    if (arret) {
                        break;
                    }
                }
                while (sinusLu && n < NbrEchSynthese) {
                    const double suivante = phase - inc;
                    if (suivante <= seuil) {
                        if (compteur + 1 > S) {
                            break;
                        }
                        etatFront = 1;
                        ++compteur;
                    }
                    phase = suivante;
                    scie[c] += static_cast<float>(phase);
                    carre[c] += niveau;
                    if (slotFront < 0 || slotFront == c) {
                        if (sinusLu) {
                            phaseSinus += incSinus;
                            while (phaseSinus > dernierIndexSinus) {
                                phaseSinus -= tailleSinus;
                            }
                            const auto i = static_cast<int64_t>(phaseSinus);
                            const float f = phaseSinus - static_cast<float>(i);
                            sinus[c] = (1.0f - f) * tableSinus[i] + f * tableSinus[i + 1];
                        }
                        slotFront = -1;
                    }
                    c = (c + 1) & masque;
                    ++n;
                }
                e.Phase = phase;
                e.PhaseSinus = phaseSinus;
                e.EtatFront = etatFront;
                e.Compteur = compteur;
                e.SlotFront = slotFront;
                courant = c;
                precedent = (c - 1) & masque;
                indexPasse = n;
                if (indexPasse >= NbrEchSynthese) {
                    break;
                }
            }

            if (noteRepete) {
                const int64_t note = GestionNote(v, indexPasse, e.EtatFront);
                noteRepete = note & kNoteRepete;
                if (note & kNoteVerrouilleSync) {
                    e.ModeSyncVerrouille = v.ModeSync;
                }
                if (note & kNoteParametres) {
                    e.Range(v);
                    CalculParametres(v);
                    e.Charge(v);
                }
            }

            if (frontsUtiles) {
                // The position in ticks of this sample, from the phase before its step. Needed
                // at every sample only for the sync output; otherwise where an edge or sync uses it.
                const double phaseAvant = e.Phase;
                const int64_t hautAvant = e.Haut;
                const auto position = [&] {
                    const double nm = static_cast<double>(e.N - e.M);
                    const double base = hautAvant ? 0.0 : static_cast<double>(e.M);
                    return static_cast<int64_t>(base + (0.5 - phaseAvant) * nm + 0.5) + os;
                };
                if (synchroLu) {
                    e.Position = position();
                }
                e.Phase -= e.Inc;
                const double seuil = e.Haut ? e.SeuilHaut : e.SeuilBas;

                // An edge to apply: ramp jump, pulse jump, table offset, position correction.
                bool front = false;
                double sautScie = 0.0;
                float sautCarre = 0.0f;
                int64_t decalage = 0, correction = 0;

                // Hard sync. A pending sync whose master was unplugged completes as if the
                // master ran on, so that the voice gets its edges back.
                bool syncEnCours = false;
                int64_t m = 0;
                if (e.ModeSyncVerrouille >= 1 && maitre != nullptr) {
                    int64_t* cellules = maitre->Trigg;
                    m = cellules[indexPasse];
                    const int64_t p = cellules[indexPasse - 1];
                    const auto quart =
                        static_cast<int64_t>(SurechFreqEch * maitre->TempsTrigg * 0.25f + 0.5f);
                    if (p - m > quart && m < quart && m > -30 * os && e.EtatFront == 0) {
                        cellules[indexPasse - 1] = kPasDePosition; // the reset counts once
                        if (!synchroLu) {
                            e.Position = position();
                        }
                        if (!(e.ModeSyncVerrouille == 2 &&
                              static_cast<double>(e.Position) <= 0.75 * static_cast<double>(e.N))) {
                            e.EtatFront = 2;
                            e.Compteur = 1;
                            e.PhaseSync = static_cast<double>(m) * e.R + e.Phase;
                        }
                    }
                    syncEnCours = e.EtatFront == 2;
                } else if (e.EtatFront == 2) {
                    m = e.DernierMaitre + os;
                    syncEnCours = true;
                }
                if (syncEnCours) {
                    if (m > (S + 1) * os) {
                        m = 0;
                    }
                    e.DernierMaitre = m;
                    if (++e.Compteur > S + 1) {
                        e.Compteur = 0;
                        front = true;
                        if (!synchroLu) {
                            e.Position = position();
                        }
                        sautScie = 0.5 - e.PhaseSync;
                        sautCarre = e.Haut ? 0.0f : 0.5f - e.Niveau;
                        e.Haut = 1;
                        correction = e.Position - m;
                        decalage = Z;
                    }
                } else if (e.EtatFront != 2 && e.Phase <= seuil) {
                    // Edge test: applied S samples after the first sample at or below the
                    // threshold, so that the step's early part lands in slots still unread.
                    e.EtatFront = 1;
                    if (++e.Compteur > S) {
                        e.Compteur = 0;
                        front = true;
                        if (!synchroLu) {
                            e.Position = position();
                        }
                        // The pulse jumps to its nominal level (+-0.5): with jittered step
                        // heights, fixed jumps of +-1 would let the level wander without bound.
                        if (e.Haut) {
                            e.Haut = 0;
                            sautScie = e.J;
                            sautCarre = -0.5f - e.Niveau;
                            decalage = Z - e.M;
                            correction = 0;
                        } else {
                            e.Haut = 1;
                            sautScie = 1.0;
                            sautCarre = 0.5f - e.Niveau;
                            decalage = Z;
                            correction = e.N;
                        }
                    }
                }

                if (front) {
                    // Step heights jittered slightly below 1500 Hz.
                    if (!ModeLfo) {
                        const float facteur = 1.0f + PenteSaut(v.Frequence) * static_cast<float>(X2);
                        sautScie = static_cast<double>(static_cast<float>(sautScie) * facteur);
                        sautCarre *= facteur;
                    }
                    const auto sautScieF = static_cast<float>(sautScie);
                    e.SlotFront = courant;
                    e.Position -= correction;
                    e.Phase += sautScie;
                    e.Niveau += sautCarre;
                    e.EtatFront = 0;

                    // The phases of the rewind below (S + 1 samples back from the edge, rounded
                    // to single precision at each step), formed before the step insertion: this
                    // chain of dependent operations then runs while the insertion's loops, whose
                    // lengths follow the edge position, are still being resolved.
                    // recul[S - r] is the phase of the r-th slot back, so that the slots run
                    // forward with the array.
                    float recul[kReculMax];
                    for (int64_t r = 0; r <= S; ++r) {
                        const auto f = static_cast<float>(e.Phase + e.Inc);
                        e.Phase = static_cast<double>(f);
                        recul[S - r] = f;
                    }

                    // Part of the step before the edge slot: h T, entries i, i - os, ... (> 0)
                    // into the edge's previous slot and the ones before it. Taken from the
                    // table by phase, from the earliest slot on.
                    int64_t i = decalage - os + e.Position;
                    if (i > ltab - 1) {
                        i = ltab - 1;
                    }
                    if (i > 0) {
                        const int64_t p = i & (os - 1), q = i >> bitsOs, k0 = p > 0 ? 0 : 1;
                        AjouteEchelon<false>(scie, carre, (precedent - (q - k0)) & masque, masque,
                                             Tp + p * K + k0, q - k0 + 1, sautScieF, sautCarre);
                    }
                    // From the edge slot on: h (T - 1), entries i, i + os, ... (< ltab).
                    i = decalage + e.Position;
                    if (i < 0) {
                        i = 0;
                    }
                    if (i < ltab) {
                        const int64_t p = i & (os - 1), q = i >> bitsOs;
                        const int64_t colonnes = (ltab - p + os - 1) >> bitsOs; // entries of row p below ltab
                        AjouteEchelon<true>(scie, carre, courant, masque, Tp + p * K + q, colonnes - q,
                                            sautScieF, sautCarre);
                    }

                    // Rewind S + 1 samples: take back what they added with the post-edge values,
                    // which generating them again adds once more.
                    // Each slot takes one subtraction, whatever the order: the slots are done
                    // several at once where they do not wrap and no sync position is written.
                    const int64_t premier = (courant - (S + 1)) & masque;
                    if (!synchroLu && premier + S + 1 <= masque + 1 && !sEssai.OscillateurPasParPas) {
                        float* __restrict a = scie + premier;
                        float* __restrict b = carre + premier;
                        const float niveau = e.Niveau;
                        for (int64_t j = 0; j <= S; ++j) {
                            a[j] -= recul[j];
                            b[j] -= niveau;
                        }
                        indexPasse -= S + 1;
                        e.Position -= (S + 1) * os;
                        courant = premier;
                        precedent = (premier - 1) & masque;
                    } else {
                        for (int64_t r = 0; r <= S; ++r) {
                            --indexPasse;
                            e.Position -= os;
                            courant = precedent;
                            precedent = (precedent - 1) & masque;
                            scie[courant] -= recul[S - r];
                            if (synchroLu) {
                                synchro[courant] = e.Position;
                            }
                            carre[courant] -= e.Niveau;
                        }
                    }

                    // Changes that waited for the edge.
                    if ((e.Haut && v.LargeurChangee) || v.FrequenceChangee) {
                        e.Range(v);
                        if (v.Haut && v.LargeurChangee) {
                            v.LargeurChangee = 0;
                            v.FrequenceChangee = 0;
                            v.LargeurAppliquee = v.LargeurLissee;
                            v.Periode = 1.0f / v.Frequence;
                            CalculParametres(v);
                        }
                        if (v.FrequenceChangee) {
                            v.FrequenceChangee = 0;
                            v.Periode = 1.0f / v.Frequence;
                            CalculParametres(v);
                        }
                        e.Charge(v);
                    }
                }

                scie[courant] += static_cast<float>(e.Phase);
                carre[courant] += e.Niveau;
                if (synchroLu) {
                    synchro[courant] = e.Position;
                }
            }

            if (lfoTri) {
                e.ValeurTriLfo = e.Haut ? e.ValeurTriLfo + e.IncTriLfo : static_cast<float>(e.Phase);
                tri[courant] = e.ValeurTriLfo;
            }

            if (e.SlotFront < 0 || e.SlotFront == courant) {
                if (sinusLu) {
                    e.PhaseSinus += e.IncSinus;
                    while (e.PhaseSinus > dernierIndexSinus) {
                        e.PhaseSinus -= tailleSinus;
                    }
                    const auto i = static_cast<int64_t>(e.PhaseSinus);
                    const float f = e.PhaseSinus - static_cast<float>(i);
                    sinus[courant] = (1.0f - f) * tableSinus[i] + f * tableSinus[i + 1];
                }
                if (e.SlotFront == courant) {
                    e.SlotFront = -1;
                }
            }

            precedent = courant;
            courant = (courant + 1) & masque;
            ++indexPasse;
        }
        e.Range(v);
        v.PositionEcriture = courant;
    }
}
