#include "shell/host/take_serving_gtk.hpp"

#include "shell/host/gobject_ptr.hpp"
#include "shell/policies/byte_ranges.hpp"
#include "shell/policies/response_headers.hpp"

#include <string>

namespace cantora::shell {

namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;

constexpr std::string_view kTakesPrefix = "/takes/";

void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, unsigned status,
            const char* reason, const std::string& contentType, const std::string& contentRange) {
    const GObjectPtr<WebKitURISchemeResponse> response{webkit_uri_scheme_response_new(stream, length)};
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", contentType.c_str());
    soup_message_headers_append(headers, "Accept-Ranges", "bytes");
    soup_message_headers_append(headers, "Content-Length", std::to_string(length).c_str());
    if (!contentRange.empty())
        soup_message_headers_append(headers, "Content-Range", contentRange.c_str());
    for (const auto& header : origin::securityHeaders())
        soup_message_headers_append(headers, std::string{header.name}.c_str(),
                                    std::string{header.value}.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail(WebKitURISchemeRequest* request, const std::string& message) {
    GErrorPtr error{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str())};
    webkit_uri_scheme_request_finish_error(request, error.get());
}

} // namespace

bool serveTakeRequest(WebKitURISchemeRequest* request, const HostServices& services, std::string_view path) {
    if (!path.starts_with(kTakesPrefix) || !services.takeFile)
        return false;
    const auto take = services.takeFile(path.substr(kTakesPrefix.size()));
    if (!take) {
        fail(request, "unknown take: " + std::string{path});
        return true;
    }
    const GObjectPtr<GFile> file{g_file_new_for_path(take->path.c_str())};
    GError* raw = nullptr;
    const GObjectPtr<GFileInputStream> input{g_file_read(file.get(), nullptr, &raw)};
    GErrorPtr error{raw};
    if (!input) {
        fail(request, error ? error->message : "the take cannot be read");
        return true;
    }
    const GObjectPtr<GFileInfo> info{
        g_file_input_stream_query_info(input.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)};
    const auto size = info ? static_cast<std::uint64_t>(g_file_info_get_size(info.get())) : 0;

    SoupMessageHeaders* requestHeaders = webkit_uri_scheme_request_get_http_headers(request);
    const char* range = requestHeaders ? soup_message_headers_get_one(requestHeaders, "Range") : nullptr;
    const origin::RangeAnswer answer =
        origin::answerRange(range ? std::optional<std::string_view>{range} : std::nullopt, size);
    if (answer.status == 416) {
        const GObjectPtr<GInputStream> empty{g_memory_input_stream_new()};
        finish(request, empty.get(), 0, 416, "Range Not Satisfiable", take->mediaType, answer.contentRange);
        return true;
    }
    if (answer.offset > 0 && !g_seekable_seek(G_SEEKABLE(input.get()), static_cast<goffset>(answer.offset),
                                              G_SEEK_SET, nullptr, nullptr)) {
        fail(request, "the take cannot be read");
        return true;
    }
    const char* reason = answer.status == 206 ? "Partial Content" : "OK";
    if (answer.offset + answer.length == size) {
        // To the end of the file: the file itself is the body, read as the page plays it.
        finish(request, G_INPUT_STREAM(input.get()), static_cast<gint64>(answer.length), answer.status,
               reason, take->mediaType, answer.contentRange);
        return true;
    }
    // A bounded range (a player's probe, a few kilobytes): read now.
    GBytes* bytes = g_input_stream_read_bytes(G_INPUT_STREAM(input.get()), answer.length, nullptr, nullptr);
    if (bytes == nullptr || g_bytes_get_size(bytes) != answer.length) {
        if (bytes != nullptr)
            g_bytes_unref(bytes);
        fail(request, "the take cannot be read");
        return true;
    }
    const GObjectPtr<GInputStream> body{g_memory_input_stream_new_from_bytes(bytes)};
    g_bytes_unref(bytes);
    finish(request, body.get(), static_cast<gint64>(answer.length), answer.status, reason, take->mediaType,
           answer.contentRange);
    return true;
}

} // namespace cantora::shell
