// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputTable.h"

#include "CellNavigator.h"
#include "DesignFonts.h"
#include "StatsReport.h"

#include <QGridLayout>
#include <QLabel>

namespace ubrin {

namespace {

/// A column: the key of its widgets' names and its heading.
struct Column
{
    QString key;
    QString heading;
};

const QList<Column> &columns()
{
    static const QList<Column> all{
        {QStringLiteral("essais"), QStringLiteral("Essais")},
        {QStringLiteral("mediane"), QStringLiteral("Médiane")},
        {QStringLiteral("fauxDeparts"), QStringLiteral("Faux départs")},
        {QStringLiteral("inattentions"), QStringLiteral("Inattentions")},
        {QStringLiteral("delai"), QStringLiteral("Délai annoncé (médiane)")},
        {QStringLiteral("correction"), QStringLiteral("Correction")},
    };
    return all;
}

/// A cell as shown, as a screen reader says it (the whole correction, when it changed), and
/// the n it is taken over (empty for a count).
struct Cell
{
    QString text;
    QString spoken;
    QString n;
};

QList<Cell> cellsOf(const history::OutputFigures &output, const QLocale &locale)
{
    const history::Figures &f = output.figures;
    const auto count = [](qsizetype n) { return QString::number(n); };
    // n beside a value, as the figures above have it; nothing beside no value.
    const auto withN = [](const QString &value, qsizetype n, bool any) {
        return any ? value + QStringLiteral(" (%1)").arg(n) : value;
    };
    const QString median = history::formatMs(f.median, locale);
    const QString delay = history::reportedDelayText(output, locale);
    return {
        {count(f.attempts()), count(f.attempts()), {}},
        {withN(median, f.timed(), f.median.has_value()), median, count(f.timed())},
        {count(f.falseStarts()), count(f.falseStarts()), {}},
        {count(f.lapses()), count(f.lapses()), {}},
        {withN(delay, output.reportedCount, output.reportedDelayMs.has_value()), delay,
         output.reportedCount > 0 ? count(output.reportedCount) : QString()},
        {history::formatMs(output.correctionMs, locale),
         history::correctionText(output, locale),
         {}},
    };
}

/// The name with a place to break after each dot, dash and underscore: a device's name is one
/// long word ("alsa_output.pci-0000_00_1f.3.analog-stereo").
QString breakable(QString name)
{
    for (const QChar mark : {u'.', u'_', u'-'}) {
        name.replace(mark, QString(mark) + QChar(0x200B));
    }
    return name;
}

} // namespace

OutputTable::OutputTable(QWidget *parent) : QGroupBox(QStringLiteral("Par sortie son"), parent)
{
    setObjectName(QStringLiteral("sorties"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(1);
    QFont bold = windowFont();
    bold.setBold(true);
    // The device's name on a line of its own, its figures under it: a name is long, and the
    // table stays as narrow as the figures above it.
    for (qsizetype c = 0; c < columns().size(); ++c) {
        auto *heading = new QLabel(columns()[c].heading, this);
        heading->setFont(bold);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        m_grid->addWidget(heading, 0, int(c) + 1);
    }
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("sorties_note"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_grid->addWidget(m_note, 2 * int(mostRows) + 1, 0, 1, int(columns().size()) + 1);
    m_grid->setColumnStretch(0, 1);
}

void OutputTable::makeRows(qsizetype count)
{
    if (count <= m_cells.size()) {
        return;
    }
    const int spanned = int(columns().size()) + 1;
    for (qsizetype row = m_cells.size(); row < count; ++row) {
        auto *name = new QLabel(this);
        name->setObjectName(QStringLiteral("sortie_%1_nom").arg(row));
        name->setWordWrap(true);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_grid->addWidget(name, 2 * int(row) + 1, 0, 1, spanned);
        m_names.append(name);
        QList<QLabel *> cells;
        for (qsizetype c = 0; c < columns().size(); ++c) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("sortie_%1_%2").arg(row).arg(columns()[c].key));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_grid->addWidget(cell, 2 * int(row) + 2, int(c) + 1);
            cells.append(cell);
        }
        m_cells.append(cells);
    }
    // The arrows go over every row made; those unused are hidden, and passed over.
    delete m_navigator;
    m_navigator = new CellNavigator(m_cells, this);
}

QLabel *OutputTable::firstCell() const
{
    return m_cells.isEmpty() || m_cells[0][0]->isHidden() ? nullptr : m_cells[0][0];
}

void OutputTable::showOutputs(const std::vector<history::OutputFigures> &outputs,
                              const QLocale &locale)
{
    const auto shown = std::min<qsizetype>(mostRows, qsizetype(outputs.size()));
    makeRows(shown);
    for (qsizetype row = 0; row < m_cells.size(); ++row) {
        const bool used = row < shown;
        m_names[row]->setVisible(used);
        for (QLabel *cell : m_cells[row]) {
            cell->setVisible(used);
        }
        if (!used) {
            continue;
        }
        const history::OutputFigures &output = outputs[std::size_t(row)];
        const QString label = history::outputLabel(output);
        const QString changed = history::correctionRangeText(output, locale);
        m_names[row]->setText(
            breakable(label) +
            (changed.isEmpty() ? QString() : QStringLiteral(" — correction changée : ") + changed));
        m_names[row]->setAccessibleName(m_names[row]->text().remove(QChar(0x200B)));
        const QList<Cell> cells = cellsOf(output, locale);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            QLabel *cell = m_cells[row][c];
            cell->setText(cells[c].text);
            // Column, device, value and n in one, as a screen reader says a cell it reaches.
            cell->setAccessibleName(
                columns()[c].heading + QStringLiteral(", ") + label + QStringLiteral(" : ") +
                cells[c].spoken +
                (cells[c].n.isEmpty() ? QString() : QStringLiteral(", n = ") + cells[c].n));
        }
    }
    QString note;
    if (outputs.empty()) {
        note = QStringLiteral("Aucun essai dans la période.");
    } else {
        note = QStringLiteral("La sortie telle que l'historique la nomme ; entre parenthèses, n ; "
                              "le délai annoncé par le serveur son et la correction ajoutée au "
                              "début du bip (la dernière).");
        if (qsizetype(outputs.size()) > shown) {
            note += QStringLiteral(" Et %1 autres sorties : ubrin-test --stats les donne toutes.")
                        .arg(qsizetype(outputs.size()) - shown);
        }
    }
    m_note->setText(note);
}

} // namespace ubrin
