// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailHandler.h"
#include "MailLink.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;
using namespace Qt::StringLiterals;

// Checks that an address, whatever characters it holds, ends up as nothing but the path of a
// mailto link, and that the link reaches the handler registered with the desktop services. No test
// needs a real mail program: a MailHandler object takes the links, and a small script answers for
// xdg-mime.
class TestMailLink : public QObject
{
    Q_OBJECT
private slots:
    void addressIsOnlyTheMailtoPath_data();
    void addressIsOnlyTheMailtoPath();
    void pathWithoutAuthorityIsRefused();
    void desktopHandlerReceivesTheLink();
    void noMailProgramIsKnownBeforeAnythingStarts_data();
    void noMailProgramIsKnownBeforeAnythingStarts();
};

// Each row pairs an address with the exact bytes of its link. Characters that would end the path
// or be decoded again are escaped, while others such as the semicolon stay as they are.
void TestMailLink::addressIsOnlyTheMailtoPath_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << u"support@ubrin-test.example"_s
                           << QByteArray("mailto:support@ubrin-test.example");
    QTest::newRow("shell command")
        << u"a@b.c; touch /tmp/x"_s << QByteArray("mailto:a@b.c;%20touch%20/tmp/x");
    QTest::newRow("substitution") << u"$(touch /tmp/x)@b.c"_s
                                  << QByteArray("mailto:$(touch%20/tmp/x)@b.c");
    QTest::newRow("quotes") << u"a\"b'c@d.e"_s << QByteArray("mailto:a%22b'c@d.e");
    QTest::newRow("blanks") << u" a b @c.d "_s << QByteArray("mailto:%20a%20b%20@c.d%20");
    QTest::newRow("file scheme") << u"file:///etc/passwd"_s
                                 << QByteArray("mailto:file:///etc/passwd");
    // Left bare, the question mark would start a query, and attach would become a header field of
    // the mail instead of part of the address.
    QTest::newRow("query") << u"a@b.c?attach=/etc/passwd"_s
                           << QByteArray("mailto:a@b.c%3Fattach=/etc/passwd");
    QTest::newRow("fragment") << u"a@b.c#x"_s << QByteArray("mailto:a@b.c%23x");
    // The line break becomes %0A, so the text after it stays in the path.
    QTest::newRow("header") << u"a@b.c\nBcc: x@y.z"_s << QByteArray("mailto:a@b.c%0ABcc:%20x@y.z");
    // The percent sign itself is escaped. Otherwise %41 would be decoded to the letter A and the
    // path would no longer equal the address.
    QTest::newRow("percent") << u"%41@b.c"_s << QByteArray("mailto:%2541@b.c");
}

void TestMailLink::addressIsOnlyTheMailtoPath()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, encoded);
    const QUrl url = mailtoUrl(address);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), u"mailto"_s);
    // path() decodes fully by default, so this checks the round trip, while the encoded form below
    // pins what is handed over.
    QCOMPARE(url.path(), address);
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QVERIFY(url.host().isEmpty());
    QCOMPARE(url.toEncoded(), encoded);
}

void TestMailLink::pathWithoutAuthorityIsRefused()
{
    // "mailto://host/x" would name a host: such a link is not valid and must not be opened.
    QVERIFY(!mailtoUrl(u"//evil.example/x"_s).isValid());
}

void TestMailLink::desktopHandlerReceivesTheLink()
{
    MailHandler handler;
    // Qt calls the slot by its name on this object in place of launching a program for the scheme.
    QDesktopServices::setUrlHandler(u"mailto"_s, &handler, "open");
    const QUrl url = mailtoUrl(u"a@b.c; touch /tmp/x"_s);
    QVERIFY(openWithDesktop(url));
    QDesktopServices::unsetUrlHandler(u"mailto"_s);
    QCOMPARE(handler.opened, QList<QUrl>{url});
}

void TestMailLink::noMailProgramIsKnownBeforeAnythingStarts_data()
{
    QTest::addColumn<QByteArray>("handler");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a mail program") << QByteArray("thunderbird.desktop") << true;
    QTest::newRow("none") << QByteArray() << false;
}

// Runs the real lookup against a fake xdg-mime and checks both answers: whether opening is
// reported as started, and whether the link was passed on at all.
void TestMailLink::noMailProgramIsKnownBeforeAnythingStarts()
{
    QFETCH(QByteArray, handler);
    QFETCH(bool, opened);
    // A stand-in for xdg-mime, first on the path, that knows the one association asked for.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile script(bin.filePath(u"xdg-mime"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script prints the handler only when its arguments are exactly this query. Asked anything
    // else, it prints nothing and fails.
    script.write("#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/mailto\" ] && echo " +
                 handler + "\n");
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    MailHandler desktop;
    QDesktopServices::setUrlHandler(u"mailto"_s, &desktop, "open");
    const bool started = openMailWithDesktop(mailtoUrl(u"aide@example.org"_s));
    QDesktopServices::unsetUrlHandler(u"mailto"_s);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the later tests with the altered path.
    qputenv("PATH", path);
    QCOMPARE(started, opened);
    QCOMPARE(desktop.opened.size(), opened ? 1 : 0);
}

QTEST_MAIN(TestMailLink)
#include "tst_maillink.moc"
