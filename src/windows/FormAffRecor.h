// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ColumnsFrame.h"
#include "FormWindow.h"

#include <QPointer>

#include <array>

class QLabel;
class QTextEdit;

namespace ubrin {

/// The records and help window: the five best times, one rank per row, or the help text over
/// them. The main window stays disabled while it is shown.
///
/// The label arrays nom, temps, Labelmod and date have the elements 1 to 5 (element i is rank
/// i); element i of nom has the object name "nom_i", and so on.
class FormAffRecor : public FormWindow
{
    Q_OBJECT
public:
    static constexpr int rankCount = 5;
    /// The smallest size a long name is shown in, in points.
    static constexpr double minimumNamePoints = 6.0;

    /// mainWindow is enabled again when this window unloads, and the window it is centred on.
    explicit FormAffRecor(QWidget *mainWindow);

    void Form_Load() override;
    void Form_Unload() override;

    /// What record_Valeur writes for a rank from 1 to 5: the shown time into temps(rank), the
    /// shown name into nom(rank), the shown date into date(rank), the shown mode into
    /// Labelmod(rank). Other ranks are ignored.
    void setRow(int rank, const QString &time, const QString &name, const QString &date,
                const QString &mode);

    /// The end of Record_Click, once record_Valeur has written the rows: disables the main
    /// window, then shows this window.
    void showRecords();

    /// aff_aide: shows this window, sets the help caption, shows the help text over the table and
    /// disables the main window.
    void aff_aide();

    /// Label of a rank from 1 to 5, or null.
    QLabel *nom(int rank) const { return label(m_nom, rank); }
    QLabel *temps(int rank) const { return label(m_temps, rank); }
    QLabel *Labelmod(int rank) const { return label(m_labelmod, rank); }
    QLabel *date(int rank) const { return label(m_date, rank); }
    ColumnsFrame *record() const { return m_record; }
    QTextEdit *TextAide() const { return m_textAide; }
    /// The five rows as a screen reader says them when the records are shown, rank by rank:
    /// name, time, mode and date, an empty cell said as "vide".
    QString spokenRows() const;

protected:
private:
    using LabelArray = std::array<QLabel *, rankCount>;
    static QLabel *label(const LabelArray &array, int rank);
    void buildCell(LabelArray &array, const char16_t *name, int rank, int left, int width,
                   const QString &caption);
    void buildTextAide();

    QPointer<QWidget> m_mainWindow;
    ColumnsFrame *m_record = nullptr;
    LabelArray m_nom{};
    LabelArray m_temps{};
    LabelArray m_labelmod{};
    LabelArray m_date{};
    QTextEdit *m_textAide = nullptr;
};

} // namespace ubrin
