// CFiltrage: module plumbing (inputs, outputs, sub-commands, the block loop) and the biquad family.
//
// BIQUAD DESIGN
// Each biquad type is an analog second-order prototype
//     H(s) = (N2 s^2 + N1 s + N0) / (D2 s^2 + D1 s + D0)
// with w the analog cutoff in rad/s and Q the quality factor:
//     low-pass   1 / (s^2/w^2 + s/(Q w) + 1)
//     high-pass  (s^2/w^2) / (s^2/w^2 + s/(Q w) + 1)
//     band-pass  (w/Q s) / (s^2 + w/Q s + w^2)              unity at w
//     notch      (s^2 + w^2) / (s^2 + w/Q s + w^2)
//     bell       (s^2 + g w/Q s + w^2) / (s^2 + w/Q s + w^2)  g at w, 1 at DC and infinity
//     high shelf (g s^2 + sqrt(g) w/Q s + w^2) / (s^2 + w/Q s + w^2)   1 at DC, g at infinity
//     low shelf  (s^2 + sqrt(g) w/Q s + g w^2) / (s^2 + w/Q s + w^2)   g at DC, 1 at infinity
// g = 10^(G/20) for a gain of G dB. A cut (g < 1) is built as the boost by 1/g with numerator and
// denominator exchanged, so that -G dB is the exact mirror image of +G dB.
//
// The bilinear transform s = (1/h) (1 - z^-1) / (1 + z^-1), h = T/2 = 1/(2 sr), maps the
// analog frequency W onto the digital frequency 2 atan(W h). Multiplying numerator and
// denominator by h^2 (1 + z^-1)^2:
//     B0 = N2 + N1 h + N0 h^2,  B1 = 2 (N0 h^2 - N2),  B2 = N2 - N1 h + N0 h^2
// and A0, A1, A2 the same from D2, D1, D0; dividing by A0 gives the section
//     y[n] = B0 x[n] + B1 x[n-1] + B2 x[n-2] - A1 y[n-1] - A2 y[n-2].
// To land the cutoff f exactly, w is prewarped: fw = tan(pi f / sr) sr / pi, w = 2 pi fw, since
// 2 atan(2 pi fw h) = 2 pi f / sr. The tangent comes from the engine's table.
//
// Per block the design is redone for the voice's (drifting, FM-moved) cutoff into target
// coefficients; per sample each coefficient moves 0.001 of the way toward its target (a time
// constant of 1000 samples), so cutoff and type settings glide without zipper noise. A voice
// restarts (state zeroed, coefficients set to the design at once) after an unfiltered block, a
// type change, or a change from the ladder family.
#include "engine/CFiltrage.h"
#include "engine/ContratModule.h"
#include "engine/ReglagesEssai.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPiFloat = 3.14159265f;
constexpr float kRapportFreqMax = 0.45f; // highest designed cutoff, as a fraction of the rate
constexpr float kQMin = 0.001f;          // lowest Q of a design
constexpr float kQModulationMax = 40.0f; // the fourth input moves a biquad Q within [.., 40]
constexpr float kQMinLarge = 0.707f;     // ... from 0.707 for the low, high-pass and shelf types
constexpr float kEchelleQModulation = 40.0f;

// The types whose Q is the resonance + 0.01 and whose modulated Q may fall to 0.
inline bool TypeQEtroit(int64_t type) {
    return type == kFiltreCloche || type == kFiltrePasseBande || type == kFiltreCoupeBande;
}

inline bool TypeZalk(int64_t type) {
    return type >= kFiltreZalkPasseBas && type <= kFiltreZalkCoupeBande;
}

} // namespace

// ---- Life cycle ----

int64_t CFiltrage::Init(const ParamFiltrage& param, int64_t /*code*/, int64_t freqEch) {
    Fin();
    const float sr = static_cast<float>(freqEch);
    FreqEch = sr;
    FreqEchMs = sr / 1000.0f;
    InvFreqEch = 1.0f / sr;
    FreqMax = kRapportFreqMax * sr;
    InvFreqMax = 1.0f / FreqMax;
    NbrVoix = std::min<int64_t>(param.NbrPolyphonie, kNbrVoix);
    TailleBloc = param.TailleBloc;
    TailleHistorique = param.TailleHistorique;
    TailleBuffer = TailleHistorique + TailleBloc + kTailleFenetre;

    ToutesVoix = 0;
    AmplitudeDerive = 1.0f;
    CoefDerive = 2e-6f;
    EtatDerive = 0.1;
    TauxDerive = 1.0;
    Derive = 0.0f;
    Actif = 0;
    EffacementEnAttente = 0;
    Compteur.Nombre = 0;

    for (int64_t voix = 0; voix < kNbrVoix; ++voix) {
        Voix& v = Voies[voix];
        v.Etat = kEtatVoixSilence;
        v.Statut = kEtatVoixSilence;
        v.Q = 1.0f;
        v.Coupure = kCoupureDepart;
        v.CoupureLissee = kCoupureDepart;
        v.Frequence = kCoupureDepart;
        v.TypeDemande = kFiltrePasseBas;
        v.TypeCourant = kFiltrePasseBas;
        v.FamilleDemandee = kFamilleBiquad;
        v.FamilleCourante = kFamilleBiquad;
        v.Courant = Biquad{};
        v.X1 = v.X2 = v.Y1 = v.Y2 = 0.0f;
        std::fill(std::begin(v.HautEntree), std::end(v.HautEntree), 0.0f);
        std::fill(std::begin(v.HautSortie), std::end(v.HautSortie), 0.0f);
        std::fill(std::begin(v.BasSortie), std::end(v.BasSortie), 0.0);
        EntreeAudio[voix] = nullptr;
        for (EntreeModule& m : EntreeModulation) {
            m[voix] = nullptr;
        }
    }
    std::fill(std::begin(Amount), std::end(Amount), 1.0f);

    BufferFm = contrat::AlloueTableau<float>(TailleBuffer);
    BufferDouble = contrat::AlloueTableau<float>(kNbrVoix * 2 * TailleBloc);
    BufferLanesBrut = contrat::AlloueTableau<double>(kNbrVoix * 2 * TailleBloc + 8);
    if (BufferLanesBrut != nullptr) {
        const auto adresse = reinterpret_cast<uintptr_t>(BufferLanesBrut);
        BufferLanes = BufferLanesBrut + ((64 - adresse % 64) % 64) / sizeof(double);
    }
    bool ok =
        BufferFm != nullptr && BufferDouble != nullptr && BufferLanes != nullptr &&
        contrat::AlloueSorties(Sortie, kNbrVoix, TailleHistorique, TailleBloc, kSignalEchantillons) == 0;
    for (int64_t voix = 0; ok && voix < kNbrVoix; ++voix) {
        // Filtered audio varies within the block.
        Sortie[voix].Constante = 0;
        Sortie[voix].Globale = 0;
        Voies[voix].Fenetre = contrat::AlloueTableau<float>(kTailleFenetre + TailleBloc);
        ok = Voies[voix].Fenetre != nullptr;
    }
    if (!ok) {
        Fin();
        return 1;
    }

    CoefGlisse = static_cast<float>(1.0 - std::exp(-1.0 / (0.5 * static_cast<double>(FreqEchMs))));

    // The engine's tables, or the filter's own where the record carries none.
    const bool sansTable =
        param.TablePuissance512 == nullptr || param.TablePuissance8 == nullptr || param.TableTan == nullptr;
    if (sansTable && TablesPropres.Construire() != 0) {
        Fin();
        return 1;
    }
    if (param.TablePuissance512 != nullptr) {
        LecteurPuissance512.Prepare(param.TablePuissance512, param.TailleTablePuissance512,
                                    param.MinPuissance512, param.MaxPuissance512);
    } else {
        LecteurPuissance512.Prepare(TablesPropres.Puissance512);
    }
    if (param.TablePuissance8 != nullptr) {
        LecteurPuissance8.Prepare(param.TablePuissance8, param.TailleTablePuissance8, param.MinPuissance8,
                                  param.MaxPuissance8);
    } else {
        LecteurPuissance8.Prepare(TablesPropres.Puissance8);
    }
    if (param.TableTan != nullptr) {
        LecteurTan.Prepare(param.TableTan, param.TailleTableTan, param.MinTan, param.MaxTan);
    } else {
        LecteurTan.Prepare(TablesPropres.Tan);
    }
    return 0;
}

void CFiltrage::Fin() {
    delete[] BufferFm;
    BufferFm = nullptr;
    delete[] BufferDouble;
    BufferDouble = nullptr;
    delete[] BufferLanesBrut;
    BufferLanesBrut = nullptr;
    BufferLanes = nullptr;
    LibereBuffers(Sortie, kNbrVoix);
    for (Voix& v : Voies) {
        delete[] v.Fenetre;
        v.Fenetre = nullptr;
    }
    TablesPropres.Libere();
    LecteurPuissance512 = LecteurTable{};
    LecteurPuissance8 = LecteurTable{};
    LecteurTan = LecteurTable{};
}

void CFiltrage::ChgtFreq(float freqEch) {
    FreqEch = freqEch;
    FreqEchMs = freqEch / 1000.0f;
    InvFreqEch = 1.0f / freqEch;
    FreqMax = kRapportFreqMax * freqEch;
    InvFreqMax = 1.0f / FreqMax;
    CoefGlisse = static_cast<float>(1.0 - std::exp(-1.0 / (0.1 * static_cast<double>(FreqEchMs))));
}

int64_t CFiltrage::Parametrage(const ParamFiltrage& param, int64_t sousCommande) {
    switch (sousCommande) {
    case kFiltrageReglageVoie: {
        Voix& v = Voies[contrat::VoieBornee(param.Voie)];
        v.TypeDemande = param.TypeFiltre;
        v.Coupure = param.Frequence;
        v.GainDb = param.Gain;
        Largeur = param.ValeurBrute;
        if (TypeZalk(param.TypeFiltre)) {
            v.FamilleDemandee = kFamilleZalk;
            // Ladder Q 0..4 (resonance 0..20); a NaN resonance means none.
            float q = 0.2f * param.Resonance;
            if (q > 4.0f) {
                q = 4.0f;
            }
            v.Q = q == q ? q : 0.0f;
        } else {
            v.FamilleDemandee = kFamilleBiquad;
            v.Q = param.Resonance + (TypeQEtroit(param.TypeFiltre) ? 0.01f : 0.707f);
        }
        break;
    }
    case kFiltrageEtatVoie:
        Voies[contrat::VoieBornee(param.Voie)].Etat = param.EtatVoie;
        break;
    case kFiltrageAmounts:
        std::copy(std::begin(param.Amount), std::end(param.Amount), std::begin(Amount));
        break;
    case kFiltragePolyphonie:
        NbrVoix = std::min<int64_t>(param.NbrPolyphonie, kNbrVoix);
        break;
    case kFiltrageToutesVoixOn:
        ToutesVoix = 1;
        break;
    case kFiltrageToutesVoixOff:
        ToutesVoix = 0;
        break;
    case kFiltrageDerive:
        CoefDerive = param.CoefDerive;
        AmplitudeDerive = param.AmplitudeDerive;
        break;
    default:
        break;
    }
    return 0;
}

// ---- Inputs and outputs ----

void CFiltrage::SetAdrBufferInput(BufferAudio* b, int64_t voix) {
    EntreeAudio[voix] = b;
}

void CFiltrage::SetAdrBufferModulation(int64_t local, BufferAudio* b, int64_t voix) {
    if (local >= kFiltrageLocalFm1 && local <= kFiltrageLocalRm) {
        EntreeModulation[local - kFiltrageLocalFm1][voix] = b;
    }
}

void CFiltrage::LibereAdrInput(int64_t local, int64_t voix) {
    if (local >= kFiltrageLocalFm1 && local <= kFiltrageLocalRm) {
        EntreeModulation[local - kFiltrageLocalFm1][voix] = nullptr;
    } else if (local == kFiltrageLocalAudio) {
        EntreeAudio[voix] = nullptr;
    }
}

BufferAudio* CFiltrage::GetAdrOutput(int64_t voix) {
    Actif = 1;
    EffacementEnAttente = 1;
    Compteur.Prend();
    return &Sortie[voix];
}

int64_t CFiltrage::LibereAdrOutput(int64_t /*voix*/) {
    if (Compteur.Rend(false)) {
        // Off: the engine stops calling Filtrage, so no stale block may stay behind.
        Actif = 0;
        for (BufferAudio& b : Sortie) {
            EffaceBuffer(b);
        }
    }
    return Compteur.Nombre;
}

// ---- Per block ----

void CFiltrage::Filtrage() {
    if (Actif != 0) {
        // Biquad voices, and ladder voices whose block has constant terms, are set aside and
        // run together at the end (FiltrageGroupes).
        Groupage = sEssai.FiltrageVoieParVoie ? 0 : 1;
        NbrDifferes = 0;
        NbrDifferesBiquads = 0;
        std::fill(std::begin(NbrDifferesChaines), std::end(NbrDifferesChaines), 0);
        for (int64_t voix = 0; voix < NbrVoix; ++voix) {
            Voix& v = Voies[voix];
            if (ToutesVoix != 0 || v.Etat == kEtatVoixSonne) {
                FiltrageVoie(voix);
                v.Statut = kEtatVoixSonne;
            } else {
                v.Statut = kEtatVoixSilence;
            }
        }
        Groupage = 0;
        FiltrageGroupes();
    } else if (EffacementEnAttente != 0) {
        EffacementEnAttente = 0;
        for (int64_t voix = 0; voix < NbrVoix; ++voix) {
            EffaceBuffer(Sortie[voix]);
        }
    }
}

void CFiltrage::FiltrageVoie(int64_t voix) {
    Voix& v = Voies[voix];
    const int64_t n = TailleBloc;

    // Input window: the last kTailleFenetre samples move to the front, the new block follows.
    float* fenetre = v.Fenetre;
    std::memmove(fenetre, fenetre + n, static_cast<size_t>(kTailleFenetre) * sizeof(float));
    std::memcpy(fenetre + kTailleFenetre, EchantillonsEntree(LectureEntree(EntreeAudio, voix)),
                static_cast<size_t>(n) * sizeof(float));

    BufferAudio& sortie = Sortie[voix];
    DecaleHistorique(sortie);
    TraitBufferModulationFm(voix);
    PasDerive(v);

    if (v.TypeDemande != v.TypeCourant) {
        v.TypeCourant = v.TypeDemande;
        v.Statut = kEtatVoixSilence;
    }
    if (v.FamilleDemandee == kFamilleZalk) {
        ++VoixEchelles;
        EtapeZalk(voix, fenetre, sortie.Echantillons);
    } else {
        ++VoixBiquads;
        EtapeBiquad(voix, fenetre, sortie.Echantillons);
    }
}

void CFiltrage::TraitBufferModulationFm(int64_t voix) {
    const int64_t n = TailleBloc;
    const float* fm[3];
    int64_t nbr = 0;
    float amount[3];
    bool lente = true;
    for (int64_t k = 0; k < 3; ++k) {
        const BufferAudio* b = LectureEntree(EntreeModulation[k], voix);
        if (b == nullptr) {
            continue;
        }
        lente = lente && EntreeConstante(EntreeModulation[k], voix);
        fm[nbr] = EchantillonsEntree(b);
        amount[nbr] = Amount[k];
        ++nbr;
    }
    FmLente = lente ? 1 : 0;
    const int64_t fin = lente ? 1 : n;
    for (int64_t i = 0; i < fin; ++i) {
        float somme = 0.0f;
        for (int64_t k = 0; k < nbr; ++k) {
            somme += amount[k] * fm[k][i];
        }
        BufferFm[i] = somme;
    }
}

void CFiltrage::PasDerive(Voix& v) {
    double z = 4.0 * TauxDerive * EtatDerive * (1.0 - EtatDerive);
    if (z <= 0.0) {
        z = 1e-6;
    } else if (z >= 1.0) {
        z = 0.999999;
    }
    EtatDerive = z;
    Derive =
        static_cast<float>(static_cast<double>(Derive) -
                           static_cast<double>(CoefDerive) * (static_cast<double>(Derive) - (1.0 - 2.0 * z)));
    v.CoupureLissee += 0.05f * (v.Coupure * (1.0f + Derive * AmplitudeDerive) - v.CoupureLissee);
}

// ---- Biquad family ----

void CFiltrage::EtapeBiquad(int64_t voix, const float* entree, float* sortie) {
    Voix& v = Voies[voix];

    // Effective Q: the fourth input adds 40 x a4 x its first sample.
    float qe = v.Q;
    if (const BufferAudio* rm = LectureEntree(EntreeModulation[3], voix)) {
        const float m = EchantillonsEntree(rm)[0];
        const float bas = TypeQEtroit(v.TypeDemande) ? 0.0f : kQMinLarge;
        qe = Limite(v.Q + kEchelleQModulation * m * Amount[3], bas, kQModulationMax);
    }

    const float fm0 = BufferFm[0];
    if (v.FamilleCourante == kFamilleZalk || v.Statut == kEtatVoixSilence) {
        v.CoupureLissee = v.Coupure;
        v.CoupureLente += 0.5f * (v.Coupure - v.CoupureLente);
        float f = fm0 != 0.0f ? Puissance512(fm0) * v.CoupureLente : v.Coupure;
        f = Limite(f, kFreqMin, FreqMax);
        CalculCoefficient(f, qe, v.GainDb, v.TypeDemande);
        v.Courant = Conception;
        v.X1 = v.X2 = v.Y1 = v.Y2 = 0.0f;
        v.TypeCourant = v.TypeDemande;
        v.FamilleCourante = kFamilleBiquad;
    }
    float f = fm0 != 0.0f ? Puissance512(fm0) * v.CoupureLissee : v.CoupureLissee;
    f = Limite(f, kFreqMin, FreqMax);
    v.CoupureLente += 0.01f * (f - v.CoupureLente);
    CalculCoefficient(f, qe, v.GainDb, v.TypeCourant);
    v.Cible = Conception;
    if (Groupage != 0) {
        // Run with the block's other biquad voices (FiltrageGroupes).
        DifferesBiquads[NbrDifferesBiquads++] = {voix, entree, sortie};
        return;
    }

    Biquad c = v.Courant;
    const Biquad& t = v.Cible;
    double x1 = v.X1, x2 = v.X2, y1 = v.Y1, y2 = v.Y2;
    for (int64_t i = 0; i < TailleBloc; ++i) {
        c.B0 += kGlisseCoef * (t.B0 - c.B0);
        c.B1 += kGlisseCoef * (t.B1 - c.B1);
        c.B2 += kGlisseCoef * (t.B2 - c.B2);
        c.A1 += kGlisseCoef * (t.A1 - c.A1);
        c.A2 += kGlisseCoef * (t.A2 - c.A2);
        const double x = entree[i];
        const double y = c.B0 * x + c.B1 * x1 + c.B2 * x2 - c.A1 * y1 - c.A2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sortie[i] = static_cast<float>(y);
    }
    v.Courant = c;
    v.X1 = static_cast<float>(x1);
    v.X2 = static_cast<float>(x2);
    v.Y1 = static_cast<float>(y1);
    v.Y2 = static_cast<float>(y2);
}

float CFiltrage::TransformationFrequence(float f) const {
    const auto u = static_cast<float>(kPi * static_cast<double>(f) * static_cast<double>(InvFreqEch));
    return Tan(u) * FreqEch / kPiFloat;
}

void CFiltrage::CalculCoefficient(float f, float q, float gainDb, int64_t type) {
    const float fw = TransformationFrequence(f);
    double w = 2.0 * kPi * static_cast<double>(fw);
    const double qc = q > kQMin ? q : kQMin;
    switch (type) {
    case kFiltrePasseBas:
        PasseBas(2.0 * kPi * std::max(1.0, static_cast<double>(fw)), qc);
        break;
    case kFiltrePasseHaut:
        PasseHaut(2.0 * kPi * std::max(1.0, static_cast<double>(fw)), qc);
        break;
    case kFiltreCloche:
    case kFiltrePasseBande:
    case kFiltreCoupeBande:
    case kFiltreNeutre:
        PasseBande(w, qc, type, gainDb);
        break;
    case kFiltrePlateauHaut:
    case kFiltrePlateauBas:
        FiltrePlateau(w, qc, type, gainDb);
        break;
    default:
        // Unknown type: the design area keeps its last result.
        break;
    }
}

void CFiltrage::PasseBas(double w, double q) {
    N2 = 0.0;
    N1 = 0.0;
    N0 = 1.0;
    D2 = 1.0 / (w * w);
    D1 = 1.0 / (q * w);
    D0 = 1.0;
    TransformationBilineaire(false);
}

void CFiltrage::PasseHaut(double w, double q) {
    N2 = 1.0 / (w * w);
    N1 = 0.0;
    N0 = 0.0;
    D2 = 1.0 / (w * w);
    D1 = 1.0 / (q * w);
    D0 = 1.0;
    TransformationBilineaire(false);
}

void CFiltrage::PasseBande(double w, double q, int64_t type, float gainDb) {
    if (type == kFiltreNeutre || (type == kFiltreCloche && gainDb == 0.0f)) {
        Conception = Biquad{};
        return;
    }
    D2 = 1.0;
    D1 = w / q;
    D0 = w * w;
    bool echange = false;
    if (type == kFiltrePasseBande) {
        N2 = 0.0;
        N1 = w / q;
        N0 = 0.0;
    } else if (type == kFiltreCoupeBande) {
        N2 = 1.0;
        N1 = 0.0;
        N0 = w * w;
    } else {
        // Bell: a boost by g, or by 1/g with the section inverted.
        float g = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb) / 20.0));
        if (g < 1.0f) {
            g = 1.0f / g;
            echange = true;
        }
        N2 = 1.0;
        N1 = static_cast<double>(g) * w / q;
        N0 = w * w;
    }
    TransformationBilineaire(echange);
}

void CFiltrage::FiltrePlateau(double w, double q, int64_t type, float gainDb) {
    if (gainDb == 0.0f) {
        Conception = Biquad{};
        return;
    }
    float g = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb) / 20.0));
    const bool echange = g < 1.0f;
    if (echange) {
        g = 1.0f / g;
    }
    const double racine = static_cast<double>(std::sqrt(g));
    if (type == kFiltrePlateauHaut) {
        N2 = g;
        N1 = racine * w / q;
        N0 = w * w;
    } else {
        N2 = 1.0;
        N1 = racine * w / q;
        N0 = static_cast<double>(g) * w * w;
    }
    D2 = 1.0;
    D1 = w / q;
    D0 = w * w;
    TransformationBilineaire(echange);
}

void CFiltrage::TransformationBilineaire(bool echange) {
    const double h = static_cast<double>(0.5f * InvFreqEch);
    const double h2 = h * h;
    double b0 = N2 + N1 * h + N0 * h2;
    double b1 = 2.0 * (N0 * h2 - N2);
    double b2 = N2 - N1 * h + N0 * h2;
    double a0 = D2 + D1 * h + D0 * h2;
    double a1 = 2.0 * (D0 * h2 - D2);
    double a2 = D2 - D1 * h + D0 * h2;
    if (echange) {
        std::swap(b0, a0);
        std::swap(b1, a1);
        std::swap(b2, a2);
    }
    Conception.B0 = b0 / a0;
    Conception.B1 = b1 / a0;
    Conception.B2 = b2 / a0;
    Conception.A1 = a1 / a0;
    Conception.A2 = a2 / a0;
}
