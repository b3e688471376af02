#pragma once

#include <memory>

#include "shell/bridge/command_dispatcher.hpp"
#include "shell/host/page_pdf.hpp"

namespace cantora::shell {

// The native commands, one registration each, wired to the modules that implement them.
// `pdfPrinter` prints the page to PDF once the host has a page (see PagePdfPrinter).
CommandRegistry makeCommandRegistry(std::shared_ptr<PagePdfPrinter> pdfPrinter);

} // namespace cantora::shell
