#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class ConsoleFieldMessage;
class ConsoleNumberField;
class ConsoleTextLabel;
class QLineEdit;

// A labelled number field of the modeler's scenario inputs: a kicker label over the console's
// number field (ConsoleNumberField: the user's locale, up to three decimals or a whole number,
// the refusal kept until the next edit), and beneath it the room kept for why an entry was
// refused, in full. The text field carries the identifier given at construction as its
// objectName, the reason the identifier followed by "Message".
class ModelerParameterField : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        decimal,
        integer
    };
    // Applies an entry and tells why it was refused, or nothing when it was taken. The owner
    // then hands back the value it kept through setValue().
    using DecimalCommit = std::function<std::optional<QString>(double entry)>;
    // A typed fraction is refused as no whole number; numbers beyond the integer range arrive
    // as its bounds.
    using IntegerCommit = std::function<std::optional<QString>(int entry)>;

    ModelerParameterField(const QString& label, Kind kind, const QString& identifier,
                          QWidget* parent = nullptr);
    ~ModelerParameterField() override;

    QString label() const;
    void setLabel(const QString& label);

    void setDecimalCommit(DecimalCommit commit);
    void setIntegerCommit(IntegerCommit commit);

    double value() const;
    // Shows the value, except while the user has typed into the focused field and not yet
    // committed it. A new value ends a refusal that was on show.
    void setValue(double value);

    QLineEdit* input() const;
    // Why the last entry was refused; empty while none is on show.
    QString refusal() const;

signals:
    // The field shows typed text not yet entered that reads as another value than its own, or
    // no longer does (ConsoleNumberField::holdsTypedChange); a field that goes away holds none.
    void typedChangeChanged(bool holdsTypedChange);

private:
    ConsoleTextLabel* m_label;
    ConsoleNumberField* m_input;
    ConsoleFieldMessage* m_refusal;
};
