#pragma once

#include "Identity/ConsoleIdentityModels.h"

#include <QString>
#include <optional>

// What the account screen says about a session, apart from how it is drawn.
namespace AccountPresentation {

// A session is present and reports a signed-in account.
bool isSignedIn(const std::optional<ConsoleIdentitySnapshot>& session);

// The identity card's title: the display name, else the e-mail, else a generic name while
// signed in; the sign-in invitation otherwise.
QString cardTitle(const std::optional<ConsoleIdentitySnapshot>& session);

QString accountIdText(const ConsoleIdentitySnapshot& session);
QString emailText(const ConsoleIdentitySnapshot& session);
// The linked providers, each capitalised, in the service's order; "Recovery Key" when none.
QString connectedProvidersText(const ConsoleIdentitySnapshot& session);
// Whether to offer linking `provider` ("apple", "google"): no linked entry has exactly that name.
bool offersLink(const ConsoleIdentitySnapshot& session, const QString& provider);

// The first letter of every word upper-case and the rest lower-case; words are separated by
// white space.
QString capitalized(const QString& text);

} // namespace AccountPresentation
