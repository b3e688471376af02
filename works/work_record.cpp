#include "works/work_record.hpp"

namespace cantora::works {

using Json = nlohmann::ordered_json;

Json newWorkRecord(std::string_view title, std::string_view datePublished) {
    return Json{{"@context", kCrateContext},
                {"@graph", Json::array({Json{{"@id", kRecordFileName},
                                             {"@type", "CreativeWork"},
                                             {"conformsTo", {{"@id", "https://w3id.org/ro/crate/1.2"}}},
                                             {"about", {{"@id", "./"}}}},
                                        Json{{"@id", "./"},
                                             {"@type", "Dataset"},
                                             {"name", title},
                                             {"description", title},
                                             {"datePublished", datePublished},
                                             {"hasPart", Json::array()}}})}};
}

namespace {

// Adds the two terms the crate's context lacks to its term object (made when missing).
void defineTerms(Json& record, std::string_view base) {
    Json& context = record["@context"];
    if (context.is_null())
        context = kCrateContext;
    if (!context.is_array())
        context = Json::array({context});
    Json* terms = nullptr;
    for (Json& entry : context)
        if (entry.is_object())
            terms = &entry;
    if (terms == nullptr) {
        context.push_back(Json::object());
        terms = &context.back();
    }
    for (const char* term : {"sampleRate", "channels"})
        if (!terms->contains(term))
            (*terms)[term] = std::string{base} + term;
}

bool isRoot(const Json& entity) {
    return entity.is_object() && entity.value("@id", "") == "./";
}

} // namespace

std::expected<Json, Error> mergeTakesIntoRecord(Json record, const std::vector<WorkTake>& takes,
                                                std::string_view vocabularyBase) {
    if (!record.is_object())
        return std::unexpected(Error{ErrorKind::RecordNotObject});
    // Before any reference into the record is taken: a new key may move the others.
    if (!takes.empty())
        defineTerms(record, vocabularyBase);
    auto graph = record.find("@graph");
    if (graph == record.end() || !graph->is_array())
        return std::unexpected(Error{ErrorKind::RecordNoGraph});
    Json* root = nullptr;
    for (Json& entity : *graph)
        if (isRoot(entity))
            root = &entity;
    if (root == nullptr)
        return std::unexpected(Error{ErrorKind::RecordNoRootDataset});
    Json& hasPart = (*root)["hasPart"];
    if (hasPart.is_object())
        hasPart = Json::array({hasPart});
    if (!hasPart.is_array())
        hasPart = Json::array();
    // hasPart points into the graph: it is done with before the graph grows.
    for (const WorkTake& take : takes) {
        bool listed = false;
        for (const Json& part : hasPart)
            listed = listed || (part.is_object() && part.value("@id", "") == take.fileName);
        if (!listed)
            hasPart.push_back({{"@id", take.fileName}});
    }
    for (const WorkTake& take : takes) {
        Json* entity = nullptr;
        for (Json& candidate : *graph)
            if (candidate.is_object() && candidate.value("@id", "") == take.fileName)
                entity = &candidate;
        Json facts{{"@id", take.fileName},
                   {"@type", "File"},
                   {"name", take.fileName},
                   {"encodingFormat", take.mediaType},
                   {"contentSize", std::to_string(take.bytes)},
                   {"sha256", take.sha256},
                   {"dateCreated", take.recordedAt},
                   {"duration", isoDuration(take.seconds)},
                   {"sampleRate", take.sampleRate},
                   {"channels", take.channels}};
        if (entity == nullptr) {
            graph->push_back(std::move(facts));
            continue;
        }
        for (auto& [key, value] : facts.items())
            (*entity)[key] = value;
    }
    return record;
}

std::string recordTitle(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("@graph") || !record["@graph"].is_array())
        return {};
    for (const auto& entity : record["@graph"])
        if (entity.is_object() && entity.value("@id", "") == "./" && entity.contains("name") &&
            entity["name"].is_string())
            return entity["name"].get<std::string>();
    return {};
}

} // namespace cantora::works
