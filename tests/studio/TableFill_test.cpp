// The studio's tables measure each cell a bounded number of times when they
// are filled. Their columns fit their contents; filled cell by cell, Qt sized
// every such column again after each cell was set, measuring every cell of
// it each time: the window stood still for hundreds of milliseconds whenever
// scores came in or a region moved a pixel.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "calibration/CalibrationReadout.h"
#include "logic/ImageRecognition.h"
#include "calibration/RegionDocument.h"
#include "logic/TemplateCatalogue.h"
#include "studio/RegionPanel.h"
#include "studio/ReportRows.h"
#include "studio/ReportView.h"
#include "studio/ScoresPanel.h"

namespace {

// Counts the cells it is asked to measure.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

class TableFillTest : public CalibrationTest {};

TEST_F(TableFillTest, EachCellIsMeasuredAFewTimesNotOncePerCellSet) {
    std::ostringstream sink;  // the tool's "template missing" lines
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    TemplateReader reader;
    const CalibrationReadout::Readout readout =
        CalibrationReadout::read(DemoScreens::selection({2, 0, 5}), ImageRecognition(tree.folders()).coords,
                                 tree.folders(), reader);
    std::cout.rdbuf(old);
    const RegionDocument regions = RegionDocument::load(tree.folders().regionFile());
    RobustnessReport::Report report;
    for (const auto& test : TemplateCatalogue::all()) report.rows.push_back(RobustnessReport::emptyRow(test));

    ScoresPanel scores;
    RegionPanel regionPanel;
    ReportView reportView(tree.folders(), [&regions] { return regions.table(); });
    auto* reportTable = reportView.findChild<QTableWidget*>(QStringLiteral("table"));
    ASSERT_NE(reportTable, nullptr);
    struct Case {
        const char* what;
        QWidget* panel;
        QTableWidget* table;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"scores", &scores, scores.table(), [&] { scores.showReadout(readout); }},
        {"steps from each state", &scores, scores.statesTable(), [&] { scores.showReadout(readout); }},
        {"region list", &regionPanel, regionPanel.table(), [&] { regionPanel.setRegions(regions.regions()); }},
        {"report rows", &reportView, reportTable, [&] { ReportRows::fill(reportTable, report); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.panel->resize(700, 900);
        c.panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.panel));
        auto* counter = new CountingDelegate(c.table);
        c.table->setItemDelegate(counter);
        // Twice: filling a table that already holds rows is the usual case.
        for (int round = 0; round < 2; ++round) {
            c.fill();
            QCoreApplication::processEvents();  // the columns' delayed sizing, the repaint
        }
        const int cells = c.table->rowCount() * c.table->columnCount();
        ASSERT_GE(cells, 18);
        // A fill sizes each column once (and a wrapped table its rows), and
        // the repaint measures what it shows: about three times each cell, in both
        // rounds together.
        EXPECT_LE(counter->measured, 6 * cells) << counter->measured << " for " << cells << " cells";
        c.panel->hide();
    }
}

}  // namespace
