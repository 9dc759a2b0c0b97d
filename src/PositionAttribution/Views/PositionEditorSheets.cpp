/*
 * Builds the modal sheets from one base that stacks labelled fields and pickers in a column and
 * closes it with a Cancel and confirm row. A subclass constructor adds its rows and then calls
 * finishLayout, whose confirm button runs the subclass's confirm(). There, number fields are read
 * through accepted(), which looks up the rule stored for the field, shows or clears the reason
 * beneath it and remembers the first refusal. When confirm() returns true it has already handed
 * the values to the callback and the sheet closes; when it returns false the sheet stays and the
 * keyboard goes to that first refused field.
 */
#include "PositionAttribution/Views/PositionEditorSheets.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleKeyboardHandoff.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves both as the column's margin and in the content width worked out from the sheet's width,
// so that wrapped text is measured at the width it really gets.
constexpr int inset = 22;

} // namespace

// The width passed in is the whole sheet; m_contentWidth is what the margins leave for the rows,
// so 360 gives 360 - 2 * 22 = 316. The confirm title and name are only kept here, because the
// button is made later, in finishLayout.
PositionSheet::PositionSheet(const QString& title, int spacing, int width,
                             const QString& confirmTitle, const QString& confirmName,
                             QWidget* parent)
    : QDialog(parent), m_column(new QVBoxLayout(this)), m_contentWidth(width - 2 * inset),
      m_confirmTitle(confirmTitle), m_confirmName(confirmName)
{
    ConsolePlainText::setWindowTitle(*this, title);
    setModal(true);
    setFixedWidth(width);
    // The sheet deletes itself once accepted or rejected, so it has to live on the heap and its
    // pointer must not be used after it closes.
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
    // With no refusals the field gets no message label and no reserved room, which suits free text
    // that no rule judges.
    return addField(placeholder, initial, name, QStringList());
}

QLineEdit* PositionSheet::addNumberField(const QString& placeholder, const QString& initial,
                                         const QString& name,
                                         const PositionSheetInput::NumberRule& rule)
{
    QLineEdit* field = addField(placeholder, initial, name, PositionSheetInput::refusalsOf(rule));
    // accepted() finds the rule by the field's pointer. A field that skips this step would be read
    // by a default-constructed rule.
    m_rules.insert(field, rule);
    return field;
}

QLineEdit* PositionSheet::addNumberField(const QString& placeholder,
                                         const PositionSheetInput::Prefill& prefill,
                                         const QString& name,
                                         const PositionSheetInput::NumberRule& rule)
{
    QLineEdit* field = addNumberField(placeholder, prefill.text, name, rule);
    // The text alone is not enough: accepted() hands the whole prefill to readField next to the
    // current text.
    m_prefills.insert(field, prefill);
    return field;
}

QLineEdit* PositionSheet::addField(const QString& placeholder, const QString& initial,
                                   const QString& name, const QStringList& refusals)
{
    // The label is also shown above the field: once the field holds text its placeholder is gone.
    auto* group = new QWidget(this);
    // Caption, field and message share one parent. AddLegSheet relies on it to hide a field with
    // its caption, and showMessage to find the message beside its field.
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(PositionViewParts::text(placeholder, ConsoleFont::kicker(),
                                              ConsoleTheme::secondaryInk(), group));
    auto* field = new QLineEdit(initial, group);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    ConsolePlainText::setAccessibleName(*field, placeholder);
    column->addWidget(field);
    if (!refusals.isEmpty()) {
        auto* message = new ConsoleFieldMessage(group);
        // The name is the link between a field and its message: "legStrikeField" gets
        // "legStrikeFieldMessage", which showMessage looks up. Renaming the field later would cut
        // it off from its reasons.
        message->setObjectName(name + QStringLiteral("Message"));
        for (const QString& refusal : refusals)
            message->keepRoomFor(refusal);
        // The sheet sizes itself by its rows' size hints, which know nothing of wrapping: the
        // room for the reason at the sheet's width is claimed from the start.
        message->setMinimumHeight(message->heightForWidth(m_contentWidth));
        column->addWidget(message);
        // textEdited fires for the user's typing and not for setText, so a text set by code leaves
        // the message as it is.
        connect(field, &QLineEdit::textEdited, message,
                [message, field] { message->clearMessage(field); });
    }
    m_column->addWidget(group);
    return field;
}

// Judges one field and has visible effects besides its result, so confirm() should call it for
// each field on show, in the order the rows appear: the first refusal decides where the keyboard
// goes.
std::optional<double> PositionSheet::accepted(QLineEdit* field)
{
    const auto prefill = m_prefills.constFind(field);
    const PositionSheetInput::NumberReading reading = PositionSheetInput::readField(
        m_rules.value(field), field->text(),
        prefill == m_prefills.constEnd() ? std::nullopt : std::optional(*prefill));
    // Called on success too: an empty refusal clears the reason left by an earlier attempt.
    showMessage(field, reading.refusal);
    if (!reading.value && !m_firstRefused)
        m_firstRefused = field;
    return reading.value;
}

void PositionSheet::showMessage(QLineEdit* field, const QString& message)
{
    auto* label = field->parentWidget()->findChild<ConsoleFieldMessage*>(
        field->objectName() + QStringLiteral("Message"), Qt::FindDirectChildrenOnly);
    // Fields added without refusals have no label to write to.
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
    // The first member is the value that selection() gives back and the code compares, such as
    // "option"; the second is the wording on the tab.
    for (const auto& [value, title] : options)
        tabs.append({value, title, QString()});
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* caption = PositionViewParts::text(accessibleName, ConsoleFont::kicker(),
                                            ConsoleTheme::secondaryInk(), row);
    // One fixed width for all captions makes the pickers of successive rows start at the same x.
    caption->setFixedWidth(72);
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    auto* picker = new ConsoleSegmentedTabStrip(tabs, selection, row);
    picker->setObjectName(name);
    ConsolePlainText::setAccessibleName(*picker, accessibleName);
    layout->addWidget(picker, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_column->addWidget(row);
    return picker;
}

// Call once, as the last step that adds rows: the buttons go at the end of the column, and
// anything added later would land beneath them.
void PositionSheet::finishLayout()
{
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    auto* confirmButton =
        new ConsoleProminentButton(m_confirmTitle, ConsoleTheme::electricBlue(), this);
    confirmButton->setObjectName(m_confirmName);
    // Enter pressed in a field then confirms the sheet.
    confirmButton->setDefault(true);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QAbstractButton::clicked, this, [this] {
        // Starts each attempt afresh. Otherwise a field refused last time and mended since would
        // still count as the first and take the keyboard.
        m_firstRefused = nullptr;
        // The subclass's callback has run by the time this returns true, so it runs while the
        // sheet is still open.
        if (confirm())
            accept();
        else if (m_firstRefused)
            // The keyboard goes where the reason is shown, as a command's refusal puts it: the
            // user mends the field with the next keys rather than retype the field they were in.
            ConsoleKeyboardHandoff::giveTo(*m_firstRefused);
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
    using namespace PositionSheetInput;
    // Starts with the same "100" as the shares field below, so the two agree before anything is
    // typed.
    m_strike = addNumberField(QStringLiteral("Strike Price ($)"), QStringLiteral("100"),
                              QStringLiteral("legStrikeField"), strikeRule());
    m_quantity = addNumberField(QStringLiteral("Contracts"), QStringLiteral("1"),
                                QStringLiteral("legQuantityField"), contractsRule());
    m_days = addNumberField(QStringLiteral("Days to Expiration"), QStringLiteral("30"),
                            QStringLiteral("legExpirationField"), expirationDaysRule());
    m_shares = addNumberField(QStringLiteral("Shares"), QStringLiteral("100"),
                              QStringLiteral("legSharesField"), sharesRule());
    // Each field copies the other's typing. setText does not emit textEdited, so the pair cannot
    // call each other in a loop: typing 250 as the strike sets the shares to 250 and stops there.
    connect(m_strike, &QLineEdit::textEdited, m_shares, &QLineEdit::setText);
    connect(m_shares, &QLineEdit::textEdited, m_strike, &QLineEdit::setText);
    connect(m_instrument, &ConsoleSegmentedTabStrip::tabActivated, this,
            &AddLegSheet::showInstrument);
    finishLayout();
    // Comes last because it touches the option and share fields, which must exist, and because
    // adjustSize should count the button row as well.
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
    // The two instruments show different numbers of rows, so the height is fitted again at each
    // switch; the width stays fixed.
    adjustSize();
}

bool AddLegSheet::confirm()
{
    using namespace PositionSheetInput;
    // The strike and the shares field hold one text, each read by its own rule; only the fields
    // on show are judged. Equity takes no contracts or days: their texts pass as they read.
    if (m_instrument->selection() != QLatin1String("option")) {
        // Judging the hidden option fields here could refuse the sheet for a reason the user
        // cannot see.
        const std::optional<double> shares = accepted(m_shares);
        if (!shares)
            return false;
        m_onAdd(m_instrument->selection(), m_right->selection(), m_direction->selection(), *shares,
                readInteger(m_quantity->text(), 1), readReal(m_days->text(), 30));
        return true;
    }
    // All three are read before any is tested. If strike and days are both refused, both reasons
    // show and the keyboard goes to the strike; stopping at the first would reveal them one by
    // one.
    const std::optional<double> strike = accepted(m_strike);
    const std::optional<double> quantity = accepted(m_quantity);
    const std::optional<double> days = accepted(m_days);
    if (!strike || !quantity || !days)
        return false;
    // accepted() yields a double, while the callback takes whole contracts, so 3.0 is passed as 3.
    m_onAdd(m_instrument->selection(), m_right->selection(), m_direction->selection(), *strike,
            qint64(*quantity), *days);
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
    // Free text without a rule: confirm() passes it on as it stands, even when empty.
    m_label = addField(QStringLiteral("Checkpoint Label"), QStringLiteral("Scenario Checkpoint"),
                       QStringLiteral("checkpointLabelField"));
    using namespace PositionSheetInput;
    // Starts from a fixed 5, whereas the four market fields below start from the defaults the
    // caller supplies.
    m_daysAfter = addNumberField(QStringLiteral("Days After Prior Checkpoint"), QStringLiteral("5"),
                                 QStringLiteral("checkpointDaysField"), checkpointDaysRule());
    m_spot = addNumberField(QStringLiteral("Underlying Price ($)"), defaults.spot,
                            QStringLiteral("checkpointSpotField"), underlyingPriceRule());
    m_volatility = addNumberField(QStringLiteral("Implied Volatility (%)"), defaults.volatility,
                                  QStringLiteral("checkpointVolatilityField"), volatilityRule());
    m_rate = addNumberField(QStringLiteral("Risk-Free Rate (%)"), defaults.rate,
                            QStringLiteral("checkpointRateField"), riskFreeRateRule());
    m_dividend = addNumberField(QStringLiteral("Dividend Yield (%)"), defaults.dividendYield,
                                QStringLiteral("checkpointDividendField"), dividendYieldRule());
    finishLayout();
}

bool AddCheckpointSheet::confirm()
{
    // Every field is judged, so all the reasons show at once.
    const std::optional<double> days = accepted(m_daysAfter);
    const std::optional<double> spot = accepted(m_spot);
    const std::optional<double> volatility = accepted(m_volatility);
    const std::optional<double> rate = accepted(m_rate);
    const std::optional<double> dividendYield = accepted(m_dividend);
    if (!days || !spot || !volatility || !rate || !dividendYield)
        return false;
    // Percent fields arrive here already as fractions, so a volatility entered as 25 is passed as
    // 0.25. Five doubles in a row look alike to the compiler, so their order must be kept in step
    // with OnAdd.
    m_onAdd(m_label->text(), *days, *spot, *volatility, *rate, *dividendYield);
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
    // The text goes to the callback exactly as typed, and the sheet closes whatever it holds.
    m_onSave(m_url->text());
    return true;
}
