#include "RecordsFileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ubrin {

RecordsFileHead readRecordsFileHead(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return {RecordsFileHead::State::Missing, {}};
    }
    // A directory, a pipe or a device is not a records file, and a pipe would block the open.
    if (!info.isFile()) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    QByteArray bytes = file.read(maxRecordsFileRead);
    if (file.error() != QFileDevice::NoError) {
        return {RecordsFileHead::State::Unreadable, {}};
    }
    return {RecordsFileHead::State::Read, std::move(bytes)};
}

SaveOutcome writeRecordsFileAtomically(const QString &path, QByteArrayView bytes)
{
    SaveOutcome outcome;
    outcome.filePath = QFileInfo(path).absoluteFilePath();
    QSaveFile file(path);
    // Writing in place when no new file can be made beside the old one would risk the records.
    file.setDirectWriteFallback(false);
    const auto fail = [&file, &outcome](SaveOutcome::Failure failure) {
        outcome.failure = failure;
        outcome.detail = file.errorString();
        file.cancelWriting();
        return outcome;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(SaveOutcome::Failure::Create);
    }
    // commit() can succeed after a short write, replacing the old file with a cut one: check
    // every step before it.
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        return fail(SaveOutcome::Failure::Write);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        return fail(SaveOutcome::Failure::Write);
    }
    if (!file.commit()) {
        outcome.failure = file.error() == QFileDevice::RenameError ? SaveOutcome::Failure::Replace
                                                                   : SaveOutcome::Failure::Write;
        outcome.detail = file.errorString();
    }
    return outcome;
}

QString saveFailureMessage(const SaveOutcome &outcome)
{
    QString reason;
    switch (outcome.failure) {
    case SaveOutcome::Failure::None:
        return {};
    case SaveOutcome::Failure::Create:
        reason = QStringLiteral("impossible de créer le fichier dans ce dossier");
        break;
    case SaveOutcome::Failure::Write:
        reason = QStringLiteral("l'écriture est restée incomplète (disque plein ?)");
        break;
    case SaveOutcome::Failure::Replace:
        reason = QStringLiteral("impossible de remplacer l'ancien fichier");
        break;
    }
    const QString detail = outcome.detail.isEmpty() ? QString() : u" (" + outcome.detail + u')';
    return u"Le record n'a pas pu être enregistré dans le fichier « " + outcome.filePath +
           u" » : " + reason + detail + u".\nLes records déjà enregistrés n'ont pas changé. " +
           u"Corrigez le problème puis appuyez de nouveau sur OK.";
}

} // namespace ubrin
