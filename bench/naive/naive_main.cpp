// The program as it is, but with its beep played the naive way (QSoundEffectToneOutput): the
// baseline of the benchmarks, never installed.

#include "Form1.h"
#include "ProgramEnd.h"
#include "QSoundEffectToneOutput.h"
#include "SingleInstance.h"
#include "TestClock.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ubrin Test"));
    QApplication::setOrganizationName(QStringLiteral("Ubrin"));

    ubrin::SingleInstance instance;
    ubrin::atProgramEnd([&instance] { instance.release(); });

    ubrin::SystemTestClock clock;
    ubrin::bench::QSoundEffectToneOutput tone(clock);
    ubrin::Form1 window(
        ubrin::Form1::Dependencies{.clock = &clock, .tone = &tone, .instance = &instance});
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    const int status = app.exec();
    ubrin::endProgramNow(status);
}
