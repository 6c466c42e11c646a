// The host's audio entry: the replacing and accumulating callbacks, the sample rate
// and block size, resume, the engine's initialisation, the host's tempo and transport, and the
// control maps' smoothing step.
//
// Repairs made here, each of a fault in the plain design:
// - Every block that renders nothing (sample rate changing, preset loading, engine lock busy,
//   engine not initialised) writes zeros in the replacing callback: the host's buffer is never
//   left as it was. The accumulating callback leaves its buffers.
// - The engine lock is tried for at most 100 us; a block that cannot get it is silent, keeps its
//   queued notes for the next block and does not restart the engine (another thread was only
//   changing a setting).
// - A host stop is taken also when the host gives no valid musical position.
// - A tempo that is no number counts as the lowest; a position that is no number is not used.
// - A sample rate that is no number or lies outside 1 kHz..768 kHz is refused (it used to become
//   1 Hz, and the engine's state at that rate burst out at the next real one).
// - Events whose offset lies past the block, and those of an empty block, are played at the
//   block's end instead of being dropped (a dropped note off left its note hanging).
// - Denormal numbers are flushed to zero while a block renders (GardeDenormaux), with the host's
//   setting put back on return: the decaying states of a silent instance cost what silence costs.
#include "plugin/CDuziraz.h"
#include "plugin/GardeDenormaux.h"

#include "engine/CodesCommande.h"

#include "parameters/ParameterModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace CodesCommande;

// The tempo-synchronised parameters re-applied when the host tempo changes: delay, LFO 1, LFO 2
// and sequencer tempo sync.
constexpr int kParametresTempo[] = {384, 385, 386, 388};

void Silence(float** outputs, VstInt32 n) {
    if (outputs == nullptr || n <= 0) {
        return;
    }
    for (int c = 0; c < 2; ++c) {
        if (outputs[c] != nullptr) {
            std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(n));
        }
    }
}

} // namespace

void CDuziraz::initProcess() {
    PriseMoteur prise(verrou);
    // 1, 2: the engine at 44100 Hz, then the rate command so that its smoothing starts right.
    freqEch = 44100.0f;
    periodeEch = 1.0f / freqEch;
    param.NbrCanaux = kNbrCanauxSortie;
    moteur.Init(param);
    param.FreqEch = freqEch;
    Commande(kCmdFreqEch);
    // 3..7.
    initialised = 1;
    eventCount = 0;
    eventReadIndex = 0;
    for (int i = 0; i < kTailleFileNotes; ++i) {
        eventNote[i] = eventVelocity[i] = eventChannel[i] = eventDelta[i] = 0;
    }
    programChangePending = 0;
    nbrEntrees = CModZalk::kNbrIdEntrees;
    nbrSorties = CModZalk::kNbrIdSorties;
    hostTempo = 120.0;
    transportPosition = -1;
    transportRunning = 0;
    midiActivity = 0;
    inProcess = 0;
    canalMidi = -1;
    for (auto& l : sequencerButtonLatch) {
        l = 0;
    }
    nbrDifferes = 0;
}

void CDuziraz::setSampleRate(float rate) {
    // A rate that is no number or lies outside what an audio host runs at is refused: the
    // instance and its engine keep the rate they have.
    if (!(rate >= kFreqEchMin && rate <= kFreqEchMax)) {
        return;
    }
    sampleRateChanging = 1;
    {
        PriseMoteur prise(verrou);
        AudioEffectX::setSampleRate(rate);
        freqEch = rate;
        periodeEch = 1.0f / freqEch;
        param.FreqEch = freqEch;
        Commande(kCmdFreqEch);
    }
    sampleRateChanging = 0;
}

void CDuziraz::setBlockSize(VstInt32 size) {
    AudioEffectX::setBlockSize(size);
}

void CDuziraz::resume() {
    wantEvents(1);
}

void CDuziraz::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    Bloc(inputs, outputs, sampleFrames, true);
}

void CDuziraz::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    Bloc(inputs, outputs, sampleFrames, false);
}

void CDuziraz::Bloc(float** inputs, float** outputs, VstInt32 longueur, bool remplace) {
    MarqueThreadAudio();
    const GardeDenormaux denormaux;
    const VstInt32 L = std::max<VstInt32>(longueur, 0);
    const auto silence = [&]() {
        if (remplace) {
            Silence(outputs, L);
        }
    };

    // 1, 2, 4: an unfinished earlier block asks for a restart; nothing renders while the rate
    // changes or a preset loads (the queue and the restart wait for the next block).
    const bool redemarre = inProcess != 0;
    inProcess = 1;
    if (sampleRateChanging.load() != 0 || lockCount.load() != 0) {
        silence();
        return;
    }
    // 3: no engine yet.
    if (initialised == 0 || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) {
        silence();
        eventCount = 0;
        inProcess = 0;
        return;
    }
    if (!verrou.EssaiePrendre(kAttenteAudio)) {
        silence();
        inProcess = redemarre ? 1 : 0;
        return;
    }
    if (redemarre) {
        moteur.PanicReStart();
    }
    if (nbrDifferes > 0) {
        RejoueDifferes();
    }

    // 5: tempo and transport.
    TempsHote();

    // 6: input, then the block in pieces of at most one engine block.
    eventReadIndex = 0;
    if (inputs != nullptr && inputs[0] != nullptr) {
        moteur.EntreeEchantillons(inputs[0], inputs[1], L);
    }
    int64_t position = 0;
    int64_t n = L;
    while (n > 0) {
        n = L - position;
        while (eventReadIndex < eventCount && eventDelta[eventReadIndex] <= position) {
            TraitEvenement(eventNote[eventReadIndex], eventVelocity[eventReadIndex],
                           eventChannel[eventReadIndex]);
            ++eventReadIndex;
        }
        MiseAJourControler();
        int64_t encore = 0;
        if (remplace) {
            moteur.SortieEchantillons(outputs[0] + position, outputs[1] + position, &n, &encore);
        } else {
            moteur.SortieEchantillonsAdd(outputs[0] + position, outputs[1] + position, &n, &encore);
        }
        if (n < 0 || n > L - position) {
            n = 0; // an engine that delivers nothing (not initialised) ends the block
        }
        position += n;
    }
    // What is left lies past the block (or the block is empty): played at its end, so that no
    // note off is ever lost and no note hangs.
    while (eventReadIndex < eventCount) {
        TraitEvenement(eventNote[eventReadIndex], eventVelocity[eventReadIndex],
                       eventChannel[eventReadIndex]);
        ++eventReadIndex;
    }
    if (remplace && position < L) {
        for (int c = 0; c < 2; ++c) {
            std::memset(outputs[c] + position, 0, sizeof(float) * static_cast<std::size_t>(L - position));
        }
    }
    SuitSequenceur();

    // 7.
    eventCount = 0;
    inProcess = 0;
    verrou.Rend();
}

void CDuziraz::TempsHote() {
    const VstTimeInfo* temps = getTimeInfo(kMasqueTemps);
    if (temps == nullptr) {
        return;
    }
    if ((temps->flags & kVstTempoValid) != 0) {
        double tempo = temps->tempo;
        tempo = !(tempo >= kTempoMin) ? kTempoMin : std::min(tempo, kTempoMax);
        if (tempo != hostTempo) {
            hostTempo = tempo;
            for (int i : kParametresTempo) {
                setParameter(i, getParameter(i));
            }
        }
    }
    const bool joue = (temps->flags & kVstTransportPlaying) != 0;
    if (joue) {
        if ((temps->flags & kVstPpqPosValid) != 0 && std::fabs(temps->ppqPos) < 1.0e15) {
            const auto p = static_cast<int64_t>(temps->ppqPos);
            if (p != transportPosition) {
                if (transportRunning == 0) {
                    Transport(true);
                }
                transportPosition = p;
            }
        }
    } else if (transportRunning != 0) {
        Transport(false);
    }
}

void CDuziraz::Transport(bool marche) {
    // Start: the first external trigger on and the second off; stop: the reverse.
    transportRunning = marche ? 1 : 0;
    param.Etat = marche ? 1 : 0;
    Commande(kCmdTriggExtern1);
    param.Etat = marche ? 0 : 1;
    Commande(kCmdTriggExtern2);
}

void CDuziraz::SuitSequenceur() {
    const int64_t pas = moteur.GetPasSequenceur();
    if (pas != pasSequenceurVu) {
        if (pasSequenceurVu >= 0) {
            pulseSequenceur = 1;
        }
        pasSequenceurVu = pas;
    }
}

void CDuziraz::MiseAJourControler() {
    try {
        cartes->processMapping(*this);
    } catch (...) {
        // Dropped: the smoothing step is skipped.
    }
}
