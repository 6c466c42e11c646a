/*
 * Keeps a GUI-thread list of editors, and while at least one Scope lives, runs a JUCE timer that
 * calls each registered editor's modalIdle every kIntervalMs. Scopes are counted so that nested
 * dialogs share one timer: the first Scope made creates and starts it, and the last one destroyed
 * deletes it.
 */
#include "platform/vstgui/ModalIdle.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kit {

namespace {

// GUI thread only.
std::vector<ModalIdle::Client*> clients;
// The number of live Scopes; the timer exists exactly while this is above zero.
int scopes = 0;

class IdleTimer final : public juce::Timer {
public:
    void timerCallback() override { ModalIdle::idleClients(); }
};

std::unique_ptr<IdleTimer> timer;

} // namespace

void ModalIdle::add(Client* client) {
    if (client && std::find(clients.begin(), clients.end(), client) == clients.end()) {
        clients.push_back(client);
    }
}

void ModalIdle::remove(Client* client) {
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

ModalIdle::Scope::Scope() {
    if (scopes++ == 0) {
        timer = std::make_unique<IdleTimer>();
        timer->startTimer(kIntervalMs);
    }
}

ModalIdle::Scope::~Scope() {
    if (--scopes == 0) {
        timer.reset();
    }
}

bool ModalIdle::isRunning() {
    return scopes > 0;
}

void ModalIdle::idleClients() {
    // A copy: an editor's idle may open or close another one.
    const std::vector<Client*> current = clients;
    for (Client* client : current) {
        // Skips a client that an earlier client's modalIdle removed during this round.
        if (std::find(clients.begin(), clients.end(), client) != clients.end()) {
            client->modalIdle();
        }
    }
}

} // namespace kit
