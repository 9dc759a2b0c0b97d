/*
 * Drives the saved research drawer the way a user would, by keys and mouse clicks, and checks what
 * its labels, badges and cards then show. Each test fills a store on the shared temporary folder,
 * either through the store or by writing library.json and building the store again, then opens a
 * view on it with makeView() or directly. Widgets are looked up by object name, so those names are
 * part of what is tested. Library reads, imports, exports and deletions finish later than the call
 * that starts them, so their results are awaited with await() or the QTRY macros. The view refers
 * to the store and has to be destroyed first.
 */
#include "ConsoleLaboratories.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/SavedResearchStore.h"
#include "SavedResearch/Views/SavedResearchArtifactCard.h"
#include "SavedResearch/Views/SavedResearchDrawerView.h"
#include "support/HeldLibraryFile.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed creation time, so that the date and time on a card can be compared as text.
const QDateTime june3 = QDateTime(QDate(2025, 6, 3), QTime(11, 23, 0), Qt::UTC);

// The laboratory id stays the modeler's whatever the destination, so tests that sort snapshots
// into modules depend on the destination alone. The title goes into the parameters, which the
// digest covers, so snapshots with different titles also differ in digest.
ResearchArtifactEnvelope snapshot(const QString& title, ConsoleDestination destination,
                                  const QMap<QString, QString>& metrics = {})
{
    return ResearchArtifactEnvelope::make(
        QStringLiteral("derivatives_modeler"), destination, title,
        title + QStringLiteral(" subtitle"),
        QStringLiteral("{\n    \"title\": \"%1\"\n}\n").arg(title), QStringLiteral("{}"), metrics,
        june3);
}

// A missing label gives a text such as "<no artifactTitle>", so the comparison fails and names the
// label instead of dereferencing null.
QString textOf(const QWidget* parent, const QString& objectName)
{
    const auto* label = parent->findChild<ConsoleTextLabel*>(objectName);
    return label ? label->text() : QStringLiteral("<no %1>").arg(objectName);
}

// The console's places as the rail shows them: its registered laboratories, the vault, the account.
QList<DestinationPresentation> consolePlaces()
{
    QList<DestinationPresentation> places;
    for (const LaboratoryRegistration& registration : ConsoleLaboratories::registrations())
        places.append(registration.presentation);
    return places << ConsolePlaces::savedResearch << ConsolePlaces::account;
}

// A short write counts as a failure. The file is closed when the function returns, so a store
// built afterwards reads the full bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The drawer clicked through offscreen: filter, cards, import with the digest check, export,
// restore and delete, against a real store on a temporary folder and scripted file panels.
class tst_SavedResearchDrawerView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyStore();
    void unreadableLibraryIsNotShownAsEmpty();
    void filterEntriesAndCounts_data();
    void filterEntriesAndCounts();
    void filterOffersTheConsolesLaboratoriesInTheirOrder();
    void countFollowsTheStore();
    void cardShowsTheSnapshot();
    void digestAndMetricsEdgeCases();
    void positionMetricsKeepTheirLaboratorysOrder();
    void import_data();
    void import();
    void deleteRemovesAtOnce_data();
    void deleteRemovesAtOnce();
    void restoreAndExport();
    void exportFailureShowsUntilASuccess();
    void largeLibraryCardsAreBuiltAsTheListIsScrolled();
    void drawerDoesNotWaitForTheLibrarysRead_data();
    void drawerDoesNotWaitForTheLibrarysRead();

private:
    // Opens the view on the current m_store; a test that replaces the store has to do so before
    // this call.
    void makeView(const QList<DestinationPresentation>& places = consolePlaces());
    QStringList filterEntries() const;
    // The cards on show, once the replaced ones are gone.
    QList<SavedResearchArtifactCard*> cards();
    QStringList cardTitles();
    void chooseFilterEntry(int index);
    void click(QWidget* parent, const QString& objectName);
    bool errorBannerShown() const;

    // One folder for the whole run, emptied of files by cleanup() after each row.
    QTemporaryDir m_folder;
    // The view holds on to this store, so m_view is declared last and is destroyed first.
    std::unique_ptr<SavedResearchStore> m_store;
    // Stands in for the open and save panels: a test sets openAnswer or saveAnswer beforehand and
    // reads afterwards what was asked for.
    std::shared_ptr<ScriptedFilePanelPresenter> m_panels;
    // Collects what the view hands to its restore callback, in order, for the view that makeView()
    // builds.
    QList<ResearchArtifactEnvelope> m_restored;
    std::unique_ptr<SavedResearchDrawerView> m_view;
};

void tst_SavedResearchDrawerView::initTestCase()
{
    // Dates and times read as the user's locale and zone would show them; the zone is UTC here.
    QCOMPARE(qgetenv("TZ"), QByteArray("UTC"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_SavedResearchDrawerView::init()
{
    QVERIFY(m_folder.isValid());
    // Built over an empty folder. Tests that need a ready-made library file write it and then
    // build a second store, since this one may have looked at the folder already.
    m_store = std::make_unique<SavedResearchStore>(m_folder.path());
    m_panels = std::make_shared<ScriptedFilePanelPresenter>();
    m_store->setFilePanelPresenter(m_panels);
    m_restored.clear();
}

void tst_SavedResearchDrawerView::cleanup()
{
    // The view goes before the store it was given by reference.
    m_view.reset();
    m_store.reset();
    // Removes library.json and whatever a test imported or exported beside it, so that the next
    // row starts with no library. Folders are not listed here and stay.
    for (const QString& name : QDir(m_folder.path()).entryList(QDir::Files))
        QFile::remove(QDir(m_folder.path()).filePath(name));
}

void tst_SavedResearchDrawerView::makeView(const QList<DestinationPresentation>& places)
{
    // The callback does no more than record the envelope, so a test can tell both that a restore
    // was asked for and which snapshot it was for.
    m_view = std::make_unique<SavedResearchDrawerView>(
        *m_store, places,
        [this](const ResearchArtifactEnvelope& envelope) { m_restored.append(envelope); });
    m_view->resize(1000, 800);
    m_view->show();
    // Clicks and card positions need a window that is shown and laid out. A failing check in a
    // helper like this one returns from the helper alone; the test function goes on, already
    // marked as failed.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

QStringList tst_SavedResearchDrawerView::filterEntries() const
{
    auto* picker = m_view->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries.append(picker->itemText(i));
    return entries;
}

QList<SavedResearchArtifactCard*> tst_SavedResearchDrawerView::cards()
{
    // Carries out pending deleteLater() calls now. A widget waiting for one is still a child of
    // the view, and findChildren() would return it next to its replacement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<SavedResearchArtifactCard*> shown;
    // isVisibleTo() asks whether a card is hidden inside the view, not whether it lies in the
    // scrolled area, so cards below the fold count as well.
    for (auto* card : m_view->findChildren<SavedResearchArtifactCard*>(
             QStringLiteral("savedResearchArtifactCard")))
        if (card->isVisibleTo(m_view.get()))
            shown.append(card);
    // findChildren() follows the order of the child lists, which need not be the order on screen;
    // the vertical position is what a user sees.
    std::sort(shown.begin(), shown.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return shown;
}

QStringList tst_SavedResearchDrawerView::cardTitles()
{
    QStringList titles;
    for (const SavedResearchArtifactCard* card : cards())
        titles.append(textOf(card, QStringLiteral("artifactTitle")));
    return titles;
}

// Selects by keyboard because QComboBox emits activated() for a user's choice but not for
// setCurrentIndex(). Home goes to entry 0 and each Down moves one further, so index 2 takes Home,
// Down, Down; the final check catches an index beyond the list.
void tst_SavedResearchDrawerView::chooseFilterEntry(int index)
{
    auto* picker = m_view->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QVERIFY(picker);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Home);
    for (int step = 0; step < index; ++step)
        QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->currentIndex(), index);
}

// The button is searched for below the given parent, since each card has buttons with the same
// names; passing a card picks that card's own button.
void tst_SavedResearchDrawerView::click(QWidget* parent, const QString& objectName)
{
    auto* button = parent->findChild<QAbstractButton*>(objectName);
    QVERIFY2(button, qPrintable(objectName));
    QVERIFY2(button->isVisibleTo(m_view.get()), qPrintable(objectName));
    QTest::mouseClick(button, Qt::LeftButton);
}

// A banner that does not exist and one that is hidden both count as not shown.
bool tst_SavedResearchDrawerView::errorBannerShown() const
{
    auto* banner = m_view->findChild<ConsoleBannerBar*>(QStringLiteral("savedResearchErrorBanner"));
    return banner && banner->isVisibleTo(m_view.get());
}

void tst_SavedResearchDrawerView::emptyStore()
{
    makeView();
    QCOMPARE(m_view->objectName(), QStringLiteral("savedResearchWorkspace"));
    // No destination stands for the first entry, all modules.
    QVERIFY(!m_view->filterDestination());
    auto* picker = m_view->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QCOMPARE(picker->itemText(0), QStringLiteral("All Modules (0)"));
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")),
             QStringLiteral("0 artifacts"));
    QVERIFY(m_view->findChild<QWidget*>(QStringLiteral("savedResearchEmptyState"))->isVisible());
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")),
             QStringLiteral("No saved research snapshots yet."));
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyHint")),
             QStringLiteral(
                 "Save a snapshot from Intelligence, Modeler, Valuation, Nimbo Lab, or Position "
                 "Attribution (Ctrl+S), or import a previously exported JSON artifact."));
    QVERIFY(!errorBannerShown());
    QVERIFY(cards().isEmpty());
}

// A library file that is not JSON: the banner says why, and the list does not claim that nothing
// was ever saved.
void tst_SavedResearchDrawerView::unreadableLibraryIsNotShownAsEmpty()
{
    QFile file(QDir(m_folder.path()).filePath(QStringLiteral("library.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html>not a library</html>");
    file.close();
    // The store from init() was built before this file existed, so a new one is needed to read it.
    m_store = std::make_unique<SavedResearchStore>(m_folder.path());
    makeView();
    QTRY_VERIFY(errorBannerShown());
    auto* banner = m_view->findChild<ConsoleBannerBar*>(QStringLiteral("savedResearchErrorBanner"));
    // Compares the beginning only, as what follows the bracket is detail about the parse error.
    QVERIFY2(banner->text().startsWith(
                 QStringLiteral("Could not load saved research library. The data is not valid "
                                "JSON (")),
             qPrintable(banner->text()));
    // The empty state is still on show, but with a message that speaks of a failed read in place
    // of the one for a first start.
    QVERIFY(m_view->findChild<QWidget*>(QStringLiteral("savedResearchEmptyState"))->isVisible());
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")),
             QStringLiteral("The saved research library could not be read."));
}

void tst_SavedResearchDrawerView::filterEntriesAndCounts_data()
{
    // The entry is the index in the filter's list, where 0 is all modules and the laboratories
    // follow; the count is the label's full text, so that the singular "1 artifact" is tested too.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("all modules, account snapshot included")
        << 0 << "5 artifacts"
        << QStringList{"Account note", "Position B", "Condor", "Forecast", "Straddle"};
    QTest::newRow("intelligence has none") << 1 << "0 artifacts" << QStringList();
    QTest::newRow("two modeler snapshots in store order")
        << 2 << "2 artifacts" << QStringList{"Condor", "Straddle"};
    QTest::newRow("comparative valuation has none") << 3 << "0 artifacts" << QStringList();
    QTest::newRow("one forecast") << 4 << "1 artifact" << QStringList{"Forecast"};
    QTest::newRow("one position") << 5 << "1 artifact" << QStringList{"Position B"};
}

void tst_SavedResearchDrawerView::filterEntriesAndCounts()
{
    QFETCH(int, entry);
    QFETCH(QString, count);
    QFETCH(QStringList, titles);
    // Saved one after the other: the last is listed first.
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Straddle"), ConsoleDestination::modeler))));
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Forecast"), ConsoleDestination::nimboForecast))));
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("Condor"), ConsoleDestination::modeler))));
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Position B"), ConsoleDestination::positionAttribution))));
    // Only an imported or hand-edited file holds one of these: listed, but never filtered for.
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Account note"), ConsoleDestination::account))));
    makeView();

    // Five snapshots but only four different destinations: the account one is in the total, while
    // no account entry is offered. The total stays at 5 below whichever entry is chosen.
    QCOMPARE(filterEntries(),
             (QStringList{"All Modules (5)", "Intelligence", "Derivatives Modeler",
                          "Comparative Valuation", "Nimbo Forecast Lab", "Position Attribution"}));

    chooseFilterEntry(entry);
    auto* picker = m_view->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"));
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")), count);
    QCOMPARE(cardTitles(), titles);
    QCOMPARE(picker->itemText(0), QStringLiteral("All Modules (5)"));
    // An empty result with a filter set has its own message, because the library itself is not
    // empty.
    if (titles.isEmpty())
        QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")),
                 QStringLiteral("No snapshots match this module filter."));
    if (entry == 0) {
        // The account note was saved last, so its card is the first one.
        QCOMPARE(cards()
                     .first()
                     ->findChild<ConsoleBadge*>(QStringLiteral("artifactDestinationBadge"))
                     ->text(),
                 QStringLiteral("Account"));
    }
}

// The filter offers the laboratories the console registered, in their order, under the titles
// they registered; a snapshot of a laboratory the console lacks still lists under all modules,
// named by its raw value.
void tst_SavedResearchDrawerView::filterOffersTheConsolesLaboratoriesInTheirOrder()
{
    // Titles and order differ from the console's own on purpose: a filter with a fixed list inside
    // would show "Position Attribution" after "Derivatives Modeler" and fail here.
    static constexpr DestinationPresentation positionFirst{
        ConsoleDestination::positionAttribution, u"Attribution Bench", u"chart.bar.doc.horizontal",
        u"Greeks", u"Benches"};
    static constexpr DestinationPresentation modelerSecond{
        ConsoleDestination::modeler, u"Strategy Bench", u"cube.transparent", u"BSM", u"Benches"};
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Straddle"), ConsoleDestination::modeler))));
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Forecast"), ConsoleDestination::nimboForecast))));
    // The vault and the account are passed along as in the console, and the expected entries below
    // show that the filter leaves both out.
    makeView({positionFirst, modelerSecond, ConsolePlaces::savedResearch, ConsolePlaces::account});

    QCOMPARE(filterEntries(),
             (QStringList{"All Modules (2)", "Attribution Bench", "Strategy Bench"}));
    QStringList badges;
    for (const SavedResearchArtifactCard* card : cards())
        badges.append(
            card->findChild<ConsoleBadge*>(QStringLiteral("artifactDestinationBadge"))->text());
    // The forecast was saved last and comes first. No place in the list has its destination, so
    // its badge falls back to the raw value, while the modeler's takes the title given above.
    QCOMPARE(badges, (QStringList{"nimboForecast", "Strategy Bench"}));

    // Entry 2 is now the modeler, the second laboratory passed in, and entry 1 is the position
    // laboratory, for which nothing was saved.
    chooseFilterEntry(2);
    QCOMPARE(cardTitles(), QStringList{"Straddle"});
    chooseFilterEntry(1);
    QCOMPARE(cardTitles(), QStringList());
}

// The view is opened before anything is saved, so the label, the filter's total and the cards can
// be right only if the view follows changes in the store. No waiting is needed once await() has
// returned.
void tst_SavedResearchDrawerView::countFollowsTheStore()
{
    makeView();
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("First"), ConsoleDestination::modeler))));
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")),
             QStringLiteral("1 artifact"));
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("Second"), ConsoleDestination::modeler))));
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")),
             QStringLiteral("2 artifacts"));
    QCOMPARE(
        m_view->findChild<QComboBox*>(QStringLiteral("savedResearchModuleFilter"))->itemText(0),
        QStringLiteral("All Modules (2)"));
    QCOMPARE(cardTitles(), (QStringList{"Second", "First"}));
}

void tst_SavedResearchDrawerView::cardShowsTheSnapshot()
{
    const ResearchArtifactEnvelope envelope =
        snapshot(QStringLiteral("Iron condor on QQQ"), ConsoleDestination::modeler,
                 {{QStringLiteral("Vega"), QStringLiteral("-12.84")},
                  {QStringLiteral("Delta"), QStringLiteral("-0.0412")},
                  {QStringLiteral("alpha"), QStringLiteral("0.5")},
                  {QStringLiteral("Zeta"), QStringLiteral("1")}});
    QVERIFY(await(m_store->saveNewArtifact(envelope)));
    makeView();

    const QList<SavedResearchArtifactCard*> shown = cards();
    QCOMPARE(shown.size(), 1);
    const SavedResearchArtifactCard* card = shown.first();
    QCOMPARE(card->findChild<ConsoleBadge*>(QStringLiteral("artifactDestinationBadge"))->text(),
             QStringLiteral("Derivatives Modeler"));
    // Both texts come from june3 in the locale and zone that initTestCase() settles; another
    // default locale would word them differently.
    QCOMPARE(textOf(card, QStringLiteral("artifactCreatedDate")), QStringLiteral("June 3, 2025"));
    QCOMPARE(textOf(card, QStringLiteral("artifactCreatedTime")), QStringLiteral("11:23 AM"));
    QCOMPARE(textOf(card, QStringLiteral("artifactTitle")), QStringLiteral("Iron condor on QQQ"));
    QCOMPARE(textOf(card, QStringLiteral("artifactSubtitle")),
             QStringLiteral("Iron condor on QQQ subtitle"));
    // The card shows the first 20 of the digest's 64 hexadecimal digits, then an ellipsis.
    QCOMPARE(textOf(card, QStringLiteral("artifactDigest")), QStringLiteral("SHA-256: ") +
                                                                 envelope.contentSHA256.left(20) +
                                                                 QStringLiteral("\u2026"));

    // Keys in ascending text order: upper case before lower case.
    QStringList chips;
    // Chips are taken in the order in which findChildren() meets them, not by their position on
    // screen.
    for (const QWidget* chip : card->findChildren<QWidget*>(QStringLiteral("artifactMetricChip")))
        chips.append(textOf(chip, QStringLiteral("artifactMetricKey")) + u'=' +
                     textOf(chip, QStringLiteral("artifactMetricValue")));
    // By character code, "Z" comes before "a", so Zeta precedes alpha; sorting without regard to
    // case would put alpha first.
    QCOMPARE(chips, (QStringList{"Delta=-0.0412", "Vega=-12.84", "Zeta=1", "alpha=0.5"}));
}

// The library file holds metrics as a JSON object with sorted keys; a laboratory's chips still
// read in the order it gives ("Modeled P/L" first), and a key it does not name follows.
void tst_SavedResearchDrawerView::positionMetricsKeepTheirLaboratorysOrder()
{
    const ResearchArtifactEnvelope saved = ResearchArtifactEnvelope::make(
        QStringLiteral("position_attribution"), ConsoleDestination::positionAttribution,
        QStringLiteral("Straddle (TSLA)"), QStringLiteral("2 legs"), QStringLiteral("{}"),
        QStringLiteral("{}"),
        {{QStringLiteral("Theta"), QStringLiteral("\u2212$41.20")},
         {QStringLiteral("Vega"), QStringLiteral("+$12.00")},
         {QStringLiteral("Modeled P/L"), QStringLiteral("+$434.18")},
         {QStringLiteral("Delta"), QStringLiteral("+$424.07")},
         {QStringLiteral("Alpha"), QStringLiteral("1")}},
        june3);
    QVERIFY(await(m_store->saveNewArtifact(saved)));
    // No view exists yet at this point, so the store can be replaced without leaving one with a
    // dangling reference.
    m_store = std::make_unique<SavedResearchStore>(m_folder.path()); // read from the file
    // Built here and not by makeView(), which passes no metric order. The last argument gives the
    // order of keys for a destination, and an empty list where there is none.
    m_view = std::make_unique<SavedResearchDrawerView>(
        *m_store, consolePlaces(), [](const ResearchArtifactEnvelope&) {},
        [](ConsoleDestination destination) {
            return destination == ConsoleDestination::positionAttribution
                       ? QStringList{"Modeled P/L", "Delta", "Vega", "Theta"}
                       : QStringList();
        });
    m_view->show();
    QTRY_COMPARE(cards().size(), 1); // the cards follow the library file's read
    QStringList keys;
    for (const QWidget* chip :
         cards().value(0)->findChildren<QWidget*>(QStringLiteral("artifactMetricChip")))
        keys.append(textOf(chip, QStringLiteral("artifactMetricKey")));
    // Alpha would come first by sorting; it ends up last because the laboratory's order does not
    // name it.
    QCOMPARE(keys, (QStringList{"Modeled P/L", "Delta", "Vega", "Theta", "Alpha"}));
}

void tst_SavedResearchDrawerView::digestAndMetricsEdgeCases()
{
    ResearchArtifactEnvelope shortDigest =
        snapshot(QStringLiteral("Short"), ConsoleDestination::modeler);
    // Set after make(), so it no longer fits the content. Saving accepts it all the same, and the
    // card has to cope with fewer than the 20 digits it normally shows: all six appear, still
    // followed by the ellipsis.
    shortDigest.contentSHA256 = QStringLiteral("3fa9c2");
    QVERIFY(await(m_store->saveNewArtifact(shortDigest)));
    makeView();
    const SavedResearchArtifactCard* card = cards().value(0);
    QVERIFY(card);
    QCOMPARE(textOf(card, QStringLiteral("artifactDigest")),
             QStringLiteral("SHA-256: 3fa9c2\u2026"));
    QVERIFY2(!card->findChild<QWidget*>(QStringLiteral("artifactMetrics")),
             "no metrics, no metrics row");
}

void tst_SavedResearchDrawerView::import_data()
{
    QTest::addColumn<QString>("file"); // "good", "altered", "not an envelope" or "cancelled"
    // The expected beginning of the banner's text; an empty one means that no banner may appear.
    QTest::addColumn<QString>("error");

    QTest::newRow("verified file") << "good" << QString();
    QTest::newRow("altered file") << "altered"
                                  << "Import failed: \"incoming.json\": Artifact SHA-256 digest "
                                     "mismatch; file may have been altered.";
    // Only the prefix is fixed here, so the reason that follows it may be worded freely.
    QTest::newRow("a library file, not one snapshot") << "not an envelope"
                                                      << "Import failed: ";
    QTest::newRow("panel cancelled") << "cancelled" << QString();
}

void tst_SavedResearchDrawerView::import()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("Kept"), ConsoleDestination::modeler))));
    const ResearchArtifactEnvelope incoming = ResearchArtifactEnvelope::make(
        QStringLiteral("nimbo_forecast"), ConsoleDestination::nimboForecast,
        QStringLiteral("Imported forecast"), QStringLiteral("from a colleague"),
        QStringLiteral("{}"), QStringLiteral("{\"h\": 21}"), {}, june3);
    // The good row uses these bytes as they are, exactly what an export of this envelope would
    // hold.
    QByteArray bytes = SavedResearchStore::encodeEnvelope(incoming);
    // The response is a JSON text inside a JSON string, so its quotes are escaped in the file and
    // the search text needs the backslashes. Changing 21 to 22 leaves valid JSON whose stored
    // digest no longer fits.
    if (file == QLatin1String("altered"))
        bytes.replace("\\\"h\\\": 21", "\\\"h\\\": 22");
    // Brackets turn the single envelope into an array, the form a library file has.
    if (file == QLatin1String("not an envelope"))
        bytes = "[" + bytes + "]";
    const QString path = QDir(m_folder.path()).filePath(QStringLiteral("incoming.json"));
    QVERIFY(writeFile(path, bytes));
    // With no answer set, the scripted panel behaves as if the user had cancelled it.
    if (file != QLatin1String("cancelled"))
        m_panels->openAnswer = path;
    makeView();

    click(m_view.get(), QStringLiteral("importSavedResearchButton"));

    // The panel is asked for exactly once in each row, the cancelled one included, and before
    // click() returns.
    QCOMPARE(m_panels->openRequests, 1);
    // The file is read off the window's thread: the outcome arrives a moment later.
    if (file != QLatin1String("cancelled"))
        QTRY_VERIFY(!m_restored.isEmpty() || m_store->lastError());
    if (file == QLatin1String("good")) {
        // The import goes to the top of the list, as a newly saved snapshot does, and is also
        // handed to the restore callback without a further click.
        QCOMPARE(cardTitles(), (QStringList{"Imported forecast", "Kept"}));
        QCOMPARE(m_restored.size(), 1);
        QCOMPARE(m_restored.first(), incoming);
        QVERIFY(!errorBannerShown());
        return;
    }
    // After a refused or cancelled import the library is as before and nothing is restored; the
    // two differ only in the banner.
    QCOMPARE(cardTitles(), QStringList{"Kept"});
    QVERIFY(m_restored.isEmpty());
    QCOMPARE(errorBannerShown(), !error.isEmpty());
    if (!error.isEmpty()) {
        const QString shownError =
            m_view->findChild<ConsoleBannerBar*>(QStringLiteral("savedResearchErrorBanner"))
                ->text();
        QVERIFY2(shownError.startsWith(error), qPrintable(shownError));
        QCOMPARE(m_view->findChild<ConsoleBannerBar*>(QStringLiteral("savedResearchErrorBanner"))
                     ->symbolName(),
                 QStringLiteral("exclamationmark.triangle.fill"));
    }
}

void tst_SavedResearchDrawerView::deleteRemovesAtOnce_data()
{
    QTest::addColumn<int>("filterEntry");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("emptyMessage");

    // Each row deletes one of three snapshots, so two are left in the store in both cases,
    // whatever the filter shows.
    QTest::newRow("one of several")
        << 0 << "Condor" << QStringList{"Forecast", "Straddle"} << QString();
    // Entry 4 is the forecast laboratory, whose single snapshot goes: the filtered list is empty
    // although the library is not.
    QTest::newRow("last of the filtered module")
        << 4 << "Forecast" << QStringList() << "No snapshots match this module filter.";
}

void tst_SavedResearchDrawerView::deleteRemovesAtOnce()
{
    QFETCH(int, filterEntry);
    QFETCH(QString, deleted);
    QFETCH(QStringList, remaining);
    QFETCH(QString, emptyMessage);
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Straddle"), ConsoleDestination::modeler))));
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("Condor"), ConsoleDestination::modeler))));
    QVERIFY(await(m_store->saveNewArtifact(
        snapshot(QStringLiteral("Forecast"), ConsoleDestination::nimboForecast))));
    makeView();
    chooseFilterEntry(filterEntry);

    SavedResearchArtifactCard* target = nullptr;
    // Found by its title among the cards that the filter leaves.
    for (SavedResearchArtifactCard* card : cards())
        if (textOf(card, QStringLiteral("artifactTitle")) == deleted)
            target = card;
    QVERIFY(target);
    click(target, QStringLiteral("deleteArtifactButton"));

    // The card goes once the library file no longer holds it.
    QTRY_COMPARE(cardTitles(), remaining);
    QCOMPARE(m_store->artifacts().size(), 2);
    // A separate store reads the folder again, so the deletion has to be in the file and not just
    // in memory.
    SavedResearchStore reloaded(m_folder.path());
    QCOMPARE(reloaded.artifacts().size(), 2);
    if (!emptyMessage.isEmpty())
        QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")), emptyMessage);

    // Deleting everything that is left brings the first-start message back.
    chooseFilterEntry(0);
    // Each round waits until one card fewer is shown before it clicks again, as the first card
    // changes with each deletion. A deletion that does not happen ends the test at the wait, so
    // the loop cannot run on.
    while (!cards().isEmpty()) {
        const qsizetype before = cards().size();
        click(cards().first(), QStringLiteral("deleteArtifactButton"));
        QTRY_COMPARE(cards().size(), before - 1);
    }
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")),
             QStringLiteral("No saved research snapshots yet."));
    QVERIFY(m_view->findChild<QWidget*>(QStringLiteral("savedResearchEmptyState"))->isVisible());
}

void tst_SavedResearchDrawerView::restoreAndExport()
{
    const ResearchArtifactEnvelope envelope =
        snapshot(QStringLiteral("Condor"), ConsoleDestination::modeler);
    QVERIFY(await(m_store->saveNewArtifact(envelope)));
    const QString exportPath = QDir(m_folder.path()).filePath(QStringLiteral("exported.json"));
    m_panels->saveAnswer = exportPath;
    makeView();

    click(cards().first(), QStringLiteral("restoreArtifactButton"));
    // Checked without waiting: the callback has to run within the click.
    QCOMPARE(m_restored, QList<ResearchArtifactEnvelope>{envelope});

    click(cards().first(), QStringLiteral("exportArtifactButton"));
    // The suggested name is built from the laboratory and the first eight digits of the digest, so
    // exports of different snapshots get different names in practice.
    QCOMPARE(m_panels->suggestedNames, QStringList{QStringLiteral("yarvo-derivatives-modeler-") +
                                                   envelope.contentSHA256.left(8) + ".json"});
    QTRY_VERIFY(QFile::exists(exportPath)); // written off the window's thread
    QFile exported(exportPath);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The exported file is the same encoding that import reads, byte for byte.
    QCOMPARE(exported.readAll(), SavedResearchStore::encodeEnvelope(envelope));
    QCOMPARE(m_restored.size(), 1); // exporting restores nothing
}

void tst_SavedResearchDrawerView::exportFailureShowsUntilASuccess()
{
    QVERIFY(await(
        m_store->saveNewArtifact(snapshot(QStringLiteral("Condor"), ConsoleDestination::modeler))));
    // The folder in this path does not exist, so the file cannot be created and the export has to
    // fail.
    m_panels->saveAnswer =
        QDir(m_folder.path()).filePath(QStringLiteral("no-such-folder/exported.json"));
    makeView();

    click(cards().first(), QStringLiteral("exportArtifactButton"));
    QTRY_VERIFY(errorBannerShown());
    const QString shownError =
        m_view->findChild<ConsoleBannerBar*>(QStringLiteral("savedResearchErrorBanner"))->text();
    QVERIFY2(shownError.startsWith(QStringLiteral("Export failed: ")), qPrintable(shownError));

    // The same card is exported again, now to a path that can be written; the success has to take
    // the old message away by itself.
    m_panels->saveAnswer = QDir(m_folder.path()).filePath(QStringLiteral("exported.json"));
    click(cards().first(), QStringLiteral("exportArtifactButton"));
    QTRY_VERIFY(!errorBannerShown());
}

// A library of hundreds of snapshots opens with the cards of its first screens only; scrolling
// builds the rest, in the store's order, and a deletion keeps the cards already built.
void tst_SavedResearchDrawerView::largeLibraryCardsAreBuiltAsTheListIsScrolled()
{
    constexpr int total = 120;
    QList<ResearchArtifactEnvelope> library;
    // Counts down so that the list starts with Snapshot 120, newest first as the store would keep
    // it. Position p therefore holds Snapshot 120 - p: 0 holds 120, 60 holds 60 and 119 holds 1.
    for (int i = total; i >= 1; --i)
        library.append(snapshot(QStringLiteral("Snapshot %1").arg(i), ConsoleDestination::modeler));
    // Writes the library in one go instead of saving 120 times, each of which would rewrite the
    // file.
    QVERIFY(writeFile(QDir(m_folder.path()).filePath(QStringLiteral("library.json")),
                      Json::encodePretty(library)));
    m_store = std::make_unique<SavedResearchStore>(m_folder.path());
    // The panels were set on the store from init(), which has just been replaced, so the new one
    // needs them again.
    m_store->setFilePanelPresenter(m_panels);
    makeView();

    QTRY_COMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")),
                 QStringLiteral("120 artifacts"));
    // The exact number depends on the height of window and cards, so the check asks only for more
    // than two and fewer than all. The count label above already gives the full 120, which shows
    // that it does not count cards.
    const qsizetype firstBuilt = cards().size();
    QVERIFY2(firstBuilt > 2 && firstBuilt < total, qPrintable(QString::number(firstBuilt)));
    QCOMPARE(cardTitles().first(), QStringLiteral("Snapshot 120"));

    auto* scroller = m_view->findChild<QScrollArea*>(QStringLiteral("savedResearchCardScroller"));
    QVERIFY(scroller);
    QScrollBar* scroll = scroller->verticalScrollBar();
    // Each jump to the end makes the list add cards, which moves the end further down. The step
    // limit stops the loop if nothing more is added, and the comparison after it then fails.
    for (int step = 0; step < total && cards().size() < total; ++step) {
        scroll->setValue(scroll->maximum());
        QCoreApplication::processEvents(); // the list lays out what was added
    }
    QCOMPARE(cards().size(), total);
    QCOMPARE(cardTitles().last(), QStringLiteral("Snapshot 1"));

    // Deleting one keeps every other card as it was built.
    const QList<SavedResearchArtifactCard*> before = cards();
    // Position 60 is well inside the list, so cards on both sides of the gap have to survive.
    click(before.at(60), QStringLiteral("deleteArtifactButton"));
    QTRY_COMPARE(cards().size(), total - 1);
    QList<SavedResearchArtifactCard*> kept = before;
    kept.removeAt(60);
    // Compares pointers, not titles: the remaining cards must be the same widgets in the same
    // order. A view that rebuilt its list would fail here even with the right texts.
    QCOMPARE(cards(), kept);
    QVERIFY(!cardTitles().contains(QStringLiteral("Snapshot 60")));

    // A card built late restores and exports its own snapshot.
    click(cards().last(), QStringLiteral("restoreArtifactButton"));
    QCOMPARE(m_restored.size(), 1);
    QCOMPARE(m_restored.first().title, QStringLiteral("Snapshot 1"));
}

// The drawer opened while the library file is still being read (here on a thread that reads it
// only when the test lets it) says that it reads the library, with the busy bar, rather than
// wait, and shows no count, no list and no "empty library"; the list, or the refusal of what
// stands at the library's path, follows the read.
void tst_SavedResearchDrawerView::drawerDoesNotWaitForTheLibrarysRead_data()
{
    // When set, a folder stands where the library file should be, so that the read fails once it
    // is allowed to run.
    QTest::addColumn<bool>("folderAtLibraryPath");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("emptyMessage");
    QTest::newRow("a library file: its list follows")
        << false << QStringList{"Newer", "Older"} << QStringLiteral("2 artifacts") << QString();
    // The last row of the last test: cleanup() removes files and not folders, so the folder made
    // at library.json stays until m_folder itself goes.
    QTest::newRow("a folder at the library's path: refused in words")
        << true << QStringList() << QStringLiteral("0 artifacts")
        << QStringLiteral("The saved research library could not be read.");
}

void tst_SavedResearchDrawerView::drawerDoesNotWaitForTheLibrarysRead()
{
    QFETCH(bool, folderAtLibraryPath);
    QFETCH(QStringList, titles);
    QFETCH(QString, count);
    QFETCH(QString, emptyMessage);
    const QString libraryPath = QDir(m_folder.path()).filePath(QStringLiteral("library.json"));
    // With a folder at the library's path the held file is written beside it: the read of the
    // library still waits on the held thread.
    HeldLibraryFile library(
        folderAtLibraryPath ? libraryPath + QStringLiteral(".beside") : libraryPath,
        Json::encodePretty(QList{snapshot(QStringLiteral("Newer"), ConsoleDestination::modeler),
                                 snapshot(QStringLiteral("Older"), ConsoleDestination::modeler)}));
    QVERIFY(library.isHeld());
    if (folderAtLibraryPath)
        QVERIFY(QDir().mkpath(libraryPath));
    // The store reads on the threads that the held file provides, which do not get to the library
    // until release() is called.
    m_store = std::make_unique<SavedResearchStore>(
        m_folder.path(), nullptr, SavedResearchStore::ReadStart::now, library.workers());
    m_store->setFilePanelPresenter(m_panels);
    makeView();
    // Null counts as not shown, so a widget may be absent or merely hidden.
    const auto shown = [this](const QString& objectName) {
        const auto* widget = m_view->findChild<QWidget*>(objectName);
        return widget && widget->isVisible();
    };
    // Everything seen during the read is stored first and checked only after release(). A failing
    // check returns from the test at once, and here it would do so with the read still held back.
    const bool waitedForTheRead = m_store->isLoaded();
    const QStringList entries = filterEntries();
    const QString countWhileReading =
        textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount"));
    const bool emptyStateShown = shown(QStringLiteral("savedResearchEmptyState"));
    const bool readingShown = shown(QStringLiteral("savedResearchReadingMessage"));
    const bool busyShown = shown(QStringLiteral("savedResearchBusyIndicator"));
    const QString readingMessage =
        textOf(m_view.get(), QStringLiteral("savedResearchReadingMessage"));
    library.release();

    QVERIFY2(!waitedForTheRead, "the drawer waited for the library's read");
    // While reading, the first entry has no number in brackets; a "(0)" would claim that the
    // library is empty.
    QCOMPARE(entries.value(0), QStringLiteral("All Modules"));
    QCOMPARE(countWhileReading, QString());
    QVERIFY(!emptyStateShown);
    QVERIFY2(readingShown && busyShown, "the drawer did not say that it reads the library");
    QCOMPARE(readingMessage, QStringLiteral("Reading the saved research library\u2026"));

    QTRY_VERIFY(m_store->isLoaded());
    // The store says it has read before the drawer's queued rebuild has run: the filter's
    // count is the rebuild's mark, also when the list stays empty.
    QTRY_COMPARE(filterEntries().value(0), QStringLiteral("All Modules (%1)").arg(titles.size()));
    QTRY_COMPARE(cardTitles(), titles);
    QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchArtifactCount")), count);
    QVERIFY(!shown(QStringLiteral("savedResearchReadingMessage")));
    QVERIFY(!shown(QStringLiteral("savedResearchBusyIndicator")));
    // The empty state appears only in the row that expects a message, and there the banner has to
    // give the reason too.
    QCOMPARE(shown(QStringLiteral("savedResearchEmptyState")), !emptyMessage.isEmpty());
    if (!emptyMessage.isEmpty()) {
        QCOMPARE(textOf(m_view.get(), QStringLiteral("savedResearchEmptyMessage")), emptyMessage);
        QVERIFY2(errorBannerShown(), "the refusal gave no reason");
    }
    // Both have to go before the local `library`, whose threads the store was given. Left to
    // cleanup(), they would outlive it.
    m_view.reset();
    m_store.reset();
}

QTEST_MAIN(tst_SavedResearchDrawerView)
#include "tst_SavedResearchDrawerView.moc"
