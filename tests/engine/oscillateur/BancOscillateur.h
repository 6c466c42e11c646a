// A test bench around one COscillateur: the engine's function tables, the shared record, and the
// calls the engine makes every block (sub-command 3 per voice, then Synthese).
#pragma once

#include "engine/COscillateur.h"
#include "engine/TablesFonctions.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace bancosc {

struct Voix {
    float Frequence = 440.0f; // Hz
    float Width = 0.0f;
    int64_t Etat = kEtatVoixSonne;
    int64_t SyncOn = 0;
};

// An input record the test writes by hand (modulation samples or sync cells), with history.
struct Source {
    std::vector<float> Echantillons = std::vector<float>(kNbrEchGarde + kNbrEchSynthese, 0.0f);
    std::vector<int64_t> Cellules = std::vector<int64_t>(kNbrEchGarde + kNbrEchSynthese, 0);
    BufferAudio Record;

    // A sample signal, constant over the block unless told otherwise.
    static std::unique_ptr<Source> Modulation(float valeur, int64_t constante = 1) {
        auto s = std::make_unique<Source>();
        s->Record.Echantillons = s->Echantillons.data() + kNbrEchGarde;
        s->Record.NbrEchGarde = kNbrEchGarde;
        s->Record.NbrEchSynthese = kNbrEchSynthese;
        s->Record.Constante = constante;
        s->Remplit(valeur);
        return s;
    }
    // A sync signal (kind 1): positions in ticks, period in seconds.
    static std::unique_ptr<Source> Synchro(float periode) {
        auto s = std::make_unique<Source>();
        s->Record.Trigg = s->Cellules.data() + kNbrEchGarde;
        s->Record.NbrEchGarde = kNbrEchGarde;
        s->Record.NbrEchSynthese = kNbrEchSynthese;
        s->Record.TypeSignal = kSignalSync;
        s->Record.TempsTrigg = periode;
        return s;
    }
    void Remplit(float valeur) {
        for (float& x : Echantillons) {
            x = valeur;
        }
    }
};

class Banc {
public:
    // An oscillator at `rate` Hz with `voix` voices and the engine's tables; drift off so that
    // pitches are exact (the step-height jitter below 1500 Hz stays, as in the engine).
    explicit Banc(int64_t rate, int64_t voix = 4, int64_t numero = 1) {
        Tables.Construire();
        P.NbrPolyphonie = voix;
        P.TableSinus = Tables.Sinus.Table;
        P.TailleTableSinus = Tables.Sinus.Taille;
        P.TablePuissance16 = Tables.Puissance16.Table;
        P.TailleTablePuissance16 = Tables.Puissance16.Taille;
        P.MinPuissance16 = Tables.Puissance16.Min;
        P.MaxPuissance16 = Tables.Puissance16.Max;
        Rate = rate;
        Resultat = Osc.Init(P, COscillateur::kCmdNbrVoix31, rate, numero);
        Osc.Parametrage(P, COscillateur::kCmdNbrVoix); // as the engine does when it sets its count
        Derive(2e-6f, 0.0f);
        Voies.resize(static_cast<size_t>(kNbrVoix));
    }

    void Commande(int64_t code) { Osc.Parametrage(P, code); }
    void Derive(float coef, float amplitude) {
        P.CoefDerive = coef;
        P.AmplitudeDerive = amplitude;
        Commande(COscillateur::kCmdDerive);
    }
    void ModeLfo(int64_t mode) {
        P.ModeLfo = mode;
        Commande(COscillateur::kCmdModeLfo);
    }
    void Amounts(std::vector<float> a, int64_t code) {
        for (size_t i = 0; i < a.size(); ++i) {
            P.Amount[i] = a[i];
        }
        Commande(code);
    }

    // One engine block: sub-command 3 for voices 0..nbrVoix-1, then Synthese when the module is on.
    void Bloc(int64_t nbrVoix = 1) {
        for (int64_t v = 0; v < nbrVoix; ++v) {
            const Voix& x = Voies[static_cast<size_t>(v)];
            P.Voie = v;
            P.Etat = x.Etat;
            P.Frequence = x.Frequence;
            P.Width = x.Width;
            P.SyncOn = x.SyncOn;
            P.ConstantBloc = 0;
            Commande(COscillateur::kCmdVoix);
        }
        if (Osc.OnOff()) {
            Osc.Synthese();
        }
    }

    // Renders `n` samples of record `b` (blocks of 44), skipping the first `saut` blocks.
    std::vector<float> Rend(const BufferAudio* b, size_t n, int64_t saut = 20, int64_t nbrVoix = 1) {
        for (int64_t i = 0; i < saut; ++i) {
            Bloc(nbrVoix);
        }
        std::vector<float> x;
        x.reserve(n + kNbrEchSynthese);
        while (x.size() < n) {
            Bloc(nbrVoix);
            x.insert(x.end(), b->Echantillons, b->Echantillons + kNbrEchSynthese);
        }
        x.resize(n);
        return x;
    }

    TablesFonctions Tables;
    ParamOscillateur P;
    COscillateur Osc;
    std::vector<Voix> Voies;
    int64_t Rate = 0;
    int64_t Resultat = -1;
};

// Fraction of samples above 0 (the duty of a pulse).
inline double Rapport(const std::vector<float>& x) {
    size_t n = 0;
    for (float v : x) {
        n += v > 0.0f ? 1 : 0;
    }
    return static_cast<double>(n) / static_cast<double>(x.size());
}

// RMS of x[i] - x[i + decalage] relative to the RMS of x: near 0 when x repeats every `decalage`.
inline double EcartPeriodique(const std::vector<float>& x, size_t decalage) {
    double d = 0.0, e = 0.0;
    for (size_t i = 0; i + decalage < x.size(); ++i) {
        const double a = x[i], b = x[i + decalage];
        d += (a - b) * (a - b);
        e += a * a;
    }
    return std::sqrt(d / e);
}

} // namespace bancosc
