// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "AttemptLog.h"
#include "CalibrationCommand.h"
#include "HistoryReader.h"
#include "StatsReport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace ubrin {

void speakFrench()
{
    static QTranslator qtFrench;
    static const bool loaded =
        qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed in each application object in turn: the terminal's, then the window's.
    if (loaded) {
        QCoreApplication::installTranslator(&qtFrench);
    }
}

namespace {

/// The periods --stats knows, by the word given to --periode.
std::optional<history::PeriodChoice> periodOfWord(const QString &word, const history::History &read)
{
    using history::Period;
    if (word == QLatin1String("tout")) {
        return history::PeriodChoice{Period::All, 0};
    }
    if (word == QLatin1String("aujourdhui") || word == QStringLiteral("aujourd'hui")) {
        return history::PeriodChoice{Period::Today, 0};
    }
    if (word == QLatin1String("7j")) {
        return history::PeriodChoice{Period::Week, 0};
    }
    if (word == QLatin1String("30j")) {
        return history::PeriodChoice{Period::Month, 0};
    }
    if (word == QLatin1String("session")) {
        // Run from a terminal, the last session is the one the user means.
        const auto last = static_cast<quint32>(read.sessions.size() - 1);
        return history::PeriodChoice{Period::EarlierSession, last};
    }
    return std::nullopt;
}

/// --stats: the figures of the history on standard output, 0; or why there are none on the
/// error output, 1.
int printStatistics(const QString &periodWord)
{
    const QString path = history::defaultHistoryPath();
    const QString shown = QDir::toNativeSeparators(path);
    const history::History read = history::readHistory(path);
    if (read.error) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("L'historique %1 ne peut pas être lu : %2")
                                    .arg(shown, *read.error)));
        return 1;
    }
    const std::optional<history::PeriodChoice> period = periodOfWord(periodWord, read);
    if (!period) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Période inconnue : %1 (tout, aujourdhui, 7j, 30j "
                                               "ou session).")
                                    .arg(periodWord)));
        return 2;
    }
    if (read.attempts.empty()) {
        const QString why = read.found
                                ? QStringLiteral("Aucun essai lisible dans l'historique %1.")
                                : QStringLiteral("Pas encore d'historique : %1 n'existe pas.");
        std::fprintf(stderr, "%s\n", qPrintable(why.arg(shown)));
        return 1;
    }
    const history::StatsReport report = history::reportOf(read, {}, *period, history::localToday());
    std::fputs(history::reportText(report, read, shown, QLocale()).toUtf8().constData(), stdout);
    return 0;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    speakFrench();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Test de réflexes au millième de seconde : appuyez au bip."));
    // Qt's catalogue has no French for its own --help line: said here instead.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Affiche cette aide et quitte."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption stats(
        QStringLiteral("stats"),
        QStringLiteral("Affiche les statistiques de l'historique des essais et quitte."));
    parser.addOption(stats);
    const QCommandLineOption period(
        QStringLiteral("periode"),
        QStringLiteral("Avec --stats : les essais à prendre, tout (par défaut), aujourdhui, 7j, "
                       "30j ou session (la dernière)."),
        QStringLiteral("période"), QStringLiteral("tout"));
    parser.addOption(period);
    const QCommandLineOption calibrate(
        QStringLiteral("calibrer"),
        QStringLiteral("Mesure le délai que la sortie son en cours n'annonce pas (l'entrée par "
                       "défaut, un micro près d'elle, écoute le bip), le garde pour cette sortie "
                       "et quitte."));
    parser.addOption(calibrate);
    const QCommandLineOption forget(
        QStringLiteral("oublier"),
        QStringLiteral("Avec --calibrer : oublie la correction de la sortie son en cours."));
    parser.addOption(forget);
    // Unknown options are left alone rather than refused, hence parse() and not process().
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(forget) && !parser.isSet(calibrate)) {
        std::fputs("ubrin-test : --oublier ne va qu'avec --calibrer.\n", stderr);
        return 2;
    }
    if (parser.isSet(calibrate) && parser.isSet(stats)) {
        std::fputs("ubrin-test : --calibrer et --stats ne vont pas ensemble.\n", stderr);
        return 2;
    }
    if (parser.isSet(calibrate)) {
        return runCalibrationCommand(parser.isSet(forget));
    }
    if (parser.isSet(stats)) {
        return printStatistics(parser.value(period));
    }
    return std::nullopt;
}

} // namespace ubrin
