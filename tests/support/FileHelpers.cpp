// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHelpers.h"

#include <QFile>

namespace ubrin::testing {

// Reads and writes whole files for tests, reporting failure through the returned value alone.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileContent(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    // The flush brings out write errors that buffering would hide until closing.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush();
}

} // namespace ubrin::testing
