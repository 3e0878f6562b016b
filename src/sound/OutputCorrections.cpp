// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCorrections.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

namespace ubrin {

namespace {

// A device's name may hold characters QSettings gives a meaning to ('/' makes a group).
QString groupOf(const QString &key)
{
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing: key "a/b" gives
    // "sorties/a%2Fb", one group level. all() decodes the names again, so the two must change
    // together.
    return QStringLiteral("sorties/") + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

} // namespace

OutputCorrections::OutputCorrections(QString path)
    : m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
}

QString OutputCorrections::defaultPath()
{
    // The generic location adds no application name, so programs of the same user with different
    // names resolve to the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ubrin-test/sorties.conf");
}

std::optional<OutputCorrection> OutputCorrections::find(const QString &key) const
{
    // An empty key would name the shared parent group rather than a device's own.
    if (key.isEmpty()) {
        return std::nullopt;
    }
    QSettings file(m_path, QSettings::IniFormat);
    file.beginGroup(groupOf(key));
    bool ok = false;
    // A missing value also leaves ok false, so an unknown device and an unreadable number end the
    // same way. The finite check is needed because "nan" and "inf" convert successfully.
    const double correction = file.value(QStringLiteral("correction_ms")).toDouble(&ok);
    // A value edited by hand into something else is no correction: never apply a guess.
    if (!ok || !std::isfinite(correction)) {
        return std::nullopt;
    }
    // Only the correction decides whether there is a result; a missing detail falls back to 0, an
    // empty text or an invalid date.
    return OutputCorrection{
        .correctionMs = correction,
        .spreadMs = file.value(QStringLiteral("spread_ms")).toDouble(),
        .beeps = file.value(QStringLiteral("beeps")).toInt(),
        .description = file.value(QStringLiteral("description")).toString(),
        .measuredAt = QDateTime::fromString(file.value(QStringLiteral("measured_at")).toString(),
                                            Qt::ISODateWithMs),
    };
}

std::map<QString, double> OutputCorrections::all() const
{
    QSettings file(m_path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("sorties"));
    std::map<QString, double> corrections;
    for (const QString &group : file.childGroups()) {
        const QString key = QUrl::fromPercentEncoding(group.toLatin1());
        // find() opens the file itself from the root, so the group begun here does not shift its
        // lookup. Entries it rejects are left out.
        if (const std::optional<OutputCorrection> found = find(key)) {
            corrections[key] = found->correctionMs;
        }
    }
    return corrections;
}

bool OutputCorrections::store(const QString &key, const OutputCorrection &correction)
{
    QSettings file(m_path, QSettings::IniFormat);
    file.beginGroup(groupOf(key));
    file.setValue(QStringLiteral("correction_ms"), correction.correctionMs);
    file.setValue(QStringLiteral("spread_ms"), correction.spreadMs);
    file.setValue(QStringLiteral("beeps"), correction.beeps);
    file.setValue(QStringLiteral("description"), correction.description);
    file.setValue(QStringLiteral("measured_at"), correction.measuredAt.toString(Qt::ISODateWithMs));
    file.endGroup();
    // Writes now instead of at some later point, so that the status below covers this write.
    file.sync();
    return file.status() == QSettings::NoError;
}

bool OutputCorrections::forget(const QString &key)
{
    QSettings file(m_path, QSettings::IniFormat);
    const QString group = groupOf(key);
    // Tests the one value find() cannot do without.
    if (!file.contains(group + QStringLiteral("/correction_ms"))) {
        return false;
    }
    // Removing a group's name removes every value under it.
    file.remove(group);
    file.sync();
    return file.status() == QSettings::NoError;
}

} // namespace ubrin
