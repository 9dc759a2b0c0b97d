#include "PositionAttribution/Views/PositionEditorSheets.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/LocaleNumberEntry.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int inset = 22;

} // namespace

PositionSheet::PositionSheet(const QString& title, int spacing, int width,
                             const QString& confirmTitle, const QString& confirmName,
                             QWidget* parent)
    : QDialog(parent), m_column(new QVBoxLayout(this)), m_contentWidth(width - 2 * inset),
      m_confirmTitle(confirmTitle), m_confirmName(confirmName)
{
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(width);
    setAttribute(Qt::WA_DeleteOnClose);
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_column->setSpacing(spacing);
    auto* heading =
        PositionViewParts::text(title, ConsoleFont::panelTitle(), ConsoleTheme::primaryInk(), this);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    m_column->addWidget(heading);
}

QLineEdit* PositionSheet::addField(const QString& placeholder, const QString& initial,
                                   const QString& name)
{
    return addField(placeholder, initial, name, QString());
}

QLineEdit* PositionSheet::addNumberField(const QString& placeholder, const QString& initial,
                                         const QString& name, LocaleNumberEntry::Kind kind,
                                         double fallback)
{
    return addField(placeholder, initial, name, LocaleNumberEntry::refusal(kind, fallback));
}

QLineEdit* PositionSheet::addField(const QString& placeholder, const QString& initial,
                                   const QString& name, const QString& refusal)
{
    // The label is also shown above the field: once the field holds text its placeholder is gone.
    auto* group = new QWidget(this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(PositionViewParts::text(placeholder, ConsoleFont::kicker(),
                                              ConsoleTheme::secondaryInk(), group));
    auto* field = new QLineEdit(initial, group);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    column->addWidget(field);
    if (!refusal.isEmpty()) {
        auto* message = new ConsoleFieldMessage(group);
        message->setObjectName(name + QStringLiteral("Message"));
        message->keepRoomFor(refusal);
        // The sheet sizes itself by its rows' size hints, which know nothing of wrapping: the
        // room for the reason at the sheet's width is claimed from the start.
        message->setMinimumHeight(message->heightForWidth(m_contentWidth));
        column->addWidget(message);
        connect(field, &QLineEdit::textEdited, message,
                [message, field] { message->clearMessage(field); });
    }
    m_column->addWidget(group);
    return field;
}

bool PositionSheet::acceptsReal(QLineEdit* field, double fallback)
{
    const bool readable = PositionSheetInput::isEmptyEntry(field->text()) ||
                          PositionSheetInput::parseReal(field->text()).has_value();
    showMessage(field,
                readable ? QString()
                         : LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::decimal, fallback));
    return readable;
}

bool PositionSheet::acceptsInteger(QLineEdit* field, double fallback)
{
    const bool readable = PositionSheetInput::isEmptyEntry(field->text()) ||
                          PositionSheetInput::parseInteger(field->text()).has_value();
    showMessage(field, readable
                           ? QString()
                           : LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::whole, fallback));
    return readable;
}

void PositionSheet::showMessage(QLineEdit* field, const QString& message)
{
    auto* label = field->parentWidget()->findChild<ConsoleFieldMessage*>(
        field->objectName() + QStringLiteral("Message"), Qt::FindDirectChildrenOnly);
    if (label == nullptr)
        return;
    if (message.isEmpty())
        label->clearMessage(field);
    else
        label->showMessage(message, field);
}

ConsoleSegmentedTabStrip*
PositionSheet::addPicker(const QString& name, const QString& accessibleName,
                         const QList<std::pair<QString, QString>>& options,
                         const QString& selection)
{
    QList<ConsoleSegmentedTab> tabs;
    for (const auto& [value, title] : options)
        tabs.append({value, title, QString()});
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* caption = PositionViewParts::text(accessibleName, ConsoleFont::kicker(),
                                            ConsoleTheme::secondaryInk(), row);
    caption->setFixedWidth(72);
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    auto* picker = new ConsoleSegmentedTabStrip(tabs, selection, row);
    picker->setObjectName(name);
    picker->setAccessibleName(accessibleName);
    layout->addWidget(picker, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_column->addWidget(row);
    return picker;
}

void PositionSheet::finishLayout()
{
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    auto* confirmButton =
        new ConsoleProminentButton(m_confirmTitle, ConsoleTheme::electricBlue(), this);
    confirmButton->setObjectName(m_confirmName);
    confirmButton->setDefault(true);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QAbstractButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    m_column->addLayout(buttons);
}

AddLegSheet::AddLegSheet(OnAdd onAdd, QWidget* parent)
    : PositionSheet(QStringLiteral("Add Position Leg"), 14, 360, QStringLiteral("Add Leg"),
                    QStringLiteral("confirmAddLegButton"), parent),
      m_onAdd(std::move(onAdd))
{
    setObjectName(QStringLiteral("addLegSheet"));
    m_instrument = addPicker(QStringLiteral("legInstrumentPicker"), QStringLiteral("Instrument"),
                             {{QStringLiteral("option"), QStringLiteral("Option")},
                              {QStringLiteral("equity"), QStringLiteral("Equity Shares")}},
                             QStringLiteral("option"));
    m_direction = addPicker(QStringLiteral("legDirectionPicker"), QStringLiteral("Direction"),
                            {{QStringLiteral("long"), QStringLiteral("Long")},
                             {QStringLiteral("short"), QStringLiteral("Short")}},
                            QStringLiteral("long"));
    m_right = addPicker(QStringLiteral("legRightPicker"), QStringLiteral("Right"),
                        {{QStringLiteral("call"), QStringLiteral("Call")},
                         {QStringLiteral("put"), QStringLiteral("Put")}},
                        QStringLiteral("call"));
    // One text behind the strike and the shares field: switching keeps what was typed.
    using Kind = LocaleNumberEntry::Kind;
    m_strike = addNumberField(QStringLiteral("Strike Price ($)"), QStringLiteral("100"),
                              QStringLiteral("legStrikeField"), Kind::decimal, 100);
    m_quantity = addNumberField(QStringLiteral("Contracts"), QStringLiteral("1"),
                                QStringLiteral("legQuantityField"), Kind::whole, 1);
    m_days = addNumberField(QStringLiteral("Days to Expiration"), QStringLiteral("30"),
                            QStringLiteral("legExpirationField"), Kind::decimal, 30);
    m_shares = addNumberField(QStringLiteral("Shares"), QStringLiteral("100"),
                              QStringLiteral("legSharesField"), Kind::decimal, 100);
    connect(m_strike, &QLineEdit::textEdited, m_shares, &QLineEdit::setText);
    connect(m_shares, &QLineEdit::textEdited, m_strike, &QLineEdit::setText);
    connect(m_instrument, &ConsoleSegmentedTabStrip::tabActivated, this,
            &AddLegSheet::showInstrument);
    finishLayout();
    showInstrument();
}

void AddLegSheet::showInstrument()
{
    const bool option = m_instrument->selection() == QLatin1String("option");
    // Each field shows and hides with its caption (its parent group).
    for (QWidget* field : {static_cast<QWidget*>(m_right), static_cast<QWidget*>(m_strike),
                           static_cast<QWidget*>(m_quantity), static_cast<QWidget*>(m_days)})
        field->parentWidget()->setVisible(option);
    m_shares->parentWidget()->setVisible(!option);
    adjustSize();
}

bool AddLegSheet::confirm()
{
    using namespace PositionSheetInput;
    // The strike and the shares field hold one text; only the shown fields are read.
    bool readable = acceptsReal(m_strike, 100);
    if (m_instrument->selection() == QLatin1String("option")) {
        readable = acceptsInteger(m_quantity, 1) && readable;
        readable = acceptsReal(m_days, 30) && readable;
    }
    acceptsReal(m_shares, 100);
    if (!readable)
        return false;
    m_onAdd(m_instrument->selection(), m_right->selection(), m_direction->selection(),
            readReal(m_strike->text(), 100), readInteger(m_quantity->text(), 1),
            readReal(m_days->text(), 30));
    return true;
}

AddCheckpointSheet::AddCheckpointSheet(const PositionSheetInput::CheckpointDefaults& defaults,
                                       OnAdd onAdd, QWidget* parent)
    : PositionSheet(QStringLiteral("Add Valuation Checkpoint"), 12, 380,
                    QStringLiteral("Add Checkpoint"), QStringLiteral("confirmAddCheckpointButton"),
                    parent),
      m_onAdd(std::move(onAdd))
{
    setObjectName(QStringLiteral("addCheckpointSheet"));
    m_label = addField(QStringLiteral("Checkpoint Label"), QStringLiteral("Scenario Checkpoint"),
                       QStringLiteral("checkpointLabelField"));
    using Kind = LocaleNumberEntry::Kind;
    m_daysAfter = addNumberField(QStringLiteral("Days After Prior Checkpoint"), QStringLiteral("5"),
                                 QStringLiteral("checkpointDaysField"), Kind::decimal, 1);
    m_spot = addNumberField(QStringLiteral("Underlying Price ($)"), defaults.spot,
                            QStringLiteral("checkpointSpotField"), Kind::decimal, 100);
    m_volatility = addNumberField(QStringLiteral("Implied Volatility (%)"), defaults.volatility,
                                  QStringLiteral("checkpointVolatilityField"), Kind::decimal, 30);
    m_rate = addNumberField(QStringLiteral("Risk-Free Rate (%)"), defaults.rate,
                            QStringLiteral("checkpointRateField"), Kind::decimal, 4);
    m_dividend = addNumberField(QStringLiteral("Dividend Yield (%)"), defaults.dividendYield,
                                QStringLiteral("checkpointDividendField"), Kind::decimal, 0);
    finishLayout();
}

bool AddCheckpointSheet::confirm()
{
    using namespace PositionSheetInput;
    bool readable = acceptsReal(m_daysAfter, 1);
    readable = acceptsReal(m_spot, 100) && readable;
    readable = acceptsReal(m_volatility, 30) && readable;
    readable = acceptsReal(m_rate, 4) && readable;
    readable = acceptsReal(m_dividend, 0) && readable;
    if (!readable)
        return false;
    m_onAdd(m_label->text(), readReal(m_daysAfter->text(), 1), readReal(m_spot->text(), 100),
            readReal(m_volatility->text(), 30), readReal(m_rate->text(), 4),
            readReal(m_dividend->text(), 0));
    return true;
}

EndpointConfigSheet::EndpointConfigSheet(const QString& urlText, OnSave onSave, QWidget* parent)
    : PositionSheet(QStringLiteral("Research Backend Endpoint"), 14, 420, QStringLiteral("Connect"),
                    QStringLiteral("confirmEndpointButton"), parent),
      m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("endpointConfigSheet"));
    auto* help = PositionViewParts::text(
        QStringLiteral("Use the research service over HTTPS (") +
            LiveConsoleQuantTransport::productionOrigin().toString() +
            QStringLiteral(" or https://") + LiveConsoleQuantTransport::authenticationHost() +
            QStringLiteral("), or a local research server on the loopback address over HTTP with "
                           "its port, such as http://127.0.0.1:8000."),
        ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this, 0);
    help->setObjectName(QStringLiteral("endpointHelp"));
    help->setBreaksOnlyBetweenWords(true); // the example addresses stay whole
    // The sheet's width is fixed: the wrapped help takes the height it needs at that width.
    help->setMinimumHeight(help->heightForWidth(420 - 2 * inset));
    m_column->addWidget(help);
    m_url = addField(QStringLiteral("Base URL"), urlText, QStringLiteral("endpointURLField"));
    finishLayout();
}

bool EndpointConfigSheet::confirm()
{
    m_onSave(m_url->text());
    return true;
}
