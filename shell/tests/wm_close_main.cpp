// Test helper: asks an X window to close the way a window manager does, with a WM_DELETE_WINDOW
// client message (ICCCM), so the application runs its own close path. Destroying the window from
// outside instead would abort GDK.
//   cantora_wm_close <window id>
#include <X11/Xlib.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: cantora_wm_close <window id>\n", stderr);
        return 2;
    }
    const std::string_view arg{argv[1]};
    unsigned long id = 0;
    const bool hex = arg.starts_with("0x");
    const auto digits = hex ? arg.substr(2) : arg;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), id, hex ? 16 : 10).ec != std::errc{}) {
        std::fputs("cantora_wm_close: not a window id\n", stderr);
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display{XOpenDisplay(nullptr)};
    if (!display) {
        std::fputs("cantora_wm_close: no display\n", stderr);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), id, False, NoEventMask, &event);
    XSync(display.get(), False);
    return 0;
}
