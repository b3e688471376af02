# CANTORA_APPLICATION_ID: the reverse-domain identifier, the maker's web host read backwards followed by
# ".studio" ("cantora.app" gives "app.cantora.studio"). The desktop entry, the icons and the AppStream
# component are named after it, and the window's class must match it for desktops to group the window
# under its launcher.
string(REPLACE "." ";" _cantora_host_labels "${CANTORA_WEB_HOST}")
list(REVERSE _cantora_host_labels)
list(JOIN _cantora_host_labels "." _cantora_reversed_host)
set(CANTORA_APPLICATION_ID "${_cantora_reversed_host}.studio")
unset(_cantora_host_labels)
unset(_cantora_reversed_host)
