#include "shell/host/page_pdf_gtk.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/error.hpp"
#include "shell/host/gobject_ptr.hpp"

namespace cantora::shell {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

namespace {

// What a running print job needs when it ends; owned by the operation's signal handlers.
struct PdfJob {
    GObjectPtr<WebKitWebView> view;
    std::filesystem::path target;
    PdfDelivery delivery;
    std::string error;
};

void tellPage(const PdfJob& job, bool ok, const std::optional<std::string>& bytes) {
    nlohmann::json detail{{"path", job.target.string()}, {"ok", ok}, {"error", job.error}};
    if (bytes)
        detail["base64"] = base64Encode(bytes->data(), bytes->size());
    // The detail goes in as JSON text, so no file name can end the script's string early.
    const std::string script = "document.dispatchEvent(new CustomEvent('cantora-pdf-finished', { detail: " +
                               nlohmann::json(detail.dump()).dump() + " }));";
    webkit_web_view_evaluate_javascript(job.view.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PdfJob*>(data);
    job->error = error != nullptr && error->message != nullptr ? error->message : "printing failed";
}

void onPrintFinished(WebKitPrintOperation* operation, gpointer data) {
    std::unique_ptr<PdfJob> job{static_cast<PdfJob*>(data)};
    std::error_code ec;
    const bool written = job->error.empty() && std::filesystem::file_size(job->target, ec) > 0 && !ec;
    std::optional<std::string> bytes;
    if (written && job->delivery == PdfDelivery::HandToPage) {
        std::ifstream in{job->target, std::ios::binary};
        bytes = std::string{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
        if (!in.good() && !in.eof()) {
            bytes.reset();
            job->error = "the printed file could not be read back";
        }
    }
    const bool ok = written && (job->delivery == PdfDelivery::Keep || bytes.has_value());
    if (!ok) {
        if (job->error.empty())
            job->error = "nothing was printed";
    }
    // Leave no empty or partial file behind for a print that failed, nor the page's copy once handed.
    if (!ok || job->delivery == PdfDelivery::HandToPage)
        std::filesystem::remove(job->target, ec);
    tellPage(*job, ok, bytes);
    g_signal_handlers_disconnect_by_data(operation, data);
    g_object_unref(operation);
}

} // namespace

std::expected<void, std::string> printViewToPdf(WebKitWebView* view, const std::filesystem::path& target,
                                                PdfDelivery delivery) {
    if (view == nullptr)
        return std::unexpected(errorText(Error{ErrorKind::PdfNoPage}));
    GError* rawError = nullptr;
    const GCharPtr uri{g_filename_to_uri(target.c_str(), nullptr, &rawError)};
    const GErrorPtr error{rawError};
    if (!uri)
        return std::unexpected(std::string{error ? error->message : "bad file name"});
    const GObjectPtr<GtkPrintSettings> settings{gtk_print_settings_new()};
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    const GObjectPtr<GtkPageSetup> page{gtk_page_setup_new()};
    gtk_page_setup_set_paper_size_and_default_margins(page.get(), a4);
    gtk_paper_size_free(a4);

    // The operation lives until "finished", which releases it and the job.
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page.get());
    auto* job =
        std::make_unique<PdfJob>(
            PdfJob{GObjectPtr<WebKitWebView>{WEBKIT_WEB_VIEW(g_object_ref(view))}, target, delivery, {}})
            .release();
    g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(onPrintFinished), job);
    webkit_print_operation_print(operation);
    return {};
}

} // namespace cantora::shell
