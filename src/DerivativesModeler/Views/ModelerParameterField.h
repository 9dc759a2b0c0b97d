#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class ConsoleTextLabel;
class QLineEdit;

// A labelled number field of the modeler's scenario inputs: a kicker label over a text field,
// and beneath it a line kept free for why an entry was refused. The field shows its value in the
// user's locale with up to three decimals (a whole number for the integer kind) and commits what
// the user typed when editing ends (Return or leaving the field). Text that is no number of its
// kind in the locale (LocaleNumberEntry), or an entry the owner refuses, keeps the value and
// says why beneath the field. The text field carries the identifier given at construction as
// its objectName, the reason the identifier followed by "Message".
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

    QString label() const;
    void setLabel(const QString& label);

    void setDecimalCommit(DecimalCommit commit);
    void setIntegerCommit(IntegerCommit commit);

    double value() const { return m_value; }
    // Shows the value, except while the user has typed into the focused field and not yet
    // committed it. A new value ends a refusal that was on show.
    void setValue(double value);

    QLineEdit* input() const { return m_input; }
    // Why the last entry was refused; empty while none is on show.
    QString refusal() const;

private:
    void onEditingFinished();
    void showValue();
    void showRefusal(const std::optional<QString>& reason);

    Kind m_kind;
    double m_value = 0;
    DecimalCommit m_decimalCommit;
    IntegerCommit m_integerCommit;
    ConsoleTextLabel* m_label;
    QLineEdit* m_input;
    ConsoleTextLabel* m_refusal;
};
