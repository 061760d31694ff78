#pragma once
// A real demo instance in a temporary folder, the wx desktop installed and
// a driver for it; the test fails with the driver's reason when a step did
// not run.

#include <gtest/gtest.h>

#include <string>

#include "gui/wx_driver.h"
#include "support/demo_session.h"
#include "wxdesk/wx_desktop.h"

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;
    void TearDown() override;

    // The statement box of the front sheet.
    std::string PreviewShown() const;
    // The last statement the session sent, or empty.
    std::string LastSent() const;

    // Compares the screenshot at png with the page's own picture (its top
    // left 96 x 128 pixels) where the panel stood on the screen.
    static ::testing::AssertionResult ShowsPicture(const std::string& png, const PagePanel& panel);
    // A screenshot that is not one colour (nor nearly).
    static ::testing::AssertionResult NotBlank(const std::string& png);

    DemoInstance demo;
    CoMazSes session;
    WxDesktop desktop;
    ScopedDesktop installed;
    WxDriver driver;
};
