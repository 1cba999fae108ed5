/*
 * Reads OBS's connection settings, surveys OBS over a link, shows its video inputs, the scene plan
 * and the checks of the selected input, and applies the choice. reload() opens the link and posts
 * the survey; its result fills the list and asks for the checks, while the apply posts the
 * additions followed by a second survey. Posted work uses copied values and comes back to the
 * widgets as queued calls. Each call carries the generation_ it was asked under, and its handler
 * drops it once reload() has moved on to a newer link.
 */
#include "gui/ObsSetupDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "setup/SetupLink.h"
#include "setup/TextStyle.h"
#include "texts/SetupTexts.h"

namespace T = UserTexts::Setup;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Plain text is set so that a name or message holding "<" or "&" shows as written instead of being
// read as rich text.
QLabel* wrapped(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A read-only text of `lines` lines that scrolls when it holds more.
QPlainTextEdit* textArea(int lines, QWidget* parent) {
    auto* t = new QPlainTextEdit(parent);
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    t->setFixedHeight(t->fontMetrics().lineSpacing() * lines + 12);
    return t;
}

// Adding `inside` to the layout makes the group box its parent, whatever parent it was created
// with, so it is deleted with the box.
QGroupBox* group(const char* title, QWidget* inside, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    auto* l = new QVBoxLayout(g);
    l->addWidget(inside);
    return g;
}

// Joins with line breaks between the entries and none at the end: {"a", "b"} gives "a\nb". An
// empty entry at the front leaves no blank line, since the break depends on `out` having text
// already.
std::string lines(const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += (out.empty() ? "" : "\n") + l;
    return out;
}
}  // namespace

ObsSetupDialog::ObsSetupDialog(const WorkFolders& folders, Form current, Apply apply, QWidget* parent,
                               std::vector<std::string> obsFolders)
    : QDialog(parent),
      folders_(folders),
      current_(std::move(current)),
      applyToForm_(std::move(apply)),
      obsFolders_(std::move(obsFolders)) {
    setWindowTitle(QString::fromUtf8(T::title));
    link_ = wrapped(this);
    sources_ = new QListWidget(this);
    sources_->setIconSize(QSize(ObsSetup::previewWidth / 2, ObsSetup::previewHeight / 2));
    sources_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Two rows: a longer list scrolls, and the plan below keeps its room.
    sources_->setFixedHeight(ObsSetup::previewHeight + 16);
    plan_ = textArea(11, this);
    checks_ = textArea(4, this);
    status_ = wrapped(this);
    reload_ = new QPushButton(QString::fromUtf8(T::reread), this);
    apply_ = new QPushButton(QString::fromUtf8(T::apply), this);
    apply_->setDefault(true);
    // Stays off until a survey has arrived, because the apply works from that survey's plan.
    apply_->setEnabled(false);
    auto* close = new QPushButton(QString::fromUtf8(T::close), this);

    // The four parts scroll together on a small screen; the buttons stay.
    auto* parts = new QWidget(this);
    auto* partsLayout = new QVBoxLayout(parts);
    partsLayout->setContentsMargins(0, 0, 0, 0);
    partsLayout->addWidget(group(T::linkGroup, link_, parts));
    partsLayout->addWidget(group(T::sourceGroup, sources_, parts));
    partsLayout->addWidget(group(T::sceneGroup, plan_, parts));
    partsLayout->addWidget(group(T::checkGroup, checks_, parts));
    partsLayout->addWidget(status_);
    partsLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(parts);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Sideways only where the screen is narrower than the parts at their least.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(reload_);
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    parts_ = parts;
    resize(720, parts->sizeHint().height() + 60);
    if (const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen()) fitTo(on->availableGeometry());

    connect(reload_, &QPushButton::clicked, this, &ObsSetupDialog::reload);
    connect(apply_, &QPushButton::clicked, this, &ObsSetupDialog::applyAll);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(sources_, &QListWidget::currentRowChanged, this, [this] { askChecks(); });
    // Comes last because it uses the widgets made above. Its results wait for the event loop, so a
    // caller can still connect to the signals after the constructor returns.
    reload();
}

void ObsSetupDialog::fitTo(const QRect& available) {
    // All of it where the screen has the room; else as large as the screen's
    // free area (the parts scroll, the buttons stay), moved in from its edges.
    const QSize frame(frameAllowance, titleAllowance);
    const QSize want(720, parts_->sizeHint().height() + 60);
    // The frame is taken off first, as a widget's size leaves it out: a free area of 683 x 384
    // allows 667 x 344. The minimum size is applied last and wins over the screen's limit.
    const QSize size = want.boundedTo(available.size() - frame).expandedTo(minimumSizeHint());
    QPoint at = geometry().topLeft();
    // QRect's right() is the last column inside, hence the + 1. With left 0, width 683 and a
    // window of 667, the largest x is 683 - 667 - 16 = 0. The outer max lets the left edge win
    // when the window is too wide; the next line does the same for the top.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width() - frame.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height() - frame.height())));
    setGeometry(QRect(at, size));
}

// The link's thread is joined before the widgets its results are for go.
ObsSetupDialog::~ObsSetupDialog() { setupLink_.reset(); }

// The port and password are those of the link in use, which can differ from the form's texts.
// Without a selected row the source stays the one in current_.
ObsSetupDialog::Form ObsSetupDialog::chosen() const {
    Form f{port_, password_, current_.source};
    if (QListWidgetItem* item = sources_->currentItem()) f.source = item->data(Qt::UserRole).toString().toStdString();
    return f;
}

void ObsSetupDialog::reload() {
    setupLink_.reset();  // cancels and joins the last one
    // Counted after the old thread has been joined. Results it queued earlier still hold the old
    // number, so a survey asked under 1 is dropped once this is 2.
    ++generation_;
    // Cleared before the list is emptied, so that a row change sent by clear() finds askChecks()
    // with nothing to do.
    haveSurvey_ = false;
    apply_->setEnabled(false);
    sources_->clear();
    plan_->clear();
    checks_->clear();

    reading_ = obsFolders_.empty() ? ObsConfig::readThisUser() : ObsConfig::readFirst(obsFolders_);
    std::string reading = T::reading(reading_);
    // OBS's own settings when it has them; otherwise the form's, in case
    // OBS keeps them where this cannot see (another user, a portable OBS).
    if (reading_.state == ObsConfig::State::Found) {
        port_ = std::to_string(reading_.server.port);
        // A password is passed on only when the server asks for one; otherwise the link gets an
        // empty text.
        password_ = reading_.server.authRequired ? reading_.server.password : std::string();
    } else {
        port_ = current_.port;
        password_ = current_.password;
        reading += "\n" + T::tryingWindowLink(port_);
    }
    link_->setText(q(reading));
    status_->setText(QString::fromUtf8(T::connecting));
    setupLink_ = std::make_unique<SetupLink>(port_, password_);
    askSurvey(true);
}

void ObsSetupDialog::askSurvey(bool withPreviews) {
    const unsigned generation = generation_;
    const WorkFolders folders = folders_;
    // The work keeps this plain pointer because reset() empties setupLink_ on the GUI thread while
    // the work may still be running and reading stopping().
    const SetupLink* link = setupLink_.get();  // joined before it goes
    setupLink_->post(
        [this, generation, folders, withPreviews, link](ObsSetup& setup) {
            // From here the code runs on the link's thread, so it reads only its captured copies
            // and uses `this` just as the receiver of queued calls.
            const ObsSetup::Survey survey =
                setup.survey(folders, T::outputNames(), TextStyle::japaneseFamilies(&link->stopping()));
            // Queued ahead of the previews, since showPreview() looks for rows that showSurvey()
            // makes. Calls queued from one thread to one receiver arrive in order, and those still
            // waiting when the dialog is destroyed are discarded.
            QMetaObject::invokeMethod(this, [this, generation, survey] { showSurvey(generation, survey); },
                                      Qt::QueuedConnection);
            if (!withPreviews) return;
            // Each picture is sent as soon as it is fetched, so the list is usable while the
            // remaining ones load.
            for (const ObsInput& in : survey.choices) {
                const ObsSetup::Picture p = setup.preview(in.name);
                const std::string name = in.name, jpeg = p.jpeg;
                QMetaObject::invokeMethod(this, [this, generation, name, jpeg] { showPreview(generation, name, jpeg); },
                                          Qt::QueuedConnection);
            }
        },
        [this, generation](const Failure& f) {
            const QString message = q(T::failed(f));
            QMetaObject::invokeMethod(this, [this, generation, message] { showFailure(generation, message); },
                                      Qt::QueuedConnection);
        });
}

// Runs on every change of row and after each new survey. Quick changes post several checks;
// showChecks() keeps those whose source is still the chosen one.
void ObsSetupDialog::askChecks() {
    if (!haveSurvey_ || !setupLink_) return;
    const unsigned generation = generation_;
    const ObsSetup::Survey survey = survey_;
    const std::string source = chosen().source;
    checks_->setPlainText(QString::fromUtf8(T::loading));
    setupLink_->post(
        [this, generation, survey, source](ObsSetup& setup) {
            const auto findings = setup.check(survey, source);
            QMetaObject::invokeMethod(this, [this, generation, source, findings] { showChecks(generation, source, findings); },
                                      Qt::QueuedConnection);
        },
        [this, generation](const Failure& f) {
            const QString message = q(T::failed(f));
            QMetaObject::invokeMethod(this, [this, generation, message] { showFailure(generation, message); },
                                      Qt::QueuedConnection);
        });
}

// With empty `doneLines` it lists what the plan would add; otherwise those lines take the plan's
// place. The notes on a missing font or text kind follow in both cases.
void ObsSetupDialog::showPlan(const ObsSetup::Survey& survey, const std::vector<std::string>& doneLines) {
    std::vector<std::string> ls = doneLines;
    if (doneLines.empty()) {
        if (!ScenePlan::changesAnything(survey.plan)) ls.push_back(T::nothingToAdd);
        for (const auto& e : survey.plan) ls.push_back(T::planLine(e, survey.textKind, survey.font));
    }
    if (!survey.fontFound) ls.push_back(T::noJapaneseFont(survey.font));
    if (survey.textKind.empty()) ls.push_back(T::noTextKind);
    plan_->setPlainText(q(T::sceneHeading(survey.scene) + "\n" + lines(ls)));
}

void ObsSetupDialog::showSurvey(unsigned generation, const ObsSetup::Survey& survey) {
    if (generation != generation_) return;
    survey_ = survey;
    haveSurvey_ = true;
    status_->clear();
    showPlan(survey, {});
    {
        // Clearing, filling and selecting would otherwise each be able to post checks for a
        // passing row. The signals stay blocked for this scope, and askChecks() is called once at
        // the end.
        const QSignalBlocker quiet(sources_);
        sources_->clear();
        QPixmap blank(sources_->iconSize());
        blank.fill(Qt::black);
        // Starts at the first row, or -1 for no selection when the list is empty.
        int select = survey.choices.empty() ? -1 : 0;
        for (const ObsInput& in : survey.choices) {
            // Passing the list to the constructor appends the item and gives the list its
            // ownership. The black icon holds the place until the preview arrives.
            auto* item = new QListWidgetItem(QIcon(blank), q(T::choiceLabel(in)), sources_);
            // The label is worded for display, so the bare name is kept here for chosen() and
            // showPreview() to compare and hand on.
            item->setData(Qt::UserRole, q(in.name));
            // The item is already in the list, so its row is the count less one: with A, B, C and
            // B as the current source, the count is 2 and row 1 is selected.
            if (in.name == current_.source) select = sources_->count() - 1;
        }
        if (survey.choices.empty()) checks_->setPlainText(QString::fromUtf8(T::noChoices));
        sources_->setCurrentRow(select);
    }
    // Enabled when there is a source to hand over or something to add to the scene; with neither,
    // an apply would have no effect to offer.
    apply_->setEnabled(!survey.choices.empty() || ScenePlan::changesAnything(survey.plan));
    emit surveyShown();
    askChecks();
}

void ObsSetupDialog::showPreview(unsigned generation, const std::string& source, const std::string& jpeg) {
    if (generation != generation_) return;
    for (int i = 0; i < sources_->count(); ++i) {
        QListWidgetItem* item = sources_->item(i);
        if (item->data(Qt::UserRole).toString().toStdString() != source) continue;
        QImage picture;
        // Empty or undecodable data leaves `picture` null, and the row keeps its black icon.
        // previewShown is still sent, so a listener hears of that source too.
        if (!jpeg.empty()) picture.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()), "JPG");
        if (!picture.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(picture.scaled(sources_->iconSize(), Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation))));
    }
    emit previewShown(q(source));
}

void ObsSetupDialog::showChecks(unsigned generation, const std::string& source,
                                const std::vector<CaptureChecks::Finding>& findings) {
    // The selection may have moved on while OBS was answering. A result for A that arrives when B
    // is selected is dropped, as the checks for B have been posted by then.
    if (generation != generation_ || source != chosen().source) return;
    std::vector<std::string> ls;
    for (const auto& f : findings) ls.push_back(T::finding(f));
    checks_->setPlainText(q(ls.empty() ? std::string(T::allGood) : lines(ls)));
    emit checksShown();
}

// Changes the status text alone: the list, the plan and the buttons stay as they are. After a
// failed apply the button is therefore still off, and a reload with a new survey turns it on
// again.
void ObsSetupDialog::showFailure(unsigned generation, const QString& message) {
    if (generation != generation_) return;
    status_->setText(message);
    emit failed(message);
}

void ObsSetupDialog::applyAll() {
    if (!haveSurvey_ || !setupLink_) return;
    std::vector<std::string> done;
    const Form form = chosen();
    if (applyToForm_) {
        // The caller goes first. If it returns words of failure, they are shown and OBS is not
        // touched, with the button still enabled for another try.
        const std::string failure = applyToForm_(form);
        if (!failure.empty()) {
            status_->setText(q(failure));
            return;
        }
        // Remembers what the caller accepted, so that a later reload selects this source again and
        // falls back on this port and password when OBS's settings are not found.
        current_ = form;
    }
    apply_->setEnabled(false);
    status_->setText(QString::fromUtf8(T::applying));
    const unsigned generation = generation_;
    // The plan applied is a copy of the survey on show, so the additions are worked out from what
    // the user saw.
    const ObsSetup::Survey survey = survey_;
    const WorkFolders folders = folders_;
    const SetupLink* link = setupLink_.get();  // joined before it goes
    setupLink_->post(
        [this, generation, survey, folders, link](ObsSetup& setup) {
            const auto done = setup.apply(survey);
            // Reads the scene again after the additions, so that the next apply starts from a plan
            // that takes them into account.
            const ObsSetup::Survey after =
                setup.survey(folders, T::outputNames(), TextStyle::japaneseFamilies(&link->stopping()));
            QMetaObject::invokeMethod(this, [this, generation, done, after] { showDone(generation, done, after); },
                                      Qt::QueuedConnection);
        },
        [this, generation](const Failure& f) {
            const QString message = q(T::failed(f));
            QMetaObject::invokeMethod(this, [this, generation, message] { showFailure(generation, message); },
                                      Qt::QueuedConnection);
        });
}

// Replaces the stored survey and the plan text, but does not rebuild the source list, so the
// selection and the loaded pictures remain.
void ObsSetupDialog::showDone(unsigned generation, const std::vector<ObsSetup::Done>& done,
                              const ObsSetup::Survey& survey) {
    if (generation != generation_) return;
    survey_ = survey;
    std::vector<std::string> ls;
    for (const auto& d : done) ls.push_back(T::doneLine(d));
    showPlan(survey, ls);
    // Without a caller's function no form was filled, so the "applying" text is just cleared.
    status_->setText(applyToForm_ ? QString::fromUtf8(T::formFilled) : QString());
    apply_->setEnabled(true);
    emit applied();
}
