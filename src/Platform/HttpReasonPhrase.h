#pragma once

#include <QString>

namespace HttpReasonPhrase {

// The standard reason phrase of an HTTP status ("Not Found" for 404); for a code without one,
// the phrase of its class ("Client Error", "Server Error", ...).
QString forStatus(int statusCode);

} // namespace HttpReasonPhrase
