#include "ComparativeValuation/ComparativeArtifactExportDocument.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Identity/AccountReplyDecoding.h"
#include "Identity/ConsoleIdentityModels.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/IntelligenceLaboratory.h"
#include "Intelligence/IntelligenceReplyReader.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "NimboLaboratory/NimboForecastLaboratory.h"
#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/CsvDocument.h"
#include "Platform/ExportFileName.h"
#include "Platform/OutsideText.h"
#include "PositionAttribution/AttributionDateCodec.h"
#include "PositionAttribution/BundledPresetAttributionClient.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/ConsoleTestWindow.h"
#include "support/HostileText.h"
#include "support/IdentityReplies.h"
#include "support/PaintedText.h"
#include "support/RenderedLongCall.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/ShownTextCheck.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

// Every laboratory loads replies whose every text field holds markup, a picture tag, NULs,
// direction controls and line breaks, from the loopback service; its snapshot goes to the vault.
// Then every widget of the window, in every tab (found by walking the window, not by name), is
// read where a user or a screen reader meets text: its text, its items, its tool tip, its
// accessible name and description, its window title, and what it paints itself. None may be
// read as rich text, and no control character or unbalanced direction control may reach the
// screen.
using Reply = FakeResearchService::Reply;
using namespace Qt::StringLiterals;

namespace {

template <typename Read> std::function<bool(const QByteArray&)> reads(Read read)
{
    return [read](const QByteArray& bytes) {
        try {
            read(bytes);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
}

Reply json(const QByteArray& body)
{
    return Reply::text(200, body, "application/json");
}

QByteArray intelligenceReply()
{
    const QJsonObject reply{
        {u"answer"_s, u"A bull call spread costs the debit paid."_s},
        {u"narrative"_s, u"**A bull call spread** costs the debit paid."_s},
        {u"deterministic_answer"_s, u"Debit: $3.10"_s},
        {u"symbol"_s, u"NVDA"_s},
        {u"suggested_followups"_s, QJsonArray{u"Why that strike?"_s, u"And at 30 days?"_s}},
        {u"session"_s, u"s-1"_s},
        {u"provenance_note"_s, u"Delayed quotes"_s},
        {u"response_mode"_s, u"grounded_llm"_s},
        {u"data_boundary"_s, u"public"_s},
        {u"classification"_s, u"educational"_s},
        {u"epistemic_breakdown"_s, QJsonObject{{u"observed"_s, QJsonArray{u"Spot 120"_s}},
                                               {u"modeled"_s, QJsonArray{u"IV 40%"_s}},
                                               {u"limitations"_s, QJsonArray{u"No dividends"_s}}}},
        {u"citations"_s, QJsonArray{QJsonObject{{u"kind"_s, u"filing"_s},
                                                {u"title"_s, u"10-K annual report"_s},
                                                {u"source"_s, u"SEC"_s},
                                                {u"date"_s, u"2024-02-21"_s},
                                                {u"url"_s, u"https://sec.gov/nvda"_s}}}}};
    return QJsonDocument(reply).toJson();
}

// A signed-in account with every field the session reply carries.
QByteArray accountReply()
{
    IdentityReplies::Session session;
    session.accountId = u"acct_7"_s;
    session.displayName = u"Ada Lovelace"_s;
    session.email = u"ada@example.org"_s;
    session.passKey = u"yrv_pass_ADA7"_s;
    session.providers = {u"apple"_s, u"google"_s};
    QJsonObject reply = session.json();
    reply.insert(u"auth_method"_s, u"apple"_s);
    reply.insert(u"watchlist"_s, QJsonArray{u"NVDA"_s, u"SPY"_s});
    QJsonArray identities;
    for (const QJsonValue& identity : reply.value(u"identities"_s).toArray()) {
        QJsonObject linked = identity.toObject();
        linked.insert(u"email"_s, u"ada@example.org"_s);
        identities.append(linked);
    }
    reply.insert(u"identities"_s, identities);
    return QJsonDocument(reply).toJson();
}

QByteArray modelerReply()
{
    QJsonObject reply = renderedLongCall(u"Long Call"_s);
    QJsonObject didactic = reply.value(u"didactic"_s).toObject();
    didactic.insert(u"explanation"_s, u"A long call gains when the price rises."_s);
    reply.insert(u"didactic"_s, didactic);
    return QJsonDocument(reply).toJson();
}

const QList<PresetExhibit>& positionExhibits()
{
    static const QList<PresetExhibit> presets = BundledPresetAttributionClient().loadPresets();
    return presets;
}

QByteArray comparativeCapabilities()
{
    QFile file(QStringLiteral(COMPARATIVE_FIXTURES "/ComparativeCapabilities.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts one widget holds where a user meets them, each with whether Qt guesses its format.
struct ShownText
{
    QString where;
    QString text;
    bool guessesRichText = false;
};

QList<ShownText> shownTexts(QWidget& widget)
{
    const QString name = QString::fromLatin1(widget.metaObject()->className()) + u" \""_s +
                         widget.objectName() + u'"';
    QList<ShownText> texts{{name + u" tool tip"_s, widget.toolTip(), true},
                           {name + u" what's this"_s, widget.whatsThis(), true},
                           {name + u" status tip"_s, widget.statusTip()},
                           {name + u" accessible name"_s, widget.accessibleName()},
                           {name + u" accessible description"_s, widget.accessibleDescription()},
                           {name + u" window title"_s, widget.windowTitle()}};
    if (const auto* label = qobject_cast<ConsoleTextLabel*>(&widget))
        texts.append({name + u" text"_s, label->text()});
    if (const auto* badge = qobject_cast<ConsoleBadge*>(&widget))
        texts.append({name + u" text"_s, badge->text()});
    if (const auto* button = qobject_cast<QAbstractButton*>(&widget))
        texts.append({name + u" text"_s, button->text()});
    if (const auto* field = qobject_cast<QLineEdit*>(&widget))
        texts.append({name + u" text"_s, field->text() + field->placeholderText()});
    if (const auto* editor = qobject_cast<QPlainTextEdit*>(&widget))
        texts.append({name + u" text"_s, editor->toPlainText()});
    if (const auto* label = qobject_cast<QLabel*>(&widget))
        texts.append({name + u" text"_s, label->text(), label->textFormat() != Qt::PlainText});
    if (const auto* picker = qobject_cast<QComboBox*>(&widget))
        for (int i = 0; i < picker->count(); ++i)
            texts.append({name + u" item"_s, picker->itemText(i)});
    return texts;
}

// Calls `visit` on the window as it stands, then again after each tab on show is chosen in turn
// (those a chosen tab brings along too): a screen builds a tab's contents, its charts among
// them, when the tab is first chosen.
void inEveryTab(QWidget& window, const std::function<void()>& visit)
{
    visit();
    QList<QPointer<ConsoleSegmentedTabButton>> chosen;
    for (int round = 0; round < 80; ++round) {
        ConsoleSegmentedTabButton* next = nullptr;
        for (ConsoleSegmentedTabButton* tab : window.findChildren<ConsoleSegmentedTabButton*>())
            if (tab->isVisible() && tab->isEnabled() && !chosen.contains(tab)) {
                next = tab;
                break;
            }
        if (!next)
            break;
        chosen.append(next);
        QTest::mouseClick(next, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        visit();
    }
}

// The faults of what one widget's painting drew: a control character, or direction controls
// that do not close where they were opened. QPainter hands on a text in pieces of one direction
// each, so the controls that open and close one span may fall in different pieces: what one
// widget drew is judged as a whole.
QStringList paintingFaults(const QStringList& pieces)
{
    QStringList faults;
    int embeddings = 0; // opened minus closed
    int isolates = 0;
    for (const QString& piece : pieces)
        for (const QChar c : piece) {
            const char16_t u = c.unicode();
            if (c.category() == QChar::Other_Control)
                faults << u"control character U+%1 in \"%2\""_s.arg(int(u), 4, 16, QChar(u'0'))
                              .arg(piece.left(80));
            if (u >= 0x202A && u <= 0x202E)
                embeddings += u == 0x202C ? -1 : 1;
            else if (u >= 0x2066 && u <= 0x2069)
                isolates += u == 0x2069 ? -1 : 1;
        }
    if (embeddings != 0 || isolates != 0)
        faults << u"direction controls left open or closing nothing (%1 embeddings, %2 isolates) "
                  u"in \"%3\""_s.arg(embeddings)
                      .arg(isolates)
                      .arg(pieces.join(u'|').left(160));
    faults.removeDuplicates();
    return faults;
}

// A service's CSV export with cells a spreadsheet would run, behind blanks and separators.
QByteArray hostilePositionCSV()
{
    return QStringLiteral("checkpoint_id,label,value\r\n"
                          " =1+1,x;=1+1,\u00A0=1+1\r\n"
                          "\u3000=2+2,\u2028@SUM(A1),-1.25\r\n"
                          "\"%1\",y; -cmd,+3\r\n")
        .arg(HostileText::wrapped(u"step"_s).replace(u'"', u"\"\""_s))
        .toUtf8();
}

QByteArray hostilePositionMarkdown()
{
    return (u"# Position summary\n\n- Label: "_s + HostileText::wrapped(u"Bull call"_s) +
            u"\n- Note: <!-- hidden --> &#x202E;gnp.exe\n"_s)
        .toUtf8();
}

// What a spreadsheet would run in a cell: a formula start as its first character that is
// neither blank nor an invisible mark, or right after a list separator. A cell that is a plain
// number and nothing else is data.
std::optional<QString> formulaFault(const QString& cell)
{
    static const QRegularExpression plainNumber(
        QRegularExpression::anchoredPattern(u"[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"_s));
    if (plainNumber.match(cell).hasMatch())
        return std::nullopt;
    const auto formulaAfter = [&cell](qsizetype at) {
        while (at < cell.size() &&
               (cell[at].isSpace() || cell[at].category() == QChar::Other_Format))
            ++at;
        return at < cell.size() && QStringView(u"=+-@").contains(cell[at]);
    };
    if (formulaAfter(0) || cell.startsWith(u'\t'))
        return u"runs as a formula"_s;
    for (qsizetype at = 0; at < cell.size(); ++at)
        if (QStringView(u";,\t").contains(cell[at]) && formulaAfter(at + 1))
            return u"runs as a formula after a separator"_s;
    return std::nullopt;
}

// The line without its inline code spans (a run of backquotes up to the next run as long), where
// a Markdown reader reads no HTML.
QString outsideCodeSpans(const QString& line)
{
    static const QRegularExpression run(u"`+"_s);
    QString kept;
    qsizetype at = 0;
    for (;;) {
        const QRegularExpressionMatch opening = run.match(line, at);
        if (!opening.hasMatch())
            break;
        kept += line.mid(at, opening.capturedStart() - at);
        qsizetype search = opening.capturedEnd();
        QRegularExpressionMatch closing;
        do
            closing = run.match(line, search), search = closing.capturedEnd();
        while (closing.hasMatch() && closing.capturedLength() != opening.capturedLength());
        if (!closing.hasMatch())
            return kept + line.mid(opening.capturedStart());
        at = closing.capturedEnd();
    }
    return kept + line.mid(at);
}

// What a Markdown viewer would read as HTML on a line: a tag, a closing tag, a comment or a
// declaration, or a character reference (which can spell a direction control), outside code.
std::optional<QString> htmlFault(const QString& line)
{
    // "&lt;" and "&amp;" spell the characters that keep a text from being HTML.
    static const QRegularExpression html(
        u"<[A-Za-z/!?]|&(?!(lt|amp);)(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z0-9]+);"_s);
    const QRegularExpressionMatch found = html.match(outsideCodeSpans(line));
    if (!found.hasMatch())
        return std::nullopt;
    return u"HTML \""_s + found.captured() + u"\" a viewer would read"_s;
}

// A written file's faults: control characters other than tabs and line ends (a JSON file
// escapes its own), direction controls not set apart line by line in a text for readers (a
// JSON record keeps the service's texts exactly, for its digest), in a CSV a cell a spreadsheet
// would run or one that holds more than a line, and in Markdown HTML a viewer would read.
QStringList fileFaults(const QString& name, const QByteArray& bytes)
{
    QStringList faults;
    const QString text = QString::fromUtf8(bytes);
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r') {
            faults << name + u": control character U+%1"_s.arg(int(c.unicode()), 4, 16);
            break;
        }
    for (QString line : text.split(u'\n')) {
        if (name.endsWith(u".json"_s))
            break;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (const auto fault = ShownTextCheck::directionFault(line))
            faults << name + u": "_s + *fault + u" in \""_s + line.left(80) + u'"';
    }
    if (name.endsWith(u".csv"_s))
        for (const QStringList& record : CsvDocument::records(text))
            for (const QString& cell : record) {
                if (const auto fault = formulaFault(cell))
                    faults << name + u": \""_s + cell.left(40) + u"\" "_s + *fault;
                if (std::any_of(cell.cbegin(), cell.cend(), [](QChar c) {
                        return c.category() == QChar::Other_Control ||
                               c.category() == QChar::Separator_Line ||
                               c.category() == QChar::Separator_Paragraph;
                    }))
                    faults << name + u": \""_s + cell.left(40) +
                                  u"\" holds a line break or a tab"_s;
            }
    if (name.endsWith(u".md"_s))
        for (const QString& line : text.split(u'\n'))
            if (const auto fault = htmlFault(line))
                faults << name + u": "_s + *fault + u" in \""_s + line.left(80) + u'"';
    return faults;
}

// A suggested file name's faults: anything but a plain name in the chosen folder.
QStringList nameFaults(const QString& name)
{
    QStringList faults;
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/'))
        faults << u"\""_s + name + u"\" is no plain file name"_s;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.isSpace()) {
            faults << u"\""_s + name + u"\" holds U+%1"_s.arg(int(c.unicode()), 4, 16);
            break;
        }
    return faults;
}

// Whether a shown text holds text of the hostile replies.
bool holdsOutsideText(const QString& text)
{
    return text.contains(u"BOLD"_s) || text.contains(QString(10, u'S'));
}

// The text without its invisible marks and with its runs of blanks and line breaks as one space:
// what is read, whichever way it is laid out.
QString readText(const QString& text)
{
    QString read;
    for (const QChar c : text)
        if (c.category() != QChar::Other_Format)
            read.append(c);
    return read.simplified();
}

// The tool tip a user gets hovering the widget: a widget that lets the mouse through shows the
// tool tip of the one under it, and one without a tool tip that of its nearest parent with one.
QString toolTipOver(const QWidget& widget)
{
    const QWidget* hovered = &widget;
    while (hovered->testAttribute(Qt::WA_TransparentForMouseEvents) && hovered->parentWidget())
        hovered = hovered->parentWidget();
    for (; hovered; hovered = hovered->parentWidget())
        if (!hovered->toolTip().isEmpty())
            return shownToolTip(hovered->toolTip());
    return {};
}

// A text the user reads as one name or heading: what a button, a picker, a badge or a label in
// a title's weight shows.
struct ShownTitle
{
    QString where;
    QString text;
    // Whether the text is cut short where it shows: at its width or with "…".
    bool cut = false;
};

QList<ShownTitle> shownTitles(QWidget& widget)
{
    const QString name = QString::fromLatin1(widget.metaObject()->className()) + u" \""_s +
                         widget.objectName() + u'"';
    const auto titleWeight = [](const QFont& font) { return font.weight() >= QFont::Medium; };
    // A text of the console's own made short on purpose (a digest's first figures) is no cut
    // title; one of outside text is.
    const auto endsCut = [](const QString& text) {
        return text.endsWith(QChar(0x2026)) && holdsOutsideText(text);
    };
    QList<ShownTitle> titles;
    if (const auto* label = qobject_cast<ConsoleTextLabel*>(&widget);
        label && titleWeight(label->font()))
        titles.append({name, label->text(), label->isTruncated() || endsCut(label->text())});
    else if (label)
        titles.append({name, {}, label->isTruncated() || endsCut(label->text())});
    if (const auto* label = qobject_cast<QLabel*>(&widget); label && titleWeight(label->font()))
        titles.append({name, label->text(), endsCut(label->text())});
    if (const auto* badge = qobject_cast<ConsoleBadge*>(&widget))
        titles.append({name, badge->text(), endsCut(badge->text())});
    if (const auto* button = qobject_cast<QAbstractButton*>(&widget))
        titles.append({name, button->text(), endsCut(button->text())});
    if (const auto* tab = qobject_cast<ConsoleSegmentedTabButton*>(&widget))
        titles.append({name, tab->title(), tab->isTitleCut()});
    if (const auto* picker = qobject_cast<QComboBox*>(&widget))
        for (int i = 0; i < picker->count(); ++i)
            titles.append({name + u" item"_s, picker->itemText(i), false});
    return titles;
}

// A text cut short whose whole the user cannot read: a tool tip shows over it, and over outside
// text it holds all of the label's text and, of a title cut to a title's length, the whole long
// word it lost. (Over the console's own text cut short a screen may give a tool tip of its own.)
std::optional<QString> cutWithoutWhole(const QWidget& widget, const ShownTitle& title)
{
    const auto* label = qobject_cast<const ConsoleTextLabel*>(&widget);
    QString shown = readText(label ? label->text() : title.text);
    // A tab cut at its width paints only part of the title it holds.
    if (qobject_cast<const ConsoleSegmentedTabButton*>(&widget) && !shown.endsWith(QChar(0x2026)))
        shown = shown.left(8);
    const QString tip = readText(toolTipOver(widget));
    QString kept = shown;
    const bool cutToLength = kept.endsWith(QChar(0x2026));
    if (cutToLength)
        kept.chop(1);
    if (!tip.isEmpty() &&
        (!holdsOutsideText(shown) ||
         (tip.contains(kept.trimmed()) &&
          (!cutToLength || !shown.contains(QString(10, u'S')) ||
           tip.contains(QString(3000, u'S'))))))
        return std::nullopt;
    return title.where + u" cuts \""_s + shown.left(80) + u"\" but its tool tip reads \""_s +
           tip.left(80) + u'"';
}

// What a page of the window does that lets it grow past its room: content narrower than the
// page can be never, so the page is cut or scrolls sideways.
QStringList pagesWiderThanTheirRoom(QWidget& window)
{
    QStringList faults;
    if (window.minimumSizeHint().width() > window.width())
        faults << u"the window needs %1 pixels, more than its %2"_s.arg(
                      window.minimumSizeHint().width())
                      .arg(window.width());
    for (QScrollArea* page : window.findChildren<QScrollArea*>()) {
        QWidget* content = page->widget();
        if (!page->isVisible() || !content || !page->widgetResizable())
            continue;
        const int needed = content->minimumSizeHint().width();
        if (needed > page->width())
            faults << u"page \""_s + page->objectName() + u"\" needs %1 pixels, more than its %2"_s
                                                             .arg(needed)
                                                             .arg(page->width());
    }
    return faults;
}

// Where a text shown as a title or a page's width goes wrong in the window as it stands;
// `outsideTextsShown` counts the labels of outside text found.
QStringList outsideTitleFaults(QWidget& window, int& outsideTextsShown)
{
    // A composed title ("NVDA · Research Interpretation") may add its own words to the cut one.
    constexpr qsizetype longestTitle = OutsideText::titleCharacters + 80;
    QStringList faults = pagesWiderThanTheirRoom(window);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<ConsoleTextLabel*>(widget);
            label && holdsOutsideText(label->text()))
            ++outsideTextsShown;
        for (const ShownTitle& title : shownTitles(*widget)) {
            if (!title.text.isEmpty() && holdsOutsideText(title.text)) {
                if (title.text.contains(u'\n'))
                    faults << title.where + u" shows a line break in \""_s + title.text.left(80) +
                                  u'"';
                if (title.text.size() > longestTitle)
                    faults << title.where + u" shows %1 characters of \""_s.arg(title.text.size()) +
                                  title.text.left(80) + u'"';
            }
            // A widget the user cannot see now is read when the walk shows it.
            if (title.cut && widget->isVisible())
                if (const std::optional<QString> fault = cutWithoutWhole(*widget, title))
                    faults << *fault;
        }
    }
    return faults;
}

// Chooses every tab of every tab strip on the screen, strips inside a tab included, and calls
// `check` with the window as each choice leaves it (and once as it stands).
void walkTabs(QWidget& screen, const std::function<void(const QString&)>& check,
              const QString& where = QString(), QSet<QString>* walked = nullptr)
{
    QSet<QString> strips;
    if (!walked) {
        walked = &strips;
        check(u"as loaded"_s);
    }
    QList<QPointer<ConsoleSegmentedTabStrip>> shown;
    for (ConsoleSegmentedTabStrip* strip : screen.findChildren<ConsoleSegmentedTabStrip*>())
        if (strip->isVisible() && !walked->contains(strip->objectName()))
            shown.append(strip);
    for (const QPointer<ConsoleSegmentedTabStrip>& strip : shown) {
        if (!strip || !strip->isVisible() || walked->contains(strip->objectName()))
            continue;
        walked->insert(strip->objectName());
        for (const ConsoleSegmentedTab& tab : strip->tabs()) {
            ConsoleSegmentedTabButton* button = strip ? strip->buttonFor(tab.id) : nullptr;
            if (!button || !button->isVisible())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QString here = where + u" > "_s + readText(tab.title).left(40);
            check(here);
            walkTabs(screen, check, here, walked);
        }
    }
}

// The service's position exports, each with hostile text.
void routePositionExports(FakeResearchService& service)
{
    service.routeHandler(
        "POST", u"/api/v1/research/positions/export"_s,
        [](const FakeResearchService::Request& request) {
            const QString format = request.jsonBody().value(u"format"_s).toString();
            if (format == u"csv"_s)
                return Reply::text(200, hostilePositionCSV(), "text/csv");
            if (format == u"markdown"_s)
                return Reply::text(200, hostilePositionMarkdown(), "text/markdown");
            return json(
                AttributionDateCodec::encodePretty(positionExhibits().first().exportRecord));
        });
}

// Chooses the tab titled `title` on whichever strip of the window holds it.
bool chooseTab(QWidget& window, const QString& title)
{
    for (ConsoleSegmentedTabStrip* strip : window.findChildren<ConsoleSegmentedTabStrip*>())
        for (const ConsoleSegmentedTab& tab : strip->tabs())
            if (tab.title == title && strip->buttonFor(tab.id)) {
                QTest::mouseClick(strip->buttonFor(tab.id), Qt::LeftButton);
                QCoreApplication::processEvents();
                return true;
            }
    return false;
}

enum class Place
{
    intelligence,
    modeler,
    comparative,
    forecast,
    position,
    vault,
    account,
};

} // namespace

Q_DECLARE_METATYPE(Place)

// Every laboratory's replies with hostile text in each text field its reader reads.
struct HostileReplies
{
    QByteArray intelligence;
    QByteArray modeler;
    QByteArray capabilities;
    QByteArray valuation;
    QByteArray analysis;
    QByteArray attribution;
    QByteArray account;

    static HostileReplies made(const HostileText::Wrap& wrap);
    void route(FakeResearchService& service) const;
};

class tst_OutsideTextInTheWindow : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;
    HostileReplies m_replies;
    // The same with every text a title as long as a page, over more than one line.
    HostileReplies m_longReplies;
    // The replies the test's window is given.
    const HostileReplies* m_routed = &m_replies;

    // Loads the laboratory's hostile replies on its screen and saves its snapshot to the vault.
    void load(ConsoleTestWindow& console, Place place);

private slots:
    void initTestCase();
    void init();
    void cleanup() { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); }

    void everyWidgetShowsOutsideTextAsText_data();
    void everyWidgetShowsOutsideTextAsText();
    void everyPaintingShowsOutsideTextAsText_data() { everyWidgetShowsOutsideTextAsText_data(); }
    void everyPaintingShowsOutsideTextAsText();
    void everyExportWritesOutsideTextAsText();
    void everyOutsideTitleFitsItsPlace_data() { everyWidgetShowsOutsideTextAsText_data(); }
    void everyOutsideTitleFitsItsPlace();
    void everyExportProposesAShortPlainName_data();
    void everyExportProposesAShortPlainName();
};

HostileReplies HostileReplies::made(const HostileText::Wrap& wrap)
{
    using HostileText::everyTextField;
    HostileReplies replies;
    replies.intelligence = everyTextField(intelligenceReply(), reads([](const QByteArray& bytes) {
                                              IntelligenceReplyReader::readReplyBody(bytes);
                                          }),
                                          wrap);
    const ModelerInputs requested = ModelerPresets::all().at(1).inputs;
    replies.modeler = everyTextField(modelerReply(), reads([requested](const QByteArray& bytes) {
                                         NativeModelerReplyReaders::readAuthoritativeSurface(
                                             QJsonDocument::fromJson(bytes).object(), requested,
                                             ModelerPerspective::time);
                                     }),
                                     wrap);
    replies.capabilities =
        everyTextField(comparativeCapabilities(), reads([](const QByteArray& bytes) {
                           ComparativeJSONCodec::decode<CapabilitiesResponseDTO>(bytes);
                       }),
                       wrap);
    replies.valuation =
        everyTextField(ComparativeValuationViewModel::compiledReferenceExhibit(),
                       reads([](const QByteArray& bytes) {
                           ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(bytes);
                       }),
                       wrap);
    replies.analysis =
        everyTextField(NimboLabFixtures::loadResourceData(NimboLabFixtures::spy94Resource),
                       reads([](const QByteArray& bytes) { NimboLabAnalysis::decode(bytes); }),
                       wrap);
    replies.attribution =
        everyTextField(AttributionDateCodec::encodeCompact(positionExhibits().first().report),
                       reads([](const QByteArray& bytes) {
                           AttributionDateCodec::decode<PositionEvolutionReport>(bytes);
                       }),
                       wrap);
    replies.account = everyTextField(accountReply(), reads([](const QByteArray& bytes) {
                                         decodeAccountReply<ConsoleIdentitySnapshot>(bytes);
                                     }),
                                     wrap);
    return replies;
}

void HostileReplies::route(FakeResearchService& service) const
{
    service.route("POST", u"/api/intelligence/chat"_s, json(intelligence));
    service.route("POST", u"/api/modeler/generate"_s, json(modeler));
    service.route("GET", URLSessionComparativeValuationClient::capabilitiesPath,
                  json(capabilities));
    service.route("POST", URLSessionComparativeValuationClient::valuationPath, json(valuation));
    service.route("POST", u"/api/nimbo/lab/analyze"_s, json(analysis));
    service.route("POST", u"/api/v1/research/positions/attribute"_s, json(attribution));
}

void tst_OutsideTextInTheWindow::initTestCase()
{
    QVERIFY(m_service.start());
    m_replies = HostileReplies::made(HostileText::wrapped);
    m_longReplies = HostileReplies::made(HostileText::longWrapped);
    for (const HostileReplies* replies : {&m_replies, &m_longReplies})
        for (const QByteArray* reply :
             {&replies->intelligence, &replies->modeler, &replies->capabilities,
              &replies->valuation, &replies->analysis, &replies->attribution, &replies->account})
            QVERIFY2(reply->contains(HostileText::marker.toUtf8()), reply->left(200).constData());
}

void tst_OutsideTextInTheWindow::init()
{
    ConsoleTestWindow::resetService(m_service);
    m_routed = &m_replies;
    m_replies.route(m_service);
}

void tst_OutsideTextInTheWindow::load(ConsoleTestWindow& console, Place place)
{
    ConsoleWorkspace& workspace = console.workspace;
    switch (place) {
    case Place::intelligence: {
        console.press(Qt::Key_1);
        NativeIntelligenceViewModel& assistant = console.viewModel<IntelligenceLaboratory>();
        assistant.setDraft(u"What does a bull call spread cost?"_s);
        await(assistant.send());
        QVERIFY(!assistant.turns().isEmpty());
        break;
    }
    case Place::modeler: {
        console.press(Qt::Key_2);
        NativeModelerViewModel& modeler = console.viewModel<ModelerLaboratory>();
        modeler.applyPreset(ModelerPresets::all().at(1));
        await(modeler.renderAuthoritativeSurface());
        QVERIFY(modeler.authoritativeOutput());
        break;
    }
    case Place::comparative: {
        console.press(Qt::Key_3);
        ComparativeValuationViewModel& comparative =
            console.viewModel<ComparativeValuationLaboratory>();
        QTRY_VERIFY(!comparative.isLoading());
        await(comparative.evaluate());
        QVERIFY(comparative.currentResponse());
        break;
    }
    case Place::forecast: {
        console.press(Qt::Key_4);
        NimboLabViewModel& forecast = console.viewModel<NimboForecastLaboratory>();
        forecast.selectDataset(NimboDatasetID::spy20082018Benchmark);
        QTRY_VERIFY(!forecast.isLoading() &&
                    forecast.analysis().subject.identifier.contains(HostileText::marker));
        break;
    }
    case Place::position: {
        console.press(Qt::Key_5);
        PositionWorkspaceViewModel& position = console.viewModel<PositionAttributionLaboratory>();
        position.selectPreset(positionExhibits().first().presetId);
        await(position.evaluatePosition());
        QVERIFY(position.report());
        break;
    }
    case Place::account: {
        // Signed in with the hostile account: the window's own refresh and the screen's read it.
        m_service.route("GET", u"/api/auth/session"_s, json(m_routed->account));
        console.press(Qt::Key_7);
        ConsoleIdentityStore& identity = workspace.identityStore();
        await(identity.refreshAll());
        QVERIFY(identity.session() && identity.session()->authenticated &&
                identity.session()->displayName.value_or(QString()).contains(HostileText::marker));
        break;
    }
    case Place::vault:
        for (const Place each : {Place::intelligence, Place::modeler, Place::comparative,
                                 Place::forecast, Place::position}) {
            load(console, each);
            console.press(Qt::Key_S);
            QVERIFY(VaultWrites::settle(workspace.savedResearchStore()));
        }
        console.press(Qt::Key_6);
        QCOMPARE(workspace.savedResearchStore().artifacts().size(), 5);
        // The library keeps what a snapshot shows of the service fit to show.
        for (const ResearchArtifactEnvelope& envelope : workspace.savedResearchStore().artifacts())
            for (const QString& label : QStringList{envelope.title, envelope.subtitle} +
                                            envelope.summaryMetrics.keys() +
                                            envelope.summaryMetrics.values())
                QVERIFY2(ShownTextCheck::faults(label).isEmpty() && !label.contains(u'\n'),
                         qPrintable(label));
        break;
    }
}

void tst_OutsideTextInTheWindow::everyWidgetShowsOutsideTextAsText_data()
{
    QTest::addColumn<Place>("place");
    QTest::newRow("assistant") << Place::intelligence;
    QTest::newRow("modeler") << Place::modeler;
    QTest::newRow("comparative valuation") << Place::comparative;
    QTest::newRow("forecast laboratory") << Place::forecast;
    QTest::newRow("position attribution") << Place::position;
    QTest::newRow("saved research, a snapshot of every laboratory") << Place::vault;
    QTest::newRow("account, signed in") << Place::account;
}

void tst_OutsideTextInTheWindow::everyWidgetShowsOutsideTextAsText()
{
    QFETCH(Place, place);
    ConsoleTestWindow console(m_service);
    load(console, place);
    if (QTest::currentTestFailed())
        return;
    // Let the layouts size every label: a label cut short takes its tool tip then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    QStringList faults;
    int hostileTextsShown = 0;
    inEveryTab(console.window, [&] {
        QList<QWidget*> widgets = console.window.findChildren<QWidget*>();
        widgets.prepend(&console.window);
        for (QWidget* widget : std::as_const(widgets))
            for (const ShownText& shown : shownTexts(*widget)) {
                if (shown.text.isEmpty())
                    continue;
                const QStringList found = shown.guessesRichText
                                              ? ShownTextCheck::richSinkFaults(shown.text)
                                              : ShownTextCheck::faults(shown.text);
                for (const QString& fault : found)
                    faults << shown.where + u": "_s + fault + u" in \""_s + shown.text.left(120) +
                                  u'"';
                const QString read = shown.guessesRichText ? shownToolTip(shown.text) : shown.text;
                if (read.contains(HostileText::marker))
                    ++hostileTextsShown;
            }
    });
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u"\n"_s)));
    // The walk read the hostile replies, not a screen that showed none of them.
    QVERIFY2(hostileTextsShown > 0, "no text of the hostile replies reached the window");
}

// What every widget paints itself (charts, the assistant's Markdown, badges, rails), found by
// walking the window, each widget painted on its own so a page not on show is read too: no
// control character, no direction control left open, and markup drawn as the text it is.
void tst_OutsideTextInTheWindow::everyPaintingShowsOutsideTextAsText()
{
    QFETCH(Place, place);
    ConsoleTestWindow console(m_service);
    load(console, place);
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    QStringList faults;
    int hostileTextsPainted = 0;
    const auto paintEveryWidget = [&] {
        QList<QWidget*> widgets = console.window.findChildren<QWidget*>();
        widgets.prepend(&console.window);
        for (QWidget* widget : std::as_const(widgets)) {
            const QStringList pieces = PaintedText::ownPainting(*widget);
            const QString name = QString::fromLatin1(widget->metaObject()->className()) + u" \""_s +
                                 widget->objectName() + u"\": "_s;
            for (const QString& fault : paintingFaults(pieces))
                faults << name + fault;
            // Drawn as rich text, the markup would be gone, and a picture drawn in its place.
            if (pieces.join(QString()).contains(HostileText::marker))
                ++hostileTextsPainted;
        }
    };
    inEveryTab(console.window, paintEveryWidget);
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u"\n"_s)));
    QVERIFY2(hostileTextsPainted > 0, "no text of the hostile replies was painted as text");
}

// Every export of the console from the same hostile replies, through the save panel where the
// screen has one: the forecast's JSON, brief and walk-forward CSV, the position's record,
// summary and the service's CSV after guarding, the comparative JSON and the service's report,
// and every snapshot of the vault.
void tst_OutsideTextInTheWindow::everyExportWritesOutsideTextAsText()
{
    routePositionExports(m_service);
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    ConsoleTestWindow console(m_service, panels);
    QTemporaryDir folder;
    QStringList faults;
    int written = 0;
    const auto readBack = [&](const QString& path, const QString& name) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        faults << fileFaults(name, file.readAll());
        ++written;
    };
    const auto savingTo = [&](const QString& name) {
        panels->saveAnswer = folder.filePath(name);
        return folder.filePath(name);
    };

    load(console, Place::forecast);
    NimboLabViewModel& forecast = console.viewModel<NimboForecastLaboratory>();
    for (const auto& [format, name] : {std::pair{NimboExportFormat::json, u"forecast.json"_s},
                                       std::pair{NimboExportFormat::markdown, u"forecast.md"_s},
                                       std::pair{NimboExportFormat::csv, u"forecast.csv"_s}}) {
        const QString path = savingTo(name);
        await(forecast.presentSaveExportPanel(format));
        QTRY_VERIFY2(QFile::exists(path), qPrintable(name));
        readBack(path, name);
    }

    load(console, Place::position);
    for (const auto& [action, name] : {std::pair{u"exportJSONAction"_s, u"position.json"_s},
                                       std::pair{u"exportMarkdownAction"_s, u"position.md"_s},
                                       std::pair{u"exportCSVAction"_s, u"position.csv"_s}}) {
        const QString path = savingTo(name);
        auto* export_ = console.window.findChild<QAction*>(action);
        QVERIFY2(export_, qPrintable(action));
        export_->trigger();
        QTRY_VERIFY2(QFile::exists(path), qPrintable(name));
        readBack(path, name);
    }
    QVERIFY(m_service.requestCount(u"/api/v1/research/positions/export"_s) >= 3);

    load(console, Place::comparative);
    const auto& response = console.viewModel<ComparativeValuationLaboratory>().currentResponse();
    const std::optional<QString> artifactJSON =
        console.viewModel<ComparativeValuationLaboratory>().exportJSONString();
    QVERIFY(response && artifactJSON);
    using Document = ComparativeArtifactExportDocument;
    for (const Document& document :
         {Document{*artifactJSON, Document::ContentType::json},
          Document{response->markdownReport, Document::ContentType::plainText}}) {
        const QString name =
            Document::suggestedFileName(response->artifact.request.symbol, document.contentType);
        panels->suggestedNames << name;
        QCOMPARE(await(document.write(folder.filePath(name))), std::nullopt);
        readBack(folder.filePath(name), name);
    }

    SavedResearchStore& vault = console.workspace.savedResearchStore();
    for (const Place each : {Place::intelligence, Place::modeler, Place::comparative,
                             Place::forecast, Place::position}) {
        load(console, each);
        console.press(Qt::Key_S);
        QVERIFY(VaultWrites::settle(vault));
    }
    for (const ResearchArtifactEnvelope& envelope : vault.artifacts()) {
        const QString path = savingTo(u"snapshot-%1.json"_s.arg(written));
        await(vault.exportWithSavePanel(envelope));
        QTRY_VERIFY(QFile::exists(path));
        readBack(path, path.section(u'/', -1));
    }

    for (const QString& name : std::as_const(panels->suggestedNames))
        faults << nameFaults(name);
    QCOMPARE(written, 3 + 3 + 2 + 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u"\n"_s)));
}

// The same walk with every text of the replies a title as long as a page, over more than one
// line, in a window of 1024 by 768: every text shown as a name or a heading is on one line and
// of a title's length, every text cut short shows its whole in the tool tip a user gets
// hovering it, and no page needs more room than the window gives it.
void tst_OutsideTextInTheWindow::everyOutsideTitleFitsItsPlace()
{
    QFETCH(Place, place);
    m_routed = &m_longReplies;
    m_longReplies.route(m_service);
    ConsoleTestWindow console(m_service);
    console.window.resize(1024, 768);
    load(console, place);
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();

    // Each fault once, where the walk first met it.
    QStringList faults;
    QSet<QString> met;
    int outsideTextsShown = 0;
    walkTabs(*console.view->activeModuleScreen(), [&](const QString& where) {
        for (const QString& fault : outsideTitleFaults(console.window, outsideTextsShown))
            if (!met.contains(fault)) {
                met.insert(fault);
                faults << where + u": "_s + fault;
            }
    });
    for (const QString& fault : std::as_const(faults))
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults, the first: "_s.arg(faults.size()) +
                                           faults.value(0)));
    QVERIFY2(outsideTextsShown > 0, "no text of the hostile replies reached the window");
}

void tst_OutsideTextInTheWindow::everyExportProposesAShortPlainName_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("tab");     // the tab that holds the export, if any
    QTest::addColumn<QString>("control"); // the export's action or button
    QTest::newRow("forecast record") << Place::forecast << QString() << u"nimboExport_json"_s;
    QTest::newRow("forecast brief") << Place::forecast << QString() << u"nimboExport_markdown"_s;
    QTest::newRow("forecast walk-forward CSV")
        << Place::forecast << QString() << u"nimboExport_csv"_s;
    QTest::newRow("position record") << Place::position << QString() << u"exportJSONAction"_s;
    QTest::newRow("position summary")
        << Place::position << QString() << u"exportMarkdownAction"_s;
    QTest::newRow("position CSV") << Place::position << QString() << u"exportCSVAction"_s;
    QTest::newRow("comparative record")
        << Place::comparative << u"Greeks, Audit & Replay"_s << u"comparativeExportJSONButton"_s;
    QTest::newRow("comparative report") << Place::comparative << u"Greeks, Audit & Replay"_s
                                        << u"comparativeExportMarkdownButton"_s;
    QTest::newRow("saved research snapshot")
        << Place::vault << QString() << u"exportArtifactButton"_s;
}

// Every export's save panel, from replies whose every text is a page long over several lines,
// proposes a plain name short enough for the panel to show whole and any disk to take.
void tst_OutsideTextInTheWindow::everyExportProposesAShortPlainName()
{
    QFETCH(Place, place);
    QFETCH(QString, tab);
    QFETCH(QString, control);
    m_routed = &m_longReplies;
    m_longReplies.route(m_service);
    routePositionExports(m_service);
    auto panels = std::make_shared<ScriptedFilePanelPresenter>(); // every panel is cancelled
    ConsoleTestWindow console(m_service, panels);
    load(console, place);
    if (QTest::currentTestFailed())
        return;
    if (!tab.isEmpty())
        QVERIFY2(chooseTab(console.window, tab), qPrintable(tab));
    if (auto* action = console.window.findChild<QAction*>(control))
        action->trigger();
    else if (auto* button = console.window.findChild<QAbstractButton*>(control))
        button->click();
    else
        QFAIL(qPrintable(control + u" is nowhere in the window"_s));
    QTRY_VERIFY(!panels->suggestedNames.isEmpty());

    constexpr qsizetype longestName = 128;
    const QString name = panels->suggestedNames.last();
    QVERIFY2(nameFaults(name).isEmpty(), qPrintable(nameFaults(name).join(u'\n')));
    QVERIFY2(name.size() <= longestName, qPrintable(u"%1 characters: "_s.arg(name.size()) + name));
    QVERIFY2(!name.contains(QString(ExportFileName::longestStem + 1, u'S')), qPrintable(name));
}

QTEST_MAIN(tst_OutsideTextInTheWindow)
#include "tst_OutsideTextInTheWindow.moc"
