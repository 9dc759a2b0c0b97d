#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

#include <QCoroTask>

#include "Platform/ConsoleError.h"

class QNetworkAccessManager;

using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HttpHeaderList headers;
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// Either an HTTP answer (any status, with its headers and body) or a transport failure (no
// connection, time-out, refused redirect) described in the platform's words.
struct HttpResponse
{
    int statusCode = 0;
    HttpHeaderList headers;
    QByteArray body;
    std::optional<QString> transportError;

    bool hasHttpStatus() const { return !transportError.has_value(); }
    bool isSuccess() const { return hasHttpStatus() && statusCode >= 200 && statusCode <= 299; }
    // Case-insensitive header lookup; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// A request that got no HTTP answer, in the platform's words ("The request timed out.").
class TransportError : public ConsoleError
{
public:
    using ConsoleError::ConsoleError;
};

// Every HTTP call of the console goes through this one class and its one network access
// manager: never answered from a cache, redirects followed only within the same origin (so
// identity headers never reach a host the allow-check refused), a per-request time-out, and
// failures returned as values rather than thrown.
class HttpTransport
{
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    QNetworkAccessManager* m_manager;
};
