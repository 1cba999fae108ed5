/*
 * Turns the rows of a report into table cells and into the lines of text for one row. It keeps no
 * state: fill rebuilds the whole table from the report it is given, and details works from a
 * single row. The words come from the shared report texts, and the colour from the verdict alone.
 */
#include "studio/ReportRows.h"

#include <QFileInfo>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

#include "studio/HeldColumns.h"
#include "texts/ReportTexts.h"

namespace RR = RobustnessReport;
namespace T = UserTexts::Report;

namespace ReportRows {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Three decimals, so 0.9876 shows as 0.988; a missing value is a dash, which can't be mistaken for
// a score of 0.000.
QString score(const std::optional<double>& v) { return v ? QString::number(*v, 'f', 3) : QStringLiteral("-"); }

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    // Leaves out the editable flag, so the cell stays read-only whatever edit triggers the table
    // has.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

QColor verdictColour(RR::Verdict verdict) {
    switch (verdict) {
    case RR::Verdict::Ok: return QColor(0xc8, 0xe6, 0xc9);
    case RR::Verdict::Fragile: return QColor(0xff, 0xc0, 0x80);
    case RR::Verdict::Unused: return QColor(0xe0, 0xe0, 0xe0);
    case RR::Verdict::LimitedRange: return QColor(0xf4, 0xa6, 0xa6);
    }
    // A value that no case names gets an invalid colour.
    return QColor();
}

void fill(QTableWidget* table, const RR::Report& report) {
    table->clearContents();
    table->setColumnCount(int(std::size(T::viewColumns)));
    QStringList headers;
    for (const char* h : T::viewColumns) headers << QString::fromUtf8(h);
    table->setHorizontalHeaderLabels(headers);
    const HeldColumns held(table);
    table->setRowCount(int(report.rows.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int i = 0; i < int(report.rows.size()); ++i) {
        const RR::Row& row = report.rows[size_t(i)];
        QString perturbed = score(row.perturbedLowest);
        // The label follows only a real score, as in 0.913（label）; without one the cell is a bare
        // dash.
        if (row.perturbedLowest) perturbed += QStringLiteral("（%1）").arg(q(T::perturbationLabel(row.perturbation)));
        // The order must match T::viewColumns, as entry c goes into column c.
        const QString cells[] = {q(row.templ),
                                 QStringLiteral("%1/%2").arg(row.matches).arg(row.samples),
                                 score(row.lowestMatch),
                                 score(row.highestMiss),
                                 perturbed,
                                 q(T::verdictLabel(RR::verdictName(row.verdict))),
                                 row.silencedByLimitedRange() ? QString::fromUtf8(T::viewSilenced) : QString()};
        const QColor background = verdictColour(row.verdict);
        for (int c = 0; c < int(std::size(cells)); ++c) {
            // Columns 1 to 3 hold plain figures and line up on the right; column 4 ends in words,
            // so it stays on the left with the rest.
            QTableWidgetItem* item = cell(cells[c], c >= 1 && c <= 3 ? right : Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(background);
            // Fixed black, because the palette's text may be light under a dark theme and the
            // backgrounds are pale.
            item->setForeground(Qt::black);
            table->setItem(i, c, item);
        }
    }
}

QString details(const RR::Row& row, bool upscaledCapture) {
    QStringList lines;
    lines << q(T::viewTemplateLine(row.templ, row.accuracy));
    for (const auto& p : row.problems) lines << q(T::problemLabel(p));
    // Without its template file the row has nothing to advise on.
    if (std::find(row.problems.begin(), row.problems.end(), "missing") == row.problems.end())
        lines << q(T::advice(RR::verdictName(row.verdict), row.fragileByMatch, row.fragileByMiss,
                             row.fragileByPerturbation ? row.perturbation : std::string(), upscaledCapture));
    // A row without a margin has no place to name, so the whole line is left out.
    if (const auto margin = row.smallestMarginValue()) {
        const RR::Place& at = row.smallestMarginAt();
        lines << q(T::viewSmallestMargin(RR::marginName(row.smallestMargin()), *margin,
                                         T::perturbationLabel(row.perturbation),
                                         QFileInfo(q(at.picture)).fileName().toStdString(), at.region));
    }
    if (row.silencedByLimitedRange()) lines << QString::fromUtf8(T::silencedIfLimited);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ReportRows
