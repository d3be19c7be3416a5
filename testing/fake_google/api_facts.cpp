/*
 * Loads a JSON table of REST methods and per-API standard parameter names, then answers which
 * method an HTTP method and raw path belong to and what is wrong with a request's query. The
 * constructor fills methods_ and, in the same pass, templates_, whose entries refer into methods_
 * by index. match() walks templates_, and check() runs match() before queryViolations(), which
 * needs the matched method.
 */
#include "testing/fake_google/api_facts.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "testing/fake_google/embedded_files.h"

namespace brisvane::fake {

// Linear search: the first parameter with this exact name wins, and nullptr comes back when none
// has it.
const ParameterFact* MethodFact::parameter(std::string_view name) const {
    for (const ParameterFact& fact : parameters) {
        if (fact.name == name) return &fact;
    }
    return nullptr;
}

// at() throws for a missing required key and get() for a value of the wrong type; flatPath,
// parameters, repeated and scopes fall back to empty or false.
ApiFacts::ApiFacts(const nlohmann::json& table) {
    for (const nlohmann::json& api : table.at("apis")) {
        standardParameters_.emplace_back(
            api.at("name").get<std::string>(),
            api.at("standardParameters").get<std::vector<std::string>>());
    }
    for (const nlohmann::json& entry : table.at("methods")) {
        MethodFact fact;
        fact.id = entry.at("id").get<std::string>();
        fact.api = entry.at("api").get<std::string>();
        fact.httpMethod = entry.at("httpMethod").get<std::string>();
        fact.path = entry.at("path").get<std::string>();
        fact.flatPath = entry.value("flatPath", "");
        for (const nlohmann::json& parameter : entry.value("parameters", nlohmann::json::array())) {
            fact.parameters.push_back({parameter.at("name").get<std::string>(),
                                       parameter.at("location").get<std::string>(),
                                       parameter.value("repeated", false)});
        }
        fact.scopes = entry.value("scopes", std::vector<std::string>{});
        if (entry.contains("mediaUpload")) {
            fact.uploadPath = entry["mediaUpload"].at("path").get<std::string>();
            fact.maxUploadSize = entry["mediaUpload"].at("maxSize").get<uint64_t>();
            // Templates are pushed before the fact, so methods_.size() is the index the fact is
            // about to take; an upload method's upload template goes ahead of its match template.
            templates_.emplace_back(methods_.size(), PathTemplate(fact.uploadPath));
        }
        templates_.emplace_back(methods_.size(), PathTemplate(fact.matchPath()));
        methods_.push_back(std::move(fact));
    }
}

// Built once, on the first call, from the embedded file; a missing file or malformed JSON throws
// out of this call, and because the static was not initialized, the next call tries again.
const ApiFacts& ApiFacts::builtIn() {
    static const ApiFacts facts = [] {
        const std::optional<std::string_view> text = embeddedFile("google_api_facts.json");
        if (!text) throw std::logic_error("google_api_facts.json is not compiled in");
        return ApiFacts(nlohmann::json::parse(*text));
    }();
    return facts;
}

const MethodFact* ApiFacts::method(std::string_view id) const {
    for (const MethodFact& fact : methods_) {
        if (fact.id == id) return &fact;
    }
    return nullptr;
}

const MethodFact* ApiFacts::match(std::string_view httpMethod, std::string_view rawPath) const {
    const MethodFact* best = nullptr;
    size_t bestLiteral = 0;
    for (const auto& [index, pathTemplate] : templates_) {
        if (methods_[index].httpMethod != httpMethod || !pathTemplate.match(rawPath)) continue;
        // Among templates whose method has this HTTP method and whose pattern matches, the
        // greatest literalLength() wins; the strict comparison keeps the earlier template on a
        // tie, so table order decides.
        if (!best || pathTemplate.literalLength() > bestLiteral) {
            best = &methods_[index];
            bestLiteral = pathTemplate.literalLength();
        }
    }
    return best;
}

RequestCheck ApiFacts::check(std::string_view httpMethod, std::string_view rawPath,
                             const NameValueList& query) const {
    RequestCheck result;
    result.method = match(httpMethod, rawPath);
    // Without a method there is nothing to check the query against, so this single violation is
    // the whole answer.
    if (!result.method) {
        result.violations.push_back(std::string(httpMethod) + " " + std::string(rawPath) +
                                    ": no documented method has this HTTP method and path");
        return result;
    }
    result.violations = queryViolations(*result.method, query);
    return result;
}

std::vector<std::string> ApiFacts::queryViolations(const MethodFact& method,
                                                   const NameValueList& query) const {
    std::vector<std::string> violations;
    // The std::map holds each name once, so violations come out sorted by name rather than in
    // query order, and a name given three times yields a single message.
    std::map<std::string, int> uses;
    for (const auto& [name, value] : query) ++uses[name];
    for (const auto& [name, count] : uses) {
        const ParameterFact* fact = method.parameter(name);
        const std::string where = method.id + ": query parameter '" + name + "'";
        // A method's own parameter takes precedence over a standard one of the same name. A
        // standard parameter may appear only once, while a repeated method parameter may appear
        // any number of times.
        if (!fact) {
            if (!isStandardParameter(method.api, name))
                violations.push_back(where + " is not documented");
            if (isStandardParameter(method.api, name) && count > 1) {
                violations.push_back(where + " is given " + std::to_string(count) + " times");
            }
        } else if (fact->location != "query") {
            violations.push_back(where + " belongs in the " + fact->location);
        } else if (!fact->repeated && count > 1) {
            violations.push_back(where + " is not repeated but is given " + std::to_string(count) +
                                 " times");
        }
    }
    return violations;
}

bool ApiFacts::isStandardParameter(const std::string& api, const std::string& name) const {
    // The first entry for the API decides; an API with no entry has no standard parameters.
    for (const auto& [apiName, names] : standardParameters_) {
        if (apiName == api) return std::find(names.begin(), names.end(), name) != names.end();
    }
    return false;
}

}  // namespace brisvane::fake
