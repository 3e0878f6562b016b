// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryExport.h"

#include <QFile>
#include <QSaveFile>

namespace ubrin::history {

// Copies source in blocks of 1 MiB into a QSaveFile, which writes to a temporary file and replaces
// target at commit(). Each early return leaves without committing, so the partial copy is
// discarded.
std::optional<QString> exportHistory(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Lecture de %1 impossible : %2").arg(source, in.errorString());
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return QStringLiteral("Écriture de %1 impossible : %2").arg(target, out.errorString());
    }
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        if (out.write(block) != block.size()) {
            return QStringLiteral("Écriture de %1 impossible : %2").arg(target, out.errorString());
        }
    }
    // read() returns an empty block both at the end and on an error; checking before commit()
    // keeps a truncated copy from replacing target.
    if (in.error() != QFileDevice::NoError) {
        return QStringLiteral("Lecture de %1 impossible : %2").arg(source, in.errorString());
    }
    if (!out.commit()) {
        return QStringLiteral("Écriture de %1 impossible : %2").arg(target, out.errorString());
    }
    return std::nullopt;
}

} // namespace ubrin::history
