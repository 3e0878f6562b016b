// Shows one secondary window in a given state and leaves it on screen, for screenshots:
//   ubrin-window-shots records|help|about|about-history
// tools/window-shots.sh runs it under Xvfb and captures each state into docs/.

#include "FormAbout.h"
#include "FormAffRecor.h"
#include "LazyWindow.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QLocale>
#include <QTextStream>
#include <QWidget>

using namespace ubrin;

namespace {

struct Row
{
    const char16_t *time;
    const char16_t *name;
    const char16_t *date;
    const char16_t *mode;
};

constexpr Row sampleRows[] = {
    {u"0,162", u"Jean-Michel", u"14/03/2024", u"Rapide"},
    {u"0,187", u"Sophie", u"02/02/2024", u"Rapide"},
    {u"0,203", u"Lucas", u"28/12/2023", u"Réelle"},
    {u"0,241", u"Élodie", u"11/11/2023", u"Rapide"},
    {u"5,000", u"...", u"", u""},
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("records");

    // Stands in for the main window: the windows centre on it and disable it.
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Ubrin Test"));
    mainWindow.resize(199, 120);
    mainWindow.move(40, 40);

    LazyWindow<FormAffRecor> affRecor([&] { return new FormAffRecor(&mainWindow); });
    LazyWindow<FormAbout> about(
        [&] { return new FormAbout(&mainWindow, [](const QUrl &) { return false; }); });

    if (state == u"records") {
        for (int rank = 1; rank <= FormAffRecor::rankCount; ++rank) {
            const Row &row = sampleRows[rank - 1];
            affRecor.get().setRow(rank, QString::fromUtf16(row.time), QString::fromUtf16(row.name),
                                  QString::fromUtf16(row.date), QString::fromUtf16(row.mode));
        }
        affRecor.get().showRecords();
    } else if (state == u"help") {
        affRecor.get().aff_aide();
    } else if (state == u"about" || state == u"about-history") {
        FormAbout &window = about.show();
        if (state == u"about-history") {
            // Reveal, pause, then a hundred steps by hand: the text part way up.
            window.Frame1_Click();
            window.Text1_Click();
            for (int tick = 0; tick < 100; ++tick) {
                window.TimerDefil_Timer();
            }
        }
    } else {
        QTextStream(stderr) << "unknown state: " << state << '\n';
        return 2;
    }
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return app.exec();
}
