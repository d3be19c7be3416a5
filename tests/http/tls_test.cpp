// TLS verification is always on: a server whose certificate no authority
// signed is refused before anything is sent to it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/http/transport_error.h"
#include "tests/http/exchanger.h"

namespace brisvane {
namespace {

// A certificate for 127.0.0.1 signed by its own key.
struct SelfSigned {
    // An EC P-256 key; version value 2 means an X.509 v3 certificate.
    SelfSigned() : key(EVP_EC_gen("P-256"), EVP_PKEY_free), cert(X509_new(), X509_free) {
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        // Valid from an hour ago to an hour ahead, so the only fault a client can find is that no
        // trusted authority signed it.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject and the certificate is signed with its own key: self-signed.
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        X509_sign(cert.get(), key.get(), EVP_sha256());
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
    std::unique_ptr<X509, decltype(&X509_free)> cert;
};

TEST(TlsTest, AServerWithAnUntrustedCertificateIsRefused) {
    SelfSigned identity;
    // The server is given the certificate and key of identity, which is declared first and so
    // outlives it.
    httplib::SSLServer server(identity.cert.get(), identity.key.get());
    ASSERT_TRUE(server.is_valid());
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int requests = 0;
    server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // Stops the server however the test ends.
    std::unique_ptr<httplib::SSLServer, std::function<void(httplib::SSLServer*)>> running(
        &server, [&](httplib::SSLServer* s) {
            // The deleter stops and joins but frees nothing, since the server lives on the stack;
            // it runs even when an ASSERT returns early.
            s->stop();
            thread.join();
        });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (auto kind : {testing::ClientKind::async, testing::ClientKind::sync}) {
        SCOPED_TRACE(testing::clientKindName(kind));
        testing::Exchanger client(kind, http::syncLimits());
        const http::Reply reply =
            client.send({"GET", "https://127.0.0.1:" + std::to_string(port) + "/", {}, {}});
        ASSERT_TRUE(reply.failure);
        // Both clients must report the same code, not just some failure.
        EXPECT_EQ(reply.failure->code, http::kServerCertificateUntrusted);
    }
    // Zero means the handshake was refused before any request line reached the handler.
    EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace brisvane
