#pragma once

#include <QString>
#include <exception>

// How every laboratory says that the request of a command got no answer from the service (it
// timed out, no connection could be made): the command as its button or menu names it, then the
// transport's own sentence, so a timeout reads alike wherever it happens and says what it ended.
// "Render Server Surface got no answer: the request timed out."
namespace CommandFailure {

QString noAnswer(const QString& command, const QString& transportSentence);

// The sentence a laboratory shows for `error`, a failure of `command`: noAnswer() for a request
// that got no answer (a TransportError), the error's own sentence for any other.
QString describe(const QString& command, const std::exception& error);

// Whether `error` is a request that got no answer, which describe() words as noAnswer().
bool gotNoAnswer(const std::exception& error);

} // namespace CommandFailure
