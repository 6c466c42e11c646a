// CModZalk: patch routing. Output ids 0..158 and input ids 0..204 name the patchable outputs and
// inputs of the modules and of the engine; a connection binds an output to an input for all 32
// voices (the input of voice v receives the output's record of voice v, or its one record for
// an output shared by all voices) and holds one reference on the output per voice.
//
// The two tables below give, for every id, the module instance that owns it and that module's
// local number. Two routing facts are not in them:
//   - connecting the audio input of amplifier k (inputs 132, 133) also binds envelope k's output
//     to the amplifier's envelope input, with 32 references on the envelope that run it;
//   - ids 72..79, 146 and 147 name no input: a connection to them is recorded and holds its
//     references, but binds nothing.
#include "engine/CModZalk.h"
#include "engine/ContratModule.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

// Owners of outputs and inputs.
enum class Module : uint8_t {
    Aucun,
    Moteur, // the engine's own outputs
    Oscillateur,
    Filtre,
    Adsr,
    Vca,
    SuperMixe,
    TriggDelai,
    Noise,
    Lfo,
    Sequenceur,
    Suiveur,
    Sample,
    RingMod,
    Formant,
    Bodshift,
};

// How an input is bound: its module's audio input, modulation input or trigger input setter.
enum class Genre : uint8_t { Entree, Modulation, Trigg };

struct Branche {
    Module Proprietaire = Module::Aucun;
    int8_t Instance = 0; // 0-based
    Genre Sorte = Genre::Entree;
    int16_t Local = 0;
};

constexpr int64_t kAucunLocal = -1; // filter outputs and filter audio inputs take the voice only

constexpr std::array<Branche, CModZalk::kNbrIdSorties> ConstruitSorties() {
    std::array<Branche, CModZalk::kNbrIdSorties> t{};
    const auto met = [&t](int64_t id, Module m, int64_t instance, int64_t local) {
        t[static_cast<size_t>(id)] = {m, static_cast<int8_t>(instance), Genre::Entree,
                                      static_cast<int16_t>(local)};
    };
    constexpr int16_t kOsc[5] = {1, 2, 4, 3, 16};     // saw, square, sine, triangle, sync
    constexpr int16_t kNoise[6] = {3, 4, 5, 6, 8, 7}; // white 0, 1, pink 0, 1, low-pass, high-pass
    constexpr int16_t kLfo[5] = {65, 67, 66, 69, 70}; // sine, saw, square, triangle, S&H
    for (int64_t id = 0; id < 45; ++id) {
        met(id, Module::Oscillateur, id / 5, kOsc[id % 5]);
    }
    for (int64_t f = 0; f < 4; ++f) {
        met(45 + f, Module::Filtre, f, kAucunLocal);
    }
    for (int64_t e = 0; e < 8; ++e) {
        met(49 + e, Module::Adsr, e, CAdsr::kLocalSortie);
    }
    for (int64_t c = 0; c < 16; ++c) {
        met(57 + c, Module::SuperMixe, 0, c);
    }
    for (int64_t k = 0; k < 4; ++k) {
        met(73 + k, Module::Moteur, 0, CModZalk::kLocalSuivitClavier1 + k);
        met(79 + k, Module::Moteur, 0, CModZalk::kLocalTriggSuivit1 + k);
        met(117 + k, Module::Moteur, 0, CModZalk::kLocalPad2d1X + k);
    }
    met(77, Module::Moteur, 0, CModZalk::kLocalTriggClavier);
    met(78, Module::Moteur, 0, CModZalk::kLocalTriggOffClavier);
    met(83, Module::Moteur, 0, CModZalk::kLocalMolette);
    met(84, Module::Moteur, 0, CModZalk::kLocalVelocite);
    met(85, Module::Moteur, 0, CModZalk::kLocalAfterTouch);
    met(86, Module::TriggDelai, 0, 1);
    met(87, Module::TriggDelai, 0, 2);
    for (int64_t k = 0; k < 6; ++k) {
        met(88 + k, Module::Noise, 0, kNoise[k]);
    }
    for (int64_t l = 0; l < 2; ++l) {
        for (int64_t k = 0; k < 5; ++k) {
            met(94 + 5 * l + k, Module::Lfo, l, kLfo[k]);
        }
        met(123 + l, Module::Lfo, l, CLfo::kSortieTrigg);
    }
    for (int64_t k = 0; k < 4; ++k) {
        met(104 + k, Module::Sequenceur, 0, CSequenceur::kLocalSortie1 + k);
    }
    met(108, Module::Sequenceur, 0, CSequenceur::kLocalTrigg);
    for (int64_t k = 0; k < 8; ++k) {
        met(109 + k, Module::Sequenceur, 0, CSequenceur::kLocalTriggPas1 + k);
    }
    met(121, Module::Moteur, 0, CModZalk::kLocalTriggExtern1);
    met(122, Module::Moteur, 0, CModZalk::kLocalTriggExtern1 + 1);
    for (int64_t k = 0; k < 9; ++k) {
        met(125 + k, Module::Oscillateur, k, COscillateur::kSortieTrigg);
    }
    met(134, Module::Moteur, 0, CModZalk::kLocalFin1Trigg);
    met(135, Module::Moteur, 0, CModZalk::kLocalFin2Trigg);
    met(136, Module::Moteur, 0, CModZalk::kLocalExterneLeft);
    met(137, Module::Moteur, 0, CModZalk::kLocalExterneLeft + 1);
    for (int64_t k = 0; k < 12; ++k) {
        met(138 + k, Module::Suiveur, k / 3, CSuiveur::kLocalNiveau + k % 3);
    }
    met(150, Module::Sample, 0, CSample::kSortie);
    met(151, Module::Sample, 1, CSample::kSortie);
    met(152, Module::RingMod, 0, CRingMod::kLocalSortie);
    met(153, Module::Formant, 0, CFormant::kLocalSortie);
    for (int64_t k = 0; k < 3; ++k) {
        met(154 + k, Module::Bodshift, 0, CBodshift::kLocalSortieA + k);
    }
    met(157, Module::Moteur, 0, CModZalk::kLocalZfgLeft);
    met(158, Module::Moteur, 0, CModZalk::kLocalZfgLeft + 1);
    return t;
}

constexpr std::array<Branche, CModZalk::kNbrIdEntrees> ConstruitEntrees() {
    std::array<Branche, CModZalk::kNbrIdEntrees> t{};
    const auto met = [&t](int64_t id, Module m, int64_t instance, Genre g, int64_t local) {
        t[static_cast<size_t>(id)] = {m, static_cast<int8_t>(instance), g, static_cast<int16_t>(local)};
    };
    // Oscillators: FM1..FM5, PWM1, PWM2, sync.
    for (int64_t id = 0; id < 72; ++id) {
        met(id, Module::Oscillateur, id / 8, Genre::Modulation, COscillateur::kEntreeFm1 + id % 8);
    }
    // Filters: FM1..FM3, resonance modulation, audio.
    for (int64_t id = 80; id < 100; ++id) {
        const int64_t j = (id - 80) % 5;
        if (j < 4) {
            met(id, Module::Filtre, (id - 80) / 5, Genre::Modulation, kFiltrageLocalFm1 + j);
        } else {
            met(id, Module::Filtre, (id - 80) / 5, Genre::Entree, kFiltrageLocalAudio);
        }
    }
    for (int64_t c = 0; c < 16; ++c) {
        met(100 + c, Module::SuperMixe, 0, Genre::Entree, c);
        met(116 + c, Module::SuperMixe, 0, Genre::Modulation, c);
    }
    for (int64_t k = 0; k < 2; ++k) {
        met(132 + k, Module::Vca, k, Genre::Entree, CVca::kLocalAudio);
        met(134 + k, Module::Vca, k, Genre::Modulation, CVca::kLocalAm);
        met(144 + k, Module::TriggDelai, 0, Genre::Trigg, CDualTriggDelai::kLocal1 + k);
        met(150 + k, Module::Lfo, 0, Genre::Modulation, CLfo::kEntreeFm + k);
        met(152 + k, Module::Lfo, 1, Genre::Modulation, CLfo::kEntreeFm + k);
    }
    for (int64_t e = 0; e < 8; ++e) {
        met(136 + e, Module::Adsr, e, Genre::Trigg, kAucunLocal);
    }
    met(148, Module::Noise, 0, Genre::Entree, CNoise::kEntreePasseBas);
    met(149, Module::Noise, 0, Genre::Entree, CNoise::kEntreePasseHaut);
    met(154, Module::Sequenceur, 0, Genre::Modulation, kAucunLocal);
    met(155, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalStart);
    met(156, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalStop);
    met(157, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalSuivant);
    for (int64_t k = 0; k < 3; ++k) {
        met(158 + k, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalLigne1 + k);
    }
    for (int64_t k = 0; k < 7; ++k) {
        met(161 + k, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalSetPas1 + k);
    }
    met(168, Module::Sequenceur, 0, Genre::Trigg, CSequenceur::kLocalSetPas8);
    for (int64_t k = 0; k < 8; ++k) {
        met(169 + k, Module::Suiveur, k / 2, Genre::Entree, CSuiveur::kLocalSignal + k % 2);
    }
    for (int64_t k = 0; k < 6; ++k) {
        met(177 + k, Module::Sample, k / 3, Genre::Entree, CSample::kEntreeSignal + k % 3);
    }
    constexpr int16_t kRing[4] = {CRingMod::kLocalAudio, CRingMod::kLocalMultiplicateur, CRingMod::kLocalFm,
                                  CRingMod::kLocalDepth};
    for (int64_t k = 0; k < 4; ++k) {
        met(183 + k, Module::RingMod, 0, Genre::Entree, kRing[k]);
    }
    met(187, Module::Formant, 0, Genre::Entree, CFormant::kLocalAudio);
    for (int64_t k = 0; k < 4; ++k) {
        met(188 + k, Module::Formant, 0, Genre::Entree, CFormant::kLocalFrequence + k);
        met(192 + k, Module::Formant, 0, Genre::Entree, CFormant::kLocalGain + k);
        met(196 + k, Module::Formant, 0, Genre::Entree, CFormant::kLocalLargeur + k);
        met(201 + k, Module::Bodshift, 0, Genre::Entree, CBodshift::kLocalAudio + k);
    }
    met(200, Module::Formant, 0, Genre::Entree, CFormant::kLocalVoyelle);
    return t;
}

constexpr std::array<Branche, CModZalk::kNbrIdSorties> kSorties = ConstruitSorties();
constexpr std::array<Branche, CModZalk::kNbrIdEntrees> kEntrees = ConstruitEntrees();

bool SortieValide(int64_t id) {
    return id >= 0 && id < CModZalk::kNbrIdSorties;
}

bool EntreeValide(int64_t id) {
    return id >= 0 && id < CModZalk::kNbrIdEntrees;
}

// Amplifier inputs whose connection also runs the amplifier's envelope.
constexpr int64_t kEntreeVca1 = 132;
constexpr int64_t kEntreeVca2 = 133;

} // namespace

// ---- Connections ----

int64_t CModZalk::ValideConnection(int64_t sortie, int64_t entree) {
    if (Initialise == 0 || !SortieValide(sortie) || !EntreeValide(entree) || ConnectionEntree[entree] >= 0) {
        return 0;
    }
    ConnectionSortie[sortie] = entree;
    ConnectionEntree[entree] = sortie;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        InitAdresseEntree(entree, RechercheAdresseSortie(sortie, v), v);
    }
    if (entree == kEntreeVca1 || entree == kEntreeVca2) {
        const int64_t k = entree - kEntreeVca1;
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Vca[k].SetAdrModulation(CVca::kLocalEnveloppe, Adsr[k].GetAdrOutput(CAdsr::kLocalSortie, v), v);
        }
    }
    return 0;
}

void CModZalk::LibereConnectionEntree(int64_t entree) {
    if (Initialise == 0 || !EntreeValide(entree)) {
        return;
    }
    const int64_t sortie = ConnectionEntree[entree];
    if (sortie < 0) {
        return;
    }
    ConnectionEntree[entree] = -1;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        LibereAdresseEntree(entree, v);
    }
    if (entree == kEntreeVca1 || entree == kEntreeVca2) {
        const int64_t k = entree - kEntreeVca1;
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            Vca[k].LibereAdrModulation(CVca::kLocalEnveloppe, v);
            Adsr[k].LibereAdrOutput(CAdsr::kLocalSortie, v);
        }
    }
    ConnectionSortie[sortie] = -1;
    for (int64_t v = 0; v < kNbrVoix; ++v) {
        LibereAdresseSortie(sortie, v);
    }
}

int64_t CModZalk::RetourneConnectionEntree(int64_t entree) const {
    return Initialise != 0 && EntreeValide(entree) ? ConnectionEntree[entree] : -1;
}

int64_t CModZalk::RetourneConnectionSortie(int64_t sortie) const {
    return Initialise != 0 && SortieValide(sortie) ? ConnectionSortie[sortie] : -1;
}

// ---- Dispatchers ----

// Calls f with the module instance `instance` of type `m` (the engine itself for its outputs)
// and answers what f answers.
template <class F> decltype(auto) CModZalk::Visite(uint8_t m, int64_t instance, F f) {
    switch (static_cast<Module>(m)) {
    case Module::Oscillateur:
        return f(Oscillateurs[instance]);
    case Module::Filtre:
        return f(Filtres[instance]);
    case Module::Adsr:
        return f(Adsr[instance]);
    case Module::Vca:
        return f(Vca[instance]);
    case Module::SuperMixe:
        return f(SuperMixe);
    case Module::TriggDelai:
        return f(DualTriggDelai);
    case Module::Noise:
        return f(Noise);
    case Module::Lfo:
        return f(Lfo[instance]);
    case Module::Sequenceur:
        return f(Sequenceur);
    case Module::Suiveur:
        return f(Suiveurs[instance]);
    case Module::Sample:
        return f(Samples[instance]);
    case Module::RingMod:
        return f(RingMod);
    case Module::Formant:
        return f(Formant);
    case Module::Bodshift:
        return f(Bodshift);
    default:
        return f(*this);
    }
}

namespace {

template <class T, class U> constexpr bool kEst = std::is_same_v<std::remove_cvref_t<T>, U>;

} // namespace

BufferAudio* CModZalk::RechercheAdresseSortie(int64_t sortie, int64_t voix) {
    if (Initialise == 0 || !SortieValide(sortie) || !contrat::VoieValide(voix)) {
        return nullptr;
    }
    const Branche& b = kSorties[static_cast<size_t>(sortie)];
    return Visite(static_cast<uint8_t>(b.Proprietaire), b.Instance, [&](auto& m) -> BufferAudio* {
        if constexpr (kEst<decltype(m), CFiltrage>) {
            return m.GetAdrOutput(voix);
        } else {
            return m.GetAdrOutput(b.Local, voix);
        }
    });
}

void CModZalk::LibereAdresseSortie(int64_t sortie, int64_t voix) {
    if (Initialise == 0 || !SortieValide(sortie) || !contrat::VoieValide(voix)) {
        return;
    }
    const Branche& b = kSorties[static_cast<size_t>(sortie)];
    Visite(static_cast<uint8_t>(b.Proprietaire), b.Instance, [&](auto& m) {
        if constexpr (kEst<decltype(m), CFiltrage>) {
            m.LibereAdrOutput(voix);
        } else {
            m.LibereAdrOutput(b.Local, voix);
        }
    });
}

void CModZalk::EffaceSortiesModules() {
    // Each record through the reference it lends an input, taken and given back at once, so that
    // every module stays as on or off as it was; an off module then clears its own state at its
    // next block, as after Init. The mixer is left alone: it writes every voice of a running
    // channel, and a pending clear of an idle channel would jump its gains to their targets.
    for (int64_t sortie = 0; sortie < kNbrIdSorties; ++sortie) {
        if (kSorties[static_cast<size_t>(sortie)].Proprietaire == Module::SuperMixe) {
            continue;
        }
        for (int64_t v = 0; v < kNbrVoix; ++v) {
            if (BufferAudio* b = RechercheAdresseSortie(sortie, v)) {
                EffaceBuffer(*b);
                // A sync record at rest holds no position in any cell (0 would be one).
                if (b->TypeSignal == kSignalSync && b->Trigg != nullptr) {
                    std::fill_n(b->Trigg - b->NbrEchGarde, b->NbrEchGarde + b->NbrEchSynthese,
                                COscillateur::kPasDePosition);
                }
            }
            LibereAdresseSortie(sortie, v);
        }
    }
    for (auto& vca : SortiesVca) {
        for (BufferAudio* b : vca) {
            if (b != nullptr) {
                EffaceBuffer(*b);
            }
        }
    }
}

void CModZalk::InitAdresseEntree(int64_t entree, BufferAudio* b, int64_t voix) {
    if (Initialise == 0 || !EntreeValide(entree) || !contrat::VoieValide(voix)) {
        return;
    }
    const Branche& e = kEntrees[static_cast<size_t>(entree)];
    if (e.Proprietaire == Module::Aucun) {
        return;
    }
    const int64_t l = e.Local;
    const bool audio = e.Sorte == Genre::Entree;
    Visite(static_cast<uint8_t>(e.Proprietaire), e.Instance, [&](auto& m) {
        using T = decltype(m);
        if constexpr (kEst<T, CFiltrage>) {
            if (audio) {
                m.SetAdrBufferInput(b, voix);
            } else {
                m.SetAdrBufferModulation(l, b, voix);
            }
        } else if constexpr (kEst<T, CSuperMixe>) {
            if (audio) {
                m.SetAdrBufferInput(l, b, voix);
            } else {
                m.SetAdrBufferModulation(l, b, voix);
            }
        } else if constexpr (kEst<T, CVca>) {
            if (audio) {
                m.SetAdrBufferInput(l, b, voix);
            } else {
                m.SetAdrModulation(l, b, voix);
            }
        } else if constexpr (kEst<T, CSequenceur>) {
            if (e.Sorte == Genre::Modulation) {
                m.SetAdrBufferModulation(b, voix);
            } else {
                m.SetAdrBufferTrigg(l, b, voix);
            }
        } else if constexpr (kEst<T, CAdsr>) {
            m.SetAdrBufferTrigg(b, voix);
        } else if constexpr (kEst<T, CDualTriggDelai>) {
            m.SetAdrBufferTriggInput(l, b, voix);
        } else if constexpr (kEst<T, COscillateur> || kEst<T, CLfo>) {
            m.SetAdrBufferModulation(l, b, voix);
        } else if constexpr (!kEst<T, CModZalk>) {
            m.SetAdrBufferInput(l, b, voix);
        }
    });
}

void CModZalk::LibereAdresseEntree(int64_t entree, int64_t voix) {
    if (Initialise == 0 || !EntreeValide(entree) || !contrat::VoieValide(voix)) {
        return;
    }
    const Branche& e = kEntrees[static_cast<size_t>(entree)];
    if (e.Proprietaire == Module::Aucun) {
        return;
    }
    const int64_t l = e.Local;
    const bool audio = e.Sorte == Genre::Entree;
    Visite(static_cast<uint8_t>(e.Proprietaire), e.Instance, [&](auto& m) {
        using T = decltype(m);
        if constexpr (kEst<T, CSuperMixe>) {
            if (audio) {
                m.LibereAdrInput(l, voix);
            } else {
                m.LibereAdrMod(l, voix);
            }
        } else if constexpr (kEst<T, CVca>) {
            if (audio) {
                m.LibereAdrInput(l, voix);
            } else {
                m.LibereAdrModulation(l, voix);
            }
        } else if constexpr (kEst<T, CSequenceur>) {
            if (e.Sorte == Genre::Modulation) {
                m.LibereAdrModulation(voix);
            } else {
                m.LibereAdrTrigg(l, voix);
            }
        } else if constexpr (kEst<T, CAdsr>) {
            m.LibereAdrTrigg(voix);
        } else if constexpr (kEst<T, CDualTriggDelai>) {
            m.LibereAdrTrigg(l, voix);
        } else if constexpr (!kEst<T, CModZalk>) {
            m.LibereAdrInput(l, voix); // filters: local 17 for the audio input
        }
    });
}
