// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormInRecor.h"
#include "LazyWindow.h"
#include "RecordsAccess.h"
#include "RecordsFile.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace ubrin {

/// The record entry: how a new best time gets into the records. Holds the records file as the
/// main window sees it, and the dialog that asks for the name that goes with the time.
class RecordEntry final : public RecordsAccess
{
public:
    struct Setup
    {
        /// Disabled while the dialog asks for a name; the dialog places itself from its corner.
        QWidget *mainWindow = nullptr;
        /// The mode text stored with a new record ("Rapide" or "Réelle").
        std::function<QString()> modeTest;
        /// The date stored with a new record.
        std::function<QDate()> today = &QDate::currentDate;
        /// Opened as given at each use: a relative path follows the current directory.
        QString filePath = QString::fromUtf16(defaultRecordsFileName);
        /// Receives the shown texts of ranks 1 to 5 (the records window's labels).
        RecordsFile::ShownTextsSink showTexts;
    };

    explicit RecordEntry(Setup setup);
    RecordEntry(const RecordEntry &) = delete;
    RecordEntry &operator=(const RecordEntry &) = delete;

    std::optional<double> rank5LoadedTime() const override;
    void load_Record() override;
    bool isRecordDialogVisible() override;
    void App_FormInRecor(double delaiRecord) override;

    /// Makes the shown texts and hands them on; the Records menu calls it before showing them.
    void record_Valeur();

    const RecordTable &table() const { return m_file.table(); }
    /// The time that the next confirmed name stores.
    double delai_record() const { return m_delaiRecord; }
    /// The dialog when it is loaded, or null; never loads it.
    FormInRecor *loadedDialog() const { return m_dialog.loaded(); }

private:
    /// OK with a name: store the pending time under it, or say why it could not be.
    void confirmName(const QString &name);

    QPointer<QWidget> m_mainWindow;
    std::function<QString()> m_modeTest;
    std::function<QDate()> m_today;
    RecordsFile m_file;
    double m_delaiRecord = 0.0;
    LazyWindow<FormInRecor> m_dialog;
};

} // namespace ubrin
