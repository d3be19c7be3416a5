// make-api-facts OUTPUT DISCOVERY.json...
//
// Derives the emulator's table of API facts from Google's discovery documents:
// per method its id, HTTP method, path template under the emulator's root (the
// path of rootUrl, then servicePath, then the method's path), its parameters
// with their location and repeated flag, the OAuth scopes any one of which
// admits a request, and for a method that takes media uploads the simple
// upload path and the largest upload; per API its standard parameters. No
// descriptions or other text are kept. Run it by hand when the documents change:
//   make-api-facts testing/fake_google/google_api_facts.json ../shared/google-api/*.json
#include <algorithm>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// "https://www.googleapis.com/" -> "/"
std::string pathOfUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

OrderedJson parameterFacts(const Json& parameters) {
    OrderedJson facts = OrderedJson::array();
    for (const auto& [name, parameter] : parameters.items()) {
        OrderedJson fact;
        fact["name"] = name;
        fact["location"] = parameter.value("location", "query");
        if (parameter.value("repeated", false)) fact["repeated"] = true;
        facts.push_back(fact);
    }
    return facts;
}

// The simple upload protocol's path (absolute under the root URL's host) and
// the largest upload in bytes.
OrderedJson mediaUploadFacts(const Json& upload, const std::string& rootPath) {
    OrderedJson facts;
    const std::string root =
        rootPath.ends_with('/') ? rootPath.substr(0, rootPath.size() - 1) : rootPath;
    facts["path"] = root + upload.at("protocols").at("simple").at("path").get<std::string>();
    facts["maxSize"] = std::stoull(upload.at("maxSize").get<std::string>());
    return facts;
}

void collectMethods(const Json& resources, const std::string& api, const std::string& base,
                    const std::string& rootPath, std::vector<OrderedJson>& out) {
    for (const auto& [resourceName, resource] : resources.items()) {
        const Json methods = resource.value("methods", Json::object());
        for (const auto& [methodName, method] : methods.items()) {
            OrderedJson fact;
            fact["id"] = method.at("id");
            fact["api"] = api;
            fact["httpMethod"] = method.at("httpMethod");
            fact["path"] = base + method.at("path").get<std::string>();
            const std::string flat = method.value("flatPath", method.at("path").get<std::string>());
            if (flat != method.at("path").get<std::string>()) fact["flatPath"] = base + flat;
            fact["parameters"] = parameterFacts(method.value("parameters", Json::object()));
            fact["scopes"] = method.value("scopes", Json::array());
            if (method.contains("mediaUpload"))
                fact["mediaUpload"] = mediaUploadFacts(method.at("mediaUpload"), rootPath);
            out.push_back(fact);
        }
        collectMethods(resource.value("resources", Json::object()), api, base, rootPath, out);
    }
}

Json readDocument(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    return Json::parse(in);
}

std::string layout(const std::vector<OrderedJson>& apis, const std::vector<OrderedJson>& methods) {
    std::ostringstream out;
    out << "{\n  \"apis\": [\n";
    for (size_t i = 0; i < apis.size(); ++i) {
        out << "    " << apis[i].dump() << (i + 1 < apis.size() ? ",\n" : "\n");
    }
    out << "  ],\n  \"methods\": [\n";
    for (size_t i = 0; i < methods.size(); ++i) {
        out << "    " << methods[i].dump() << (i + 1 < methods.size() ? ",\n" : "\n");
    }
    out << "  ]\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make-api-facts OUTPUT DISCOVERY.json...\n";
        return 2;
    }
    try {
        std::vector<OrderedJson> apis;
        std::vector<OrderedJson> methods;
        for (int i = 2; i < argc; ++i) {
            const Json document = readDocument(argv[i]);
            const std::string api = document.at("name");
            OrderedJson facts;
            facts["name"] = api;
            facts["version"] = document.at("version");
            std::vector<std::string> standard;
            for (const auto& [name, parameter] : document.at("parameters").items()) {
                standard.push_back(name);
            }
            facts["standardParameters"] = standard;
            apis.push_back(facts);
            const std::string rootPath = pathOfUrl(document.at("rootUrl"));
            const std::string base = rootPath + document.value("servicePath", std::string());
            collectMethods(document.value("resources", Json::object()), api, base, rootPath,
                           methods);
        }
        const auto byKey = [](const char* key) {
            return [key](const OrderedJson& a, const OrderedJson& b) { return a[key] < b[key]; };
        };
        std::sort(apis.begin(), apis.end(), byKey("name"));
        std::sort(methods.begin(), methods.end(), byKey("id"));
        std::ofstream(argv[1]) << layout(apis, methods);
    } catch (const std::exception& error) {
        std::cerr << "make-api-facts: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
