#pragma once

#include <string_view>

// The two scripts that carry bridge calls between the page and the native side. The page-world
// script defines the bridge object; the relay runs in an isolated script world, the only world that
// can reach the native message handler, and both talk through DOM events on the document.
namespace cantora::bridge {

// Name of the native message handler and of the isolated world it is registered in.
inline constexpr std::string_view handlerName = "cantoraBridge";
inline constexpr std::string_view worldName = "cantora-bridge";
// The DOM event that carries a native event to the page: detail {"name", "detail"} as JSON text.
inline constexpr std::string_view eventName = "cantora-bridge-event";

// Defines window.__cantoraBridge = { invoke(command, args = {}) } in the page world.
std::string_view pageWorldScript();

// Relays each call to the native handler and the answer back, in the isolated world.
std::string_view relayScript();

// Sets window.__cantoraReloadedAfterCrash = true, unchangeable, in the page world: the flag that tells
// the page it was reloaded after its web process ended unexpectedly. The shell adds it for the one load
// that follows a crash.
std::string_view crashReloadScript();

} // namespace cantora::bridge
