// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyTyping.h"
#include "MessageBox.h"
#include "RecordEntry.h"
#include "RecordsTestTables.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ubrin;
using namespace ubrin::testing;

// Follows a record from a qualifying time to the bytes on disk, using a real RecordEntry on a file
// in a temporary folder. The usual path is load_Record to fill the table, App_FormInRecor to show
// the dialog for a time, then a typed name and Enter, which save the file, refresh the records
// window and unload the dialog. Mode, date and window texts pass through callbacks set in
// makeEntry, so file contents are predictable and displayed texts can be read from a map. Failed
// saves are made with real file system conditions, not with a substitute for the file.
class TestRecordEntry : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstLoadFillsTheTableAndTheRecordsWindow();
    void visibilityQueryLoadsTheDialogHiddenAndPlacesIt();
    void aQualifyingTimeIsStoredUnderTheTypedName_data();
    void aQualifyingTimeIsStoredUnderTheTypedName();
    void emptyNameKeepsTheDialogOpen();
    void failedSaveKeepsTheNameForAnotherTry();
    void saveThatKeepsFailingCanBeGivenUp();
    void plainCopyIsKeptAsideAndTheUserTold();

private:
    void makeEntry(const QString &path);
    // Null while no dialog is loaded. A successful save unloads it, so the tests ask again after
    // each step and keep no pointer.
    FormInRecor *dialog() const { return m_entry->loadedDialog(); }
    QLineEdit *nameBox() const
    {
        return dialog() ? dialog()->findChild<QLineEdit *>(QStringLiteral("Text1")) : nullptr;
    }
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }

    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<RecordEntry> m_entry;
    QString m_mode;
    QStringList m_messages;
    // The texts last sent to the records window, by rank from 1 to 5.
    QMap<int, ShownTexts> m_recordsWindow;
};

namespace {
const QDate today(2024, 3, 7);
// One line of the default table: name, time, empty date and empty mode. Five of them are on disk
// before any record has been saved.
const QByteArray defaultLine("\"...\",5,\"\",\r\n");
} // namespace

void TestRecordEntry::init()
{
    QLocale::setDefault(QLocale::c());
    m_messages.clear();
    m_recordsWindow.clear();
    m_mode = QStringLiteral("Rapide");
    setMessageBoxHandlerForTesting([this](const QString &text) { m_messages << text; });
    // A new folder for each test and each data row, so no records file is carried over from one to
    // the next.
    m_dir.emplace();
    m_main = std::make_unique<QWidget>();
    m_main->setGeometry(200, 150, 300, 200);
    m_main->show();
    // Building the entry does not create the file yet, which lets tests put a link or a file of
    // their own at this path before load_Record.
    makeEntry(recordsPath());
}

// Also called by a test that needs another path; it then replaces the entry made in init.
void TestRecordEntry::makeEntry(const QString &path)
{
    RecordEntry::Setup setup;
    setup.mainWindow = m_main.get();
    // Asked for when needed, not copied here, so a test can still change m_mode after the entry is
    // built.
    setup.modeTest = [this] { return m_mode; };
    setup.today = [] { return today; };
    setup.filePath = path;
    setup.showTexts = [this](int rank, const ShownTexts &texts) { m_recordsWindow[rank] = texts; };
    m_entry = std::make_unique<RecordEntry>(std::move(setup));
}

void TestRecordEntry::cleanup()
{
    // The entry goes first: it holds a plain pointer to the main window and works on a file in the
    // folder, which is deleted with m_dir.
    m_entry.reset();
    m_main.reset();
    m_dir.reset();
    setMessageBoxHandlerForTesting({});
}

void TestRecordEntry::firstLoadFillsTheTableAndTheRecordsWindow()
{
    // An empty value means that no table is loaded, which is different from a time of 0.
    QCOMPARE(m_entry->rank5LoadedTime(), std::optional<double>()); // nothing read yet
    m_entry->load_Record();
    QCOMPARE(m_entry->rank5LoadedTime(), std::optional<double>(5.0));
    QCOMPARE(m_recordsWindow.size(), 5);
    QCOMPARE(m_recordsWindow.value(1),
             (ShownTexts{QStringLiteral("5.000"), QStringLiteral("..."), QString(), QString()}));

    // The Records menu refreshes the labels from the table as it is.
    m_recordsWindow.clear();
    m_entry->record_Valeur();
    QCOMPARE(m_recordsWindow.size(), 5);
    QVERIFY(!dialog()); // none of this loads the dialog
}

void TestRecordEntry::visibilityQueryLoadsTheDialogHiddenAndPlacesIt()
{
    m_entry->load_Record();
    // The question itself loads the dialog, hidden, and thereby fixes its position.
    QVERIFY(!m_entry->isRecordDialogVisible());
    QVERIFY(dialog());
    QVERIFY(!dialog()->isVisible());
    const QPoint placed = m_main->frameGeometry().topLeft() + QPoint(80, 27);
    QCOMPARE(dialog()->pos(), placed);

    // The place is fixed at the load: moving the main window afterwards does not move it.
    m_main->move(20, 30);
    QVERIFY(!m_entry->isRecordDialogVisible());
    m_entry->App_FormInRecor(1.25);
    QVERIFY(m_entry->isRecordDialogVisible());
    QCOMPARE(dialog()->pos(), placed);
    // The dialog has no parent window, so blocking the main window while a name is awaited is done
    // by disabling it.
    QVERIFY(!m_main->isEnabled());
    QCOMPARE(m_entry->delai_record(), 1.25);
}

void TestRecordEntry::aQualifyingTimeIsStoredUnderTheTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("firstLine");
    // The file holds é as the single byte E9. The literal is split after the second one because a
    // hex escape takes in every hex digit that follows, and the e of elle is one.
    QTest::newRow("a name") << QStringLiteral("Zoé") << QStringLiteral("Réelle")
                            << QByteArray("\"Zo\xE9\",1.25,#2024-03-07#,\"R\xE9"
                                          "elle\"\r\n");
    QTest::newRow("one blank") << QStringLiteral(" ") << QStringLiteral("Rapide")
                               << QByteArray("\" \",1.25,#2024-03-07#,\"Rapide\"\r\n");
    // The M is refused on typing, so the stored name ends at L.
    QTest::newRow("twelve characters, a 13th refused")
        << QStringLiteral("ABCDEFGHIJKLM") << QStringLiteral("Rapide")
        << QByteArray("\"ABCDEFGHIJKL\",1.25,#2024-03-07#,\"Rapide\"\r\n");
}

void TestRecordEntry::aQualifyingTimeIsStoredUnderTheTypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, mode);
    QFETCH(QByteArray, firstLine);
    m_mode = mode;
    m_entry->load_Record();
    // Called for its side effect, loading the hidden dialog, as happens before a record is
    // announced.
    m_entry->isRecordDialogVisible();
    m_entry->App_FormInRecor(1.25);
    // Reloading the table must not disturb the dialog or its pending 1.25, which is still stored
    // below.
    m_entry->load_Record(); // the controller's return to idle, with the dialog up

    typeText(nameBox(), typed);
    QTest::keyClick(nameBox(), Qt::Key_Return);

    QVERIFY(m_messages.isEmpty());
    // 1.25 beats 5, so it takes rank 1, the defaults move down one place and the last drops out:
    // one new line and four default ones.
    QCOMPARE(plainContentOf(recordsPath()), firstLine + defaultLine.repeated(4));
    QVERIFY(m_main->isEnabled());
    QVERIFY(!dialog()); // unloaded
    QCOMPARE(m_entry->table().rank(1).loadedTime, std::optional<double>(1.25));
    // The window shows three decimals, 1.250, where the file has 1.25.
    QCOMPARE(m_recordsWindow.value(1).time, QStringLiteral("1.250"));

    // The next dialog starts empty.
    QVERIFY(!m_entry->isRecordDialogVisible());
    QVERIFY(nameBox()->text().isEmpty());
}

void TestRecordEntry::emptyNameKeepsTheDialogOpen()
{
    m_entry->load_Record();
    m_entry->App_FormInRecor(2.0);
    QTest::mouseClick(dialog()->findChild<QPushButton *>(QStringLiteral("Command1")),
                      Qt::LeftButton);
    QCOMPARE(m_messages, QStringList{QStringLiteral("Un charactere minimum SVP")});
    QVERIFY(m_entry->isRecordDialogVisible());
    QVERIFY(!m_main->isEnabled());
    // Refusing the empty name must leave the file untouched, still the five default lines.
    QCOMPARE(plainContentOf(recordsPath()), defaultLine.repeated(5));

    typeText(nameBox(), QStringLiteral("Lu"));
    QTest::keyClick(nameBox(), Qt::Key_Return);
    // A whole number of seconds is written without decimals, 2.0 as 2.
    QVERIFY(plainContentOf(recordsPath()).startsWith("\"Lu\",2,"));
    QVERIFY(!m_entry->isRecordDialogVisible());
}

void TestRecordEntry::failedSaveKeepsTheNameForAnotherTry()
{
    // The records live in a folder that goes away while the dialog is up.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("data")));
    const QString path = dir.filePath(QStringLiteral("data/UbrinDta"));
    // The entry from init points at the folder itself; this one works inside data, which can be
    // renamed away.
    makeEntry(path);
    m_entry->load_Record();
    m_entry->App_FormInRecor(0.5);
    typeText(nameBox(), QStringLiteral("Zoé"));
    // Renaming keeps the file intact, so undoing it later lets the same save succeed.
    QVERIFY(dir.rename(QStringLiteral("data"), QStringLiteral("gone")));

    QTest::keyClick(nameBox(), Qt::Key_Return);

    QCOMPARE(m_messages.size(), 1);
    // The message has to name the file, so that the user knows which place to put right.
    QVERIFY2(m_messages.first().contains(path), qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().startsWith(QStringLiteral("Le record n'a pas pu être enregistré")),
             qPrintable(m_messages.first()));
    QVERIFY(m_entry->isRecordDialogVisible());
    QCOMPARE(nameBox()->text(), QStringLiteral("Zoé"));
    // Enabled, so that closing it still ends the program.
    QVERIFY(m_main->isEnabled());
    QCOMPARE(m_entry->rank5LoadedTime(), std::optional<double>(5.0));

    QVERIFY(dir.rename(QStringLiteral("gone"), QStringLiteral("data")));
    QTest::keyClick(nameBox(), Qt::Key_Return);
    // Still the single message from the first try: the second one succeeds silently.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(!m_entry->isRecordDialogVisible());
    QVERIFY(m_main->isEnabled());
    // A default line comes directly after Zoé, which shows that the failed try did not leave the
    // record in the table to be inserted twice.
    QVERIFY(
        plainContentOf(path).startsWith("\"Zo\xE9\",0.5,#2024-03-07#,\"Rapide\"\r\n\"...\",5,"));
}

void TestRecordEntry::saveThatKeepsFailingCanBeGivenUp()
{
    // A link to a file on a disk that is not there: every save fails.
    const QString target = m_dir->filePath(QStringLiteral("disque/UbrinDta"));
    // The link itself can be made although its target's folder does not exist; symlink() returns 0
    // on success.
    QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                       QFile::encodeName(recordsPath()).constData()),
             0);
    m_entry->load_Record();
    // A file that cannot be reached still gives the default table, so play goes on and 0.5
    // qualifies.
    QCOMPARE(m_entry->rank5LoadedTime(), std::optional<double>(5.0));
    m_entry->App_FormInRecor(0.5);
    // Before any failure only OK leaves the dialog.
    QVERIFY(!dialog()->close());
    QVERIFY(m_entry->isRecordDialogVisible());

    typeText(nameBox(), QStringLiteral("Zoé"));
    QTest::keyClick(nameBox(), Qt::Key_Return);
    QTest::keyClick(nameBox(), Qt::Key_Return);
    QCOMPARE(m_messages.size(), 2);
    // The message names the link's target, the place that really fails, and from here on tells the
    // user about giving up.
    QVERIFY2(m_messages.last().contains(target) && m_messages.last().contains(u"abandonner"),
             qPrintable(m_messages.last()));
    QVERIFY(m_main->isEnabled());
    QVERIFY(m_entry->isRecordDialogVisible());

    // The window manager's close now gives the record up.
    QVERIFY(dialog()->close());
    QVERIFY(!dialog());
    QVERIFY(!m_entry->isRecordDialogVisible());
    // Neither saving nor giving up may replace the link with an ordinary file or create the
    // target.
    QVERIFY(QFileInfo(recordsPath()).isSymLink());
    QVERIFY(!QFileInfo::exists(target));

    // The next record starts afresh.
    m_entry->App_FormInRecor(0.25);
    QVERIFY(nameBox()->text().isEmpty());
    // The permission to close ends with the dialog that had the failure; a new one refuses again
    // until its own save fails.
    QVERIFY(!dialog()->close());
}

void TestRecordEntry::plainCopyIsKeptAsideAndTheUserTold()
{
    const QByteArray plain = "\"Lu\",1.5,#2020-01-01#,\"Rapide\"\r\n" + defaultLine.repeated(4);
    QFile file(recordsPath());
    // Written as plain text, unlike what the entry saves, and placed here before the first load.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plain) == plain.size());
    file.close();
    m_entry->load_Record();
    // The plain table is still read, so Lu's record counts in the ranking.
    QCOMPARE(m_recordsWindow.value(1).name, QStringLiteral("Lu"));

    m_entry->App_FormInRecor(0.5);
    typeText(nameBox(), QStringLiteral("Zoé"));
    QTest::keyClick(nameBox(), Qt::Key_Return);
    QVERIFY(!m_entry->isRecordDialogVisible());
    const QString aside = recordsPath() + u".illisible";
    // Saving succeeded, so the one message is the notice that names the copy set aside.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(aside), qPrintable(m_messages.first()));
    // 0.5 beats 1.5: the new record goes above Lu, whose line survives the change of format.
    QVERIFY(plainContentOf(recordsPath())
                .startsWith("\"Zo\xE9\",0.5,#2024-03-07#,\"Rapide\"\r\n"
                            "\"Lu\",1.5,"));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Read raw, without plainContentOf: the copy must match the user's file byte for byte.
    QCOMPARE(kept.readAll(), plain);
}

QTEST_MAIN(TestRecordEntry)
#include "tst_recordentry.moc"
