#include "DesignFonts.h"
#include "Form1.h"
#include "ProgramEnd.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyle>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ubrin-test"));
    QApplication::setApplicationVersion(QStringLiteral(UBRIN_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Ubrin"));
    QGuiApplication::setDesktopFileName(QStringLiteral(UBRIN_APP_ID));
    // Every window is laid out for this font, message boxes and the name dialog included.
    QApplication::setFont(ubrin::msSansSerif(8.25));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test de réflexes au millième de seconde : appuyez au bip."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    ubrin::SingleInstance instance;
    ubrin::atProgramEnd([&instance] { instance.release(); });

    ubrin::Form1 window(ubrin::Form1::Dependencies{.instance = &instance});
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    const int status = app.exec();
    ubrin::endProgramNow(status);
}
