#pragma once

#include "Platform/LocaleNumberEntry.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

class ConsoleFieldMessage;

// A field where the user types a number: it shows its value in the user's locale (a decimal
// with up to a given number of fraction digits, or a whole number) and enters what the user
// typed when the entry ends (Return, Tab, a click elsewhere, the screen going away, a command
// given meanwhile: ConsoleTypedEntry). Text that is no number of its kind in the locale
// (LocaleNumberEntry), a number with more decimals than the field shows (it would hold what it
// does not show), or an entry the owner refuses, keeps the value, and the field's message line
// says why. The refusal stays however the entry ended, until the user edits the field again or
// a new value arrives: leaving the field after Return enters nothing new. A field built anew with
// the same name and value (its screen or tab shown again) shows the refusal again
// (ConsoleFieldRefusals).
class ConsoleNumberField : public QLineEdit
{
    Q_OBJECT

public:
    using Kind = LocaleNumberEntry::Kind;
    // Applies an entry (a whole number for the whole kind) and tells why it was refused, or
    // nothing when it was taken. The owner then hands back the value it kept through setValue().
    using Commit = std::function<std::optional<QString>(double entry)>;

    ConsoleNumberField(Kind kind, int maximumFractionDigits, QWidget* parent = nullptr);

    void setCommit(Commit commit);
    // The line that says why an entry was refused; the owner places it in its layout. It keeps
    // the room this field's refusal needs.
    void setMessage(ConsoleFieldMessage* message);
    ConsoleFieldMessage* messageLine() const;
    // An owner's refusal the message line must have room for, besides the field's own.
    void keepRoomFor(const QString& refusal);

    double value() const { return m_value; }
    // Shows the value, except while the user has typed into the focused field and not yet
    // entered it. A new value ends a refusal on show.
    void setValue(double value);

    // Enters text typed but not yet entered, as Return would; nothing when there is none. False
    // when the text was refused (the field then shows the value it kept, and why).
    bool enterTypedText();

    // Whether the field shows text the user typed and has not entered yet that reads as another
    // value than the field's: the user then sees a figure its owner does not hold. "35.0" typed
    // over 35 is none, and so is text that Return would refuse (no number, or more decimals than
    // the field shows), which can never become the value. typedChangeChanged() tells when it
    // comes and goes.
    bool holdsTypedChange() const { return m_typedChange; }

    // Which scenario the value belongs to, as its owner counts them (a restore, a preset or a
    // hand-off starts a new one). A refusal was about the scenario it was typed against: a new
    // scenario ends it even when the field's value happens to be the same.
    void setScenario(quint64 scenario);
    quint64 scenario() const { return m_scenario; }

    // Why the last entry was refused; empty while none is on show.
    QString refusal() const;

signals:
    void typedChangeChanged();

protected:
    // A field built anew in place of one that had a refusal on show shows it again.
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onEditingFinished();
    void onTextEdited();
    void showValue();
    void updateTypedChange();
    void showRefusal(const std::optional<QString>& reason);
    // Shows the refusal and has the window remember it for a field built anew in this one's place.
    void showAndRememberRefusal(const std::optional<QString>& reason);

    Kind m_kind;
    int m_fractionDigits;
    double m_value = 0;
    Commit m_commit;
    QPointer<ConsoleFieldMessage> m_message;
    QString m_refusal;
    quint64 m_scenario = 0;
    // The keyboard is leaving for the menus: a menu that opens over the window, or the menu bar.
    bool m_visitingMenus = false;
    bool m_typedChange = false;
};
