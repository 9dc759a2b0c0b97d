// The account endpoints' replies and the sign-in callback address: any reply decodes into its
// record or the console's decoding error; any address yields a ticket or none.
#include "FuzzSupport.h"
#include "Identity/AccountReplyDecoding.h"
#include "Identity/AuthCallbackURL.h"
#include "Identity/ConsoleIdentityModels.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = FuzzSupport::bytes(data, size);
    try {
        (void)decodeAccountReply<ConsoleIdentitySnapshot>(reply);
    } catch (const ConsoleError&) {
    }
    try {
        (void)decodeAccountReply<StartResp>(reply);
    } catch (const ConsoleError&) {
    }
    const QUrl address(FuzzSupport::text(data, size));
    if (AuthCallbackURL::isAuthCallback(address))
        if (const std::optional<QString> ticket = AuthCallbackURL::ticket(address))
            FuzzSupport::require(!ticket->isEmpty());
    return 0;
}
