// Test helper: measures how long a window's main loop takes to answer, as a window manager does with
// _NET_WM_PING (EWMH): a WM_PROTOCOLS client message the toolkit sends back to the root window from its
// main loop. One ping goes out every interval while the previous ones may still be unanswered.
//   cantora_wm_ping <window id> <seconds> [interval ms]
// Prints one JSON line: {"sent":n,"answered":m,"longestMs":x,"medianMs":y}, where an unanswered ping
// counts up to the end of the run.
#include <X11/Xlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <poll.h>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

bool parse(std::string_view arg, unsigned long& out) {
    const bool hex = arg.starts_with("0x");
    const auto digits = hex ? arg.substr(2) : arg;
    return std::from_chars(digits.data(), digits.data() + digits.size(), out, hex ? 16 : 10).ec ==
           std::errc{};
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    unsigned long id = 0;
    unsigned long seconds = 0;
    unsigned long interval = 20;
    if (argc < 3 || !parse(argv[1], id) || !parse(argv[2], seconds) ||
        (argc > 3 && !parse(argv[3], interval))) {
        std::fputs("usage: cantora_wm_ping <window id> <seconds> [interval ms]\n", stderr);
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display{XOpenDisplay(nullptr)};
    if (!display) {
        std::fputs("cantora_wm_ping: no display\n", stderr);
        return 1;
    }
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    // Answers are sent to the root window with the substructure masks.
    XSelectInput(d, root, SubstructureNotifyMask);
    XFlush(d);

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    const auto every = std::chrono::milliseconds(interval);
    auto next = start;
    long serial = 1;
    std::map<long, Clock::time_point> waiting;
    std::vector<double> roundTrips;
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (now >= next) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = id;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = serial; // the timestamp field comes back unchanged
            event.xclient.data.l[2] = static_cast<long>(id);
            XSendEvent(d, id, False, NoEventMask, &event);
            XFlush(d);
            waiting[serial++] = now;
            next += every;
        }
        while (XPending(d) > 0) {
            XEvent event{};
            XNextEvent(d, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                static_cast<Atom>(event.xclient.data.l[0]) != ping)
                continue;
            const auto found = waiting.find(event.xclient.data.l[1]);
            if (found == waiting.end())
                continue;
            roundTrips.push_back(ms(Clock::now() - found->second));
            waiting.erase(found);
        }
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        const auto wait = std::max<long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
        poll(&fd, 1, static_cast<int>(std::min<long>(wait, 5)));
    }
    const auto stopped = Clock::now();
    double longest = roundTrips.empty() ? 0 : *std::max_element(roundTrips.begin(), roundTrips.end());
    for (const auto& [serialOf, sent] : waiting)
        longest = std::max(longest, ms(stopped - sent));
    double median = 0;
    if (!roundTrips.empty()) {
        std::nth_element(roundTrips.begin(), roundTrips.begin() + roundTrips.size() / 2, roundTrips.end());
        median = roundTrips[roundTrips.size() / 2];
    }
    std::printf("{\"sent\":%ld,\"answered\":%zu,\"longestMs\":%.1f,\"medianMs\":%.1f}\n", serial - 1,
                roundTrips.size(), longest, median);
    return 0;
}
