#pragma once

// The engine's command codes: the code given to CModZalk::Parametrage with the command record.
// Codes without a meaning here (negative ones, codes above 137 and the gaps) do nothing.

#include <cstdint>

namespace CodesCommande {

enum : int64_t {
    kCmdNote = 1,
    kCmdEnvVca1 = 2, // 2, 3: amplifier envelopes
    kCmdEnvAux1 = 4, // 4..9: auxiliary envelopes 1..6
    kCmdOscillateur = 16,
    kCmdFiltre1 = 17, // 17..20: filters 1..4
    kCmdMixeNiveau = 21,
    kCmdMixeAm = 22,
    kCmdMixeLink = 23,
    kCmdModeJeu = 24,
    kCmdFreqEch = 26,
    kCmdSuivi1 = 27, // 27..30: keyboard followers 1..4
    kCmdGlide = 31,
    kCmdBenderRange = 34,
    kCmdPitchBend = 36,
    kCmdMolette = 37,
    kCmdPads = 38,
    kCmdNbrRelease = 39,
    kCmdAfterTouch = 41,
    kCmdFiltreAmounts1 = 42, // 42..45: filters 1..4
    kCmdOscFm = 46,
    kCmdOscPwm = 47,
    kCmdVcaAm1 = 48, // 48, 49
    kCmdPanGauche = 60,
    kCmdPanDroite = 61,
    kCmdResonnateur1 = 64, // 64, 65
    kCmdVca1 = 66,         // 66, 67
    kCmdTriggDelai = 68,
    kCmdNoise = 70,
    kCmdDelai1 = 73,
    kCmdDelai2 = 80,
    kCmdChorus1 = 81, // 81, 82
    kCmdLfo1 = 83,    // 83, 84
    kCmdSeqPas = 85,
    kCmdSeqHorloge = 86,
    kCmdSeqStart = 87,
    kCmdSeqStop = 88,
    kCmdSeqAllerAuPas = 89,
    kCmdSeqLigne = 90,
    kCmdFiltreSeq1 = 96, // 96..99: filters 1..4
    kCmdOscSeq = 100,
    kCmdNbrVoix = 101,
    kCmdModeOsc = 102,
    kCmdTriggExtern1 = 103,
    kCmdTriggExtern2 = 104,
    kCmdReference = 105,
    kCmdPedale = 112,
    kCmdSuiveur1 = 114, // 114..117
    kCmdSample1 = 118,  // 118, 119
    kCmdRingMod = 120,
    kCmdEcart = 121,
    kCmdDerive = 128,
    kCmdFormantBande = 129,
    kCmdBodshift = 130,
    kCmdPhaser1 = 131, // 131, 132
    kCmdChoixChorus = 133,
    kCmdChorusPhaser1 = 134, // 134, 135
    kCmdGeneral = 136,
    kCmdVoyelle = 137,
};

} // namespace CodesCommande
