// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ubrin::testing {

/// The whole content of the file at path, or nothing when it cannot be read.
QByteArray fileContent(const QString &path);

/// Puts exactly bytes in the file at path, creating or emptying it first; whether every byte got
/// there.
bool writeFileContent(const QString &path, QByteArrayView bytes);

} // namespace ubrin::testing
