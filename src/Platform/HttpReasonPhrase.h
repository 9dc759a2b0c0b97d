#pragma once

#include <QString>

namespace HttpReasonPhrase {

// The standard reason phrase of an HTTP status ("Not Found" for 404); for a code without one,
// the phrase of its class ("Client Error", "Server Error", ...).
QString forStatus(int statusCode);

// Whether the text of a failed reply can stand in a banner as it is: one short line of plain
// words. A page of markup (a proxy's error page), a JSON document the client could not read as
// the service's error, or a long or many-lined text cannot: the banner says the reason phrase
// instead and keeps the text behind "Show Details".
bool readsAsSentence(const QString& text);

// Whether the text says anything: it holds at least one letter or digit. An error text of only
// blanks or punctuation would leave a banner empty; the reason phrase stands in for it.
bool hasWords(const QString& text);

} // namespace HttpReasonPhrase
