/*
 * Suggests, for each calibration step, which of the user's pictures most likely shows the screen
 * wanted. factsOf boils each frame down to a small grey copy, a near-white count and its template
 * matches, and likelyPicture works from these facts alone, together with the pictures already used
 * for other templates. The helpers step from picture to picture by index, so they count on the
 * pictures being in the order they were taken. pickRegionOf stands apart and merges the fits of
 * several pick-number cuts into one region.
 */
#include "calibration/GuidedCalibration.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "logic/ScreenLayout.h"
#include "logic/TemplateScore.h"

namespace GuidedCalibration {

namespace {

using Test = ScreenStep::Test;

const TemplateCatalogue::TemplateTest* screen(Test t) { return &TemplateCatalogue::screen(t); }

// The catalogue entry's address gives its index, which is also its place in PictureFacts::matches.
std::size_t indexOf(Test t) { return std::size_t(screen(t) - TemplateCatalogue::all().data()); }

bool matches(const PictureFacts& p, Test t) {
    // A list shorter than the catalogue means no match; the facts of an empty frame have no
    // entries at all.
    const std::size_t i = indexOf(t);
    return i < p.matches.size() && p.matches[i];
}

bool sameScreenAs(const PictureFacts& a, const PictureFacts& b) {
    // Pictures without a small copy are like no other, not even each other. The size test also
    // guards cv::norm, which needs equal sizes.
    if (a.small.empty() || b.small.empty() || a.small.size() != b.small.size()) return false;
    // The summed difference is divided by the pixel count, so `sameScreen` is a mean grey
    // difference per pixel: a sum of 500 over 100 pixels is 5.
    return cv::norm(a.small, b.small, cv::NORM_L1) / double(a.small.total()) < sameScreen;
}

bool isSelection(const PictureFacts& p) {
    return matches(p, Test::Sensyutu) || matches(p, Test::Sensyutu2) || matches(p, Test::SensyutuOwari);
}

// Looks the picture up by the template's file name; -1 when none has been used for it yet.
int used(const std::map<std::string, int>& usedFor, Test t) {
    const auto it = usedFor.find(screen(t)->file);
    return it == usedFor.end() ? -1 : it->second;
}

// The first of the longest run of pictures of one screen; 0 when every
// picture shows a screen of its own.
int longestRunStart(const std::vector<PictureFacts>& p) {
    int best = 0, bestLength = 1;
    for (int start = 0; start < int(p.size());) {
        // Each picture is compared with its neighbour, not with the start of the run, so a screen
        // that changes slowly stays one run.
        int end = start + 1;
        while (end < int(p.size()) && sameScreenAs(p[std::size_t(end - 1)], p[std::size_t(end)])) ++end;
        // Strictly longer, so the earliest run wins a tie: runs of 2, 3 and 3 pictures give index
        // 2.
        if (end - start > bestLength) {
            best = start;
            bestLength = end - start;
        }
        start = end;
    }
    return best;
}

int firstMatching(const std::vector<PictureFacts>& p, Test t, int from = 0) {
    for (int i = std::max(0, from); i < int(p.size()); ++i)
        if (matches(p[std::size_t(i)], t)) return i;
    return -1;
}

int lastMatching(const std::vector<PictureFacts>& p, Test t) {
    for (int i = int(p.size()) - 1; i >= 0; --i)
        if (matches(p[std::size_t(i)], t)) return i;
    return -1;
}

// The picture already used for the banner goes first, then a template match, and the longest run
// only when neither is there.
int selectionPicture(const std::vector<PictureFacts>& p, const std::map<std::string, int>& usedFor) {
    const int banner = used(usedFor, Test::Sensyutu);
    if (banner >= 0) return banner;
    const int matched = firstMatching(p, Test::Sensyutu);
    return matched >= 0 ? matched : longestRunStart(p);
}

// The last picture of the first run that the banner's template matches;
// failing that, the last of the longest run of one screen.
int mostPicks(const std::vector<PictureFacts>& p) {
    // Staying within the first run of matches keeps a later selection, from another battle, out of
    // the answer.
    int i = firstMatching(p, Test::Sensyutu);
    if (i < 0) {
        i = longestRunStart(p);
        while (i + 1 < int(p.size()) && sameScreenAs(p[std::size_t(i)], p[std::size_t(i + 1)])) ++i;
        return i;
    }
    while (i + 1 < int(p.size()) && matches(p[std::size_t(i + 1)], Test::Sensyutu)) ++i;
    return i;
}

int battleStart(const std::vector<PictureFacts>& p) {
    const int last = mostPicks(p);
    for (int i = last + 1; i < int(p.size()); ++i) {
        const PictureFacts& f = p[std::size_t(i)];
        // Both tests are needed: the end of a selection can look unlike its earlier pictures and
        // still match one of the selection templates.
        if (!sameScreenAs(p[std::size_t(last)], f) && !isSelection(f)) return i;
    }
    // When no picture qualifies, the one after the selection is taken, or the last picture if
    // there is none after it.
    return std::min(last + 1, int(p.size()) - 1);
}

// Of the pictures after `from` up to the next selection, the one with the
// most near-white that `skip` does not match; -1 when there is none.
int brightestAfter(const std::vector<PictureFacts>& p, int from, Test skip) {
    int best = -1;
    for (int i = from + 1; i < int(p.size()); ++i) {
        const PictureFacts& f = p[std::size_t(i)];
        // Stopping here keeps the search within one battle.
        if (isSelection(f)) break;
        if (matches(f, skip)) continue;
        // Strictly brighter, so the earliest picture wins a tie.
        if (best < 0 || f.nearWhite > p[std::size_t(best)].nearWhite) best = i;
    }
    return best;
}

int result(const std::vector<PictureFacts>& p, const std::map<std::string, int>& usedFor) {
    // Here a template match goes before the picture already used, the other way round from
    // selectionPicture. The first match is taken here and the last one in surrender, so with
    // several battles the two searches can start in different ones.
    int start = firstMatching(p, Test::Aitewomiru);
    if (start < 0) start = used(usedFor, Test::Aitewomiru);
    if (start < 0) start = battleStart(p);
    const int best = brightestAfter(p, start, Test::Kousan);
    return best >= 0 ? best : std::min(start + 1, int(p.size()) - 1);
}

int surrender(const std::vector<PictureFacts>& p, const std::map<std::string, int>& usedFor) {
    int start = lastMatching(p, Test::Aitewomiru);
    if (start < 0) start = used(usedFor, Test::Aitewomiru);
    if (start < 0) start = battleStart(p);
    // Pictures that the Katimake template matches are passed over, as result passes over those of
    // Kousan, so that neither step is offered the other's screen once its template is known.
    const int best = brightestAfter(p, start, Test::Katimake);
    return best >= 0 ? best : std::min(start + 1, int(p.size()) - 1);
}

// The next picture, held at the last one: of 10 pictures, 9 stays 9.
int after(int picture, int count) { return picture < 0 ? -1 : std::min(picture + 1, count - 1); }

}  // namespace

// The order matters to likelyPicture: Win and Loss are looked for right after the pictures used
// for Katimake and Kousan, and Party reuses the one chosen for Sensyutu. Moving a step ahead of
// the one it leans on leaves it with a guess.
const std::vector<Step>& steps() {
    static const std::vector<Step> all = [] {
        std::vector<Step> s;
        s.push_back({StepKind::Screen, screen(Test::Sensyutu)});
        s.push_back({StepKind::Screen, screen(Test::SensyutuOwari)});
        s.push_back({StepKind::Party});
        s.push_back({StepKind::PickNumbers});
        s.push_back({StepKind::Screen, screen(Test::Aitewomiru)});
        s.push_back({StepKind::Screen, screen(Test::Katimake)});
        s.push_back({StepKind::Screen, screen(Test::Win), true});
        s.push_back({StepKind::Screen, screen(Test::Sensyutu2)});
        s.push_back({StepKind::Screen, screen(Test::Kousan)});
        s.push_back({StepKind::Screen, screen(Test::Loss), true});
        return s;
    }();
    return all;
}

PictureFacts factsOf(const cv::Mat& frame, const ConfCoordinate& table, const std::vector<cv::Mat>& greyTemplates) {
    PictureFacts f;
    // The facts stay empty, which sameScreenAs and matches both take as no match.
    if (frame.empty()) return f;
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, f.small, cv::Size(smallWidth, smallHeight), 0, 0, cv::INTER_AREA);
    // The comparison gives a mask in which pixels exactly at the threshold do not count. The count
    // is over the full-size frame, so it compares fairly only between frames of one size.
    f.nearWhite = cv::countNonZero(grey > TemplateScore::brightThreshold);
    const auto& all = TemplateCatalogue::all();
    // Sized to the whole catalogue so that indices stay aligned; tests skipped below keep false.
    f.matches.assign(all.size(), false);
    for (std::size_t i = 0; i < all.size() && i < greyTemplates.size(); ++i) {
        const auto& test = all[i];
        if (test.isPickNumber() || greyTemplates[i].empty()) continue;
        const TemplateScore::Judgement j = TemplateScore::judge(frame, table, test, test.regions.front(), greyTemplates[i]);
        f.matches[i] = j.status == TemplateScore::Status::Scored && j.score >= test.accuracy;
    }
    return f;
}

int likelyPicture(const Step& step, const std::vector<PictureFacts>& p, const std::map<std::string, int>& usedFor) {
    const int count = int(p.size());
    // The only case that yields -1; from here on there is a picture to fall back on.
    if (count == 0) return -1;
    int found = 0;
    switch (step.kind) {
        case StepKind::Party: found = selectionPicture(p, usedFor); break;
        case StepKind::PickNumbers: found = mostPicks(p); break;
        case StepKind::Screen:
            switch (step.test->screen) {
                // Goes by looks alone and asks no template: the selection is taken to be the
                // screen that fills the most pictures in a row.
                case Test::Sensyutu: found = longestRunStart(p); break;
                case Test::SensyutuOwari: found = selectionPicture(p, usedFor); break;
                case Test::Aitewomiru: found = battleStart(p); break;
                case Test::Katimake: found = result(p, usedFor); break;
                case Test::Win: {
                    // The picture used for Katimake outranks a fresh guess: if it was picture 6,
                    // picture 7 is suggested.
                    const int r = used(usedFor, Test::Katimake);
                    found = after(r >= 0 ? r : result(p, usedFor), count);
                    break;
                }
                case Test::Sensyutu2: {
                    // Looks first for a selection picture that the Sensyutu template misses but
                    // SensyutuOwari matches, and settles for the usual selection picture if there
                    // is none.
                    found = -1;
                    for (int i = 0; i < count && found < 0; ++i)
                        if (matches(p[std::size_t(i)], Test::SensyutuOwari) && !matches(p[std::size_t(i)], Test::Sensyutu))
                            found = i;
                    if (found < 0) found = selectionPicture(p, usedFor);
                    break;
                }
                case Test::Kousan: found = surrender(p, usedFor); break;
                case Test::Loss: {
                    const int s = used(usedFor, Test::Kousan);
                    found = after(s >= 0 ? s : surrender(p, usedFor), count);
                    break;
                }
            }
            break;
    }
    return std::clamp(found, 0, count - 1);
}

std::optional<Coordinate> pickRegionOf(const std::vector<CutFit::Fit>& fits) {
    std::optional<Coordinate> out;
    for (const CutFit::Fit& f : fits) {
        const Coordinate& r = f.frameRect;
        if (!out) {
            out = r;
            continue;
        }
        out->top = std::min(out->top, r.top);
        out->bottom = std::max(out->bottom, r.bottom);
        out->left = std::min(out->left, r.left);
        out->right = std::max(out->right, r.right);
    }
    return out;
}

}  // namespace GuidedCalibration
