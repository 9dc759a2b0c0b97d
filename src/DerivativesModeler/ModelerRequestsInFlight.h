#pragma once

#include "DerivativesModeler/ModelerInputs.h"

#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>

// The modeler's service requests still on their way, each with what the console showed when it
// asked: the scenario's number, the prompt and scenarios A and B. A reply is measured against
// that, never against the service's echo of the request, so whatever the service writes back in
// its own way, a reply is applied exactly while the screen still shows what it was asked about.
// Main thread only.
class ModelerRequestsInFlight
{
public:
    enum class Kind
    {
        render,
        interpret,
        compare
    };

    // What the screen shows that a reply may depend on. The scenario number moves on whenever
    // scenario A is given whole (a preset, a restore, a hand-off, a prompt read to other
    // figures than A's). A field
    // of a scenario that holds typed text not yet entered, reading as another value than the
    // field's, shows the user another scenario than the one held: it counts as a change of it.
    struct Shown
    {
        quint64 scenarioNumber = 0;
        QString prompt;
        ModelerInputs scenarioA;
        ModelerInputs scenarioB;
        bool typedIntoA = false;
        bool typedIntoB = false;
    };

    // What becomes of a reply that has landed.
    enum class Verdict
    {
        apply,
        // A newer request of its kind was sent: that one answers for it, so it goes unsaid.
        overtaken,
        // Scenario A was given whole since it was asked: the user's choice, which stays.
        scenarioReplaced,
        promptEdited,
        scenarioAChanged,
        scenarioBChanged,
    };

    struct Ticket
    {
        Kind kind;
        quint64 serial;
    };

    // A request of `kind` is sent for what is shown; an earlier one of its kind is overtaken.
    Ticket send(Kind kind, const Shown& shown);
    // The request of `ticket` answered or failed, with `shown` on screen now. Nobody waits for it
    // any more, whatever the verdict.
    Verdict land(const Ticket& ticket, const Shown& shown);
    // Whether a reply that would be applied to what is shown is still on its way: the busy state.
    // A request whose prompt or scenario the user changed holds nothing busy, though the service
    // may still work on it; changed back, it is awaited again.
    bool anyAwaited(const Shown& shown) const;

    // Why a reply the user asked for was not applied, said in the status line; none for a reply
    // that is applied or that a newer request answers for.
    static std::optional<QString> notAppliedText(Kind kind, Verdict verdict);
    // The command that sends a request of `kind`, as its button names it.
    static QString commandName(Kind kind);

private:
    struct Sent
    {
        quint64 serial = 0;
        Shown shown;
    };

    // What of the screen a request of `kind` depends on, first difference first.
    static Verdict compare(Kind kind, const Shown& sent, const Shown& now);

    std::map<Kind, Sent> m_sent;
    quint64 m_serial = 0;
};
