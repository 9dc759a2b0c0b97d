#pragma once

#include <QString>
#include <QtGlobal>

class HttpExchange;

// The sentence for an exchange that got no HTTP answer: the words users know from other desktop
// programs rather than Qt's technical texts, naming the proxy where the proxy failed and the
// server where its certificate did.
QString describeHttpFailure(const HttpExchange& exchange, qint64 maximumBodyBytes);
