#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

// Printing the shown page to a PDF file without a dialog. The host fills `print` in once its web view
// exists; the command that the page calls uses it.
namespace cantora::shell {

// What becomes of the printed file.
enum class PdfDelivery {
    Keep,       // stays where it was printed (a download)
    HandToPage, // its bytes go to the page with the end event, and the file is removed
};

struct PagePdfPrinter {
    // Starts printing the page, with its print stylesheet, into `target` (an existing empty file the
    // caller claimed). The page hears the end as a "cantora-pdf-finished" event whose detail is
    // {path, ok, error}, plus {base64} when the file is handed to the page. Fails at once when there
    // is no page to print.
    std::function<std::expected<void, std::string>(const std::filesystem::path& target, PdfDelivery delivery)>
        print;
};

} // namespace cantora::shell
