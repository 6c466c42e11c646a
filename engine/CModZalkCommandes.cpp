// CModZalk::Parametrage: the engine's command codes 0..137.
//
// A command either changes engine settings that block rendering reads, or copies fields of the
// command record into the shared record of one module type and sends one instance a sub-command,
// or runs a note or voice operation. Codes without a case below (also negative ones and codes
// above 137) do nothing. Nothing here allocates or locks: notes, controllers and automation
// arrive on the audio thread.
#include "engine/CModZalk.h"
#include "engine/CodesCommande.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace CodesCommande;

// The note command compares the record's Etat with this value; any other state, including 0 or a
// negative one, is handled as a note-off.
constexpr int64_t kEtatNoteOn = 3;
// The drift command sends this coefficient to every oscillator and to the filters it reaches, with
// the amplitude taken from the record's Tune times 10.
constexpr float kCoefDerive = 2e-6f;

// Footage codes of command 16: 0 is x1/1024 and the low-frequency mode.
constexpr int64_t kNbrRanges = 6;
// ReglageOsc indexes this by p.Range. For example, Range 4 doubles the coarse factor, and Range 0
// divides it by 1024 and also sets ModeLfo.
constexpr float kFacteursRange[kNbrRanges] = {1.0f / 1024.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// A normalised position times `echelle` as an index into a table of `taille` entries,
// truncated and held within it (an undefined position gives 0).
int64_t IndexTable(float position, float echelle, int64_t taille) {
    // Example with echelle 24 and taille 25: position 0.5 gives 12, and position 1.2 gives 28.8,
    // which is held at 24.
    const float x = position * echelle;
    // The negated comparison catches both negative values and NaN.
    if (!(x >= 0.0f)) {
        return 0;
    }
    // Comparing against taille - 1 before the cast keeps large values from reaching the integer
    // conversion.
    return x >= static_cast<float>(taille - 1) ? taille - 1 : static_cast<int64_t>(x);
}

// 10^(dB / 20), in double precision.
float GainDb(float db) {
    // For example, -6 dB gives about 0.501 and 0 dB gives exactly 1.0. The power is computed in
    // double and then narrowed to float.
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) * 0.05));
}

} // namespace

int64_t CModZalk::Parametrage(ParamModZalk& p, int64_t code) {
    // Until the engine is initialised, every command is ignored, notes and sample rate included.
    // Every path returns 0.
    if (Initialise == 0) {
        return 0;
    }
    switch (code) {
    // Both envelope ranges index Adsr by code - kCmdEnvVca1, so each aux code reaches the entry
    // its offset from the first VCA code gives.
    case kCmdEnvVca1:
    case kCmdEnvVca1 + 1:
    case kCmdEnvAux1:
    case kCmdEnvAux1 + 1:
    case kCmdEnvAux1 + 2:
    case kCmdEnvAux1 + 3:
    case kCmdEnvAux1 + 4:
    case kCmdEnvAux1 + 5: {
        // ParamEnv is a member record reused by every envelope command, so fields not copied here
        // keep whatever an earlier command left.
        ParamEnv.TempsAttaque = p.TempsAttaque;
        ParamEnv.TempsSlop = p.TempsSlop;
        ParamEnv.TempsDecay = p.TempsDecay;
        ParamEnv.TempsRelease = p.TempsRelease;
        ParamEnv.NiveauSlop = p.NiveauSlop;
        ParamEnv.NiveauSustain = p.NiveauSustain;
        ParamEnv.Bouclage = p.Bouclage;
        ParamEnv.RetriggEnveloppe = p.RetriggEnveloppe;
        Adsr[code - kCmdEnvVca1].Parametrage(ParamEnv, CAdsr::kCodeReglages);
        // The release-hold flag is taken only from the VCA envelope codes. It is pushed after this
        // envelope's own settings.
        if (code < kCmdEnvAux1) {
            // The hold-in-release flag is shared by all eight envelopes.
            ParamEnv.Etat = p.Etat;
            for (CAdsr& a : Adsr) {
                a.Parametrage(ParamEnv, CAdsr::kCodeMaintienRelease);
            }
        }
        break;
    }
    case kCmdOscillateur:
        ReglageOsc(p);
        break;
    case kCmdFiltre1:
    case kCmdFiltre1 + 1:
    case kCmdFiltre1 + 2:
    case kCmdFiltre1 + 3: {
        // These settings are only stored in ReglagesFiltre; no filter instance is called for this
        // command.
        ReglageFiltre& r = ReglagesFiltre[code - kCmdFiltre1];
        r.Type = p.TypeFiltre;
        r.Resonance = p.Resonance;
        r.Coupure = p.Frequence;
        r.ValeurBrute = p.ValeurBrute;
        r.Gain = p.Gain;
        r.ChoixKeyb = p.ChoixKeyb;
        break;
    }
    case kCmdMixeNiveau:
        // ParamMixe is shared by the three mixer commands, so each one copies Canal again. The
        // level command reads Etat as the inversion flag, and the link command reads Clip as the
        // link flag.
        ParamMixe.Canal = p.Canal;
        ParamMixe.Niveau = p.Niveau;
        ParamMixe.Inversion = p.Etat;
        ParamMixe.Clip = p.Clip;
        SuperMixe.Parametrage(ParamMixe, CSuperMixe::kCodeNiveau);
        break;
    case kCmdMixeAm:
        ParamMixe.Canal = p.Canal;
        ParamMixe.Niveau = p.Niveau;
        SuperMixe.Parametrage(ParamMixe, CSuperMixe::kCodeAm);
        break;
    case kCmdMixeLink:
        ParamMixe.Canal = p.Canal;
        ParamMixe.Link = p.Clip;
        SuperMixe.Parametrage(ParamMixe, CSuperMixe::kCodeLink);
        break;
    case kCmdMolette:
        // The wheel and pad values are only stored as targets; no module is called here.
        MoletteCible = p.Molette;
        break;
    case kCmdPads:
        for (int k = 0; k < 4; ++k) {
            PadsCibles[k] = p.Amount[k];
        }
        break;
    case kCmdFiltreAmounts1:
    case kCmdFiltreAmounts1 + 1:
    case kCmdFiltreAmounts1 + 2:
    case kCmdFiltreAmounts1 + 3:
        // The record's last two amounts cross: [3] is the filter's spare, [4] its fourth input.
        ParamFiltre.Amount[0] = p.Amount[0];
        ParamFiltre.Amount[1] = p.Amount[1];
        ParamFiltre.Amount[2] = p.Amount[2];
        ParamFiltre.Amount[3] = p.Amount[4];
        ParamFiltre.Amount[4] = p.Amount[3];
        Filtres[code - kCmdFiltreAmounts1].Parametrage(ParamFiltre, kFiltrageAmounts);
        break;
    case kCmdOscFm:
    case kCmdOscPwm: {
        // The index is held within the oscillator range, so a negative Index reaches oscillator 0.
        // The whole Amount array is copied for both FM and PWM.
        const int64_t i = std::clamp(p.Index, int64_t{0}, kNbrOscillateurs - 1);
        std::copy(std::begin(p.Amount), std::end(p.Amount), std::begin(ParamOsc.Amount));
        Oscillateurs[i].Parametrage(ParamOsc, code == kCmdOscFm ? COscillateur::kCmdAmountsFm
                                                                : COscillateur::kCmdAmountsPwm);
        break;
    }
    case kCmdVcaAm1:
    case kCmdVcaAm1 + 1:
        // ParamAmpli is shared with the VCA volume command, so a volume or clip sent earlier stays
        // in the record.
        ParamAmpli.Amount = p.Amount[0];
        Vca[code - kCmdVcaAm1].Parametrage(ParamAmpli, CVca::kCodeAmount);
        break;
    case kCmdPanGauche:
        // GainGauche always goes to bus 0 and GainDroite to bus 1. The code chooses whether they
        // set the left or the right pan target.
        Buses[0].PanGaucheCible = p.GainGauche;
        Buses[1].PanGaucheCible = p.GainDroite;
        break;
    case kCmdPanDroite:
        Buses[0].PanDroiteCible = p.GainGauche;
        Buses[1].PanDroiteCible = p.GainDroite;
        break;
    case kCmdResonnateur1:
    case kCmdResonnateur1 + 1: {
        const int64_t b = code - kCmdResonnateur1;
        ParamReso.Index = p.Index;
        ParamReso.GainBande = p.GainBande;
        ParamReso.QualBande = p.QualBande;
        // The resonator receives the raw Index. The stored copy below uses the clamped band, so
        // BandesRecues is indexed within bounds, and its Index is rewritten to match.
        Resonnateurs[b].Parametrage(ParamReso, CResonnateur::kCodeBande);
        const int64_t bande = std::clamp(p.Index, int64_t{0}, CResonnateur::kNbrBandes - 1);
        BandesRecues[b][bande] = ParamReso;
        BandesRecues[b][bande].Index = bande;
        // This marks the band as received for this resonator.
        BandeRecue[b][bande] = 1;
        Buses[b].Resonnateur = p.RoutageVca;
        break;
    }
    case kCmdVca1:
    case kCmdVca1 + 1:
        ParamAmpli.Volume = p.Volume;
        Vca[code - kCmdVca1].Parametrage(ParamAmpli, CVca::kCodeVolume);
        ParamAmpli.Clip = p.Clip;
        Vca[code - kCmdVca1].Parametrage(ParamAmpli, CVca::kCodeClip);
        break;
    case kCmdTriggDelai:
        // Only the two trigger delay times and the mode are refreshed; the rest of ParamTriggDelai
        // keeps its earlier values.
        ParamTriggDelai.TempsDelaiTrigg[0] = p.TempsDelaiTrigg[0];
        ParamTriggDelai.TempsDelaiTrigg[1] = p.TempsDelaiTrigg[1];
        ParamTriggDelai.ModeDelaiTrigg = p.ModeDelaiTrigg;
        DualTriggDelai.Parametrage(ParamTriggDelai, CDualTriggDelai::kCodeReglages);
        break;
    case kCmdNoise:
        ParamBruit.FreqPasseBas = p.FreqPasseBas;
        ParamBruit.FreqPasseHaut = p.FreqPasseHaut;
        Noise.Parametrage(ParamBruit, CNoise::kCodeFiltres);
        break;
    case kCmdDelai1:
    case kCmdDelai2: {
        // Any code other than kCmdDelai1 that reaches this case selects delay and bus 1.
        const int64_t b = code == kCmdDelai1 ? 0 : 1;
        for (int c = 0; c < 2; ++c) {
            ParamDelai.TempsDelai[c] = p.TempsDelai[c];
            ParamDelai.NiveauDelai[c] = p.NiveauDelai[c];
            ParamDelai.RatioSync[c] = p.RatioSync[c];
        }
        ParamDelai.CrossDelai[0] = p.CrossDelai[1]; // right into left
        ParamDelai.CrossDelai[1] = p.CrossDelai[0]; // left into right
        ParamDelai.SyncTempo = p.SyncTempo;
        ParamDelai.Tempo = p.Tempo;
        ParamDelai.Wet = p.Wet;
        Delais[b].Parametrage(ParamDelai, CDelai::kCodeReglages);
        Buses[b].Delai = p.RoutageVca;
        // DryDelai is a single value shared by both delay commands, so the last one received sets
        // it. For example, a Dry of -12 gives about 0.251.
        DryDelai = GainDb(p.Dry);
        break;
    }
    case kCmdChorus1:
    case kCmdChorus1 + 1:
        // ParamCho is shared by both chorus units; every field it sends is copied here, so nothing
        // leaks between the two.
        ParamCho.Type = p.Type;
        ParamCho.Profondeur = p.Profondeur;
        ParamCho.Sweep = p.Sweep;
        ParamCho.RateEffet = p.RateEffet;
        ParamCho.RateStereo = p.RateStereo;
        ParamCho.ProfStereo = p.ProfStereo;
        ParamCho.Wet = p.Wet;
        Chorus[code - kCmdChorus1].Parametrage(ParamCho, CChorus::kCodeReglages);
        break;
    case kCmdLfo1:
    case kCmdLfo1 + 1:
        ParamLfos.Rate = p.Rate;
        ParamLfos.WidthLfo = p.WidthLfo;
        ParamLfos.DelaiLfo = p.DelaiLfo;
        ParamLfos.FadeLfo = p.FadeLfo;
        ParamLfos.Amount[0] = p.Amount[0];
        ParamLfos.Amount[1] = p.Amount[1];
        ParamLfos.SyncTempo = p.SyncTempo;
        ParamLfos.Tempo = p.Tempo;
        // The LFO takes only the first sync ratio of the record.
        ParamLfos.RatioSync = p.RatioSync[0];
        Lfo[code - kCmdLfo1].Parametrage(ParamLfos, CLfo::kCodeReglages);
        break;
    case kCmdSeqPas:
        // ParamSeq is shared by every sequencer command, so start and stop send whatever the last
        // step or clock command left in it.
        ParamSeq.Pas = p.Pas;
        std::copy(std::begin(p.SortiePas), std::end(p.SortiePas), std::begin(ParamSeq.SortiePas));
        ParamSeq.AttentePas = p.AttentePas;
        ParamSeq.SuivantPas = p.SuivantPas;
        ParamSeq.LiaisonPas = p.LiaisonPas;
        ParamSeq.RepetPas = p.RepetPas;
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodePas);
        break;
    case kCmdSeqHorloge:
        ParamSeq.Rate = p.Rate;
        ParamSeq.Amount[0] = p.Amount[0];
        ParamSeq.SyncTempo = p.SyncTempo;
        ParamSeq.Tempo = p.Tempo;
        ParamSeq.RatioSync[0] = p.RatioSync[0];
        ParamSeq.Progression = p.Progression;
        std::copy(std::begin(p.Lissage), std::end(p.Lissage), std::begin(ParamSeq.Lissage));
        ParamSeq.TempsSustain = p.TempsSustain;
        ParamSeq.TypeSortie4 = p.TypeSortie4;
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeHorloge);
        break;
    case kCmdSeqStart:
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeStart);
        break;
    case kCmdSeqStop:
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeStop);
        break;
    case kCmdSeqAllerAuPas:
        // Pas carries two values in turn: first the step to jump to, then p.Canal as the
        // fourth-output row. The two calls must stay in this order.
        ParamSeq.Pas = p.Pas;
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeAllerAuPas);
        ParamSeq.Pas = p.Canal;
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeLigneSortie4);
        break;
    case kCmdSeqLigne:
        ParamSeq.Pas = p.Pas;
        Sequenceur.Parametrage(ParamSeq, CSequenceur::kCodeLigneSortie4);
        break;
    case kCmdFiltreSeq1:
    case kCmdFiltreSeq1 + 1:
    case kCmdFiltreSeq1 + 2:
    case kCmdFiltreSeq1 + 3:
        // The filter's chord-row choice goes through ChoixSequence, which keeps the sequencer's
        // chord output requests balanced.
        ChoixSequence(ReglagesFiltre[code - kCmdFiltreSeq1].ChoixSeq, p.ChoixSeq);
        break;
    case kCmdOscSeq:
        // A negative or too large Index selects the first or last oscillator.
        ChoixSequence(ReglagesOsc[std::clamp(p.Index, int64_t{0}, kNbrOscillateurs - 1)].ChoixSeq,
                      p.ChoixSeq);
        break;
    case kCmdModeOsc:
        // The oscillator mode is global: the same value is sent to each oscillator.
        ParamOsc.ModeOsc = p.ModeOsc;
        for (COscillateur& o : Oscillateurs) {
            o.Parametrage(ParamOsc, COscillateur::kCmdModeOsc);
        }
        break;
    case kCmdReference:
        TonReference = p.Etat;
        break;
    case kCmdSuiveur1:
    case kCmdSuiveur1 + 1:
    case kCmdSuiveur1 + 2:
    case kCmdSuiveur1 + 3:
        ParamSuivi.TempsAttaque = p.TempsAttaque;
        // ParamSuivi is shared by the four followers; each command refreshes all three fields it
        // uses.
        ParamSuivi.Seuil = p.Seuil;
        ParamSuivi.Etat = p.Etat;
        Suiveurs[code - kCmdSuiveur1].Parametrage(ParamSuivi, CSuiveur::kCodeReglages);
        break;
    case kCmdSample1:
    case kCmdSample1 + 1:
        ParamSampleHold.Rate = p.Rate;
        ParamSampleHold.Clip = p.Clip;
        ParamSampleHold.Portamento = p.Portamento;
        ParamSampleHold.Amount = p.Amount[0];
        Samples[code - kCmdSample1].Parametrage(ParamSampleHold, CSample::kCodeReglages);
        break;
    case kCmdRingMod:
        ParamRing.Rate = p.Rate;
        ParamRing.Niveau = p.Niveau;
        ParamRing.Etat = p.Etat;
        RingMod.Parametrage(ParamRing, CRingMod::kCodeReglages);
        // Niveau is reused for three sub-commands: level, then FM amount, then depth. Reordering
        // these lines would send the wrong value to a sub-command.
        ParamRing.Niveau = p.Amount[0];
        RingMod.Parametrage(ParamRing, CRingMod::kCodeAmountFm);
        ParamRing.Niveau = p.Amount[1];
        RingMod.Parametrage(ParamRing, CRingMod::kCodeAmountDepth);
        break;
    case kCmdDerive:
        ParamOsc.CoefDerive = kCoefDerive;
        // For example, a Tune of 0.3 gives a drift amplitude of 3.
        ParamOsc.AmplitudeDerive = p.Tune * 10.0f;
        for (COscillateur& o : Oscillateurs) {
            o.Parametrage(ParamOsc, COscillateur::kCmdDerive);
        }
        ParamFiltre.CoefDerive = kCoefDerive;
        ParamFiltre.AmplitudeDerive = p.Tune * 10.0f;
        for (int64_t f = 0; f < kNbrFiltres - 1; ++f) { // not filter 4
            Filtres[f].Parametrage(ParamFiltre, kFiltrageDerive);
        }
        break;
    case kCmdFormantBande:
        // Canal selects the formant band. Only Amount[0..2] are copied, while the vowel command
        // uses Amount[3] of the same shared record.
        ParamForm.Index = p.Canal;
        ParamForm.Frequence = p.Frequence;
        ParamForm.Gain = p.Gain;
        ParamForm.Resonance = p.Resonance;
        Formant.Parametrage(ParamForm, CFormant::kCodeFiltre);
        std::copy_n(p.Amount, 3, ParamForm.Amount);
        Formant.Parametrage(ParamForm, CFormant::kCodeAmounts);
        break;
    case kCmdBodshift:
        ParamBod.Rate = p.Rate;
        ParamBod.Niveau = p.Niveau;
        ParamBod.Range = p.Range;
        // The settings are sent before the amounts, as two separate sub-commands on one shared
        // record.
        Bodshift.Parametrage(ParamBod, CBodshift::kCodeReglages);
        std::copy_n(p.Amount, 3, ParamBod.Amount);
        Bodshift.Parametrage(ParamBod, CBodshift::kCodeAmounts);
        break;
    case kCmdPhaser1:
    case kCmdPhaser1 + 1:
        ParamPha.Type = p.Type;
        ParamPha.Sweep = p.Sweep;
        ParamPha.RateEffet = p.RateEffet;
        ParamPha.Profondeur = p.Profondeur;
        ParamPha.Resonance = p.Resonance;
        ParamPha.ProfStereo = p.ProfStereo;
        ParamPha.Wet = p.Wet;
        Phasers[code - kCmdPhaser1].Parametrage(ParamPha, CPhaser::kCodeReglages);
        break;
    case kCmdChoixChorus:
        // Any nonzero Etat selects 1, so ChorusChoisi is only ever 0 or 1.
        ChorusChoisi = p.Etat != 0 ? 1 : 0;
        break;
    case kCmdChorusPhaser1:
    case kCmdChorusPhaser1 + 1:
        Buses[code - kCmdChorusPhaser1].ChorusPhaser = p.RoutageVca;
        // DryEffet is shared by both chorus/phaser codes; the last command received sets it.
        DryEffet = GainDb(p.Dry);
        break;
    case kCmdGeneral:
        AccordGlobal = p.Tune;
        // The level arrives in dB. For example, 0 gives a volume target of 1.0.
        VolumeCible = GainDb(p.Niveau);
        break;
    case kCmdVoyelle:
        ParamForm.Amount[3] = p.Amount[3];
        ParamForm.ValeurBrute = p.ValeurBrute;
        Formant.Parametrage(ParamForm, CFormant::kCodeVoyelle);
        break;
    case kCmdNote:
        // Poly chooses the voice handling for both note-on and note-off.
        if (p.Etat == kEtatNoteOn) {
            if (Poly != 0) {
                NoteOnPolyphonique(p);
            } else {
                NoteOnMonophonique(p);
            }
        } else {
            if (Poly != 0) {
                NoteOffPolyphonique(p);
            } else {
                NoteOffMonophonique(p);
            }
        }
        break;
    case kCmdModeJeu:
        ModeJeu(p.Polyphonie);
        break;
    case kCmdFreqEch:
        // A zero, negative or NaN rate is ignored. Otherwise the rate, its inverse and ChgtFreqEch
        // are updated together; for example, 48000 gives an inverse of about 2.083e-5.
        if (p.FreqEch > 0.0f) {
            FreqEch = p.FreqEch;
            InvFreqEch = 1.0f / p.FreqEch;
            ChgtFreqEch(p.FreqEch);
        }
        break;
    case kCmdSuivi1:
    case kCmdSuivi1 + 1:
    case kCmdSuivi1 + 2:
    case kCmdSuivi1 + 3:
        // The follower is passed one-based, 1 to 4.
        ReglageSuivi(code - kCmdSuivi1 + 1, p);
        break;
    case kCmdGlide:
        Legato = p.Legato;
        RetriggClavier = p.RetriggClavier;
        Glide = p.RoutageVca;
        // Notes per block; a time that is not positive means no glide.
        PasGlide = p.Portamento > 0.0f ? 127.0f / (10.0f * p.Portamento) : 1.0f;
        break;
    case kCmdBenderRange: {
        // Bend range j + 1 semitones, j = position x 47 truncated (in double precision), held
        // within the table.
        const double j = static_cast<double>(p.BenderOsc) * static_cast<double>(kNbrBend - 1);
        // If kNbrBend - 1 is 47, a position of 0.5 gives 23.5, truncated to entry 23. A NaN or
        // negative position gives entry 0.
        const int64_t index =
            !(j >= 0.0) ? 0
                        : (j >= static_cast<double>(kNbrBend - 1) ? kNbrBend - 1 : static_cast<int64_t>(j));
        BaseBendOsc = TableBend[index];
        // The filter bend range is stored as received, without a table lookup.
        BaseBendFiltre = p.BenderFiltre;
        break;
    }
    case kCmdPitchBend:
        ReglageBend(p.PitchBend);
        break;
    case kCmdNbrRelease:
        // Zero or negative counts become 1. The value is then held below NbrVoix; for example,
        // with 8 voices, a request of 10 gives 7.
        LimiteRelease = p.NbrNotesRelease <= 0 ? 1 : p.NbrNotesRelease;
        if (LimiteRelease >= NbrVoix) {
            LimiteRelease = NbrVoix - 1;
        }
        break;
    case kCmdAfterTouch: {
        // A negative Note applies the aftertouch to every sounding voice. Otherwise only sounding
        // voices playing the clamped note are matched.
        const int64_t n = std::clamp(p.Note, kNoteMin, kNoteMax);
        for (int64_t v = 0; v < NbrVoix; ++v) {
            if (EtatVoix[v] == kEtatVoixSonne && (p.Note < 0 || Note[v] == n)) {
                AfterTouchCible[v] = p.AfterTouch;
            }
        }
        break;
    }
    case kCmdNbrVoix:
        // The count is clamped to 1..kNbrVoix and always stored, but it is applied only in poly or
        // unison mode.
        NbrVoixDemandees = std::clamp(p.NbrPolyphonie, int64_t{1}, kNbrVoix);
        if (Poly != 0 || Unisson != 0) {
            ProgPolyphonique(NbrVoixDemandees);
        }
        break;
    case kCmdTriggExtern1:
    case kCmdTriggExtern2:
        // The output is chosen by the code's offset from kCmdTriggExtern1. Any nonzero Etat turns
        // the trigger on, and the mono voice is used.
        TriggOnOff(SortiesParVoix[kTriggExtern1 + (code - kCmdTriggExtern1)], p.Etat != 0 ? 1 : 0, VoixMono);
        break;
    case kCmdPedale:
        Pedale = p.Etat;
        // Lifting the pedal releases every voice whose key is not held, scanning all kNbrVoix
        // entries rather than NbrVoix.
        if (Pedale == 0) {
            for (int64_t v = 0; v < kNbrVoix; ++v) {
                if (ToucheTenue[v] == 0) {
                    RelacheVoix(v);
                }
            }
        }
        break;
    case kCmdEcart:
        EcartVoix(p.Tune);
        break;
    default:
        break;
    }
    return 0;
}

// Command 16: oscillator Index's follower, width, pitch factors, sync, low-frequency mode and
// keyboard tracking.
void CModZalk::ReglageOsc(ParamModZalk& p) {
    // A negative or too large Index selects the first or last oscillator.
    const int64_t i = std::clamp(p.Index, int64_t{0}, kNbrOscillateurs - 1);
    ReglageOscillateur& o = ReglagesOsc[i];
    o.ChoixKeyb = p.ChoixKeyb;
    // Width within 0..0.5, written back into the record.
    float largeur = p.Width;
    // NaN and negative widths become 0. For example, 0.7 becomes 0.5, and the caller's record sees
    // the held value.
    if (!(largeur >= 0.0f)) {
        largeur = 0.0f;
    } else if (largeur > 0.5f) {
        largeur = 0.5f;
    }
    p.Width = largeur;
    o.Largeur = largeur;
    // Transpose ratio and coarse tune: positions 0..1 times 24, held within the 25-entry tables.
    const int64_t t = IndexTable(p.Transpose, 24.0f, kNbrTranspose);
    // RangeAccord 0 reads the semitone table; any other value reads the fourths table.
    const float ratio = p.RangeAccord == 0 ? TableTransposeDemiTons[t] : TableTransposeQuartes[t];
    const float grossier = TableTransposeDemiTons[IndexTable(p.Accord, 24.0f, kNbrTranspose)];
    // For example, Range 3 keeps ratio times coarse tune unchanged. When Range is out of 0..5, the
    // coarse tune is dropped and only the transpose ratio remains.
    if (p.Range >= 0 && p.Range < kNbrRanges) {
        o.FacteurGrossier = ratio * grossier * kFacteursRange[p.Range];
        o.ModeLfo = p.Range == 0 ? 1 : 0;
        o.FacteurAccord = p.Tune;
    } else {
        o.FacteurGrossier = ratio; // tune factor and low-frequency mode stay
    }
    o.SyncOn = p.SyncOn;
    // The mode is sent from the stored setting, so an out-of-range Range resends the previous
    // low-frequency mode.
    ParamOsc.ModeLfo = o.ModeLfo;
    Oscillateurs[i].Parametrage(ParamOsc, COscillateur::kCmdModeLfo);
    o.SuiviClavier = p.SuiviClavier;
    // SuiviOff is the inverse of the keyboard-tracking flag: 0 turns tracking off.
    ParamOsc.SuiviOff = p.SuiviClavier == 0 ? 1 : 0;
    Oscillateurs[i].Parametrage(ParamOsc, COscillateur::kCmdSuiviOff);
}

// Commands 96 to 100: the sequencer runs while some oscillator or filter takes a chord row.
void CModZalk::ChoixSequence(int64_t& choix, int64_t nouveau) {
    // Only transitions between zero and nonzero request or release the chord output. Changing one
    // nonzero row to another does neither, so each selector is counted at most once.
    if (choix == 0 && nouveau != 0) {
        Sequenceur.DemandeSortieAccord();
    } else if (choix != 0 && nouveau == 0) {
        Sequenceur.LibereSortieAccord();
    }
    choix = nouveau;
}
