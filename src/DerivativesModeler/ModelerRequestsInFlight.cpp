/*
 * Tracks the latest request of each kind and decides whether its reply may still be applied.
 * send() records what was shown under a new serial and returns a ticket; land() takes that ticket
 * with what is shown now and compares the two. A new request replaces an earlier one of its kind,
 * while other kinds are unaffected. notAppliedText() turns a refusal into a sentence for the user.
 */
#include "DerivativesModeler/ModelerRequestsInFlight.h"

ModelerRequestsInFlight::Ticket ModelerRequestsInFlight::send(Kind kind, const Shown& shown)
{
    m_sent[kind] = Sent{++m_serial, shown};
    return {kind, m_serial};
}

ModelerRequestsInFlight::Verdict ModelerRequestsInFlight::land(const Ticket& ticket,
                                                               const Shown& shown)
{
    const auto sent = m_sent.find(ticket.kind);
    // If renders 1 and 2 were sent, reply 1 finds serial 2 and is dropped, leaving the entry in
    // place for reply 2. A ticket landed twice also ends here, as its entry is gone.
    if (sent == m_sent.end() || sent->second.serial != ticket.serial)
        return Verdict::overtaken;
    const Verdict verdict = compare(ticket.kind, sent->second.shown, shown);
    m_sent.erase(sent);
    return verdict;
}

// Asks what would happen if each reply landed now, without removing anything. A request whose
// reply would be refused does not count as awaited.
bool ModelerRequestsInFlight::anyAwaited(const Shown& shown) const
{
    for (const auto& [kind, sent] : m_sent)
        if (compare(kind, sent.shown, shown) == Verdict::apply)
            return true;
    return false;
}

ModelerRequestsInFlight::Verdict ModelerRequestsInFlight::compare(Kind kind, const Shown& sent,
                                                                  const Shown& now)
{
    // The first mismatch decides the reason given, so a replaced scenario is reported as such even
    // when its prompt and figures differ too.
    if (sent.scenarioNumber != now.scenarioNumber)
        return Verdict::scenarioReplaced;
    // A render and an interpretation send the prompt: the service may read a scenario from it,
    // which must not land under other words. Blanks around it say nothing.
    if (kind != Kind::compare && sent.prompt.trimmed() != now.prompt.trimmed())
        return Verdict::promptEdited;
    // Typing into A counts as a change even while the scenario itself still compares equal.
    if (!(sent.scenarioA == now.scenarioA) || now.typedIntoA)
        return Verdict::scenarioAChanged;
    // A comparison measures B; an interpretation derives B anew, over what the user typed there.
    if (kind != Kind::render && (!(sent.scenarioB == now.scenarioB) || now.typedIntoB))
        return Verdict::scenarioBChanged;
    return Verdict::apply;
}

std::optional<QString> ModelerRequestsInFlight::notAppliedText(Kind kind, Verdict verdict)
{
    QString reason;
    switch (verdict) {
    // An overtaken reply is dropped silently, because a newer request of its kind has replaced it
    // or it has already landed.
    case Verdict::apply:
    case Verdict::overtaken:
        return std::nullopt;
    case Verdict::scenarioReplaced:
        reason = QStringLiteral("another scenario was loaded");
        break;
    case Verdict::promptEdited:
        reason = QStringLiteral("the prompt was edited");
        break;
    case Verdict::scenarioAChanged:
        reason = QStringLiteral("scenario A was changed");
        break;
    case Verdict::scenarioBChanged:
        reason = QStringLiteral("scenario B was changed");
        break;
    }
    return QStringLiteral("The reply to %1 was not applied: %2 while it was on its way.")
        .arg(commandName(kind), reason);
}

QString ModelerRequestsInFlight::commandName(Kind kind)
{
    switch (kind) {
    case Kind::render:
        return QStringLiteral("Render Server Surface");
    case Kind::interpret:
        return QStringLiteral("Parse Scenario");
    case Kind::compare:
        return QStringLiteral("Run Server Comparison");
    }
    return QString();
}
