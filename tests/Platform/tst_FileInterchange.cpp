/*
 * Runs FileImport and FileExport against real files in a temporary folder that is new for each
 * test and each row. The reads and writes are coroutine tasks, which await() carries to their
 * result; scripted panels stand in for the user's choice of a file. Imports are checked for
 * contents, file name and the exact refusal, exports for what stands at the name afterwards, what
 * else is in the folder, and permissions. Some tests change state of the whole process, such as
 * the umask, the address-space limit or the shared workers, and have to put it back on every way
 * out.
 */
#include "Platform/FileExport.h"
#include "Platform/FileImport.h"
#include "Platform/OffThreadWorkers.h"
#include "support/AddressSpaceLimit.h"
#include "support/HostileFiles.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

// The one road for the user's files: an import reads regular files only, up to its cap, without
// waiting on what it was handed; an export replaces what stands at the chosen name in one step
// and never writes through a link. Every failure names the file.
namespace {

// Sets up a file, replacing any contents it had. A short write counts as failure, so a test does
// not go on with half a file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Looks at the name itself and does not follow a link. The mask keeps the permission bits and
// drops the file type; -1 for a failed call equals no real mode.
int modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

} // namespace

class tst_FileInterchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. emplace() destroys the
    // previous QTemporaryDir, which removes its folder, before it makes a new one, so no row sees
    // the files of another.
    void init() { m_dir.emplace(); }

    void importRefusesAtOnce_data();
    void importRefusesAtOnce();
    void importReadsRegularFiles_data();
    void importReadsRegularFiles();
    void importCapIsInclusive();
    void importThroughTheOpenPanel();
    void importWithoutRoomFailsItsOwnRead_data();
    void importWithoutRoomFailsItsOwnRead();

    void exportReplacesWhatStandsAtTheName_data();
    void exportReplacesWhatStandsAtTheName();
    void exportPermissions();
    void exportFailuresNameTheFile_data();
    void exportFailuresNameTheFile();
    void exportThroughTheSavePanel();
    void exportLeavesTheWindowsLoopRunning();

private:
    // Hidden and system entries are listed too, since a leftover temporary file may start with a
    // dot and a dangling link is not listed as an ordinary file. Sorting by name lets the result
    // be compared with a fixed list.
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::optional<QTemporaryDir> m_dir;
};

void tst_FileInterchange::importRefusesAtOnce_data()
{
    HostileFiles::addImportRows();
    HostileFiles::addOtherImportRows();
}

// A named pipe is watched: were the import to wait on it, the watchdog lets it go after a few
// seconds and the test fails instead of hanging.
void tst_FileInterchange::importRefusesAtOnce()
{
    QFETCH(int, hazard);
    QFETCH(QString, refusal);
    const auto kind = HostileFiles::Import(hazard);
    const QString path = HostileFiles::plantImport(kind, m_dir->path());
    // An empty path means that the file could not be set up, which is reported as such and not as
    // an import that went wrong.
    QVERIFY2(!path.isEmpty(), "the hazard could not be made");

    const bool pipe =
        kind == HostileFiles::Import::namedPipe || kind == HostileFiles::Import::linkToNamedPipe;
    // The watchdog is built for every row. Where no pipe is involved, it gets a name at which
    // nothing exists.
    HostileFiles::PipeWatchdog watchdog(pipe ? path : m_dir->filePath(QStringLiteral("no-pipe")));
    const FileImport::Result result = await(FileImport::read(path));
    // stop() comes before the other checks, so an import that did wait is reported as waiting and
    // not as a puzzling mismatch in the result.
    QVERIFY2(!watchdog.stop(), "the import waited on the named pipe");
    QCOMPARE(result.failure, std::optional<QString>(refusal));
    QCOMPARE(result.bytes, QByteArray());
    // For a link this is the link's own name, the one the user picked, because QFileInfo does not
    // resolve the path here.
    QCOMPARE(result.fileName, QFileInfo(path).fileName());
}

// The largest row has 3,145,745 bytes. That is an odd number, so reads of any even size end with a
// piece that is not full.
void tst_FileInterchange::importReadsRegularFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("plain file") << QByteArray("{\"a\": 1}\n") << false;
    QTest::newRow("link to a regular file") << QByteArray("{\"b\": 2}\n") << true;
    QTest::newRow("empty file") << QByteArray() << false;
    // Larger than one read, so the file comes in several pieces.
    QTest::newRow("several megabytes") << QByteArray(3 * 1024 * 1024 + 17, 'x') << false;
}

void tst_FileInterchange::importReadsRegularFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, throughLink);
    QString path = m_dir->filePath(QStringLiteral("record.json"));
    QVERIFY(writeFile(path, contents));
    if (throughLink) {
        const QString link = m_dir->filePath(QStringLiteral("link.json"));
        QVERIFY(QFile::link(path, link));
        path = link;
    }
    const FileImport::Result result = await(FileImport::read(path));
    QCOMPARE(result.failure, std::optional<QString>());
    QCOMPARE(result.bytes, contents);
    QCOMPARE(result.fileName, QFileInfo(path).fileName());
}

// The cap is the most an import reads: a file of exactly that size is read, one byte more is not.
void tst_FileInterchange::importCapIsInclusive()
{
    const QString atCap = m_dir->filePath(QStringLiteral("at-cap.json"));
    const QString overCap = m_dir->filePath(QStringLiteral("over-cap.json"));
    // Exactly 1,048,576 bytes, the same number that is passed as the cap. The message below calls
    // it 1 MB, so its megabyte is 1024 times 1024 bytes.
    QVERIFY(writeFile(atCap, QByteArray(1024 * 1024, 'a')));
    QVERIFY(writeFile(overCap, QByteArray(1024 * 1024 + 1, 'a')));
    QCOMPARE(await(FileImport::read(atCap, 1024 * 1024)).bytes.size(), 1024 * 1024);
    QCOMPARE(await(FileImport::read(overCap, 1024 * 1024)).failure,
             std::optional<QString>(
                 QStringLiteral("\"over-cap.json\" is larger than 1 MB, too large to import.")));
}

// Three outcomes are told apart: no file chosen gives an empty optional, a chosen file gives its
// result, and a missing presenter counts as no choice.
void tst_FileInterchange::importThroughTheOpenPanel()
{
    auto panels = std::make_shared<ScriptedFilePanelPresenter>();
    // openAnswer is not set yet, which stands for a user who cancels. The request is still
    // counted, so the panel was really asked.
    QCOMPARE(await(FileImport::readWithOpenPanel(panels, QStringLiteral("JSON (*.json)"))),
             std::optional<FileImport::Result>());
    QCOMPARE(panels->openRequests, 1);

    panels->openAnswer = m_dir->filePath(QStringLiteral("chosen.json"));
    QVERIFY(writeFile(*panels->openAnswer, "{}"));
    const std::optional<FileImport::Result> chosen =
        await(FileImport::readWithOpenPanel(panels, QStringLiteral("JSON (*.json)")));
    QVERIFY(chosen);
    QCOMPARE(chosen->bytes, QByteArray("{}"));
    QCOMPARE(chosen->fileName, QStringLiteral("chosen.json"));

    // With no presenter there is nothing to ask. The call has to return the same empty optional as
    // a cancelled panel.
    QCOMPARE(await(FileImport::readWithOpenPanel(nullptr, QString())),
             std::optional<FileImport::Result>());
}

// A file the process has no room for fails its own import, with a sentence naming it; the
// worker that read it goes on, and so does the console.
void tst_FileInterchange::importWithoutRoomFailsItsOwnRead_data()
{
    QTest::addColumn<qint64>("headroom");
    QTest::addColumn<QString>("failure"); // empty: read whole

    // The two rows differ only in the room left: 16 MiB cannot hold the 96 MiB file, 1 GiB can.
    // The second shows that it is the lack of room, not the limit as such, that fails the first.
    constexpr qint64 mebibyte = 1024 * 1024;
    QTest::newRow("96 MB file, 16 MB to spare")
        << 16 * mebibyte
        << QStringLiteral("The console ran out of memory reading \"big.json\"; nothing was "
                          "changed.");
    QTest::newRow("96 MB file, 1 GB to spare") << 1024 * mebibyte << QString();
}

void tst_FileInterchange::importWithoutRoomFailsItsOwnRead()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer maps terabytes of shadow memory; an address-space limit stops it");
#endif
    QFETCH(qint64, headroom);
    QFETCH(QString, failure);

    constexpr qint64 size = 96LL * 1024 * 1024;
    const QString path = m_dir->filePath(QStringLiteral("big.json"));
    {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One line is 1023 blanks and a line feed, 1024 bytes, so 98,304 writes make up the 96
        // MiB. The test itself never holds the whole file in memory. The enclosing block closes
        // the file before it is imported.
        const QByteArray line = QByteArray(1023, ' ') + '\n';
        for (qint64 written = 0; written < size; written += line.size())
            QVERIFY(big.write(line) == line.size());
    }
    // Declared outside the block, so the result outlives the limit and the checks run after the
    // limit object is gone.
    FileImport::Result result;
    {
        const AddressSpaceLimit limit(headroom);
        // Without a limit in force, the 16 MB row would test nothing, so this is checked before
        // the import starts.
        QVERIFY(limit.applied());
        result = await(FileImport::read(path));
    }
    QCOMPARE(result.fileName, QStringLiteral("big.json"));
    if (failure.isEmpty()) {
        QCOMPARE(result.failure, std::optional<QString>());
        QCOMPARE(result.bytes.size(), size);
        return;
    }
    QCOMPARE(result.failure, std::optional<QString>(failure));
    // A failed import hands over no partial contents beside its message.
    QVERIFY(result.bytes.isEmpty());
    // The next import is read as ever.
    const QString small = m_dir->filePath(QStringLiteral("small.json"));
    QVERIFY(writeFile(small, "{}"));
    QCOMPARE(await(FileImport::read(small)).bytes, QByteArray("{}"));
}

void tst_FileInterchange::exportReplacesWhatStandsAtTheName_data()
{
    QTest::addColumn<QString>("standing");

    QTest::newRow("nothing") << "nothing";
    QTest::newRow("an older export") << "file";
    QTest::newRow("link to a file in another folder") << "link";
    QTest::newRow("link to nothing") << "dangling link";
    QTest::newRow("link to a folder") << "folder link";
}

// Whatever stands at the chosen name is replaced by the export itself; a link's target, in
// another folder, is never written or created.
void tst_FileInterchange::exportReplacesWhatStandsAtTheName()
{
    QFETCH(QString, standing);
    const QString path = m_dir->filePath(QStringLiteral("export.json"));
    const QByteArray bytes = "{\n    \"exported\": true\n}\n";
    // Filled only in the row with a link to a file. In the other rows targetPath stays empty, and
    // the checks on the target are skipped.
    HostileFiles::PlantedLink planted;
    QString danglingTarget;
    if (standing == QLatin1String("file")) {
        QVERIFY(writeFile(path, "older"));
    } else if (standing == QLatin1String("link")) {
        planted = HostileFiles::plantLink(m_dir->path(), QStringLiteral("export.json"));
    } else if (standing == QLatin1String("dangling link")) {
        danglingTarget = m_dir->filePath(QStringLiteral("elsewhere/created.json"));
        // The folder for the missing target has to exist. Otherwise a write through the link would
        // fail for want of a folder, and the check that nothing was created there would pass for
        // the wrong reason.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(danglingTarget, path));
    } else if (standing == QLatin1String("folder link")) {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
        // Only the link is replaced and the folder behind it stays. A real folder at the name is a
        // failure instead, as the rows for failed exports show.
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), path));
    }

    QCOMPARE(await(FileExport::write(path, bytes)), std::optional<QString>());
    QCOMPARE(HostileFiles::regularFileBytes(path), bytes);
    if (!planted.targetPath.isEmpty())
        QVERIFY2(planted.targetDamage().isEmpty(), qPrintable(planted.targetDamage()));
    if (!danglingTarget.isEmpty())
        QVERIFY2(!QFile::exists(danglingTarget), "the export created the link's target");
    // Nothing else is left in the folder: no temporary file.
    QStringList expected{QStringLiteral("export.json")};
    // The three link rows also have the folder their link points to, so they expect elsewhere and
    // export.json; the other two expect export.json alone.
    if (standing != QLatin1String("nothing") && standing != QLatin1String("file"))
        expected.append(QStringLiteral("elsewhere"));
    expected.sort();
    QCOMPARE(entries(m_dir->path()), expected);
    if (!planted.targetPath.isEmpty() || standing == QLatin1String("folder link"))
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("elsewhere"))).isDir());
}

// A new export gets the usual permissions of new files; one that replaces a file keeps that
// file's permissions.
void tst_FileInterchange::exportPermissions()
{
    // The umask belongs to the whole process. It is fixed at 022 so that a new file comes to 0666
    // without those bits, 0644, whatever the caller's setting. The scope guard restores it even
    // when a failed check returns early.
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    const QString fresh = m_dir->filePath(QStringLiteral("fresh.csv"));
    QCOMPARE(await(FileExport::write(fresh, "a,b\n")), std::optional<QString>());
    QCOMPARE(modeOf(fresh), 0644);

    const QString kept = m_dir->filePath(QStringLiteral("kept.csv"));
    QVERIFY(writeFile(kept, "old"));
    // 0640 differs from the 0644 a new file gets under this mask, so the check below can tell kept
    // permissions from fresh ones.
    QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0640) == 0);
    QCOMPARE(await(FileExport::write(kept, "a,b\n")), std::optional<QString>());
    QCOMPARE(modeOf(kept), 0640);
}

void tst_FileInterchange::exportFailuresNameTheFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("failure");

    // The message gives the file's name without its folders, followed by the system's reason. The
    // missing folders are not created either: the listing after the export would show them.
    QTest::newRow("folder that does not exist")
        << "missing/folder/out.json"
        << "\"out.json\" could not be written: No such file or directory";
    QTest::newRow("a folder stands at the name")
        << "taken.json"
        << "\"taken.json\" could not be written: Is a directory";
}

// A failed export leaves what stood there as it was and nothing beside it.
void tst_FileInterchange::exportFailuresNameTheFile()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, failure);
    // The folder is made for both rows, so one expected listing serves both. In the first row it
    // is simply a bystander that has to stay as it was.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("taken.json"))));
    QCOMPARE(await(FileExport::write(m_dir->filePath(relativePath), "{}")),
             std::optional<QString>(failure));
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("taken.json")});
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("taken.json"))).isDir());
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("taken.json"))), QStringList());
}

// A cancelled panel and a failed write are different results: the first gives no Saved at all, the
// second a Saved whose failure is set.
void tst_FileInterchange::exportThroughTheSavePanel()
{
    ScriptedFilePanelPresenter panels;
    QCOMPARE(await(FileExport::writeWithSavePanel(&panels, QStringLiteral("spy-21d.csv"),
                                                  QStringLiteral("CSV (*.csv)"), "a\n")),
             std::optional<FileExport::Saved>());
    // The suggested name goes to the panel only. After the cancelled request the folder is still
    // empty, so nothing was written under that name.
    QCOMPARE(panels.suggestedNames, QStringList{QStringLiteral("spy-21d.csv")});
    QCOMPARE(entries(m_dir->path()), QStringList());

    panels.saveAnswer = m_dir->filePath(QStringLiteral("chosen.csv"));
    const std::optional<FileExport::Saved> saved = await(FileExport::writeWithSavePanel(
        &panels, QStringLiteral("spy-21d.csv"), QStringLiteral("CSV (*.csv)"), "a\n"));
    QVERIFY(saved);
    // The name reported is the one chosen in the panel, not the suggested spy-21d.csv.
    QCOMPARE(saved->fileName, QStringLiteral("chosen.csv"));
    QCOMPARE(saved->failure, std::optional<QString>());
    QCOMPARE(HostileFiles::regularFileBytes(*panels.saveAnswer), QByteArray("a\n"));
}

// The write waits for a worker thread while every worker is held: the export has returned to
// the window's loop, which keeps turning, and the file follows once a worker is free.
void tst_FileInterchange::exportLeavesTheWindowsLoopRunning()
{
    OffThread::Workers& workers = OffThread::Workers::shared();
    const int held = workers.maximumThreads();
    QSemaphore release;
    // One blocking job per thread the pool may have. One fewer would leave a worker free to carry
    // out the write straight away.
    for (int i = 0; i < held; ++i)
        workers.post([&release] { release.acquire(); });
    // The blocking jobs use the semaphore by reference, so they must have ended before it is
    // destroyed, also when a check below returns early. After the normal release further down,
    // this one only adds permits nobody takes.
    const auto releaseWorkers = qScopeGuard([&] {
        release.release(held);
        workers.waitUntilIdle();
    });
    // Posting a job does not mean it has started. The write may only begin once every worker is
    // known to be held, or it could slip in ahead.
    QTRY_COMPARE(workers.counts().busy, held);

    const QString path = m_dir->filePath(QStringLiteral("held.json"));
    // A QCoro task starts running when it is called, so the write is already under way here and
    // waiting for a worker.
    QCoro::Task<std::optional<QString>> writing = FileExport::write(path, "{}\n");
    bool turned = false;
    // A timer of zero fires only when control is back in the event loop, so the flag shows that
    // the export does not block this thread.
    QTimer::singleShot(0, this, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    // Checked while the workers are still held: the loop has turned, yet the task is unfinished
    // and no file stands at the name.
    QVERIFY(!writing.isReady());
    QVERIFY(!QFile::exists(path));

    // Lets all the blocking jobs go, which frees the workers to take up the write. Awaiting the
    // task before this line would never end.
    release.release(held);
    QCOMPARE(await(std::move(writing)), std::optional<QString>());
    QCOMPARE(HostileFiles::regularFileBytes(path), QByteArray("{}\n"));
}

QTEST_GUILESS_MAIN(tst_FileInterchange)
#include "tst_FileInterchange.moc"
