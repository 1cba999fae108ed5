// The template panel: the crop as the chosen test sees it, the file's state,
// and saving with a question before a replace and an error box on failure.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "BoxCatcher.h"
#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "calibration/TemplateCut.h"
#include "program/ProgramStart.h"
#include "studio/TemplatePanel.h"
#include "texts/StudioTexts.h"

namespace fs = std::filesystem;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TemplatePanelTest : public CalibrationTest {
protected:
    void SetUp() override {
        CalibrationTest::SetUp();
        panel = std::make_unique<TemplatePanel>(tree.folders());
        panel->resize(420, 520);
        // Every question is recorded and answered with `answer`.
        panel->confirm = [this](const QString& question) {
            questions.push_back(question);
            return answer;
        };
        QObject::connect(panel.get(), &TemplatePanel::templateSaved, [this](const QString& f) { saved.push_back(f); });
    }

    std::string path(const char* file) const {
        return TemplateCatalogue::path(*TemplateCatalogue::find(file), tree.folders());
    }
    // The colours of the preview as shown.
    QImage preview() const { return panel->previewLabel()->pixmap(Qt::ReturnByValue).toImage(); }

    std::unique_ptr<TemplatePanel> panel;
    std::vector<QString> questions;
    bool answer = false;
    std::vector<QString> saved;  // the files of templateSaved
};

TEST_F(TemplatePanelTest, PreviewIsTheCropAsTheChosenTestSeesIt) {
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_EQ(panel->previewLabel()->text(), q("画像の上で範囲を選んでください。"));
    // No template is chosen at first: entry 0, then one entry per template.
    EXPECT_EQ(panel->templateBox()->count(), static_cast<int>(TemplateCatalogue::all().size()) + 1);
    EXPECT_EQ(panel->chosenTest(), nullptr);

    // A small piece of the surrender text: enlarged pixel for pixel. Nothing
    // can be saved until a template is chosen.
    const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::surrender());
    panel->setCrop(TemplateCut::cut(frame, {700, 660, 120, 60}));
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_EQ(panel->saveButton()->text(), q("保存（作るテンプレートを選んでください）"));
    EXPECT_FALSE(panel->previewLabel()->pixmap(Qt::ReturnByValue).isNull());  // the crop as it is
    EXPECT_EQ(panel->sizeLabel()->text(), q("幅 120 x 高さ 60 ピクセル"));

    // The thresholded test keeps only the brightest pixels; the plain one
    // shows every grey.
    auto greys = [](const QImage& img, int& bright, int& middle) {
        bright = middle = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int g = qGray(img.pixel(x, y));
                bright += g > 240;
                middle += g > 0 && g <= 240;
            }
    };
    int bright = 0, middle = 0;
    ASSERT_TRUE(panel->selectTemplate("kousan"));
    EXPECT_TRUE(panel->saveButton()->isEnabled());
    EXPECT_TRUE(panel->fileLabel()->text().endsWith(q("kousan.jpg（作成済み）"))) << panel->fileLabel()->text().toStdString();
    // The button names the file it writes, and that it replaces one.
    EXPECT_EQ(panel->saveButton()->text(), q("降参画面（kousan.jpg）を置き換えて保存"));
    greys(preview(), bright, middle);
    EXPECT_GT(bright, 100);
    EXPECT_EQ(middle, 0);
    ASSERT_TRUE(panel->selectTemplate("aitewomiru.jpg"));
    greys(preview(), bright, middle);
    EXPECT_GT(middle, 1000);
    EXPECT_EQ(preview().width(), 360);  // 120 x 60 shown three times as large

    panel->grab().save(QString::fromStdString(tree.path("template.png")));
    if (const char* dir = std::getenv("ZEKU_SCREENSHOT_DIR"))
        panel->grab().save(QString::fromUtf8(dir) + QStringLiteral("/TemplatePanel.png"));

    // A missing template file shows as not made yet.
    fs::remove(path("banme3"));
    ASSERT_TRUE(panel->selectTemplate("banme3"));
    EXPECT_TRUE(panel->fileLabel()->text().endsWith(q("banme3.jpg（未作成）")));
    EXPECT_EQ(panel->saveButton()->text(), q("選出番号3（banme3.jpg）として保存"));
    EXPECT_FALSE(panel->selectTemplate("banme5"));
    panel->clearChoice();
    EXPECT_EQ(panel->chosenTest(), nullptr);
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_FALSE(panel->save());

    // Other kinds of picture: grey is taken, a float picture or none clears.
    panel->setCrop(cv::Mat(30, 40, CV_8UC1, cv::Scalar(200)));
    EXPECT_EQ(panel->sizeLabel()->text(), q("幅 40 x 高さ 30 ピクセル"));
    for (const cv::Mat& none : {cv::Mat(), cv::Mat(30, 40, CV_32FC3, cv::Scalar::all(1))}) {
        panel->setCrop(none);
        EXPECT_FALSE(panel->saveButton()->isEnabled());
        EXPECT_TRUE(panel->sizeLabel()->text().isEmpty());
    }
}

// The list names screens in words, with the file in brackets, by the same
// words as the checklist.
TEST_F(TemplatePanelTest, TheListNamesScreensInWordsWithTheFileInBrackets) {
    QStringList entries;
    for (int i = 0; i < panel->templateBox()->count(); ++i) entries << panel->templateBox()->itemText(i);
    const QStringList expected = {
        q("（作るテンプレートを選んでください）"), q("選出画面（sensyutu.jpg）"),
        q("選出画面の2つ目の形（sensyutu2.jpg）"),   q("選出中の画面（sensyutuowari.jpg）"),
        q("対戦開始の画面（aitewomiru.jpg）"),       q("勝敗画面（katimake.jpg）"),
        q("降参画面（kousan.jpg）"),                 q("勝ち画面（kati.jpg）"),
        q("負け画面（make.jpg）"),                   q("選出番号1（banme1.jpg）"),
        q("選出番号2（banme2.jpg）"),                q("選出番号3（banme3.jpg）"),
        q("選出番号4（banme4.jpg）"),
    };
    EXPECT_EQ(entries, expected) << entries.join(' ').toStdString();
    for (const auto& t : TemplateCatalogue::all())
        EXPECT_TRUE(q(UserTexts::StudioScores::templateChoice(t).c_str())
                        .startsWith(QString::fromStdString(UserTexts::Checklist::screenName(t)).chopped(1)))
            << t.file;
}

// A replace says first what it would cost on the folder's screenshots, and
// waits while that is being worked out.
TEST_F(TemplatePanelTest, AReplaceWaitsForItsCostAndNamesItInTheQuestion) {
    ASSERT_TRUE(panel->selectTemplate("aitewomiru"));
    panel->setCrop(TemplateCut::cut(DemoScreens::jpegRoundTrip(DemoScreens::battleStart()), {830, 410, 260, 250}));
    panel->setReplaceLoss(true, QString());
    EXPECT_FALSE(panel->saveButton()->isEnabled());
    EXPECT_FALSE(panel->save());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(panel->replaceLabel()->text(), q(UserTexts::StudioScores::replaceChecking));

    const QString loss = q("今の aitewomiru.jpg は、開いているフォルダのスクリーンショット 3 枚に一致しています。");
    panel->setReplaceLoss(false, loss);
    EXPECT_TRUE(panel->saveButton()->isEnabled());
    EXPECT_EQ(panel->replaceLabel()->text(), loss);
    answer = false;
    panel->saveButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith(loss)) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(q("置き換えますか")));
}

// The studio runs in its working folder, so a template's own path begins
// with ".."; the question names the file by its whole path instead.
TEST_F(TemplatePanelTest, ReplaceQuestionNamesTheWholePathFromARelativeWorkFolder) {
    const std::string relative = fs::relative(tree.work(), fs::current_path()).generic_string();
    ASSERT_EQ(relative.rfind("..", 0), 0u) << relative;  // as "../recogImg" is from inside the work folder
    TemplatePanel inWork{WorkFolders(relative)};
    inWork.confirm = [this](const QString& question) {
        questions.push_back(question);
        return false;
    };
    ASSERT_TRUE(inWork.selectTemplate("aitewomiru"));
    inWork.setCrop(TemplateCut::cut(DemoScreens::jpegRoundTrip(DemoScreens::battleStart()), {830, 410, 260, 250}));
    inWork.saveButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    const std::string whole = fs::weakly_canonical(tree.path("recogImg/situation/aitewomiru.jpg")).generic_string();
    EXPECT_TRUE(questions[0].contains(QString::fromStdString("「" + whole + "」"))) << questions[0].toStdString();
    EXPECT_FALSE(questions[0].contains(QStringLiteral(".."))) << questions[0].toStdString();
}

TEST_F(TemplatePanelTest, SaveAsksBeforeReplacingAndNoChangesNothing) {
    const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::battleStart());
    ASSERT_TRUE(panel->selectTemplate("aitewomiru"));
    panel->setCrop(TemplateCut::cut(frame, {830, 410, 260, 250}));
    const std::string file = path("aitewomiru");
    const std::string before = bytesOf(file);

    answer = false;
    panel->saveButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(tree.path("recogImg/situation/aitewomiru.jpg"))))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(q("置き換えますか")));
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_TRUE(saved.empty());

    answer = true;
    panel->saveButton()->click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_NE(bytesOf(file), before);
    EXPECT_EQ(cv::imread(file).size(), cv::Size(260, 250));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].toStdString(), file);
    EXPECT_TRUE(panel->messageLabel()->text().contains(q("保存しました")));

    // A template not made yet is saved without a question.
    fs::remove(path("sensyutuowari"));
    ASSERT_TRUE(panel->selectTemplate("sensyutuowari"));
    EXPECT_TRUE(panel->messageLabel()->text().isEmpty());
    panel->saveButton()->click();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(fs::exists(path("sensyutuowari")));
    EXPECT_TRUE(panel->fileLabel()->text().endsWith(q("（作成済み）")));
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(TemplatePanelTest, SaveIntoAMissingFolderShowsTheErrorAndLeavesNoFile) {
    fs::remove_all(tree.folders().pickNumberTemplates());
    ASSERT_TRUE(panel->selectTemplate("banme1"));
    panel->setCrop(TemplateCut::cut(DemoScreens::jpegRoundTrip(DemoScreens::selection({0})),
                                    {DemoScreens::markLeft - 4, 166, 72, 72}));
    BoxCatcher boxes;
    panel->saveButton()->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, q("エラー"));
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.contains(q("テンプレートを保存できませんでした。テンプレートは変更されていません。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("のフォルダがありません。"))) << text.toStdString();
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(fs::exists(tree.folders().pickNumberTemplates()));
    EXPECT_TRUE(panel->fileLabel()->text().endsWith(q("（未作成）")));
}

// The question before a replace is a real message box whose buttons are in
// Japanese once Qt's own texts are loaded, as every program loads them.
TEST_F(TemplatePanelTest, TheReplaceQuestionHasJapaneseButtons) {
    ASSERT_FALSE(ProgramStart::installQtJapanese().isEmpty()) << "qttranslations5-l10n";
    // A panel that asks with its own box.
    TemplatePanel asking(tree.folders());
    ASSERT_TRUE(asking.selectTemplate("sensyutu"));
    asking.setCrop(TemplateCut::cut(DemoScreens::jpegRoundTrip(DemoScreens::selection({0})), {70, 46, 690, 68}));
    QStringList buttons;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    answer.start(10);
    EXPECT_FALSE(asking.save());
    answer.stop();
    // Qt's own words for the two buttons.
    EXPECT_TRUE(buttons.contains(QStringLiteral("はい(&Y)"))) << buttons.join(' ').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("いいえ(&N)"))) << buttons.join(' ').toStdString();
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

}  // namespace
