#pragma once

namespace cantora {

// True when a PulseAudio server answers and offers no output device at all. The web view's audio
// output then waits for a device forever and stops the page with it; with no server it falls back
// to a silent output by itself, so an unreachable server answers false. A server that accepts the
// connection but does not answer within about a second counts as having no output. Never autospawns
// a server.
bool pulseServerLacksOutput();

} // namespace cantora
