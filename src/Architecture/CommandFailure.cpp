#include "Architecture/CommandFailure.h"

#include "Platform/HttpTransport.h"

namespace CommandFailure {

QString noAnswer(const QString& command, const QString& transportSentence)
{
    // The transport's sentence continues this one: its capital goes, unless it begins a name
    // ("TLS ...").
    QString sentence = transportSentence;
    if (sentence.size() > 1 && sentence.at(0).isUpper() && !sentence.at(1).isUpper())
        sentence[0] = sentence.at(0).toLower();
    return command + QStringLiteral(" got no answer: ") + sentence;
}

QString describe(const QString& command, const std::exception& error)
{
    if (const auto* noReply = dynamic_cast<const TransportError*>(&error))
        return noAnswer(command, noReply->description());
    return ConsoleError::describe(error);
}

bool gotNoAnswer(const std::exception& error)
{
    return dynamic_cast<const TransportError*>(&error) != nullptr;
}

} // namespace CommandFailure
