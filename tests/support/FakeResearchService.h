#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "TestCertificates.h"

class QTcpServer;
class QTcpSocket;
class ReplyGate;

// A real HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that stands in for the
// research service, over plain http or over TLS. Each test scripts the reply of a route (status,
// body, headers, delay) and reads back every request it received. Unscripted routes answer 404.
class FakeResearchService : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::chrono::milliseconds delay{0};
        // Close the connection without any answer (a dropped connection).
        bool dropConnection = false;
        // Leave out Content-Length: the body ends when the connection closes.
        bool announceLength = true;
        // Above zero: send the head, then the body again at every interval without ever
        // ending (a reply that streams forever and is never idle).
        std::chrono::milliseconds trickleInterval{0};
        // When given: the reply waits until the test releases the gate (ReplyGate.h).
        std::shared_ptr<ReplyGate> heldUntil;

        static Reply json(int status, const QJsonObject& object);
        static Reply json(const QJsonObject& object) { return json(200, object); }
        static Reply text(int status, const QByteArray& body,
                          const QByteArray& contentType = "text/plain");
    };

    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Case-insensitive; empty when absent.
        QByteArray header(QByteArrayView name) const;
        bool hasHeader(QByteArrayView name) const;
        // How many times the header was sent (a client must not send a header twice).
        int headerCount(QByteArrayView name) const;
        QJsonObject jsonBody() const { return QJsonDocument::fromJson(body).object(); }
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit FakeResearchService(QObject* parent = nullptr);
    ~FakeResearchService() override;

    // Listens on 127.0.0.1 with a port of the system's choice.
    bool start();
    // The same over TLS, under a certificate made for the tests that this process trusts from
    // then on, as a machine would that installed it. The server offers HTTP/2 before HTTP/1.1, as
    // production servers do, and still speaks only HTTP/1.1.
    bool startTls();
    // Over TLS under a certificate for the same names that no one trusts, as a server that
    // stands in for the service without its certificate would.
    bool startUntrustedTls();
    // Over TLS under any of the test certificates.
    bool startTls(TestCertificates::Kind certificate);
    quint16 port() const;
    // "http://127.0.0.1:<port>", or "https://..." once started with TLS.
    QString baseUrl() const;

    // The reply for every request with this method and path (query ignored).
    void route(const QByteArray& method, const QString& path, const Reply& reply);
    // Successive replies; the last one repeats.
    void routeSequence(const QByteArray& method, const QString& path, const QList<Reply>& replies);
    void routeHandler(const QByteArray& method, const QString& path, Handler handler);
    void clearRoutes();

    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requests(const QString& path) const;
    int requestCount(const QString& path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const QString& path);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    static void writeReply(QTcpSocket* socket, const Reply& reply);
    bool listen(QTcpServer* server);

    QTcpServer* m_server = nullptr;
    QHash<QString, QList<Handler>> m_routes;
    QHash<QString, int> m_routeHits;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
Q_DECLARE_METATYPE(FakeResearchService::Reply)
