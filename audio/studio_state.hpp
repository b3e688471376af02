#pragma once

namespace cantora {

// The one shared native state record, created empty at start-up and handed to the take commands.
// The take recorder gives it its recording field.
struct StudioState {};

} // namespace cantora
