#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class HttpExchange;

// The sentence for an exchange that got no HTTP answer: the words users know from other desktop
// programs rather than Qt's technical texts, naming the proxy where the proxy failed and the
// server where its certificate did.
QString describeHttpFailure(const HttpExchange& exchange, qint64 maximumBodyBytes);

// Of an exchange whose server answered with a status that is no success and whose body then did
// not come whole (compressed, over the cap, still coming at the deadline, cut off): why, as the
// details of the reply say it. That reply stands with its status and the start that was kept.
// None for any other exchange: a success must come whole, and a failure without a status is
// described above.
std::optional<QString> describeUnfinishedFailureBody(const HttpExchange& exchange,
                                                     qint64 maximumBodyBytes);
