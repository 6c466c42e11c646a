#pragma once

// The engine lock of one plug-in instance: engine commands, connections and rendering never
// overlap. Every thread but the audio thread takes it around its engine calls (Prend, blocking);
// the audio callback tries it for a bounded time (EssaiePrendre) and renders silence when it
// cannot get it. It is recursive for its owner, so that the nested parameter stores made while it
// is held (ganged controls, the tempo re-sends, a chunk's re-application) take it again freely.
// Nobody holds it across file I/O or a dialog.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class VerrouMoteur {
public:
    /// Waits for the lock.
    void Prend() {
        const std::thread::id moi = std::this_thread::get_id();
        if (proprietaire.load(std::memory_order_relaxed) == moi) {
            ++profondeur;
            return;
        }
        verrou.lock();
        proprietaire.store(moi, std::memory_order_relaxed);
        profondeur = 1;
    }

    /// Tries the lock, spinning for at most `attente`; true when it is held.
    bool EssaiePrendre(std::chrono::microseconds attente) {
        const std::thread::id moi = std::this_thread::get_id();
        if (proprietaire.load(std::memory_order_relaxed) == moi) {
            ++profondeur;
            return true;
        }
        const auto fin = std::chrono::steady_clock::now() + attente;
        while (!verrou.try_lock()) {
            if (std::chrono::steady_clock::now() >= fin) {
                return false;
            }
            std::this_thread::yield();
        }
        proprietaire.store(moi, std::memory_order_relaxed);
        profondeur = 1;
        return true;
    }

    /// Releases one level; the outermost release frees the lock.
    void Rend() {
        if (--profondeur == 0) {
            proprietaire.store(std::thread::id(), std::memory_order_relaxed);
            verrou.unlock();
        }
    }

    /// Whether the calling thread holds it.
    bool TenuParMoi() const {
        return proprietaire.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex verrou;
    std::atomic<std::thread::id> proprietaire{};
    int profondeur = 0; // only the owner reads or writes it
};

/// Holds the lock for a scope (blocking).
class PriseMoteur {
public:
    explicit PriseMoteur(VerrouMoteur& v) : verrou(v) { verrou.Prend(); }
    ~PriseMoteur() { verrou.Rend(); }
    PriseMoteur(const PriseMoteur&) = delete;
    PriseMoteur& operator=(const PriseMoteur&) = delete;

private:
    VerrouMoteur& verrou;
};
