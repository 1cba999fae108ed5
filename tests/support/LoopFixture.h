#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "ErrorLog.h"
#include "SimObsServer.h"
#include "WorkTree.h"
#include "logic/Logic.h"

// The recognition loop against the simulated OBS server: a deployment tree,
// a server with the recognition source and the "time" input, a Logic with
// short pauses and the OBS link's limits scaled, and the messages it hands
// over. The tree holds the demo screens' regions and templates, or the plain
// regions where nothing matches.
class LoopFixture : public ::testing::Test {
protected:
    enum class Screens { Demo, Plain };
    explicit LoopFixture(std::string source = "cap", Screens screens = Screens::Demo);

    void SetUp() override;
    void TearDown() override;

    // The settings the window would hand over; the fixture's source unless given.
    SettingsMap settings(const std::string& password = "pw");
    SettingsMap settings(const std::string& password, const std::string& source, const std::string& matchTime = "20");
    // Start as the window does it: open the link, then start the worker.
    void start(const SettingsMap& s);
    void start() { start(settings()); }

    // Waits until the loop has asked for `n` more screenshots.
    bool passes(int n);
    // Shows `screen` and waits until the loop has fetched it in at least
    // `passes` whole passes; no message may have come meanwhile.
    void show(const cv::Mat& screen, int passes = 2);
    // The same with the screen's JPEG bytes, drawn and encoded beforehand.
    void show(const std::string& jpeg, int passes = 2);
    // A file of the output folder, and the pick strip read from it.
    std::string out(const char* name) const;
    cv::Mat strip() const;

    const std::string source;
    const Screens screens;
    WorkTree tree;
    SimObsServer server{"pw"};
    ErrorLog errors;
    std::unique_ptr<Logic> logic;
};

// The short pauses of a Logic under test.
void useShortPauses(Logic& logic);
