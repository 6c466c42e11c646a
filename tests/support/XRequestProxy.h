// A relay between X clients and a test's X server, which can hold one request of a client until the
// test has changed something on the server: a window destroyed just before a given request about it
// reaches the server, whatever the client did before. It makes the race of a window going between
// two requests of a client deterministic.
//
// It listens on 127.0.0.1, port 6000 + n for the first free n from 500 up (the display
// "127.0.0.1:n"), and passes each connection on to the server's own socket. It reads the requests
// of the clients (their setup, then each request's length, 32-bit lengths of BIG-REQUESTS
// included); the server's answers pass unread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fluxtest {

class XRequestProxy {
public:
    /// Core request codes, as the X protocol numbers them.
    enum Request : std::uint8_t {
        kChangeWindowAttributes = 2,
        kGetWindowAttributes = 3,
        kGetGeometry = 14,
        kQueryTree = 15,
        kChangeProperty = 18,
        kGetProperty = 20,
        kSendEvent = 25,
        kTranslateCoordinates = 40,
    };

    /// Relays to the X server of `serverDisplay` (":N", listening on its local socket).
    explicit XRequestProxy(const std::string& serverDisplay) {
        server = "/tmp/.X11-unix/X" + serverDisplay.substr(serverDisplay.find(':') + 1);
        if (pipe(wake) != 0) {
            return;
        }
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 500; number < 600 && display.empty() && listener >= 0; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(listener, 16) == 0) {
                display = "127.0.0.1:" + std::to_string(number);
            }
        }
        if (!display.empty()) {
            relay = std::thread([this] { run(); });
        }
    }
    ~XRequestProxy() {
        if (relay.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const auto written = write(wake[1], &stop, 1);
            relay.join();
        }
        for (Link& link : links) {
            close(link.client);
            close(link.server);
        }
        for (int fd : {listener, wake[0], wake[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    XRequestProxy(const XRequestProxy&) = delete;
    XRequestProxy& operator=(const XRequestProxy&) = delete;

    /// The display to give the clients; empty when the relay could not listen.
    std::string display;

    /// Runs `action` (on the relay's thread) just before the next request `request` about `window`
    /// (the window the request names first) of any client goes on to the server; once.
    void before(Request request, std::uint32_t window, std::function<void()> action) {
        std::lock_guard lock(mutex);
        rule = Rule{request, window, std::move(action)};
        fired = false;
    }
    /// Whether the action given last has run.
    bool hasFired() const {
        std::lock_guard lock(mutex);
        return fired;
    }

private:
    struct Link {
        int client = -1;
        int server = -1;
        std::vector<std::uint8_t> pending; // the client's bytes not passed on yet
        bool setUp = false;                // its setup passed on
        bool bigEndian = false;
    };
    struct Rule {
        Request request{};
        std::uint32_t window = 0;
        std::function<void()> action;
    };

    static bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    static std::uint32_t number(const Link& link, std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t byte = link.pending[at + static_cast<std::size_t>(i)];
            value |= link.bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        return value;
    }

    /// Passes on every whole request of `link`, running the rule's action before its request.
    bool passOn(Link& link) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t left = link.pending.size() - at;
            std::size_t size = 0;
            std::size_t windowAt = 0;
            if (!link.setUp) {
                if (left < 12) {
                    break;
                }
                link.bigEndian = link.pending[at] == 'B';
                const auto padded = [](std::uint32_t n) { return (n + 3) & ~3u; };
                size = 12 + padded(number(link, at + 6, 2)) + padded(number(link, at + 8, 2));
            } else {
                if (left < 4) {
                    break;
                }
                const std::uint32_t length = number(link, at + 2, 2);
                if (length != 0) {
                    size = 4 * length;
                    windowAt = 4;
                } else {
                    if (left < 8) {
                        break;
                    }
                    size = 4 * static_cast<std::size_t>(number(link, at + 4, 4));
                    windowAt = 8;
                }
            }
            if (left < size) {
                break;
            }
            if (link.setUp && size >= windowAt + 4) {
                runRuleFor(link.pending[at], number(link, at + windowAt, 4));
            }
            link.setUp = true;
            if (!writeAll(link.server, link.pending.data() + at, size)) {
                return false;
            }
            at += size;
        }
        link.pending.erase(link.pending.begin(), link.pending.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    void runRuleFor(std::uint8_t request, std::uint32_t window) {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex);
            if (!rule.action || rule.request != request || rule.window != window) {
                return;
            }
            action = std::move(rule.action);
            rule = Rule{};
        }
        action();
        std::lock_guard lock(mutex);
        fired = true;
    }

    void accept() {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, server.c_str(), sizeof address.sun_path - 1);
        if (upstream < 0 || connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            if (upstream >= 0) {
                close(upstream);
            }
            return;
        }
        Link link;
        link.client = client;
        link.server = upstream;
        links.push_back(std::move(link));
    }

    void run() {
        for (;;) {
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const Link& link : links) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[0].revents != 0) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                accept();
            }
            std::vector<Link> kept;
            for (std::size_t i = 0; i < (fds.size() - 2) / 2; ++i) {
                Link& link = links[i];
                bool open = true;
                std::uint8_t buffer[65536];
                if (fds[2 + 2 * i].revents != 0) {
                    const ssize_t n = read(link.client, buffer, sizeof buffer);
                    open = n > 0;
                    if (open) {
                        link.pending.insert(link.pending.end(), buffer, buffer + n);
                        open = passOn(link);
                    }
                }
                if (open && fds[3 + 2 * i].revents != 0) {
                    const ssize_t n = read(link.server, buffer, sizeof buffer);
                    open = n > 0 && writeAll(link.client, buffer, static_cast<std::size_t>(n));
                }
                if (open) {
                    kept.push_back(std::move(link));
                } else {
                    close(link.client);
                    close(link.server);
                }
            }
            // Links accepted in this round come after those polled.
            for (std::size_t i = (fds.size() - 2) / 2; i < links.size(); ++i) {
                kept.push_back(std::move(links[i]));
            }
            links = std::move(kept);
        }
    }

    std::string server;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::vector<Link> links; // the relay's thread only, once it runs
    std::thread relay;
    mutable std::mutex mutex;
    Rule rule;
    bool fired = false;
};

} // namespace fluxtest
