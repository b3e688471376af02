#pragma once

namespace cantora::shell {

// Whether the machine has a GPU render node. Without one, GL falls back to a software rasteriser that
// only adds start-up time and memory.
bool hasGpuRenderNode();

} // namespace cantora::shell
