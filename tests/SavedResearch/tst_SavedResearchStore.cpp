/*
 * Runs SavedResearchStore against real files in a temporary folder and checks its list, its
 * signals, its error text and the bytes left on disk. Helpers build snapshots and the expected
 * library text; most tests then open a store, await its coroutine operations and compare the list
 * with library.json. The order inside a test matters: folders and files are put in place before
 * the store is constructed, since construction normally starts the read. Many tests let a store go
 * out of scope and then look at the file or open a second store, because what the next start finds
 * is what counts. Failures are provoked with real obstacles, such as a regular file where a folder
 * should be, a named pipe, a link or an address-space limit.
 */
#include "Architecture/ConsoleQuantError.h"
#include "Platform/FilePanelStartFolder.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/LibraryFileWrite.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/AddressSpaceLimit.h"
#include "support/EventLoopTurns.h"
#include "support/HostileFiles.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The sentence carried by the exception when importJSONData is called directly. An import through
// the file panel or importFile words the same failure differently, with the file's name in place
// of the server prefix, so those tests spell out their own text.
const QString digestMismatch = QStringLiteral("Could not decode server response: Artifact SHA-256 "
                                              "digest mismatch; file may have been altered.");

// The title also goes into the parameters text and the one metric, so snapshots with different
// titles differ in digested content as well as in name. Tests count on each call giving a new id;
// a test that needs the same id twice copies the envelope or assigns the id itself.
ResearchArtifactEnvelope snapshot(const QString& title,
                                  const QString& laboratory = QStringLiteral("derivatives_modeler"),
                                  ConsoleDestination destination = ConsoleDestination::modeler)
{
    return ResearchArtifactEnvelope::make(
        laboratory, destination, title, QStringLiteral("subtitle"),
        QStringLiteral("{\n    \"title\": \"%1\"\n}\n").arg(title), QStringLiteral("{}"),
        {{QStringLiteral("Metric"), title}});
}

// A file that cannot be opened gives an empty array, the same as an empty file. Where that
// difference matters, a test asks QFile::exists as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// WriteOnly truncates, so the bytes replace whatever the file held. No folder is created on the
// way, which is why tests call mkpath first, and why a short write counts as failure: a test must
// not run on half its input.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The expected content of library.json: the whole list handed to the JSON writer in one go. It
// does not go through LibraryFileWrite, so comparing the file with it checks the store's encoder
// instead of repeating it.
QByteArray libraryText(const QList<ResearchArtifactEnvelope>& envelopes)
{
    return Json::encodePretty(envelopes);
}

// Keeps the list's order, so comparing titles checks both which snapshots are there and that the
// newest comes first.
QStringList titles(const SavedResearchStore& store)
{
    QStringList result;
    for (const ResearchArtifactEnvelope& envelope : store.artifacts())
        result.append(envelope.title);
    return result;
}

constexpr qint64 mebibyte = 1024 * 1024;

// A snapshot of about `megabytes` MB: a forecast's reply padded out.
ResearchArtifactEnvelope largeSnapshot(const QString& title, int megabytes)
{
    // mebibyte is 64 bits wide, so the product is computed in 64 bits. With megabytes = 4 the
    // padding is 4 × 1,048,576 = 4,194,304 characters; each is one byte in the UTF-8 file but two
    // in the QString.
    const QString padding(qsizetype(megabytes * mebibyte), u'7');
    return ResearchArtifactEnvelope::make(
        QStringLiteral("nimbo_forecast"), ConsoleDestination::nimboForecast, title,
        QStringLiteral("subtitle"), QStringLiteral("{}"),
        QStringLiteral("{\"padding\": \"") + padding + QStringLiteral("\"}"), {});
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a temporary file left behind by a write would show up in a
    // comparison. QDir counts named pipes and devices as system entries, which this filter leaves
    // out; tests that plant them compare HostileFiles::standingAt as well.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// What may stand at the library's path instead of a file.
enum class PlantedLibrary
{
    folder,
    namedPipe,       // "pipe" beside it; no one writes to it
    linkToNamedPipe, // a link to "pipe"
    linkToDevice,    // a link to /dev/zero: endless bytes
};

// Puts the chosen obstacle at path and returns whether that worked. For all but the folder case
// the parent folder must exist already, as neither mkfifo nor a link creates it. In the link case
// the pipe is made first and the link only if that succeeded, so a true result means that both
// stand.
bool plantLibrary(PlantedLibrary planted, const QString& path)
{
    const QString pipe = QDir(QFileInfo(path).path()).filePath(QStringLiteral("pipe"));
    switch (planted) {
    case PlantedLibrary::folder:
        return QDir().mkpath(path);
    case PlantedLibrary::namedPipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case PlantedLibrary::linkToNamedPipe:
        return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, path);
    case PlantedLibrary::linkToDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    // Reached only by a value outside the enumeration, which is possible because the test casts
    // the value from an int column.
    return false;
}

} // namespace

// Lets an envelope be a column of a data-driven test and be fetched with QFETCH. Qt derives the
// support for a QList of envelopes from it, which the library text test uses.
Q_DECLARE_METATYPE(ResearchArtifactEnvelope)

class tst_SavedResearchStore : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // files left by the one before.
    void init();

    void firstStartIsEmptyAndCreatesNothing();
    void roundTripThroughTheFile();
    void emptyArrayLoads();
    void libraryReadMeanwhileIsAnnounced_data();
    void libraryReadMeanwhileIsAnnounced();
    void libraryReadWaitsUntilStarted();
    void saveRightAfterStartKeepsTheLibrary();
    void libraryTextIsTheWholeListWrittenAtOnce_data();
    void libraryTextIsTheWholeListWrittenAtOnce();
    void changesAreWrittenInTheOrderAsked();
    void changesAskedForBeforeTheStoreGoesAreWritten();
    void largeLibraryWriteLeavesTheWindowsLoopTurning();
    void sameIdTwiceLoadsBothAndDeleteRemovesBoth();
    void deletingAnUnknownEnvelopeRewritesTheFileUnchanged();
    void unreadableLibrary_data();
    void unreadableLibrary();
    void libraryThatIsNoRegularFileIsRefusedAndKept_data();
    void libraryThatIsNoRegularFileIsRefusedAndKept();
    void unreadableLibraryIsKeptWhenNothingIsSaved();
    void saveFailsWhenTheFolderCannotBeCreated();
    void lastErrorGoesWhenItsOperationSucceeds_data();
    void lastErrorGoesWhenItsOperationSucceeds();

    void importVerifiesTheDigest();
    void importRefusesWhatIsNotOneEnvelope_data();
    void importRefusesWhatIsNotOneEnvelope();
    void importReplacesTheSameIdAndMovesItToTheFront();
    void importThatCannotBeSavedSaysSo();
    void importRefusesAnOversizedField_data();
    void importRefusesAnOversizedField();
    void largeImportLeavesTheWindowsLoopTurning();
    void cancelledPanelsChangeNothing();

    void exportWritesIndentedSortedJson();
    void suggestedFileNames_data();
    void suggestedFileNames();
    void exportFailureIsReported();
    void exportReplacesALinkNotItsTarget();

    void defaultLocationFollowsXdgDataHome();
    void libraryIsPrivate_data();
    void libraryIsPrivate();
    void importTakesRegularFilesOnly_data();
    void importTakesRegularFilesOnly();
    void importRefusesTextThatIsNotValidUnicode();
    void panelsStartInDocumentsThenTheLastFolder();

    void libraryWithoutRoomIsReadAgainNeverWrittenOver();
    void importWithoutRoomFailsAloneAndChangesNothing_data();
    void importWithoutRoomFailsAloneAndChangesNothing();

private:
    // Assigning a new folder in init() destroys the previous one, and QTemporaryDir removes its
    // content with it. A path taken from it is therefore good only within one test run.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only names the path and creates nothing. It matches the store's default location when
    // XDG_DATA_HOME is set to the temporary folder, so libraryPath() also serves the tests that
    // construct a store without a folder.
    QString folder() const { return m_dir->filePath(QStringLiteral("YarvoConsole/SavedResearch")); }
    QString libraryPath() const { return folder() + QStringLiteral("/library.json"); }
};

void tst_SavedResearchStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_SavedResearchStore::firstStartIsEmptyAndCreatesNothing()
{
    SavedResearchStore store(folder());
    QVERIFY(store.artifacts().isEmpty());
    QCOMPARE(store.lastError(), std::optional<QString>());
    QCOMPARE(store.storageURL(), libraryPath());
    QVERIFY2(!QDir(folder()).exists(), "the folder comes into being with the first write");
}

void tst_SavedResearchStore::roundTripThroughTheFile()
{
    const ResearchArtifactEnvelope older = snapshot(QStringLiteral("older"));
    const ResearchArtifactEnvelope newer =
        snapshot(QStringLiteral("newer"), QStringLiteral("nimbo_forecast"),
                 ConsoleDestination::nimboForecast);
    {
        // The inner scope ends this store before the next one opens, so what the second store
        // lists can only have come from the file.
        SavedResearchStore store(folder());
        QSignalSpy changes(&store, &SavedResearchStore::artifactsChanged);
        QVERIFY(await(store.saveNewArtifact(older)));
        QVERIFY(await(store.saveNewArtifact(newer)));
        // Each save is awaited before the next is asked for, so each one is announced by itself:
        // two saves, two signals.
        QCOMPARE(changes.count(), 2);
        QVERIFY(QFile::exists(libraryPath()));
        QCOMPARE(readAll(libraryPath()), libraryText({newer, older}));
    }
    SavedResearchStore reopened(folder());
    // Compares whole envelopes and not just titles, so a field lost or changed on the way to disk
    // and back fails here.
    QCOMPARE(reopened.artifacts(), (QList<ResearchArtifactEnvelope>{newer, older}));
    QCOMPARE(reopened.lastError(), std::optional<QString>());
    QCOMPARE(filesIn(folder()), QStringList{QStringLiteral("library.json")});
}

void tst_SavedResearchStore::emptyArrayLoads()
{
    QVERIFY(QDir().mkpath(folder()));
    // An empty array is a valid library with nothing in it. A file of zero bytes is not:
    // unreadableLibrary has a row for it that expects an error.
    QVERIFY(writeFile(libraryPath(), "[]"));
    SavedResearchStore store(folder());
    QVERIFY(store.artifacts().isEmpty());
    QCOMPARE(store.lastError(), std::optional<QString>());
}

void tst_SavedResearchStore::libraryReadMeanwhileIsAnnounced_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("unreadable");

    QList<ResearchArtifactEnvelope> many;
    for (int i = 0; i < 200; ++i)
        many.append(snapshot(QStringLiteral("snapshot %1").arg(i)));
    // The three rows separate the two signals: a list with content announces the list only, an
    // empty list announces nothing, and broken JSON announces the error only.
    QTest::newRow("two hundred snapshots") << libraryText(many) << 200 << false;
    QTest::newRow("an empty list") << QByteArray("[]") << 0 << false;
    QTest::newRow("not JSON") << QByteArray("{\"half\": [1, 2") << 0 << true;
}

// The file is read on a worker thread while the window is built: a screen that shows only the
// count learns it from the announcement, without waiting for the read.
void tst_SavedResearchStore::libraryReadMeanwhileIsAnnounced()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, count);
    QFETCH(bool, unreadable);
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), contents));

    SavedResearchStore store(folder());
    // The spies are attached after the constructor has already started the read. The counts below
    // hold only because the announcement arrives later, through the event loop that the QTRY
    // macros keep turning.
    QSignalSpy changes(&store, &SavedResearchStore::artifactsChanged);
    QSignalSpy errors(&store, &SavedResearchStore::lastErrorChanged);
    // isLoaded() only looks and does not wait, so the loop has to turn until the read is done.
    // artifacts() is left until after the counts, since asking for the list would itself wait for
    // the read.
    QTRY_VERIFY(store.isLoaded());
    QTRY_COMPARE(changes.count(), count > 0 ? 1 : 0);
    QTRY_COMPARE(errors.count(), unreadable ? 1 : 0);
    QCOMPARE(store.artifacts().size(), count);
    QCOMPARE(store.lastError().has_value(), unreadable);
}

// The console's own library is read once its window has painted: until the read is started
// nothing is read and nothing is announced; a change asked for before it reads the file first,
// and joins what it holds.
void tst_SavedResearchStore::libraryReadWaitsUntilStarted()
{
    const QList<ResearchArtifactEnvelope> kept{snapshot(QStringLiteral("older")),
                                               snapshot(QStringLiteral("oldest"))};
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), libraryText(kept)));
    {
        SavedResearchStore store(folder(), nullptr, SavedResearchStore::ReadStart::whenStarted);
        QSignalSpy loaded(&store, &SavedResearchStore::loaded);
        // A few turns of the loop give a read that had started by mistake the chance to show
        // itself before the checks that nothing has begun.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!store.hasBegunReading());
        QVERIFY(!store.isLoaded());
        QCOMPARE(loaded.count(), 0);

        store.startReading();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(titles(store), (QStringList{"older", "oldest"}));
    }
    const ResearchArtifactEnvelope fresh = snapshot(QStringLiteral("fresh"));
    {
        SavedResearchStore store(folder(), nullptr, SavedResearchStore::ReadStart::whenStarted);
        // startReading() is never called on this store. The save itself has to set off the read
        // and put the new snapshot in front of what the file held; otherwise the two older
        // snapshots would be missing from the list and from the file.
        QVERIFY(await(store.saveNewArtifact(fresh)));
        QCOMPARE(titles(store), (QStringList{"fresh", "older", "oldest"}));
    }
    QCOMPARE(readAll(libraryPath()), libraryText(QList{fresh} + kept));
}

// Whatever needs the list waits for the read: a snapshot saved before the read has ended joins
// the library instead of replacing it.
void tst_SavedResearchStore::saveRightAfterStartKeepsTheLibrary()
{
    // Three hundred snapshots give the read something to do, and the save is asked for straight
    // after the constructor. A store that took its still unfilled list for the library would write
    // a file holding only the fresh snapshot.
    QList<ResearchArtifactEnvelope> kept;
    for (int i = 0; i < 300; ++i)
        kept.append(snapshot(QStringLiteral("kept %1").arg(i)));
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), libraryText(kept)));

    const ResearchArtifactEnvelope fresh = snapshot(QStringLiteral("fresh"));
    {
        SavedResearchStore store(folder());
        QVERIFY(await(store.saveNewArtifact(fresh)));
    }
    QCOMPARE(readAll(libraryPath()), libraryText(QList{fresh} + kept));
}

void tst_SavedResearchStore::libraryTextIsTheWholeListWrittenAtOnce_data()
{
    QTest::addColumn<QList<ResearchArtifactEnvelope>>("artifacts");

    // Holds what could trip an encoder that splices snapshots into an array and indents their
    // lines: quotes, a backslash, a tab, line breaks, characters beyond ASCII and beyond 16 bits,
    // and texts that look like indented JSON themselves. A line break inside a text is written as
    // an escape, so it must not be treated as a line of the file.
    ResearchArtifactEnvelope awkward = ResearchArtifactEnvelope::make(
        u"intelligence_research"_s, ConsoleDestination::intelligence,
        u"Line\nbreak, \"quotes\", back\\slash,\ttab"_s, u"\u00e9t\u00e9 \U0001F4C8 \u65e5\u672c"_s,
        u"{\n    \"question\": \"a\\nb\"\n}\n"_s,
        u"{\n    \"nested\": {\n        \"x\": [\n        ]\n    }\n}\n"_s, {});
    // Leading spaces after a line break inside a text belong to the text; indentation added or
    // removed around the snapshot must not touch them.
    awkward.notes = u"  leading spaces\n    and an indented line"_s;
    // With no snapshot there is no element to put between the brackets, and with one there is no
    // comma, so both ends of the range get a row of their own.
    QTest::newRow("no snapshot") << QList<ResearchArtifactEnvelope>();
    QTest::newRow("one snapshot without metrics") << QList{awkward};
    QTest::newRow("several, metrics and texts with line breaks")
        << QList{snapshot(u"first"_s), awkward,
                 snapshot(u"third"_s, u"nimbo_forecast"_s, ConsoleDestination::nimboForecast)};
}

// The library is encoded one snapshot at a time; the file must be what the JSON writer makes of
// the whole list at once, byte for byte.
void tst_SavedResearchStore::libraryTextIsTheWholeListWrittenAtOnce()
{
    QFETCH(QList<ResearchArtifactEnvelope>, artifacts);
    QCOMPARE(LibraryFileWrite::encodeLibrary(artifacts), libraryText(artifacts));
}

// Saves, a removal and an import asked for while a write runs are written one after the other,
// each over the list the changes before it left; each is told only once the file holds it, and
// the list shows nothing the file does not hold.
void tst_SavedResearchStore::changesAreWrittenInTheOrderAsked()
{
    SavedResearchStore store(folder());
    const ResearchArtifactEnvelope first = snapshot(u"first"_s);
    const ResearchArtifactEnvelope second = snapshot(u"second"_s);
    // A copy of first and so under the same id, which makes the import a replacement where first
    // is still listed. The title is not among the inputs of computeDigest, so the changed copy
    // still passes the digest check.
    ResearchArtifactEnvelope edited = first;
    edited.title = u"first, edited elsewhere"_s;
    QSignalSpy changes(&store, &SavedResearchStore::artifactsChanged);
    // The list on screen whenever it changes is the file on disk.
    QStringList mismatches;
    // Runs inside the signal and reads the file at that moment. A list announced before its bytes
    // are on disk is recorded as a mismatch here, even if the file catches up afterwards.
    connect(&store, &SavedResearchStore::artifactsChanged, this, [&] {
        if (readAll(libraryPath()) != libraryText(store.artifacts()))
            mismatches.append(titles(store).join(u','));
    });

    // The four tasks are started with no await between them, so they queue up. In the order asked,
    // the list goes from [first] to [second, first], then [second] after the removal, then
    // [edited, second] after the import. Any other order would give a different final list.
    QCoro::Task<SavedResearchStore::Written> savingFirst = store.saveNewArtifact(first);
    QCoro::Task<SavedResearchStore::Written> savingSecond = store.saveNewArtifact(second);
    QCoro::Task<SavedResearchStore::Written> removingFirst = store.remove(first);
    QCoro::Task<ResearchArtifactEnvelope> importing =
        store.importJSONData(SavedResearchStore::encodeEnvelope(edited));
    // These checks run before the loop gets a turn. They pin down that asking for a change alters
    // neither the list nor the disk by the time the call returns; only isWriting() tells that work
    // is under way.
    QVERIFY2(!savingFirst.isReady(), "the write must not hold the window's thread");
    QVERIFY(store.isWriting());
    QCOMPARE(titles(store), QStringList());
    QCOMPARE(changes.count(), 0);
    QVERIFY2(!QFile::exists(libraryPath()), "nothing is written while the call returns");

    // A task is awaited once and handed over by move, since QCoro tasks cannot be copied.
    QVERIFY(await(std::move(savingFirst)));
    QVERIFY(await(std::move(savingSecond)));
    QVERIFY(await(std::move(removingFirst)));
    QCOMPARE(await(std::move(importing)), edited);
    QTRY_VERIFY(!store.isWriting());
    QCOMPARE(titles(store), (QStringList{u"first, edited elsewhere"_s, u"second"_s}));
    QCOMPARE(readAll(libraryPath()), libraryText(store.artifacts()));
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u" | ")));
    // The number of announcements is left open and only one at least is demanded, because the
    // handler above has already compared the list with the file at each one that came.
    QVERIFY(changes.count() >= 1);
    QCOMPARE(store.lastError(), std::optional<QString>());
}

// Closing the console while a save is on its way loses nothing: the store waits for the write
// and writes what was asked for after it.
void tst_SavedResearchStore::changesAskedForBeforeTheStoreGoesAreWritten()
{
    const ResearchArtifactEnvelope kept = snapshot(u"kept"_s);
    const ResearchArtifactEnvelope late = snapshot(u"late"_s);
    // The tasks are declared outside the store's scope because they must outlive it: the test
    // awaits them after the store is destroyed to see that each caller still gets its answer.
    QCoro::Task<SavedResearchStore::Written> savingKept;
    QCoro::Task<SavedResearchStore::Written> savingLate;
    {
        SavedResearchStore store(folder());
        savingKept = store.saveNewArtifact(kept);
        savingLate = store.saveNewArtifact(late);
        QVERIFY(!savingLate.isReady());
    }
    // No event loop turns between the end of the scope and this line, so both writes must have
    // been finished by the time the destructor returned. The later save stands in front.
    QCOMPARE(readAll(libraryPath()), libraryText({late, kept}));
    // Those who asked hear that it was written.
    QVERIFY(await(std::move(savingKept)));
    QVERIFY(await(std::move(savingLate)));
    SavedResearchStore reopened(folder());
    QCOMPARE(titles(reopened), (QStringList{u"late"_s, u"kept"_s}));
}

// A library of tens of megabytes is encoded and written while the window's loop runs on: the
// save hands the thread back before a byte is written, and the loop keeps turning until the file
// holds the snapshot. The times are measured in bench_ResearchVault.
void tst_SavedResearchStore::largeLibraryWriteLeavesTheWindowsLoopTurning()
{
    QList<ResearchArtifactEnvelope> large;
    // Each é takes two bytes in UTF-8, so one answer is about 800,000 bytes and the hundred
    // snapshots below make a file of about 80 MB. That is large enough for encoding on the
    // window's thread to show as a loop that stops turning.
    const QString answer = u"{\n    \"padding\": \""_s + QString(400'000, u'\u00e9') + u"\"\n}\n"_s;
    for (int i = 0; i < 100; ++i)
        large.append(
            ResearchArtifactEnvelope::make(u"nimbo_forecast"_s, ConsoleDestination::nimboForecast,
                                           u"large %1"_s.arg(i), QString(), u"{}"_s, answer, {}));
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), libraryText(large)));
    SavedResearchStore store(folder());
    // Tens of megabytes read and decoded: slow under the sanitizers or on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(store.isLoaded(), 60000);
    QCOMPARE(store.artifacts().size(), 100);
    // The file as it stands, told by its inode: an atomic write replaces it with another.
    const auto inodeOf = [](const QString& path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inodeOf(libraryPath());

    const ResearchArtifactEnvelope fresh = snapshot(u"fresh"_s);
    // Constructed before the save is asked for, so that its count covers the whole of the save,
    // from the call to the finished await.
    const EventLoopTurns loop;
    QCoro::Task<SavedResearchStore::Written> saving = store.saveNewArtifact(fresh);
    QVERIFY2(!saving.isReady(), "the save must not hold the window's thread while it writes");
    // Right after the call the old file is still in place and the list still has its 100 entries.
    // The fresh snapshot may appear only after the write, as the checks following the await
    // confirm.
    QCOMPARE(inodeOf(libraryPath()), before);
    QCOMPARE(store.artifacts().size(), 100);
    QVERIFY(await(std::move(saving)));
    // A save that did its work on this thread would leave the loop hardly any turns. The bound is
    // kept low because the number of turns depends on the speed of the machine.
    QVERIFY2(loop.turns() > 10, qPrintable(u"the loop turned %1 times"_s.arg(loop.turns())));
    QCOMPARE(store.artifacts().first(), fresh);
    QCOMPARE(readAll(libraryPath()), libraryText(QList{fresh} + large));
}

void tst_SavedResearchStore::sameIdTwiceLoadsBothAndDeleteRemovesBoth()
{
    const ResearchArtifactEnvelope first = snapshot(QStringLiteral("first"));
    ResearchArtifactEnvelope twin = snapshot(QStringLiteral("twin"));
    // Two different snapshots now share one id, with another between them. The load must keep both
    // where they are, while a removal matches by id, so asking to remove twin takes first away too
    // and leaves only other.
    twin.id = first.id;
    const ResearchArtifactEnvelope other = snapshot(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), libraryText({first, other, twin})));

    SavedResearchStore store(folder());
    QCOMPARE(titles(store), (QStringList{QStringLiteral("first"), QStringLiteral("other"),
                                         QStringLiteral("twin")}));
    await(store.remove(twin));
    QCOMPARE(titles(store), QStringList{QStringLiteral("other")});
    QCOMPARE(readAll(libraryPath()), libraryText({other}));
}

void tst_SavedResearchStore::deletingAnUnknownEnvelopeRewritesTheFileUnchanged()
{
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray before = readAll(libraryPath());
    // With the file deleted by hand, its return with the same bytes proves that removing an
    // unknown envelope still writes the library. The list itself does not change, so no
    // announcement is expected.
    QVERIFY(QFile::remove(libraryPath()));
    QSignalSpy changes(&store, &SavedResearchStore::artifactsChanged);
    await(store.remove(snapshot(QStringLiteral("stranger"))));
    QCOMPARE(readAll(libraryPath()), before);
    QCOMPARE(changes.count(), 0);
}

void tst_SavedResearchStore::unreadableLibrary_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason"); // how the sentence after the vault's own one begins

    // Takes a valid envelope as JSON and swaps in a destination that the decoder does not accept.
    // Everything else about it is in order, so the row shows that one bad entry makes the whole
    // file unreadable instead of being dropped quietly from the list.
    QJsonObject badDestination = Json::encode(snapshot(QStringLiteral("bad"))).toObject();
    badDestination.insert(QStringLiteral("destination"), QStringLiteral("vault"));
    QTest::newRow("not JSON") << QByteArray("{\"half\": [1, 2")
                              << QStringLiteral("The data is not valid JSON (");
    QTest::newRow("one object, not an array")
        << Json::encodePretty(snapshot(QStringLiteral("single")))
        << QStringLiteral("Expected an array but found an object (at the top level).");
    // The reason is left empty here, so startsWith checks only the vault's own sentence. That some
    // reason follows is still checked, by the length test in unreadableLibrary.
    QTest::newRow("one bad envelope among good ones")
        << Json::writePretty(
               QJsonArray{Json::encode(snapshot(QStringLiteral("good"))), badDestination})
        << QStringLiteral("");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("The data is not valid JSON (");
}

// A library file that cannot be read says why after the vault's own sentence, is not taken for
// an empty library, and is set aside, whole, by the next save.
void tst_SavedResearchStore::unreadableLibrary()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), contents));

    SavedResearchStore store(folder());
    QVERIFY(store.artifacts().isEmpty());
    QVERIFY(store.fileUnread());
    const QString error = store.lastError().value_or(QString());
    // The vault's sentence with its trailing space is 39 characters long, so a size above 40
    // demands more than a lone full stop after it. This is what covers the row whose reason is
    // empty.
    QVERIFY2(error.startsWith(u"Could not load saved research library. "_s + reason) &&
                 error.size() > 40 && error.endsWith(u'.'),
             qPrintable(error));

    const ResearchArtifactEnvelope fresh = snapshot(QStringLiteral("fresh"));
    QVERIFY(await(store.saveNewArtifact(fresh)));
    const QStringList files = filesIn(folder());
    QCOMPARE(files.size(), 2);
    // One of the two files must be the new library; the other, whichever place it takes in the
    // listing, is the one set aside.
    const QString aside = files.at(0) == QLatin1String("library.json") ? files.at(1) : files.at(0);
    // The name kept for the old file is the library's own, a marker and a time stamp of eight
    // digits, T, six digits and Z. The anchors at both ends rule out any further suffix.
    static const QRegularExpression stamp(
        QStringLiteral("^library\\.json\\.unreadable-\\d{8}T\\d{6}Z$"));
    QVERIFY2(stamp.match(aside).hasMatch(), qPrintable(aside));
    QCOMPARE(readAll(QDir(folder()).filePath(aside)), contents);
    QCOMPARE(readAll(libraryPath()), libraryText({fresh}));
    // The successful save ends the unread state, as the file now holds what the list shows. The
    // error is not cleared with it: it now names the file set aside, which is how the user learns
    // where the old content went.
    QVERIFY(!store.fileUnread());
    QVERIFY(store.lastError());
    QVERIFY2(store.lastError()->contains(aside), qPrintable(*store.lastError()));

    // Later writes leave the kept file alone, and the sentence that says where it is.
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("later")))));
    QCOMPARE(filesIn(folder()).size(), 2);
    QCOMPARE(readAll(QDir(folder()).filePath(aside)), contents);
    QVERIFY2(store.lastError() && store.lastError()->contains(aside),
             qPrintable(store.lastError().value_or(QString())));
}

void tst_SavedResearchStore::libraryThatIsNoRegularFileIsRefusedAndKept_data()
{
    // The enumerator travels as an int and is cast back in the test, so the column needs no
    // metatype for the enumeration. The kind is the wording expected in the refusal; for the two
    // links it names what the link leads to, not the link.
    QTest::addColumn<int>("planted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << int(PlantedLibrary::folder) << QStringLiteral("a folder");
    QTest::newRow("named pipe without a writer")
        << int(PlantedLibrary::namedPipe) << QStringLiteral("a named pipe");
    QTest::newRow("link to a named pipe")
        << int(PlantedLibrary::linkToNamedPipe) << QStringLiteral("a named pipe");
    QTest::newRow("link to a device") << int(PlantedLibrary::linkToDevice)
                                      << QStringLiteral("a device");
}

// What stands at the library's path is no file: the read refuses it at once, naming what it is
// (a named pipe held the read, and everything waiting for the list, for ever), the list is not
// taken for an empty library, and a save fails saying why and leaves it standing as it was.
void tst_SavedResearchStore::libraryThatIsNoRegularFileIsRefusedAndKept()
{
    QFETCH(int, planted);
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(plantLibrary(PlantedLibrary(planted), libraryPath()));
    // Recorded before the store exists, so the comparison at the end covers both the read and the
    // refused save.
    const QString before = HostileFiles::standingAt(libraryPath());
    const QStringList filesBefore = filesIn(folder());
    // Should the read wait on a pipe after all, it is let go, and the test fails instead.
    std::optional<HostileFiles::PipeWatchdog> watchdog;
    // Opening a named pipe for reading blocks until someone opens it for writing, so only the two
    // pipe rows need a watchdog. A folder or /dev/zero does not block in that way.
    if (PlantedLibrary(planted) != PlantedLibrary::folder &&
        PlantedLibrary(planted) != PlantedLibrary::linkToDevice)
        watchdog.emplace(libraryPath());

    SavedResearchStore store(folder());
    const QString refusal = u"\"library.json\" is "_s + kind + u", not a regular file."_s;
    QVERIFY(store.artifacts().isEmpty());
    QVERIFY(store.fileUnread());
    QCOMPARE(store.lastError().value_or(QString()),
             u"Could not load saved research library. "_s + refusal);

    // The save must not set the obstacle aside as it does with a file of broken JSON. It reports
    // the same refusal as the read, adds that the thing was left as it is, and the snapshot does
    // not enter the list.
    const SavedResearchStore::Written written =
        await(store.saveNewArtifact(snapshot(QStringLiteral("kept"))));
    QCOMPARE(written.failure.value_or(QString()),
             u"Could not save research library: "_s + refusal + u" It was left as it is."_s);
    QVERIFY(store.artifacts().isEmpty());
    QCOMPARE(HostileFiles::standingAt(libraryPath()), before);
    QCOMPARE(filesIn(folder()), filesBefore); // nothing set aside beside it
    // stop() tells whether the watchdog had to let a waiting reader go. Without this check a read
    // that blocked and was then freed could still end in the expected error text.
    if (watchdog)
        QVERIFY2(!watchdog->stop(), "the library's read waited on the named pipe");
}

void tst_SavedResearchStore::unreadableLibraryIsKeptWhenNothingIsSaved()
{
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), "not json"));
    {
        // Here the store only reads, fails and is destroyed. Setting the file aside belongs to the
        // next save, so neither the read nor the destructor may rename or rewrite it.
        SavedResearchStore store(folder());
        QVERIFY(store.lastError());
    }
    QCOMPARE(readAll(libraryPath()), QByteArray("not json"));
    QCOMPARE(filesIn(folder()), QStringList{QStringLiteral("library.json")});
}

void tst_SavedResearchStore::saveFailsWhenTheFolderCannotBeCreated()
{
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    // No folder can be created below a regular file, whatever the user's rights, so the save fails
    // reliably, even for an administrator whom file modes would not stop.
    QVERIFY(writeFile(blocker, "a regular file where a folder should be"));
    SavedResearchStore store(blocker + QStringLiteral("/SavedResearch"));
    QSignalSpy errors(&store, &SavedResearchStore::lastErrorChanged);

    QSignalSpy artifacts(&store, &SavedResearchStore::artifactsChanged);

    QVERIFY(!await(store.saveNewArtifact(snapshot(QStringLiteral("unsaved")))));
    QVERIFY(store.lastError());
    QVERIFY2(store.lastError()->startsWith(QStringLiteral("Could not save research library: ")),
             qPrintable(*store.lastError()));
    // One failed save changes the error once; reporting it at several stages of the same operation
    // would raise this count.
    QCOMPARE(errors.count(), 1);
    // The list shows only what the next start will find.
    QCOMPARE(titles(store), QStringList());
    QCOMPARE(artifacts.count(), 0);
    QCOMPARE(readAll(blocker), QByteArray("a regular file where a folder should be"));
}

void tst_SavedResearchStore::lastErrorGoesWhenItsOperationSucceeds_data()
{
    QTest::addColumn<bool>("exportFails"); // else the save fails
    QTest::addColumn<bool>("thenExport");  // else a save follows
    QTest::addColumn<bool>("errorGoes");
    // In the first three rows an operation that succeeds clears the error. The last row is the
    // exception: a save says nothing about a failed export, so that message must survive it.
    QTest::newRow("a save after a failed save") << false << false << true;
    QTest::newRow("an export after a failed save") << false << true << true;
    QTest::newRow("an export after a failed export") << true << true << true;
    QTest::newRow("a save after a failed export leaves its error") << true << false << false;
}

// A failure stays in the banner until the operation it is about succeeds (or an export or import
// succeeds, which clears the banner whatever it said).
void tst_SavedResearchStore::lastErrorGoesWhenItsOperationSucceeds()
{
    QFETCH(bool, exportFails);
    QFETCH(bool, thenExport);
    QFETCH(bool, errorGoes);
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "a regular file where a folder should be"));
    // The same blocker serves both kinds of failure. When the export is to fail, the store gets a
    // usable folder and the export path goes below the blocker; otherwise the store's own folder
    // lies below it and the save fails.
    SavedResearchStore store(exportFails ? folder() : blocker + QStringLiteral("/SavedResearch"));
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    if (exportFails) {
        QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("first")))));
        panels->saveAnswer = blocker + QStringLiteral("/export.json");
        await(store.exportWithSavePanel(store.artifacts().first()));
    } else {
        QVERIFY(!await(store.saveNewArtifact(snapshot(QStringLiteral("first")))));
    }
    const auto failure = store.lastError();
    QVERIFY(failure);

    // Once the blocker is gone, a folder can be created in its place, so the store that failed
    // before can now save without being constructed anew.
    QVERIFY(QFile::remove(blocker));
    // This save runs in the export rows too. After a failed first save the list is empty, and the
    // export below takes its first element, so there must be one.
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("second")))));
    if (thenExport) {
        panels->saveAnswer = m_dir->filePath(QStringLiteral("export.json"));
        await(store.exportWithSavePanel(store.artifacts().first()));
    }
    QCOMPARE(store.lastError(), errorGoes ? std::nullopt : failure);
}

void tst_SavedResearchStore::importVerifiesTheDigest()
{
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray libraryBefore = readAll(libraryPath());

    ResearchArtifactEnvelope altered = snapshot(QStringLiteral("altered"));
    // Upper case names the same digest value, yet the comparison is of the exact text and refuses
    // it. Nothing else in the envelope is touched, so the refusal can only come from the digest.
    altered.contentSHA256 = altered.contentSHA256.toUpper();
    const QString file = m_dir->filePath(QStringLiteral("altered.json"));
    QVERIFY(writeFile(file, SavedResearchStore::encodeEnvelope(altered)));

    try {
        // Called directly, the import throws its error to the caller. The panel import further
        // down returns no envelope instead and leaves the reason in lastError().
        await(store.importJSONData(SavedResearchStore::encodeEnvelope(altered)));
        QFAIL("an upper-case digest must not match");
    } catch (const ConsoleQuantError& error) {
        QCOMPARE(error.kind(), ConsoleQuantError::Kind::decodingError);
        QCOMPARE(error.description(), digestMismatch);
    }

    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = file;
    store.setFilePanelPresenter(panels);
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    // The failure names the file; it is no server's reply.
    QCOMPARE(store.lastError(),
             std::optional<QString>(QStringLiteral("Import failed: \"altered.json\": Artifact "
                                                   "SHA-256 digest mismatch; file may have been "
                                                   "altered.")));
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    QCOMPARE(readAll(libraryPath()), libraryBefore);

    // The correct digest imports, and the success clears the error.
    ResearchArtifactEnvelope intact = altered;
    // Lower case restores the original digest text, so the same file path now holds an acceptable
    // envelope. The title order afterwards shows that the import went in front of the snapshot
    // already kept.
    intact.contentSHA256 = intact.contentSHA256.toLower();
    QVERIFY(writeFile(file, SavedResearchStore::encodeEnvelope(intact)));
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>(intact));
    QCOMPARE(store.lastError(), std::optional<QString>());
    QCOMPARE(titles(store), (QStringList{QStringLiteral("altered"), QStringLiteral("kept")}));
    QCOMPARE(readAll(libraryPath()), libraryText(store.artifacts()));
}

void tst_SavedResearchStore::importRefusesWhatIsNotOneEnvelope_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("fileExists");

    const ResearchArtifactEnvelope valid = snapshot(QStringLiteral("valid"));
    // A missing key is refused instead of being filled with an empty text, so a file must carry
    // the complete set of fields even where one has nothing to say.
    QJsonObject withoutNotes = Json::encode(valid).toObject();
    withoutNotes.remove(QStringLiteral("notes"));
    QTest::newRow("a library file (an array)") << libraryText({valid}) << true;
    QTest::newRow("an envelope without notes") << Json::writePretty(withoutNotes) << true;
    QTest::newRow("not JSON") << QByteArray("yarvo") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    // With fileExists false nothing is written, and the panel answers with a path that leads
    // nowhere. The contents column is unused in that row.
    QTest::newRow("file that cannot be read") << QByteArray() << false;
}

void tst_SavedResearchStore::importRefusesWhatIsNotOneEnvelope()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, fileExists);
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray libraryBefore = readAll(libraryPath());
    const QString file = m_dir->filePath(QStringLiteral("import.json"));
    if (fileExists)
        QVERIFY(writeFile(file, contents));

    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = file;
    store.setFilePanelPresenter(panels);
    QSignalSpy changes(&store, &SavedResearchStore::artifactsChanged);
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    QVERIFY(store.lastError());
    QVERIFY2(store.lastError()->startsWith(QStringLiteral("Import failed: ")),
             qPrintable(*store.lastError()));
    QVERIFY2(store.lastError()->size() > QStringLiteral("Import failed: ").size(),
             "the reason follows");
    // After a refusal nothing may have moved: no announcement, the same title in the list and the
    // same bytes in the file as before the import.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    QCOMPARE(readAll(libraryPath()), libraryBefore);
}

void tst_SavedResearchStore::importReplacesTheSameIdAndMovesItToTheFront()
{
    SavedResearchStore store(folder());
    const ResearchArtifactEnvelope original = snapshot(QStringLiteral("original"));
    QVERIFY(await(store.saveNewArtifact(original)));
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("newest")))));

    // The library stands at [newest, original] here. The copy keeps the original's id, so the
    // import takes the original out and puts the edited one in front, giving [edited, newest].
    // Changing the title alone leaves the digest valid.
    ResearchArtifactEnvelope edited = original;
    edited.title = QStringLiteral("edited elsewhere");
    const ResearchArtifactEnvelope imported =
        await(store.importJSONData(SavedResearchStore::encodeEnvelope(edited)));
    QCOMPARE(imported, edited);
    QCOMPARE(titles(store),
             (QStringList{QStringLiteral("edited elsewhere"), QStringLiteral("newest")}));
    QCOMPARE(readAll(libraryPath()), libraryText(store.artifacts()));
}

void tst_SavedResearchStore::importThatCannotBeSavedSaysSo()
{
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "x"));
    SavedResearchStore store(blocker + QStringLiteral("/SavedResearch"));
    const QString file = m_dir->filePath(QStringLiteral("import.json"));
    QVERIFY(
        writeFile(file, SavedResearchStore::encodeEnvelope(snapshot(QStringLiteral("imported")))));
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = file;
    store.setFilePanelPresenter(panels);

    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    QCOMPARE(titles(store), QStringList());
    // The two prefixes follow each other because the import passes on the save's own failure. The
    // envelope was valid, so the reason lies in the writing, and the list stays empty because
    // nothing reached the disk.
    QVERIFY2(store.lastError() && store.lastError()->startsWith(QStringLiteral(
                                      "Import failed: Could not save research library: ")),
             "an import that was not written to the library file must not look saved");
}

void tst_SavedResearchStore::importRefusesAnOversizedField_data()
{
    QTest::addColumn<ResearchArtifactEnvelope>("envelope");
    QTest::addColumn<QString>("refusal");

    // Builds a valid snapshot and applies one change to it, so each row breaks one limit and the
    // expected refusal cannot come from another field.
    const auto with = [](auto change) {
        ResearchArtifactEnvelope envelope = snapshot(QStringLiteral("imported"));
        change(envelope);
        return envelope;
    };
    // Notes lie outside the digest: without a bound a file could fill the library with them.
    QTest::newRow("notes of 20 million characters")
        << with([](auto& e) { e.notes = QString(20'000'000, u'n'); })
        << u"\"notes\" holds 20000000 characters, more than the 100000 a snapshot may hold."_s;
    // One character above the limit of 100,000, to catch a comparison that is off by one on the
    // lenient side. The title row does the same with 2,001 against 2,000.
    QTest::newRow("notes one character over")
        << with([](auto& e) { e.notes = QString(100'001, u'n'); })
        << u"\"notes\" holds 100001 characters, more than the 100000 a snapshot may hold."_s;
    QTest::newRow("title") << with([](auto& e) {
        e.title = QString(2'001, u't');
    }) << u"\"title\" holds 2001 characters, more than the 2000 a snapshot may hold."_s;
    QTest::newRow("subtitle") << with([](auto& e) {
        e.subtitle = QString(50'000, u's');
    }) << u"\"subtitle\" holds 50000 characters, more than the 2000 a snapshot may hold."_s;
    QTest::newRow("laboratory id, inside the digest") << with([](auto& e) {
        e.laboratoryId = QString(300, u'l');
        // The laboratory id is part of the digested text, unlike the notes or the title. Without a
        // new digest the envelope would also be altered in the digest's eyes, and the row could
        // not tell which check had refused it.
        e.contentSHA256 = ResearchArtifactEnvelope::computeDigest(e.laboratoryId, e.parametersJSON,
                                                                  e.responseJSON);
    }) << u"\"laboratory_id\" holds 300 characters, more than the 256 a snapshot may hold."_s;
    // The snapshot starts with one metric, and the keys "0" to "63" add 64 more, which ends the
    // loop at 65, one above the limit. The loop tests the size and not the counter, so it stays
    // right if the starting snapshot gains a metric.
    QTest::newRow("summary metrics") << with([](auto& e) {
        for (int i = 0; e.summaryMetrics.size() < 65; ++i)
            e.summaryMetrics.insert(QString::number(i), QStringLiteral("1"));
    }) << u"\"summary_metrics\" holds 65 metrics, more than the 64 a snapshot may hold."_s;
    QTest::newRow("a summary metric's text")
        << with([](auto& e) { e.summaryMetrics.insert(u"Delta"_s, QString(2'001, u'9')); })
        << u"A summary metric holds 2001 characters, more than the 2000 a snapshot may hold."_s;
}

// Every field is bounded before anything is written, the refusal names the file and the field,
// and the library and its file stay as they were.
void tst_SavedResearchStore::importRefusesAnOversizedField()
{
    QFETCH(ResearchArtifactEnvelope, envelope);
    QFETCH(QString, refusal);
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray libraryBefore = readAll(libraryPath());
    const QString file = m_dir->filePath(QStringLiteral("oversized.json"));
    QVERIFY(writeFile(file, SavedResearchStore::encodeEnvelope(envelope)));
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = file;
    store.setFilePanelPresenter(panels);

    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    // Compared in full and not by its beginning, so the file name, the field, the measured length
    // and the limit all have to be right.
    QCOMPARE(store.lastError().value_or(QString()),
             u"Import failed: \"oversized.json\": "_s + refusal);
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    QCOMPARE(readAll(libraryPath()), libraryBefore);
}

// A large snapshot is decoded, checked, digested and the library encoded while the window's
// loop runs on: the import hands the thread back at once, and the loop turns until it is done.
void tst_SavedResearchStore::largeImportLeavesTheWindowsLoopTurning()
{
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    // Forty million digits are about 40 MB in the encoded file and twice that as a QString, enough
    // for decoding and digesting on this thread to hold the loop visibly.
    const QString padding = QString(40'000'000, u'7');
    const ResearchArtifactEnvelope large = ResearchArtifactEnvelope::make(
        QStringLiteral("nimbo_forecast"), ConsoleDestination::nimboForecast, u"large"_s,
        u"subtitle"_s, u"{}"_s, u"{\"padding\": \""_s + padding + u"\"}"_s, {});
    // Skips the panel and the reading of the file: the bytes are handed to importFile as if they
    // had just been read, so the test is about decoding, checking and writing.
    const FileImport::Result file{u"large.json"_s, SavedResearchStore::encodeEnvelope(large), {}};

    std::optional<ResearchArtifactEnvelope> imported;
    {
        const EventLoopTurns loop;
        QCoro::Task<std::optional<ResearchArtifactEnvelope>> import = store.importFile(file);
        // Checked before the loop has had a turn: a task that was ready at this point would have
        // done all its work inside the call.
        QVERIFY2(!import.isReady(), "the import must not hold the window's thread while it reads");
        imported = await(std::move(import));
        QVERIFY2(loop.turns() > 1, qPrintable(u"the loop turned %1 times"_s.arg(loop.turns())));
    }
    QCOMPARE(imported, std::optional<ResearchArtifactEnvelope>(large));
    QCOMPARE(store.lastError(), std::optional<QString>());
    QCOMPARE(titles(store), (QStringList{u"large"_s, u"kept"_s}));
    QCOMPARE(readAll(libraryPath()), libraryText(store.artifacts()));

    // The same file altered: refused off the window's thread as well, and nothing is written.
    ResearchArtifactEnvelope altered = large;
    // A new id means that the altered snapshot, were it accepted, would be added beside the good
    // one instead of replacing it.
    altered.id = QUuid::createUuid();
    // Swapping digits keeps the JSON valid and the length the same, while contentSHA256 still
    // belongs to the old text. Only the digest check can tell this envelope from a sound one.
    altered.responseJSON.replace(u'7', u'8');
    const QByteArray libraryBefore = readAll(libraryPath());
    QCoro::Task<std::optional<ResearchArtifactEnvelope>> refused =
        store.importFile({u"altered.json"_s, SavedResearchStore::encodeEnvelope(altered), {}});
    QVERIFY(!refused.isReady());
    QCOMPARE(await(std::move(refused)), std::optional<ResearchArtifactEnvelope>());
    QCOMPARE(store.lastError(),
             std::optional<QString>(u"Import failed: \"altered.json\": Artifact SHA-256 digest "
                                    "mismatch; file may have been altered."_s));
    QCOMPARE(readAll(libraryPath()), libraryBefore);
}

void tst_SavedResearchStore::cancelledPanelsChangeNothing()
{
    SavedResearchStore store(folder());
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "x"));
    // A failed export first puts an error in the banner. Without it the test could not see whether
    // a cancelled panel clears the message, since there would be nothing to clear.
    panels->saveAnswer = blocker + QStringLiteral("/out.json");
    await(store.exportWithSavePanel(store.artifacts().first()));
    const auto failure = store.lastError();
    QVERIFY(failure);

    // Empty answers stand for a user who closes the panel without choosing a file.
    panels->saveAnswer.reset();
    panels->openAnswer.reset();
    await(store.exportWithSavePanel(store.artifacts().first()));
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    // The panel really was asked once, so the import returned nothing because of the cancelled
    // answer and not because it never got that far.
    QCOMPARE(panels->openRequests, 1);
    QCOMPARE(store.lastError(), failure);
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    // Lists only files directly in the temporary folder; the library lies in a subfolder and does
    // not count. Any other name here would be a file written by an export that was cancelled or
    // had failed.
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("blocker")});
}

void tst_SavedResearchStore::exportWritesIndentedSortedJson()
{
    SavedResearchStore store(folder());
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    ResearchArtifactEnvelope envelope = snapshot(QStringLiteral("exported"));
    QVERIFY(await(store.saveNewArtifact(envelope)));
    const QString target = m_dir->filePath(QStringLiteral("chosen.json"));
    panels->saveAnswer = target;

    await(store.exportWithSavePanel(envelope));
    const QByteArray written = readAll(target);
    QCOMPARE(written, Json::encodePretty(envelope));
    QVERIFY2(written.startsWith("{\n    \"content_sha256\": "), written.left(60).constData());
    // indexOf gives -1 for a missing key, which is never greater than previous, so one comparison
    // catches both a missing key and one out of order. The line break and four spaces in front
    // limit the match to top-level keys: the JSON kept inside parameters_json has its line breaks
    // and quotes escaped and cannot match.
    qsizetype previous = -1;
    for (const char* key : {"content_sha256", "created_at", "destination", "id", "laboratory_id",
                            "notes", "parameters_json", "response_json", "schema_version",
                            "subtitle", "summary_metrics", "title"}) {
        const qsizetype at = written.indexOf(QByteArray("\n    \"") + key + "\": ");
        QVERIFY2(at > previous, key);
        previous = at;
    }
    QCOMPARE(store.lastError(), std::optional<QString>());

    // The exported file imports back unchanged.
    SavedResearchStore other(m_dir->filePath(QStringLiteral("other")));
    QCOMPARE(await(other.importJSONData(written)), envelope);
}

void tst_SavedResearchStore::suggestedFileNames_data()
{
    QTest::addColumn<QString>("laboratory");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("expected");

    // Eight characters and 56 zeros make 64, the length of a SHA-256 digest in hexadecimal. Only
    // the first eight appear in the suggested names; a digest shorter than that is used as far as
    // it goes.
    const QString digest = QStringLiteral("3fa9c2d1") + QString(56, u'0');
    QTest::newRow("modeler") << QStringLiteral("derivatives_modeler") << digest
                             << QStringLiteral("yarvo-derivatives-modeler-3fa9c2d1.json");
    QTest::newRow("comparative valuation")
        << QStringLiteral("comparative_valuation") << digest
        << QStringLiteral("yarvo-comparative-valuation-3fa9c2d1.json");
    QTest::newRow("short digest is used whole")
        << QStringLiteral("nimbo_forecast") << QStringLiteral("ab12")
        << QStringLiteral("yarvo-nimbo-forecast-ab12.json");
    // The laboratory id comes from the file and may hold anything. Underscores become hyphens,
    // while dots, slashes, backslashes and letters outside ASCII are dropped, not replaced:
    // "../../x_y" becomes "x-y" and "/etc\passwd" becomes "etcpasswd". The suggestion therefore
    // never contains a path separator.
    QTest::newRow("path in an imported laboratory id")
        << QStringLiteral("../../x_y") << digest << QStringLiteral("yarvo-x-y-3fa9c2d1.json");
    QTest::newRow("absolute path and backslashes")
        << QStringLiteral("/etc\\passwd") << digest
        << QStringLiteral("yarvo-etcpasswd-3fa9c2d1.json");
    QTest::newRow("non-ASCII letters dropped") << QStringLiteral("caf\u00E9_lab") << digest
                                               << QStringLiteral("yarvo-caf-lab-3fa9c2d1.json");
}

void tst_SavedResearchStore::suggestedFileNames()
{
    QFETCH(QString, laboratory);
    QFETCH(QString, digest);
    QFETCH(QString, expected);
    ResearchArtifactEnvelope envelope = snapshot(QStringLiteral("named"), laboratory);
    // Replaces the real digest so that the expected name is fixed. The digest no longer fits the
    // content, which does not matter here, as only the name offered to the panel is compared.
    envelope.contentSHA256 = digest;

    SavedResearchStore store(folder());
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    await(store.exportWithSavePanel(envelope));
    QCOMPARE(panels->suggestedNames, QStringList{expected});
}

void tst_SavedResearchStore::exportFailureIsReported()
{
    SavedResearchStore store(folder());
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    // Neither folder exists, and an export does not create any: it writes where the user pointed
    // or fails.
    panels->saveAnswer = m_dir->filePath(QStringLiteral("missing/folder/out.json"));
    await(store.exportWithSavePanel(snapshot(QStringLiteral("lost"))));
    QVERIFY(store.lastError());
    QVERIFY2(store.lastError()->startsWith(QStringLiteral("Export failed: ")),
             qPrintable(*store.lastError()));
    QVERIFY(!QFile::exists(*panels->saveAnswer));
}

// A link planted at the chosen name is replaced by the export; the file it pointed to, in
// another folder, stays as it was.
void tst_SavedResearchStore::exportReplacesALinkNotItsTarget()
{
    SavedResearchStore store(folder());
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    store.setFilePanelPresenter(panels);
    const ResearchArtifactEnvelope envelope = snapshot(QStringLiteral("exported"));
    // Plants a link under the name the export will be told to use and remembers the file it leads
    // to, so that the target can be examined afterwards.
    const HostileFiles::PlantedLink planted =
        HostileFiles::plantLink(m_dir->path(), QStringLiteral("chosen.json"));
    panels->saveAnswer = planted.linkPath;

    await(store.exportWithSavePanel(envelope));
    QCOMPARE(store.lastError(), std::optional<QString>());
    QVERIFY2(planted.targetDamage().isEmpty(), qPrintable(planted.targetDamage()));
    // The bytes must be found in a regular file at the chosen name. Reading simply through the
    // path would also succeed if the export had written through the link.
    QCOMPARE(HostileFiles::regularFileBytes(planted.linkPath),
             SavedResearchStore::encodeEnvelope(envelope));
}

void tst_SavedResearchStore::defaultLocationFollowsXdgDataHome()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The guard restores the variable on any way out, including the early return of a failed
    // QVERIFY, so later tests in this process do not inherit the temporary folder. If the variable
    // was unset, it ends up empty, which the XDG rules treat the same way.
    auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });
    qputenv("XDG_DATA_HOME", m_dir->path().toLocal8Bit());

    // No folder is given, so the store works out its location from the environment. The variable
    // has to be set before this line.
    SavedResearchStore store;
    QCOMPARE(store.storageURL(),
             m_dir->filePath(QStringLiteral("YarvoConsole/SavedResearch/library.json")));
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("default place")))));
    QVERIFY(QFile::exists(libraryPath()));
}

// The export and import panels open in the user's Documents folder, then where the user last
// chose a file, as long as that folder is there.
void tst_SavedResearchStore::panelsStartInDocumentsThenTheLastFolder()
{
    const QByteArray home = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
    // Pointing HOME at the temporary folder makes Documents and the home folder directories that
    // the test may create and delete.
    qputenv("HOME", m_dir->path().toLocal8Bit());
    const QString documents = m_dir->filePath(QStringLiteral("Documents"));
    const QString exports = m_dir->filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(documents));
    QVERIFY(QDir().mkpath(exports));

    FilePanelStartFolder start;
    QCOMPARE(start.folder(), documents);
    // Takes the path of a chosen file and keeps its folder. The file itself need not exist; none
    // is created here.
    start.remember(
        QDir(exports).filePath(QStringLiteral("yarvo-derivatives-modeler-3fa9c2d1.json")));
    QCOMPARE(start.folder(), exports);
    start.remember(QString()); // a cancelled panel changes nothing
    QCOMPARE(start.folder(), exports);
    // Removing the folders one by one walks down the fallbacks: the last chosen folder, then
    // Documents, then the home folder. Each call to folder() looks at the disk anew, so a folder
    // that has gone since it was remembered is not offered.
    QVERIFY(QDir(exports).removeRecursively());
    QCOMPARE(start.folder(), documents);
    QVERIFY(QDir(documents).removeRecursively());
    QCOMPARE(start.folder(), m_dir->path());
}

// A library the process has no room to read at start is neither lost nor written over: the list
// stays empty and says why, a save meanwhile fails and leaves the file as it was, and once there
// is room the next save reads the library again and keeps everything in it.
void tst_SavedResearchStore::libraryWithoutRoomIsReadAgainNeverWrittenOver()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    QStringList saved;
    QByteArray library;
    {
        // Twelve snapshots with 4 MiB of padding each make a file of more than 48 MiB, three times
        // the 16 MiB passed to the limit below. Only the titles and the encoded text outlive this
        // block; the envelopes are released before the limit applies.
        QList<ResearchArtifactEnvelope> envelopes;
        for (int i = 0; i < 12; ++i)
            envelopes.append(largeSnapshot(QStringLiteral("forecast %1").arg(i), 4));
        for (const ResearchArtifactEnvelope& envelope : envelopes)
            saved.append(envelope.title);
        library = libraryText(envelopes);
    }
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(libraryPath(), library));
    const QString unread =
        QStringLiteral("The console ran out of memory reading \"library.json\"; nothing was "
                       "changed.");

    // Declared outside the limited block because the same store must live on after the limit is
    // lifted and recover. The results are kept in variables as well, so most comparisons run with
    // room again.
    std::unique_ptr<SavedResearchStore> store;
    std::optional<QString> errorAtStart;
    bool listedAtStart = true;
    SavedResearchStore::Written refused;
    {
        const AddressSpaceLimit limit(16 * mebibyte);
        QVERIFY(limit.applied());
        store = std::make_unique<SavedResearchStore>(folder());
        listedAtStart = !store->artifacts().isEmpty();
        errorAtStart = store->lastError();
        // The read is still outstanding at this point, so the save has to try it again, runs out
        // of memory once more and gives up before writing. Going ahead would replace twelve
        // snapshots with one.
        refused = await(store->saveNewArtifact(snapshot(QStringLiteral("refused"))));
    }
    QVERIFY(!listedAtStart);
    QCOMPARE(errorAtStart, std::optional<QString>(unread));
    // The save puts its own prefix in front of the very sentence the failed read left in the
    // banner.
    QCOMPARE(refused.failure,
             std::optional<QString>(QStringLiteral("Could not save research library: ") + unread));
    // The file is compared whole and its folder is listed too, because lack of memory does not
    // make a library unreadable: it must not be set aside under another name as broken JSON is.
    QVERIFY2(readAll(libraryPath()) == library, "the library file was written over");
    QCOMPARE(filesIn(folder()), QStringList{QStringLiteral("library.json")});

    // With room again, the next save reads the library first and keeps all it held.
    QVERIFY(await(store->saveNewArtifact(snapshot(QStringLiteral("after")))));
    QCOMPARE(titles(*store), QStringList{QStringLiteral("after")} + saved);
    QCOMPARE(store->lastError(), std::optional<QString>());
    QCOMPARE(readAll(libraryPath()), libraryText(store->artifacts()));
}

void tst_SavedResearchStore::importWithoutRoomFailsAloneAndChangesNothing_data()
{
    // The two rows run out of memory at different stages: in one the panel hands over a path and
    // the file has to be read first, in the other the bytes are already in memory and only the
    // decoding needs more. Both must end in the same sentence.
    QTest::addColumn<bool>("throughThePanel"); // else: bytes already read, decoded here

    QTest::newRow("no room to read the file") << true;
    QTest::newRow("room to read it, none to decode it") << false;
}

// An import the process has no room for fails alone, with a sentence naming the file: the library
// and its file are as they were, and the console goes on to the next import.
void tst_SavedResearchStore::importWithoutRoomFailsAloneAndChangesNothing()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    QFETCH(bool, throughThePanel);

    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray libraryBefore = readAll(libraryPath());
    const QString path = m_dir->filePath(QStringLiteral("big120.json"));
    FileImport::Result read{QStringLiteral("big120.json"), {}, {}};
    {
        // At 96 MiB of padding the encoded snapshot is six times the 16 MiB passed to the limit.
        // It is built before the limit applies, and the block releases what the import does not
        // need.
        const QByteArray bytes = SavedResearchStore::encodeEnvelope(largeSnapshot(u"big"_s, 96));
        if (throughThePanel)
            QVERIFY(writeFile(path, bytes));
        else
            read.bytes = bytes;
    }
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = path;
    store.setFilePanelPresenter(panels);

    std::optional<ResearchArtifactEnvelope> imported;
    {
        const AddressSpaceLimit limit(16 * mebibyte);
        QVERIFY(limit.applied());
        // The bytes are moved into the import, so the test keeps no hold on them through read
        // while memory is short.
        imported = throughThePanel ? await(store.importWithOpenPanel())
                                   : await(store.importFile(std::move(read)));
    }
    QCOMPARE(imported, std::optional<ResearchArtifactEnvelope>());
    QCOMPARE(store.lastError(),
             std::optional<QString>(u"Import failed: The console ran out of memory reading "
                                    "\"big120.json\"; nothing was changed."_s));
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    QCOMPARE(readAll(libraryPath()), libraryBefore);

    const QString small = m_dir->filePath(QStringLiteral("small.json"));
    QVERIFY(writeFile(small, SavedResearchStore::encodeEnvelope(snapshot(u"small"_s))));
    panels->openAnswer = small;
    // Uses the same store after the failure and with the limit lifted. It shows that the failed
    // import left nothing behind that blocks the next one, and that a success clears the error.
    QVERIFY(await(store.importWithOpenPanel()));
    QCOMPARE(titles(store), (QStringList{u"small"_s, u"kept"_s}));
    QCOMPARE(store.lastError(), std::optional<QString>());
}

void tst_SavedResearchStore::libraryIsPrivate_data()
{
    QTest::addColumn<bool>("leftOpenBefore");

    QTest::newRow("first library") << false;
    QTest::newRow("library an earlier run left open") << true;
}

// The library holds the user's research: the file is the owner's alone (0600), in folders only
// the owner may enter (0700), whatever the umask and whatever an earlier run left.
void tst_SavedResearchStore::libraryIsPrivate()
{
    QFETCH(bool, leftOpenBefore);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });
    qputenv("XDG_DATA_HOME", m_dir->path().toLocal8Bit());
    // Under a mask of 022 a file created with the usual modes ends up 0644 and a folder 0755, both
    // open to others for reading. The 0600 and 0700 expected below can then only come from the
    // store itself. umask returns the old mask, which the guard puts back.
    const mode_t mask = ::umask(022);
    auto restoreMask = qScopeGuard([mask] { ::umask(mask); });

    const QString console = m_dir->filePath(QStringLiteral("YarvoConsole"));
    if (leftOpenBefore) {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(libraryPath(), libraryText({snapshot(QStringLiteral("older"))})));
        // Set explicitly so that the row does not depend on the modes mkpath and QFile happen to
        // use. The store has to tighten folders and a file that already exist, not just create new
        // ones correctly.
        for (const QString& path : {console, folder()})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(libraryPath()).constData(), 0644) == 0);
    }
    SavedResearchStore store;
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("private")))));

    const auto modeOf = [](const QString& path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 07777)
                   : -1;
    };
    QCOMPARE(modeOf(console), 0700);
    QCOMPARE(modeOf(folder()), 0700);
    QCOMPARE(modeOf(libraryPath()), 0600);
    // Tightening the modes must not cost any content: the older snapshot is still read and stands
    // beside the new one.
    QCOMPARE(titles(store).size(), leftOpenBefore ? 2 : 1);
}

void tst_SavedResearchStore::importTakesRegularFilesOnly_data()
{
    // The rows come from the shared helper, which pairs each hazard with the refusal expected for
    // it.
    HostileFiles::addImportRows();
}

// Whatever the open panel hands over, the import never waits on it (a named pipe is watched, so
// a regression fails instead of hanging) and never reads more than a snapshot can hold; the
// failure names the file and the library is left as it was.
void tst_SavedResearchStore::importTakesRegularFilesOnly()
{
    QFETCH(int, hazard);
    QFETCH(QString, refusal);
    SavedResearchStore store(folder());
    QVERIFY(await(store.saveNewArtifact(snapshot(QStringLiteral("kept")))));
    const QByteArray libraryBefore = readAll(libraryPath());
    const QString path = HostileFiles::plantImport(HostileFiles::Import(hazard), m_dir->path());
    QVERIFY2(!path.isEmpty(), "the hazard could not be made");

    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = path;
    store.setFilePanelPresenter(panels);
    // Started before the import, since a read that waits on a pipe blocks straight away and would
    // leave no chance to start it later.
    HostileFiles::PipeWatchdog watchdog(path);
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    QVERIFY2(!watchdog.stop(), "the import waited on the file");
    QCOMPARE(store.lastError(),
             std::optional<QString>(QStringLiteral("Import failed: ") + refusal));
    QCOMPARE(titles(store), QStringList{QStringLiteral("kept")});
    QCOMPARE(readAll(libraryPath()), libraryBefore);
}

void tst_SavedResearchStore::importRefusesTextThatIsNotValidUnicode()
{
    SavedResearchStore store(folder());
    // U+FFFD in the text, digested; the file then writes a lone surrogate in its place, which
    // UTF-8 turns into the same U+FFFD, so the digest still matches.
    const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
        QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler,
        QStringLiteral("surrogate"), QString(), QStringLiteral("{}"),
        QStringLiteral("{\"note\": \"\uFFFD\"}"), {});
    QByteArray bytes = SavedResearchStore::encodeEnvelope(envelope);
    // Makes sure that the encoder wrote U+FFFD as its three UTF-8 bytes and not as an escape.
    // Otherwise the replacement below would change nothing and the test would import a sound file.
    QVERIFY(bytes.contains("\xEF\xBF\xBD"));
    // The escape belongs to the outer file, so decoding the envelope puts half of a surrogate pair
    // into its response text. The file is still valid ASCII at that place, and the digest cannot
    // reveal the change, which leaves the refusal to a separate check of the text.
    bytes.replace("\xEF\xBF\xBD", "\\ud800");
    const QString path = m_dir->filePath(QStringLiteral("surrogate.json"));
    QVERIFY(writeFile(path, bytes));

    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    panels->openAnswer = path;
    store.setFilePanelPresenter(panels);
    QCOMPARE(await(store.importWithOpenPanel()), std::optional<ResearchArtifactEnvelope>());
    QCOMPARE(store.lastError(),
             std::optional<QString>(QStringLiteral(
                 "Import failed: \"surrogate.json\": Artifact text is not valid Unicode; file "
                 "may have been altered.")));
    QCOMPARE(titles(store), QStringList());
}

// Creates a QCoreApplication without a window system. The tests still need it, because worker
// results, coroutine resumptions and the QTRY macros depend on an event loop.
QTEST_GUILESS_MAIN(tst_SavedResearchStore)
#include "tst_SavedResearchStore.moc"
