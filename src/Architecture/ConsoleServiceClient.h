#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Platform/ConsoleError.h"
#include "Platform/HttpTransport.h"

#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

// Where a request path meets the base URL. The account, assistant and modeler endpoints hang
// from the origin ("/api/..." replaces any base path); the laboratories that may sit behind a
// prefix keep the base path and add theirs below it.
enum class ServicePathPlacement
{
    fromOrigin,
    underBasePath
};

struct ServiceRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QString path;
    ServicePathPlacement placement = ServicePathPlacement::fromOrigin;
    // Query items of the endpoint, in order ("format=csv"); none by default.
    QList<std::pair<QString, QString>> query;
    // "Accept: application/json"; an endpoint that answers with a file of another type leaves
    // it out.
    bool acceptsJSON = true;
    // JSON text, written by the caller's codec; "Content-Type: application/json" goes with it.
    std::optional<QByteArray> body;
    // The identity headers, taken from the header provider just before the request.
    AuthHeaders identityHeaders;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// What a failed reply says for its banner. The message is the service's own "error" text when
// it says something, else the body when it reads as one short sentence, else the status's reason
// phrase, with a body that cannot stand in a banner (a proxy's HTML page, a JSON document) as the
// details behind "Show Details".
struct ServiceFailureText
{
    enum class Source
    {
        serviceError, // the "error" text of the service's error body
        bodySentence, // the body itself, trimmed
        reasonPhrase  // the status's reason phrase ("Internal Server Error")
    };

    Source source = Source::reasonPhrase;
    QString message;
    QString details; // the body's excerpt; only beside the reason phrase, empty for an empty body
};

// What the service answered: any status, with its body as received; of a failure, the body's
// start and the count of the bytes after it (HttpRequest::maximumFailureBodyBytes).
struct ServiceReply
{
    int statusCode = 0;
    HttpHeaderList headers;
    QByteArray body;
    qint64 bodyBytesLeftOut = 0;
    // Why a failure's body did not come whole (HttpResponse::bodyIncomplete): its status stands,
    // and `body` holds only what came of it.
    std::optional<QString> bodyIncomplete;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // The members of the service's error body {"error": ..., "error_code": ...}, each only when
    // the body is a JSON object and the member is text.
    std::optional<QString> errorMessage() const;
    std::optional<QString> errorCode() const;
    // The body as text in the charset its Content-Type names, else UTF-8; absent when it is empty
    // or not valid in that charset. Of a body kept only in part, the text of the part (a
    // character cut at its end is left out).
    std::optional<QString> bodyText() const;
    // A failure's body as "Show Details" shows it, the same whether the transport kept all of it
    // or its start: the start of its text and how many bytes were left out (TextExcerpt), bytes
    // that are not valid in its charset as replacement characters, after the sentence that says
    // why the body did not come whole. Empty only when there is nothing to show.
    QString bodyDetails() const;
    // The words of a reply outside 200 to 299, read as the modeler and the assistant read them;
    // the message ends with retryAdvice() where there is one.
    ServiceFailureText failureText() const;
    // When to try again, as a sentence ("Try again in 2 minutes."), of a 429 or 503 whose
    // Retry-After gives seconds or a date; absent when the service did not say.
    std::optional<QString> retryAdvice() const;
    // `message` followed by retryAdvice(), where there is one.
    QString withRetryAdvice(const QString& message) const;

private:
    ServiceFailureText failureTextWithoutAdvice() const;
};

// A request that was never answered: the endpoint was refused before sending, or the transport
// failed. Clients turn it into their own error type with their own sentence.
class ServiceCallError : public ConsoleError
{
public:
    enum class Kind
    {
        refusedEndpoint,
        transport
    };

    ServiceCallError(Kind kind, QString description)
        : ConsoleError(std::move(description)), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The one request path of every client of the research service: it joins the endpoint to the
// base URL, puts the result through the endpoint policy (nothing is sent to a refused host),
// assembles the headers in one order (Accept, Content-Type with a body, then the identity
// headers sorted by name, each replacing a standard header of the same name), sends through the
// shared transport and hands back what the service answered. The secret identity headers (the
// session token, the recovery key, a bearer token) go only over https.
class ConsoleServiceClient
{
public:
    using EndpointPolicy = std::function<bool(const QString& urlText)>;

    // The policy defaults to the console's allow-list.
    ConsoleServiceClient(HttpTransport& transport, QUrl baseURL, EndpointPolicy policy = {});

    const QUrl& baseURL() const { return m_baseURL; }
    QUrl endpointURL(const QString& path, ServicePathPlacement placement) const;

    // Throws ServiceCallError; any HTTP status is a reply.
    QCoro::Task<ServiceReply> send(ServiceRequest request) const;

    static HttpHeaderList requestHeaders(bool hasBody, const AuthHeaders& identity,
                                         bool acceptsJSON = true);
    static QUrl joinedURL(const QUrl& base, const QString& path, ServicePathPlacement placement);

private:
    HttpTransport& m_transport;
    QUrl m_baseURL;
    EndpointPolicy m_policy;
};
