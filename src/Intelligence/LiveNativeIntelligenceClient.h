#pragma once

#include "Architecture/ConsoleServiceClient.h"
#include "Intelligence/IntelligenceReplyReader.h"
#include "Intelligence/NativeIntelligenceServicing.h"

#include <QJsonObject>
#include <QUrl>
#include <chrono>

// The assistant's client of the research service: one JSON POST of the question to
// "/api/intelligence/chat" at the origin of the standard base URL (a path of the base URL is
// replaced), refused before sending when the allow-check refuses the endpoint. It keeps no
// state between questions; the session token and the identity headers come with each call.
class LiveNativeIntelligenceClient : public NativeIntelligenceServicing
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(75)};

    // No base URL, or one the allow-check refuses: the standard resolution (ServiceEndpoints). The
    // endpoint policy checks every final URL (default: the console's allow-list). Tests shorten the
    // time-out.
    explicit LiveNativeIntelligenceClient(HttpTransport& transport,
                                          const std::optional<QString>& baseUrlText = std::nullopt,
                                          std::chrono::milliseconds timeout = defaultTimeout,
                                          ConsoleServiceClient::EndpointPolicy policy = {});

    const QUrl& baseURL() const { return m_service.baseURL(); }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The body carries "message" and, only for a non-empty token, "session". A status outside
    // 200 to 299 throws the service's "error" text; without one that says something (none, or
    // blank), "Server returned HTTP <status>: " and the body when it is one short sentence, else
    // the status's reason phrase with the body's excerpt as the error's details. A success whose
    // body is no JSON object is an answer of defaults that says what could not be read. The
    // reply is read off the window's thread.
    QCoro::Task<IntelligenceResponse> chat(QString message, std::optional<QString> sessionToken,
                                           AuthHeaders headers) override;

    static IntelligenceResponse parseResponse(const QJsonObject& reply)
    {
        return IntelligenceReplyReader::parseResponse(reply);
    }

private:
    ConsoleServiceClient m_service;
    std::chrono::milliseconds m_timeout;
};
