/*
 * Talks to the forecast laboratory's service over HTTP, or stands in for it offline, and hands
 * back catalogs, analyses and exported files. Each HTTP call fills a ServiceRequest and passes it
 * to sendChecked, which adds the credentials, sends it and turns a failed reply into a
 * NimboLabClientError. Replies that become records are then decoded off the calling thread, while
 * exports are returned as raw bytes. Only analyze can recover from a failure: it may answer from a
 * bundled fixture and return the failure's wording beside the result. The mock client serves the
 * same interface from the fixtures and shares no state with the HTTP client.
 */
#include "NimboLaboratory/NimboLabClient.h"

#include "Architecture/CommandFailure.h"
#include "Architecture/ServiceEndpoints.h"
#include "NimboLaboratory/NimboExportFormatter.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/OffThread.h"

namespace {

// These paths have no leading slash because they are relative: sendChecked asks for them to be
// placed under the base URL's own path.
const QString analyzePath = QStringLiteral("api/nimbo/lab/analyze");
const QString catalogPath = QStringLiteral("api/nimbo/lab/catalog");
const QString exportPath = QStringLiteral("api/nimbo/lab/export");
// Thrown only by the mock client, which has no live histories to answer from. The HTTP client lets
// the service word its own refusal.
const QString liveEquityRefusal =
    QStringLiteral("Authorized Yarvo session required for live Twelve Data equity histories.");

// The service's error body; a body that does not read has neither field.
struct ServerErrorEnvelope
{
    std::optional<QString> error;
    std::optional<QString> errorCode;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("error", &ServerErrorEnvelope::error),
                          Json::field("error_code", &ServerErrorEnvelope::errorCode)};
    }
};

// Never fails on an unreadable body. An HTML page or an empty body yields two empty optionals, so
// failureOf can still build an error from the status alone.
ServerErrorEnvelope readEnvelope(const QByteArray& body)
{
    try {
        return Json::decode<ServerErrorEnvelope>(body);
    } catch (const ConsoleError&) {
        return {};
    }
}

// A refused endpoint can only mean an unusable base URL: the resolution admitted this one.
[[noreturn]] void rethrowCallError(const ServiceCallError& failure)
{
    if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
        throw NimboLabClientError::invalidBaseURL();
    throw TransportError(failure.description());
}

// The failure of a reply outside 200 to 299. The service's own "error" text stands as it words
// it; any other reply reads as the other laboratories' do, "Server returned HTTP <status>: " and
// the body when it is one short sentence, else the status's reason phrase with the body behind
// "Show Details".
NimboLabClientError failureOf(const ServiceReply& reply)
{
    const ServerErrorEnvelope envelope = readEnvelope(reply.body);
    const ServiceFailureText failure = reply.failureText();
    const int status = reply.statusCode;
    // The status picks the kind. Only the last branch stores the status and the service's code in
    // the error; the 401, 403 and 429 errors report status 0, which is why the status is passed
    // again when the error is reworded below.
    const auto error = [&]() {
        if (status == 401 || status == 403)
            return NimboLabClientError::authenticationRequired(failure.message);
        if (status == 429)
            return NimboLabClientError::rateLimited(failure.message);
        return NimboLabClientError::serverError(status, envelope.errorCode, failure.message);
    }();
    // The service's own sentence goes out without the "Server returned HTTP" prefix and without
    // details.
    if (failure.source == ServiceFailureText::Source::serviceError)
        return error;
    return error.wordedAsHttpFailure(status, failure.details);
}

// Decides which replies a fixture may replace. 404, 500 and 503 qualify; 400 does not. 401, 403
// and 429 carry other kinds, so a sign-in or rate-limit refusal reaches the caller instead of
// being hidden behind sample data.
bool fallsBackToFixture(const NimboLabClientError& error)
{
    return error.kind() == NimboLabClientError::Kind::serverError &&
           (error.statusCode() == 404 || error.statusCode() >= 500);
}

// Adds context to the decoder's message but throws the same type again, so callers that catch
// Json::DecodeError still do. It is a free function of the body alone, which lets analyze run it
// off the calling thread.
NimboLabAnalysisResponse decodeAnalysis(const QByteArray& body)
{
    try {
        return NimboLabAnalysis::decode(body);
    } catch (const Json::DecodeError& error) {
        throw Json::DecodeError(QStringLiteral("Could not decode server response: ") +
                                error.description());
    }
}

// The catalog's counterpart of decodeAnalysis, with the same prefix, so both replies report
// unreadable content in the same words.
NimboLabCatalogResponse decodeCatalog(const QByteArray& body)
{
    try {
        return Json::decode<NimboLabCatalogResponse>(body);
    } catch (const Json::DecodeError& error) {
        throw Json::DecodeError(QStringLiteral("Could not decode server response: ") +
                                error.description());
    }
}

} // namespace

namespace NimboExportFormats {

// The spelling sent to the service in the export query, and the one fromRawValue reads back.
// Changing a string here changes both. It differs from the file extension for markdown: "markdown"
// here, "md" there.
QString rawValue(NimboExportFormat format)
{
    switch (format) {
    case NimboExportFormat::json:
        return QStringLiteral("json");
    case NimboExportFormat::markdown:
        return QStringLiteral("markdown");
    case NimboExportFormat::csv:
        return QStringLiteral("csv");
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // label, compilers can warn when a new format is left out of the switch.
    return QString();
}

// Compares with each format's rawValue in turn, so the two cannot drift apart. The match is exact
// and case-sensitive: "csv" is found, while "CSV", "md" and empty text give nullopt. A new format
// must also be added to allCases or it is not found here.
std::optional<NimboExportFormat> fromRawValue(QStringView text)
{
    for (const NimboExportFormat format : allCases)
        if (text == rawValue(format))
            return format;
    return std::nullopt;
}

QString displayName(NimboExportFormat format)
{
    switch (format) {
    case NimboExportFormat::json:
        return QStringLiteral("Reproducible JSON (.json)");
    case NimboExportFormat::markdown:
        return QStringLiteral("Research Brief (.md)");
    case NimboExportFormat::csv:
        return QStringLiteral("Walk-Forward Diagnostics (.csv)");
    }
    return QString();
}

QString fileExtension(NimboExportFormat format)
{
    switch (format) {
    case NimboExportFormat::json:
        return QStringLiteral("json");
    case NimboExportFormat::markdown:
        return QStringLiteral("md");
    case NimboExportFormat::csv:
        return QStringLiteral("csv");
    }
    return QString();
}

} // namespace NimboExportFormats

// Keeps two texts: the description goes to the ConsoleError base and is what is shown, while the
// message stays the bare sentence. They are equal until wordedAsHttpFailure changes the
// description. Equality compares the message and not the description, so an error equals its
// reworded copy.
NimboLabClientError::NimboLabClientError(Kind kind, int statusCode, std::optional<QString> code,
                                         QString message, const QString& description)
    : ConsoleError(description), m_kind(kind), m_statusCode(statusCode), m_code(std::move(code)),
      m_message(std::move(message))
{
}

NimboLabClientError NimboLabClientError::authenticationRequired(const QString& message)
{
    return {Kind::authenticationRequired, 0, std::nullopt, message, message};
}

NimboLabClientError NimboLabClientError::rateLimited(const QString& message)
{
    return {Kind::rateLimited, 0, std::nullopt, message, message};
}

NimboLabClientError NimboLabClientError::serverError(int statusCode,
                                                     const std::optional<QString>& code,
                                                     const QString& message)
{
    return {Kind::serverError, statusCode, code, message, message};
}

// Returns a new error with the same kind, code and message, and leaves this one untouched. The
// status comes in as an argument because the stored one is 0 for some kinds: a rate-limit error
// with the message "Too Many Requests" and 429 passed in reads "Server returned HTTP 429: Too Many
// Requests". The number is filled in before the message, so a percent sign in the message is not
// taken for a placeholder.
NimboLabClientError NimboLabClientError::wordedAsHttpFailure(int statusCode,
                                                             const QString& details) const
{
    NimboLabClientError worded(
        m_kind, m_statusCode, m_code, m_message,
        QStringLiteral("Server returned HTTP %1: %2").arg(statusCode).arg(m_message));
    worded.setDetails(details);
    return worded;
}

NimboLabClientError NimboLabClientError::invalidBaseURL()
{
    return {Kind::invalidBaseURL, 0, std::nullopt, QString(),
            QStringLiteral("The configured Yarvo API base URL is invalid.")};
}

NimboLabClientError NimboLabClientError::invalidResponse()
{
    return {Kind::invalidResponse, 0, std::nullopt, QString(),
            QStringLiteral(
                "Received an unexpected response from the Nimbo Forecast Laboratory service.")};
}

// The base URL is resolved once, here, and stays fixed for the client's life. The two providers
// are kept as functions and either may be empty.
NimboLabHTTPClient::NimboLabHTTPClient(HttpTransport& transport,
                                       const std::optional<QString>& baseURL,
                                       bool allowEmbeddedFixtureFallback,
                                       TokenProvider authTokenProvider,
                                       AuthHeaderProvider authHeaderProvider, Timeouts timeouts,
                                       NimboFixtureBundles fixtures)
    : m_service(transport,
                ServiceEndpoints::resolve(NimboForecastLaboratory::endpointRule, baseURL)),
      m_allowEmbeddedFixtureFallback(allowEmbeddedFixtureFallback),
      m_authTokenProvider(std::move(authTokenProvider)),
      m_authHeaderProvider(std::move(authHeaderProvider)), m_timeouts(timeouts),
      m_fixtures(std::move(fixtures))
{
}

// Asks both providers afresh on each call, so a token that changes is used from the next request
// on. A missing token and one of only white space count alike as none, and the provider's headers
// then go out unchanged.
AuthHeaders NimboLabHTTPClient::credentialHeaders() const
{
    AuthHeaders headers = m_authHeaderProvider ? m_authHeaderProvider() : AuthHeaders();
    const std::optional<QString> provided =
        m_authTokenProvider ? m_authTokenProvider() : std::nullopt;
    const QString token = provided.value_or(QString()).trimmed();
    if (token.isEmpty())
        return headers;
    // The token's prefix picks the header that carries it. Session and recovery tokens are sent
    // bare, and any other token keeps the "Bearer " form set up first.
    const QString prefix = IdentityHeaders::credentialPrefix();
    QString name = QStringLiteral("Authorization");
    QString value = QStringLiteral("Bearer ") + token;
    if (token.startsWith(prefix + QStringLiteral("sess_")) ||
        token.startsWith(prefix + QStringLiteral("app_"))) {
        name = IdentityHeaders::authSession();
        value = token;
    } else if (token.startsWith(IdentityHeaders::recoveryKeyPrefix())) {
        name = IdentityHeaders::passKey();
        value = token;
    }
    // The token's header replaces a provider pair of the same name, whatever its case.
    for (auto it = headers.begin(); it != headers.end();)
        it = it.key().compare(name, Qt::CaseInsensitive) == 0 ? headers.erase(it) : std::next(it);
    // Inserted after the erasing loop, so a provider's "authorization" does not go out next to
    // this "Authorization".
    headers.insert(name, value);
    return headers;
}

// The one way out to the service for all three operations. It overwrites the request's placement
// and identity headers, so callers need not set them. It returns the body of a successful reply
// and throws for everything else.
QCoro::Task<QByteArray> NimboLabHTTPClient::sendChecked(ServiceRequest request)
{
    request.placement = ServicePathPlacement::underBasePath;
    request.identityHeaders = credentialHeaders();
    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        // Does not return, so past this point the reply is one that was received.
        rethrowCallError(failure);
    }
    if (reply.isSuccess())
        co_return reply.body;
    throw failureOf(reply);
}

// Has no fixture fallback, unlike analyze: a failed call or an unreadable catalog throws to the
// caller.
QCoro::Task<NimboLabCatalogResponse> NimboLabHTTPClient::fetchCatalog()
{
    ServiceRequest request;
    request.path = catalogPath;
    request.timeout = m_timeouts.catalog;
    const QByteArray body = co_await sendChecked(std::move(request));
    co_return co_await OffThread::awaited(&decodeCatalog, body);
}

QCoro::Task<NimboLabAnalysisResult> NimboLabHTTPClient::analyze(NimboLabAnalyzeRequest request)
{
    ServiceRequest call;
    call.method = QByteArrayLiteral("POST");
    call.path = analyzePath;
    call.timeout = m_timeouts.analyze;
    call.body = Json::encodePretty(request); // before sending, outside the fallback

    // Live equity is ruled out whatever the setting, so its failures are always thrown to the
    // caller.
    const bool fallbackAllowed =
        m_allowEmbeddedFixtureFallback && request.mode != NimboLabMode::liveEquity;
    NimboFixtureFallback fallback;
    try {
        const QByteArray body = co_await sendChecked(std::move(call));
        // Decoded inside the try block, so a reply that arrives but cannot be read also reaches
        // the fallback below.
        NimboLabAnalysisResponse analysis = co_await OffThread::awaited(&decodeAnalysis, body);
        co_return NimboLabAnalysisResult{std::move(analysis), std::nullopt};
    } catch (const NimboLabClientError& error) {
        if (!fallbackAllowed || !fallsBackToFixture(error))
            throw;
        // Worded as the same failure reads without a fixture to fall back to, details and all.
        fallback.failure = error.description();
        fallback.details = error.details();
    } catch (const ConsoleError& error) {
        // A transport failure, a time-out or a reply that is not an analysis.
        if (!fallbackAllowed)
            throw;
        fallback.failure = error.description();
        // Set only in this handler, since an error that passes the test in the one above was built
        // from a reply that did arrive.
        fallback.gotNoAnswer = CommandFailure::gotNoAnswer(error);
        fallback.details = error.details();
    }
    // The fixture's analysis as the file holds it, digest included: the failure is told beside it
    // (the notice), never written into it, so every machine that falls back to the same fixture,
    // whatever failed, shows and exports the same analysis under the same digest. The analysis
    // says on its own that it is a bundled fixture.
    fallback.resourceName = NimboLabFixtures::resourceNameFor(request);
    // Runs after the handlers, outside the try block, so an error from loading the fixture goes to
    // the caller in place of the service's failure.
    co_return NimboLabAnalysisResult{NimboLabFixtures::fixtureResponse(request, m_fixtures),
                                     std::move(fallback)};
}

// Sends the same body as analyze, with the format in the query, and returns the reply's bytes
// undecoded. A failure is thrown and never replaced by a fixture.
QCoro::Task<QByteArray> NimboLabHTTPClient::exportArtifact(NimboLabAnalyzeRequest request,
                                                           NimboExportFormat format)
{
    ServiceRequest call;
    call.method = QByteArrayLiteral("POST");
    call.path = exportPath;
    call.query = {{QStringLiteral("format"), NimboExportFormats::rawValue(format)}};
    // The reply may be Markdown or CSV, not only JSON.
    call.acceptsJSON = false;
    call.timeout = m_timeouts.exportArtifact;
    call.body = Json::encodePretty(request);
    co_return co_await sendChecked(std::move(call));
}

MockNimboLabClient::MockNimboLabClient(std::optional<NimboLabClientError> forcedError,
                                       NimboFixtureBundles fixtures)
    : m_forcedError(std::move(forcedError)), m_fixtures(std::move(fixtures))
{
}

QCoro::Task<NimboLabCatalogResponse> MockNimboLabClient::fetchCatalog()
{
    if (m_forcedError)
        throw *m_forcedError;
    co_return NimboLabFixtures::catalog(m_fixtures);
}

// The checks run in order: the count goes up, then a forced error wins over the live-equity
// refusal. The result carries no fallback notice, because here the fixture is the regular answer
// and not a replacement.
QCoro::Task<NimboLabAnalysisResult> MockNimboLabClient::analyze(NimboLabAnalyzeRequest request)
{
    ++m_analyzeCallCount; // a call that fails still counts
    if (m_forcedError)
        throw *m_forcedError;
    if (request.mode == NimboLabMode::liveEquity)
        throw NimboLabClientError::authenticationRequired(liveEquityRefusal);
    co_return NimboLabAnalysisResult{NimboLabFixtures::fixtureResponse(request, m_fixtures),
                                     std::nullopt};
}

// Goes through analyze, so an export also raises the call count and meets the same forced error
// and live-equity refusal. The file is then rendered locally from the analysis.
QCoro::Task<QByteArray> MockNimboLabClient::exportArtifact(NimboLabAnalyzeRequest request,
                                                           NimboExportFormat format)
{
    const NimboLabAnalysisResult result = co_await analyze(std::move(request));
    switch (format) {
    case NimboExportFormat::json:
        co_return NimboLabAnalysis::encodePretty(result.analysis);
    case NimboExportFormat::markdown:
        co_return NimboExportFormatter::markdown(result.analysis).toUtf8();
    case NimboExportFormat::csv:
        co_return NimboExportFormatter::walkForwardCSV(result.analysis).toUtf8();
    }
    co_return QByteArray();
}
