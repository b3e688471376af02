#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

// Printing the shown page to a PDF file without a dialog. The host fills `print` in once its web view
// exists; the command that the page calls uses it.
namespace cantora::shell {

struct PagePdfPrinter {
    // Starts printing the page, with its print stylesheet, into `target` (an existing empty file the
    // caller claimed). The page hears the end as a "cantora-pdf-finished" event whose detail is
    // {path, ok, error}. Fails at once when there is no page to print.
    std::function<std::expected<void, std::string>(const std::filesystem::path& target)> print;
};

} // namespace cantora::shell
