#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Intelligence/IntelligenceResponse.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// What the assistant asks of the research service: one question, with the conversation's
// session token and the identity headers, gives one parsed answer. Failures are thrown as a
// ConsoleError (NativeIntelligenceClientError or TransportError) whose description is the
// sentence the error banner shows.
class NativeIntelligenceServicing
{
public:
    virtual ~NativeIntelligenceServicing() = default;

    virtual QCoro::Task<IntelligenceResponse>
    chat(QString message, std::optional<QString> sessionToken, AuthHeaders headers) = 0;
};
