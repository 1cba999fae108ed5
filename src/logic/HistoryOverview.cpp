/*
 * Turns the rows of a match history into totals per day and per stream and picks out the rows of
 * one view. overview() reads the file once and has streamNumbers() give each row the number of its
 * stream, which is also that stream's index in the list. Those numbers select the rows of a stream
 * view, while a day view goes by the row's date and also looks in that day's picture folder.
 */
#include "logic/HistoryOverview.h"

#include <algorithm>
#include <map>
#include <set>

#include <QDir>

namespace MatchHistory {

namespace {

void add(Tally& to, const Row& r) {
    // An open row counts as unknown whatever its result says.
    if (r.open) ++to.unknown;
    else if (r.result == MatchRecord::Result::Win) ++to.wins;
    else if (r.result == MatchRecord::Result::Loss) ++to.losses;
    else ++to.unknown;
}

}  // namespace

std::vector<int> streamNumbers(const Contents& c, std::vector<StreamSummary>* streams) {
    std::vector<StreamSummary> out;
    std::vector<int> numbers;
    numbers.reserve(c.matches.size());
    // Before the first stream line (files of the first version), a gap of
    // more than streamGap between two matches begins a stream.
    std::size_t i = 0;
    for (; i < c.matches.size() && c.matches[i].streamsBefore == 0; ++i) {
        const Row& r = c.matches[i];
        // The gap runs from end to end of neighbouring matches, and one of exactly streamGap stays
        // in the stream. For the first row `out` is empty, so matches[i - 1] is not reached.
        if (out.empty() || r.end - c.matches[i - 1].end > streamGap) {
            StreamSummary s;
            s.number = static_cast<int>(out.size());
            s.start = r.end;
            out.push_back(s);
        }
        numbers.push_back(out.back().number);
    }
    const int implicit = static_cast<int>(out.size());
    for (const StreamLine& l : c.streams) {
        StreamSummary s;
        s.number = static_cast<int>(out.size());
        s.start = l.start;
        s.cause = l.cause;
        out.push_back(s);
    }
    // streamsBefore is counted from 1 here: with 2 streams begun by gaps, a row after the first
    // stream line gets 2 + 1 - 1 = 2, the index of that line's stream.
    for (; i < c.matches.size(); ++i) numbers.push_back(implicit + c.matches[i].streamsBefore - 1);
    if (streams) {
        for (std::size_t k = 0; k < c.matches.size(); ++k)
            add(out[static_cast<std::size_t>(numbers[k])].tally, c.matches[k]);
        *streams = std::move(out);
    }
    return numbers;
}

namespace {

// The ids that the picture files of `day`'s folder belong to.
std::set<std::string> pictureIds(const File& file, const QDate& day) {
    std::set<std::string> ids;
    const QString dayName = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QDir dir(QString::fromStdString(file.folder()) + QLatin1Char('/') + dayName);
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        for (const char* suffix : {opponentSuffix, mineSuffix, picksSuffix}) {
            const QString s = QString::fromLatin1(suffix);
            // Files that differ only in their suffix give the same id, and the set keeps it once.
            if (name.endsWith(s)) ids.insert((dayName + QLatin1Char('/') + name.left(name.size() - s.size())).toStdString());
        }
    }
    return ids;
}

}  // namespace

Overview overview(const File& file, View view) {
    const Contents c = file.read();
    Overview o;
    o.skippedLines = c.skippedLines;
    std::vector<StreamSummary> streams;
    const std::vector<int> numbers = streamNumbers(c, &streams);
    std::map<QDate, Tally> days;
    for (const Row& r : c.matches) add(days[r.day()], r);
    for (auto it = days.rbegin(); it != days.rend(); ++it) o.days.push_back({it->first, it->second});
    o.streams.assign(streams.rbegin(), streams.rend());

    if (view.byStream) {
        // A number out of range settles on the last stream in the file, or on -1 when there is
        // none.
        if (view.stream < 0 || view.stream >= static_cast<int>(streams.size()))
            view.stream = streams.empty() ? -1 : streams.back().number;
        for (std::size_t k = 0; k < c.matches.size(); ++k)
            if (numbers[k] == view.stream) o.rows.push_back(c.matches[k]);
    } else {
        if (!view.day.isValid()) view.day = o.days.empty() ? QDate::currentDate() : o.days.front().day;
        for (const Row& r : c.matches)
            if (r.day() == view.day) o.rows.push_back(r);
        std::set<std::string> named;
        for (const Row& r : o.rows) named.insert(r.id);
        for (const std::string& id : pictureIds(file, view.day))
            if (!named.count(id)) o.loosePictures.push_back(id);
    }
    o.shown = view;
    o.tally = tally(o.rows);
    return o;
}

}  // namespace MatchHistory
