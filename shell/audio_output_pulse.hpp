#pragma once

namespace cantora {

// True when a PulseAudio server answers and offers no output device at all. The web view's audio
// output then waits for a device forever and stops the page with it; with no server it falls back
// to a silent output by itself, so an unreachable server answers false. Never autospawns a server.
bool pulse_server_lacks_output();

} // namespace cantora
