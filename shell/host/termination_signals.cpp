#include "shell/host/termination_signals.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <glib-unix.h>

namespace cantora::shell {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The write end of the live instance's pipe; a signal handler may only write to it.
volatile sig_atomic_t signalPipe = -1;

void onSignal(int) {
    const int saved = errno;
    const int fd = signalPipe;
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

gboolean onPipeReadable(gint fd, GIOCondition, gpointer data) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
}

} // namespace

// GLib's own Unix signal sources cannot watch SIGQUIT, so all four go through one self-pipe.
TerminationSignals::TerminationSignals(std::function<void()> onSignal_in)
    : onSignal_(std::move(onSignal_in)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = pipe_[1];
    source_ = g_unix_fd_add(pipe_[0], G_IO_IN, onPipeReadable, &onSignal_);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0)
        return;
    // Later signals keep being caught and ignored until the process ends on its own terms: the take
    // is finished after the window has closed.
    signalPipe = -1;
    if (source_ != 0)
        g_source_remove(source_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

} // namespace cantora::shell
