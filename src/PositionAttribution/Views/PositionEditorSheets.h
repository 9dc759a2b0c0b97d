#pragma once

#include "PositionAttribution/PositionSheetInput.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class ConsoleSegmentedTabStrip;
class QLineEdit;
class QVBoxLayout;

// The three small sheets of the position laboratory. Each reads its fields when confirmed (a
// number in the user's locale, as in every field of the console) by the field's rule
// (PositionSheetInput::NumberRule), calls its callback once and closes. A number field the rule
// refuses (text that is no number, a number the position cannot hold or the laboratory would
// change, or an empty field with nothing to assume, such as a price) keeps the sheet open and
// says why beneath the field until the user edits it: a typo in a spot must not become a
// fallback spot, nor a volatility of -20 % one of 0.5 %. A field prefilled from the position shows
// every decimal of its value and, left as it is, sends that value to the last digit. Each
// number field keeps the room for its reasons from the start, so a refusal moves no field under
// the pointer. "Cancel" only closes. Every presentation starts from the initial values.
class PositionSheet : public QDialog
{
    Q_OBJECT

protected:
    PositionSheet(const QString& title, int spacing, int width, const QString& confirmTitle,
                  const QString& confirmName, QWidget* parent);

    QLineEdit* addField(const QString& placeholder, const QString& initial, const QString& name);
    QLineEdit* addNumberField(const QString& placeholder, const QString& initial,
                              const QString& name, const PositionSheetInput::NumberRule& rule);
    QLineEdit* addNumberField(const QString& placeholder,
                              const PositionSheetInput::Prefill& prefill, const QString& name,
                              const PositionSheetInput::NumberRule& rule);
    ConsoleSegmentedTabStrip* addPicker(const QString& name, const QString& accessibleName,
                                        const QList<std::pair<QString, QString>>& options,
                                        const QString& selection);
    void finishLayout();
    // False when a field was refused: the sheet stays open.
    virtual bool confirm() = 0;

    // The number a field sends (as stored: a fraction for a percent field) by its rule; none,
    // with the reason shown beneath the field, when the rule refuses it.
    std::optional<double> accepted(QLineEdit* field);

    QVBoxLayout* m_column;

private:
    QLineEdit* addField(const QString& placeholder, const QString& initial, const QString& name,
                        const QStringList& refusals);
    void showMessage(QLineEdit* field, const QString& message);

    QHash<const QLineEdit*, PositionSheetInput::NumberRule> m_rules;
    QHash<const QLineEdit*, PositionSheetInput::Prefill> m_prefills;
    // The first field the confirmation at hand refused.
    QLineEdit* m_firstRefused = nullptr;
    int m_contentWidth;
    QString m_confirmTitle;
    QString m_confirmName;
};

class AddLegSheet : public PositionSheet
{
    Q_OBJECT

public:
    // instrument type, option type, direction, strike or shares, quantity, expiration days
    using OnAdd =
        std::function<void(const QString&, const QString&, const QString&, double, qint64, double)>;

    AddLegSheet(OnAdd onAdd, QWidget* parent = nullptr);

private:
    bool confirm() override;
    void showInstrument();

    OnAdd m_onAdd;
    ConsoleSegmentedTabStrip* m_instrument;
    ConsoleSegmentedTabStrip* m_direction;
    ConsoleSegmentedTabStrip* m_right;
    QLineEdit* m_strike;
    QLineEdit* m_quantity;
    QLineEdit* m_days;
    QLineEdit* m_shares;
};

class AddCheckpointSheet : public PositionSheet
{
    Q_OBJECT

public:
    // label, days after, spot, and volatility, rate and dividend yield as decimal fractions
    using OnAdd = std::function<void(const QString&, double, double, double, double, double)>;

    AddCheckpointSheet(const PositionSheetInput::CheckpointDefaults& defaults, OnAdd onAdd,
                       QWidget* parent = nullptr);

private:
    bool confirm() override;

    OnAdd m_onAdd;
    QLineEdit* m_label;
    QLineEdit* m_daysAfter;
    QLineEdit* m_spot;
    QLineEdit* m_volatility;
    QLineEdit* m_rate;
    QLineEdit* m_dividend;
};

class EndpointConfigSheet : public PositionSheet
{
    Q_OBJECT

public:
    using OnSave = std::function<void(const QString&)>;

    EndpointConfigSheet(const QString& urlText, OnSave onSave, QWidget* parent = nullptr);

private:
    bool confirm() override;

    OnSave m_onSave;
    QLineEdit* m_url;
};
