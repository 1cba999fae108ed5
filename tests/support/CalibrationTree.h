#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "DemoScreens.h"
#include "RegionOverlay.h"
#include "WorkTree.h"
#include "logic/Crop.h"

// A deployment tree with the demo screens' regions and templates, and a
// folder "shots" beside it for screenshots; the fixture of the calibration
// programs' tests.
class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.writeRegions(DemoScreens::regions());
        DemoScreens::writeTemplates(tree.root());
        std::filesystem::create_directories(tree.path("shots"));
    }

    // Writes a screen as a screenshot (JPEG of quality 100) and gives its path.
    std::string shot(const std::string& name, const cv::Mat& screen) const {
        const std::string p = tree.path("shots/" + name + ".jpg");
        auto bytes = DemoScreens::toJpeg(screen, 100);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

    cv::Rect regionRect(const std::string& name) const {
        RegionOverlay o(tree.work());
        return Crop::rect(o.regions().at(name), DemoScreens::height, DemoScreens::width);
    }

    WorkTree tree;
};

// A template of the screen tests in the tree under `root`.
inline std::string situ(const std::string& root, const char* name) { return root + "/recogImg/situation/" + name; }
