// MIDI input: the host's events, the per-block note queue, controllers through the
// NRPN/RPN parser and the control maps, pressure, pitch bend, program change, start and stop.
//
// Repairs made here, each of a fault in the plain design:
// - A full note queue never overwrites a queued event. A note on beyond it is dropped; a note off
//   is never dropped: when its note on still waits in the queue the two cancel (the note was never
//   heard), otherwise it is played at once, a little before its offset; an all-notes-off empties
//   the queue and takes its place.
// - A program change, bank or sub-bank select with no preset, bank or sub-bank to count (0/0) aims
//   at position 0 instead of a quotient that is no number.
// - Data bytes are read as 7-bit values for every message.
// - When the audio thread cannot get the engine lock at once, the event list is kept, in order,
//   for the start of the next block that renders (note offs are always kept).
// - A program change, bank or sub-bank select reads the preset tree. On the audio thread it is
//   handled only when the tree's lock is had at once (a change of the tree holds it across its
//   disk work); otherwise it waits for the next block, with every event after it, in order. Of
//   program changes of one channel that wait one right after the other, the last one stands.
#include "plugin/CDuziraz.h"

#include "engine/CodesCommande.h"

#include "parameters/ParameterModel.h"

namespace {

using namespace CodesCommande;

constexpr int64_t kEtatNoteOn = 3;
constexpr int64_t kEtatNoteOff = 4;
constexpr int64_t kToutesNotes = -1;

constexpr int kIndexPitchBend = 243;
constexpr int kIndexMolette = 244;
constexpr int kIndexBendRange = 344;
using ParameterModel::kIndicePositionBanque;
using ParameterModel::kIndicePositionFichier;
using ParameterModel::kIndicePositionInstrument;

constexpr int64_t kControleBanque = 0, kControleSousBanque = 32, kControleMolette = 1, kControlePedale = 64;
constexpr float kUnSur127 = 0.007874016f;

// The position value of entry i of n, and of the last entry; 0 when there is nothing to count.
float Quotient(int64_t i, int64_t n) {
    return n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
}

bool EstNoteOff(const unsigned char octets[3]) {
    const int genre = octets[0] & 0xF0;
    return genre == 0x80 || (genre == 0x90 && (octets[2] & 0x7F) == 0) ||
           (genre == 0xB0 && (octets[1] & 0x7F) >= 123);
}

} // namespace

VstInt32 CDuziraz::processEvents(VstEvents* events) {
    MarqueThreadAudio();
    if (events == nullptr || record == nullptr) {
        return 1;
    }
    // While a preset loads the events wait too: the load owns the record.
    const bool tenu = nbrDifferes == 0 && lockCount.load() == 0 && verrou.EssaiePrendre(kAttenteAudio);
    // The host's array holds numEvents pointers, past the two the record declares.
    VstEvent* const* tableau = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = tableau[i];
        if (e == nullptr || e->type != kVstMidiType) {
            continue;
        }
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const unsigned char octets[3] = {static_cast<unsigned char>(m->midiData[0]),
                                         static_cast<unsigned char>(m->midiData[1]),
                                         static_cast<unsigned char>(m->midiData[2])};
        // Once an event waits for the next block, those after it wait too.
        if (tenu && nbrDifferes == 0) {
            TraiteMidi(octets, m->deltaFrames);
        } else {
            DiffereMidi(octets, m->deltaFrames);
        }
    }
    if (tenu) {
        verrou.Rend();
    }
    return 1;
}

void CDuziraz::DiffereMidi(const unsigned char octets[3], VstInt32 decalage) {
    // A program change kept for a later block takes the place of one of its channel kept just before
    // it: neither has been heard, and the later one stands, as it would a moment later. The load the
    // first would cost is spared, so that a block never catches up on a run of them.
    if ((octets[0] & 0xF0) == 0xC0 && nbrDifferes > 0) {
        Differe& precedent = differes[nbrDifferes - 1];
        if (precedent.midi && precedent.octets[0] == octets[0]) {
            precedent.octets[1] = octets[1];
            precedent.octets[2] = octets[2];
            precedent.decalage = decalage;
            return;
        }
    }
    Differe d{};
    d.midi = true;
    d.octets[0] = octets[0];
    d.octets[1] = octets[1];
    d.octets[2] = octets[2];
    d.decalage = decalage;
    if (EstNoteOff(octets) || nbrDifferes < kTailleDifferes - kReserveNotesOff) {
        AjouteDiffere(d);
    }
}

bool CDuziraz::PrendArbreAudio(std::optional<PresetTree::ReadLock>& prise) const {
    if (ptree == nullptr || !EstThreadAudio()) {
        return true;
    }
    prise.emplace(*ptree, std::try_to_lock);
    return prise->held();
}

void CDuziraz::TraiteMidi(const unsigned char octets[3], VstInt32 decalage) {
    const int statut = octets[0];
    const int64_t canal = statut & 0x0F;
    const int64_t filtre = canalMidi.load();
    if (filtre > 0 && filtre - 1 != canal) {
        return;
    }
    const int genre = statut >= 0xF8 ? statut : (statut & 0xF0);
    const int d1 = octets[1] & 0x7F;
    const int d2 = octets[2] & 0x7F;
    // The position's events read the tree; on the audio thread, only when it is free at once.
    std::optional<PresetTree::ReadLock> arbre;
    const bool position =
        genre == 0xC0 || (genre == 0xB0 && (d1 == kControleBanque || d1 == kControleSousBanque));
    if (position && !PrendArbreAudio(arbre)) {
        DiffereMidi(octets, decalage);
        return;
    }

    switch (genre) {
    case 0x90:
    case 0x80:
        FileNote(d1, genre == 0x90 ? d2 : 0, canal, decalage);
        break;
    case 0xB0:
        if (cartes->parseNRPN(d1, d2)) {
            break;
        }
        if (d1 >= 123) {
            FileNote(kToutesNotes, 0, canal, decalage);
            break;
        }
        if (d1 == kControleMolette) {
            setParameter(kIndexMolette, static_cast<float>(d2) / 127.0f);
        }
        ProgrammationControler(d1, d2);
        break;
    case 0xA0:
        param.Note = d1;
        param.AfterTouch = static_cast<float>(d2) / 127.0f;
        Commande(kCmdAfterTouch);
        break;
    case 0xD0:
        param.Note = kToutesNotes;
        param.AfterTouch = static_cast<float>(d1) / 127.0f;
        Commande(kCmdAfterTouch);
        break;
    case 0xE0:
        setParameter(kIndexPitchBend, static_cast<float>(d2 * 128 + d1) / 16384.0f);
        break;
    case 0xFA:
        if (transportRunning == 0) {
            Transport(true);
        }
        break;
    case 0xFC:
        if (transportRunning != 0) {
            Transport(false);
        }
        break;
    case 0xC0: {
        programChangePending = 1;
        const int64_t n = Position().nbrInstruments;
        const float cible = Quotient(d1, n);
        if (getParameter(kIndicePositionInstrument) != cible) {
            setParameter(kIndicePositionInstrument, d1 < n ? cible : Quotient(n - 1, n));
            if (editeur != nullptr) {
                editeur->programChanged();
            }
        }
        break;
    }
    default:
        return; // not handled: no activity
    }
    midiActivity = 1;
}

void CDuziraz::FileNote(int64_t note, int64_t velocite, int64_t canal, int64_t decalage) {
    if (eventCount < kTailleFileNotes) {
        eventNote[eventCount] = note;
        eventVelocity[eventCount] = velocite;
        eventChannel[eventCount] = canal;
        eventDelta[eventCount] = decalage;
        ++eventCount;
        return;
    }
    if (velocite != 0) {
        return; // a note on beyond the queue is dropped
    }
    if (note == kToutesNotes) {
        // Cuts whatever waits before it: it alone stays.
        eventCount = 0;
        FileNote(note, velocite, canal, decalage);
        return;
    }
    for (int64_t i = eventCount - 1; i >= 0; --i) {
        if (eventNote[i] == note || eventNote[i] == kToutesNotes) {
            if (eventNote[i] == note && eventVelocity[i] != 0) {
                // Its note on still waits: neither is played.
                for (int64_t j = i + 1; j < eventCount; ++j) {
                    eventNote[j - 1] = eventNote[j];
                    eventVelocity[j - 1] = eventVelocity[j];
                    eventChannel[j - 1] = eventChannel[j];
                    eventDelta[j - 1] = eventDelta[j];
                }
                --eventCount;
            }
            return; // otherwise the note is already on its way off
        }
    }
    TraitEvenement(note, 0, canal); // sounding from an earlier block: released now
}

void CDuziraz::TraitEvenement(long note, long velocite, long) {
    PriseMoteur prise(verrou);
    param.Note = note;
    if (velocite != 0) {
        param.Velocite = velocite;
        param.Etat = kEtatNoteOn;
        Commande(kCmdNote);
        if (editeur != nullptr) {
            editeur->sendNoteOn(note);
        }
    } else {
        param.Velocite = 0;
        param.Etat = kEtatNoteOff;
        Commande(kCmdNote);
        if (editeur != nullptr) {
            editeur->sendNoteOff(note);
        }
    }
}

void CDuziraz::ProgrammationControler(int64_t controle, int64_t valeur) {
    if (controle == kControleBanque || controle == kControleSousBanque) {
        const int index = controle == kControleBanque ? kIndicePositionFichier : kIndicePositionBanque;
        // Held already on the audio thread, whose MIDI runs inside the engine lock.
        PriseMoteur prise(verrou);
        const ParameterModel::PositionPreset& pos = Position();
        const int64_t n = controle == kControleBanque ? pos.nbrFichiers : pos.nbrBanques;
        const int64_t i = valeur - 1;
        const float cible = Quotient(i, n);
        if (getParameter(index) != cible) {
            setParameter(index, i < n ? cible : Quotient(n - 1, n));
            if (editeur != nullptr) {
                editeur->programChanged();
            }
        }
        return;
    }
    if (controle == kControlePedale) {
        PriseMoteur prise(verrou);
        param.Etat = valeur > 63 ? 1 : 0;
        Commande(kCmdPedale);
        return;
    }
    const float v = static_cast<float>(valeur) * kUnSur127;
    const Type type = controle < 128 ? kTypeCC : kTypeNRPN;
    const int id = static_cast<int>(controle);
    if (cartes->isLearning()) {
        try {
            cartes->learn(type, id, v);
        } catch (...) {
            return;
        }
    }
    try {
        cartes->processControl(type, id, v);
    } catch (...) {
        // Dropped.
    }
}

void CDuziraz::receivedNRPN(int number, int value) {
    ProgrammationControler(128 + static_cast<int64_t>(number), value);
}

void CDuziraz::receivedPitchBendRange(int semitones) {
    const int demiTons = semitones < 48 ? semitones : 48;
    setParameter(kIndexBendRange, static_cast<float>(demiTons) / 48.0f);
}

void CDuziraz::handleControl(int parameter, float value) {
    setParameter(parameter, value);
}
