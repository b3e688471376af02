#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <webkit/webkit.h>

#include "shell/host/page_pdf.hpp"

namespace cantora::shell {

// Prints `view` to the PDF file `target` through WebKit's print operation and GTK's print-to-file
// backend (A4, no dialog), replacing the empty file there. Tells the page when it ends, handing it
// the file's bytes (and removing the file) when `delivery` says so.
std::expected<void, std::string> printViewToPdf(WebKitWebView* view, const std::filesystem::path& target,
                                                PdfDelivery delivery);

} // namespace cantora::shell
