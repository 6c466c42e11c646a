// CModZalk::Parametrage: the engine's command codes 0..137.
//
// A command either changes engine settings that block rendering reads, or copies fields of the
// command record into the shared record of one module type and sends one instance a sub-command,
// or runs a note or voice operation. Codes the table does not list do nothing. Nothing here
// allocates or locks: notes, controllers and automation arrive on the audio thread.
#include "engine/CModZalk.h"

#include <algorithm>
#include <cmath>

namespace {

// Command codes.
enum Commande : int64_t {
    kCmdNote = 1,
    kCmdModeJeu = 24,
    kCmdFreqEch = 26,
    kCmdSuivi1 = 27, // 27..30: keyboard followers 1..4
    kCmdGlide = 31,
    kCmdBenderRange = 34,
    kCmdPitchBend = 36,
    kCmdNbrRelease = 39,
    kCmdAfterTouch = 41,
    kCmdNbrVoix = 101,
    kCmdTriggExtern1 = 103,
    kCmdTriggExtern2 = 104,
    kCmdPedale = 112,
    kCmdEcart = 121,
};

constexpr int64_t kEtatNoteOn = 3;

} // namespace

int64_t CModZalk::Parametrage(ParamModZalk& p, int64_t code) {
    if (Initialise == 0)
        return 0;
    switch (code) {
    case kCmdNote:
        if (p.Etat == kEtatNoteOn) {
            if (Poly != 0)
                NoteOnPolyphonique(p);
            else
                NoteOnMonophonique(p);
        } else {
            if (Poly != 0)
                NoteOffPolyphonique(p);
            else
                NoteOffMonophonique(p);
        }
        break;
    case kCmdModeJeu:
        ModeJeu(p.Polyphonie);
        break;
    case kCmdFreqEch:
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
        // Bend range j + 1 semitones, j = position x 47 truncated, held within the table.
        const double j = static_cast<double>(p.BenderOsc) * static_cast<double>(kNbrBend - 1);
        const int64_t index = !(j >= 0.0) ? 0 : std::min(static_cast<int64_t>(j), kNbrBend - 1);
        BaseBendOsc = TableBend[index];
        BaseBendFiltre = p.BenderFiltre;
        break;
    }
    case kCmdPitchBend:
        ReglageBend(p.PitchBend);
        break;
    case kCmdNbrRelease:
        LimiteRelease = p.NbrNotesRelease <= 0 ? 1 : p.NbrNotesRelease;
        if (LimiteRelease >= NbrVoix)
            LimiteRelease = NbrVoix - 1;
        break;
    case kCmdAfterTouch: {
        const int64_t n = std::clamp(p.Note, kNoteMin, kNoteMax);
        for (int64_t v = 0; v < NbrVoix; ++v)
            if (EtatVoix[v] == kEtatVoixSonne && (p.Note < 0 || Note[v] == n))
                AfterTouchCible[v] = p.AfterTouch;
        break;
    }
    case kCmdNbrVoix:
        NbrVoixDemandees = std::clamp(p.NbrPolyphonie, int64_t{1}, kNbrVoix);
        if (Poly != 0 || Unisson != 0)
            ProgPolyphonique(NbrVoixDemandees);
        break;
    case kCmdTriggExtern1:
    case kCmdTriggExtern2:
        TriggOnOff(SortiesParVoix[kTriggExtern1 + (code - kCmdTriggExtern1)], p.Etat != 0 ? 1 : 0, VoixMono);
        break;
    case kCmdPedale:
        Pedale = p.Etat;
        if (Pedale == 0)
            for (int64_t v = 0; v < kNbrVoix; ++v)
                if (ToucheTenue[v] == 0)
                    RelacheVoix(v);
        break;
    case kCmdEcart:
        EcartVoix(p.Tune);
        break;
    default:
        break;
    }
    return 0;
}
