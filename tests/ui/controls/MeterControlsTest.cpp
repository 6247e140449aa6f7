// The meter family on screen: each control painted at a low, a middle and a high value (the
// pictures are kept under build/artifacts/controls/ and their pixels checked), the graph
// meter's layout, settings file and menu commands, the property sheet's exchange, and the
// rolling digits that never wait while painting.
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/ui/mainview/QtTestApp.h"
#include "ui/controls/ChartPainting.h"
#include "ui/controls/Counter.h"
#include "ui/controls/DialMeter.h"
#include "ui/controls/DigitalControl.h"
#include "ui/controls/GraphMenu.h"
#include "ui/controls/GraphMeterControl.h"
#include "ui/controls/GraphPropertySheet.h"
#include "ui/controls/MeterControl.h"
#include "ui/controls/Odom.h"
#include "ui/controls/ScrollLineGraph.h"
#include "ui/model/GraphSheetRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

QImage Grab(QWidget& widget, const QString& name) {
    // The run on an X server keeps its pictures beside the offscreen ones.
    const fs::path file =
        testkit::SaveScreenshot(widget, (testkit::IsXcbRun() ? "xcb-" : "") + name);
    QImage image(QString::fromStdString(file.string()));
    EXPECT_FALSE(image.isNull()) << file;
    return image;
}

// Whether two colours are alike to the eye: a smoothed edge may tint a pixel near it.
bool Near(const QColor& one, const QColor& two) {
    return std::abs(one.red() - two.red()) < 24 && std::abs(one.green() - two.green()) < 24 &&
           std::abs(one.blue() - two.blue()) < 24;
}

// Works in a folder of its own: the controls keep their settings files in the working folder.
class InFolder {
public:
    InFolder() : m_previous(fs::current_path()) { fs::current_path(m_dir.Path()); }
    ~InFolder() { fs::current_path(m_previous); }
    const testkit::TempDir& Dir() const { return m_dir; }

private:
    testkit::TempDir m_dir;
    fs::path m_previous;
};

class MeterControlsTest : public testing::Test {
protected:
    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scoped{prompter};
    InFolder folder;
};

// Low, middle and high of a 0 to 100 scale.
constexpr struct {
    const char* name;
    double value;
} kLevels[] = {{"low", 5}, {"middle", 50}, {"high", 100}};

TEST_F(MeterControlsTest, TheMeterLightsItsStrokesUpToTheValue) {
    for (const auto& level : kLevels) {
        SCOPED_TRACE(level.name);
        CMeterControl meter(7001);
        meter.Bar().SetAutoScaling(false);
        meter.Bar().SetUnits("%");
        meter.Bar().SetWarningLevel(60);
        meter.Bar().SetErrorLevel(90);
        meter.resize(60, 220);
        meter.SetValue(level.value);
        const QImage image = Grab(meter, QString("meter-%1").arg(level.name));
        const CMeterBar::Picture picture = meter.Bar().Layout();
        // The bottom stroke is lit at every level, the one under the top only at the top (the
        // top stroke stands at the lit position of the top itself, and stays dark).
        const CMeterBar::Stroke& bottom = picture.strokes.back();
        const CMeterBar::Stroke& top = picture.strokes[1];
        const QColor lit = ToQColor(meter.Bar().LevelColor());
        EXPECT_EQ(image.pixelColor(bottom.leftX + 2, bottom.y), lit);
        EXPECT_EQ(image.pixelColor(top.rightX + 2, top.y),
                  level.value >= 100 ? lit : ToQColor(meter.Bar().GetBarBackColor()));
    }
}

TEST_F(MeterControlsTest, TheScrollingGraphDrawsItsLineAndScale) {
    for (const auto& level : kLevels) {
        SCOPED_TRACE(level.name);
        CScrollLineGraph graph(7002);
        graph.resize(300, 160);
        graph.Graph().SetAutoScaling(false);
        for (int i = 0; i < 200; ++i)
            graph.AddValue(level.value + (i % 10) - 5);
        const QImage image = Grab(graph, QString("scrollgraph-%1").arg(level.name));
        // A point of the line, scrolled into the picture.
        const auto& points = graph.Graph().Points();
        const CPlotter& point = points[points.size() / 2];
        EXPECT_EQ(image.pixelColor(point.x - graph.Graph().GetScrollOffset(), point.y),
                  ToQColor(graph.Graph().GetLineColor()))
            << point.x << "," << point.y;
        EXPECT_EQ(graph.Graph().TopText(), "100");
    }
}

TEST_F(MeterControlsTest, TheGraphMeterGivesTheGraph85PercentAndBothEveryValue) {
    for (const auto& level : kLevels) {
        SCOPED_TRACE(level.name);
        CGraphMeterControl control("Jitter", 7003);
        control.resize(400, 200);
        control.show();
        control.SetUnits("ms");
        control.Graph()->Graph().SetAutoScaling(false);
        control.Meter()->Bar().SetAutoScaling(false);
        for (int i = 0; i < 60; ++i)
            control.AddValue(level.value);
        EXPECT_EQ(control.Meter()->Bar().GetValue(), level.value);
        EXPECT_EQ(control.Graph()->Graph().GetLastValue(), level.value);
        Grab(control, QString("graphmeter-%1").arg(level.name));
    }
    CGraphMeterControl narrow("x", 7004);
    narrow.resize(101, 100);
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    EXPECT_EQ(narrow.Graph()->width(), 85);
    EXPECT_EQ(narrow.Meter()->width(), 16);
    EXPECT_EQ(narrow.Meter()->x(), 85);
    EXPECT_EQ(narrow.TitleLine()->height(), 20);
    EXPECT_EQ(narrow.Graph()->height(), 80);
}

TEST_F(MeterControlsTest, TheReadOutSlidesItsScaleUnderThePointers) {
    for (const auto& level : kLevels) {
        SCOPED_TRACE(level.name);
        CDigitalControl gauge;
        gauge.resize(320, 40);
        gauge.SetRange(0, 100);
        gauge.SetValue(level.value);
        const QImage image = Grab(gauge, QString("digital-%1").arg(level.name));
        // The pointers' tips at the centre, in the pointer colour.
        const QColor pointer = ToQColor(gauge.Scale().GetPointerColor());
        EXPECT_EQ(image.pixelColor(160, 5), pointer);
        EXPECT_EQ(image.pixelColor(160, 34), pointer);
    }
}

TEST_F(MeterControlsTest, TheReadOutRepaintsOnItsValueNotOnItsRange) {
    CDigitalControl gauge;
    gauge.resize(320, 40);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    QApplication::processEvents();
    const int before = gauge.GetPaintCount();
    gauge.SetRange(0, 250);
    QApplication::processEvents();
    EXPECT_EQ(gauge.GetPaintCount(), before);
    gauge.SetValue(120);
    EXPECT_EQ(gauge.GetPaintCount(), before + 1);
}

TEST_F(MeterControlsTest, TheDialSweepsToTheValue) {
    for (const auto& level : kLevels) {
        SCOPED_TRACE(level.name);
        QWidget parent;
        parent.resize(300, 200);
        auto* dial = new CDialMeter(&parent);
        dial->Create(QRect(0, 0, 240, 140));
        dial->Face().SetUnits("%");
        dial->SetValue(level.value);
        EXPECT_EQ(dial->width(), dial->Face().GetWindowWidth());
        const QImage image = Grab(*dial, QString("dial-%1").arg(level.name));
        // Just inside the left end of the arc: the swept colour once the value is 1 or more.
        const CDialFace::Picture picture = dial->Face().Layout();
        const QColor left =
            image.pixelColor(picture.arc.left + 6, picture.arc.top + picture.arc.Height() / 2 - 3);
        EXPECT_TRUE(Near(left, ToQColor(dial->Face().GetFillColor()))) << left.name().toStdString();
    }
}

TEST_F(MeterControlsTest, TheOdometerShowsItsNumberAndRefusesTooManyDigits) {
    for (const auto& shown :
         {std::pair<const char*, int>{"low", 7}, {"middle", 45021}, {"high", 99999999}}) {
        SCOPED_TRACE(shown.first);
        COdom odometer(8, CCounterDigit::kCountUp);
        odometer.ShowNumber(shown.second);
        const std::string text = std::to_string(shown.second);
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(odometer.Cell(static_cast<int>(i))->CurrentFrame().strip,
                      text[text.size() - 1 - i] - '0');
            EXPECT_EQ(odometer.Cell(static_cast<int>(i))->PendingFrames(), 0u);
        }
        Grab(odometer, QString("odometer-%1").arg(shown.first));
    }
    COdom odometer(3, CCounterDigit::kRollOn);
    odometer.ShowNumber(123);
    odometer.ShowNumber(1234);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "Number has too many digits!");
    EXPECT_EQ(prompter->Requests()[0].caption, "ERROR!!");
    EXPECT_EQ(odometer.Cell(2)->CurrentFrame().strip, 1);
}

TEST_F(MeterControlsTest, ACounterRollsOnATimerNotInItsPaint) {
    CCounter counter;
    counter.SetMode(CCounterDigit::kRollOn);
    counter.SetFrameDelay(5);
    counter.show();
    counter.ShowDigit(3);
    // The roll is in hand: its frames wait for the timer, the paint shows one at a time.
    EXPECT_GT(counter.PendingFrames(), 0u);
    counter.repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.PendingFrames() == 0; }, 10000));
    EXPECT_EQ(counter.CurrentFrame(), (CCounterDigit::Frame{3, 0}));
}

TEST_F(MeterControlsTest, TheGraphMetersSettingsFileAndItsCommands) {
    CGraphMeterControl control("Jitter", 42);
    control.resize(400, 200);
    control.SetHighValue(80);
    control.SetStepSize(4);
    // No file yet: the values stay and become the defaults.
    control.LoadSettings();
    EXPECT_EQ(control.Graph()->Graph().GetHigh(), 80.0);
    EXPECT_FALSE(fs::exists(folder.Dir() / "42.grf"));

    std::ofstream(folder.Dir() / "42.grf")
        << "[General Settings]\nTitle=Loss\nHigh Value=250.00\n[Graph Settings]\nStep Size=9\n";
    control.LoadSettings();
    EXPECT_EQ(control.GetTitle(), "Loss");
    EXPECT_EQ(control.TitleLine()->text(), "Loss");
    EXPECT_EQ(control.Graph()->Graph().GetHigh(), 250.0);
    EXPECT_EQ(control.Meter()->Bar().GetHigh(), 250.0);
    EXPECT_EQ(control.Graph()->Graph().GetStepSize(), 9);

    // Reset Defaults: the values before that file was read, and the file says so too.
    control.RunCommand(ID_GRAPH_RESET_DEFAULTS);
    EXPECT_EQ(control.GetTitle(), "Jitter");
    EXPECT_EQ(control.Graph()->Graph().GetHigh(), 80.0);
    const std::string file = testkit::ReadFile(folder.Dir() / "42.grf");
    EXPECT_NE(file.find("High Value=80.00"), std::string::npos) << file;
    EXPECT_NE(file.find("Step Size=4"), std::string::npos) << file;

    control.AddValue(30);
    control.RunCommand(ID_GRAPH_CLEAR);
    EXPECT_TRUE(control.Graph()->Graph().Points().empty());
    EXPECT_EQ(control.Meter()->Bar().GetValue(), 0.0);
}

TEST_F(MeterControlsTest, ThePropertiesSheetKeepsABadFieldAndSavesWhatPasses) {
    CGraphMeterControl control("Jitter", 43);
    control.resize(400, 200);
    // Cancel changes nothing and writes no file.
    control.SetSheetRunner([](CGraphPropertySheet&) { return false; });
    control.RunCommand(ID_GRAPH_PROPERTIES);
    EXPECT_FALSE(fs::exists(folder.Dir() / "43.grf"));

    bool keptOpen = false;
    control.SetSheetRunner([&](CGraphPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Graph Properties");
        EXPECT_EQ(sheet.Pages()->tabText(0), "General");
        EXPECT_EQ(sheet.Pages()->tabText(1), "Scales");
        EXPECT_EQ(sheet.Pages()->tabText(2), "Colors");
        EXPECT_EQ(sheet.Edit(kGraphTitleEdit)->text(), "Jitter");
        sheet.Edit(kStepSizeEdit)->setText("21");
        sheet.Edit(kHighValueEdit)->setText("x");
        keptOpen = !sheet.TryAccept();
        EXPECT_EQ(sheet.Pages()->currentIndex(), 0);
        Grab(sheet, "graph-properties");
        sheet.Edit(kStepSizeEdit)->setText("20");
        sheet.Edit(kHighValueEdit)->setText("500");
        sheet.Edit(kMeterUnitsEdit)->setText("ms");
        sheet.SetHeldColor(4, 0x0000FF);
        return sheet.TryAccept();
    });
    control.RunCommand(ID_GRAPH_PROPERTIES);
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "Enter an integer between 1 and 20.");
    EXPECT_EQ(control.Graph()->Graph().GetStepSize(), 20);
    EXPECT_EQ(control.Graph()->Graph().GetHigh(), 500.0);
    EXPECT_EQ(control.Meter()->Bar().GetUnits(), "ms");
    EXPECT_EQ(control.Meter()->Bar().GetBarColor(), 0x0000FFu);
    const std::string file = testkit::ReadFile(folder.Dir() / "43.grf");
    EXPECT_NE(file.find("High Value=500.00"), std::string::npos) << file;
    EXPECT_NE(file.find("Label=ms"), std::string::npos) << file;
    EXPECT_NE(file.find("Bar Color=255"), std::string::npos) << file;
}

TEST_F(MeterControlsTest, TheStandAloneMeterHasItsOwnFileAndSheet) {
    CMeterControl meter(44);
    meter.resize(60, 200);
    meter.Bar().SetHigh(100);
    meter.SetSheetRunner([](CGraphPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Meter Properties");
        EXPECT_EQ(sheet.Edit(kStepSizeEdit)->text(), "2");
        sheet.Edit(kErrorLevelEdit)->setText("90");
        sheet.Edit(kStepSizeEdit)->setText("7");
        return sheet.TryAccept();
    });
    meter.LoadSettings();
    meter.RunCommand(ID_GRAPH_PROPERTIES);
    EXPECT_EQ(meter.Bar().GetErrorLevel(), 90.0);
    const std::string file = testkit::ReadFile(folder.Dir() / "44.mtr");
    // The step is the graph's: the meter's file keeps its fixed 5.
    EXPECT_NE(file.find("Step Size=5"), std::string::npos) << file;
    EXPECT_NE(file.find("Error Level=90.00"), std::string::npos) << file;
    // Reset Defaults goes back to the values before the load, without a write.
    meter.RunCommand(ID_GRAPH_RESET_DEFAULTS);
    EXPECT_EQ(meter.Bar().GetErrorLevel(), 0.0);
    EXPECT_EQ(testkit::ReadFile(folder.Dir() / "44.mtr"), file);
}

TEST_F(MeterControlsTest, TheSameValueTwicePaintsOnce) {
    CMeterControl meter(45);
    meter.resize(60, 200);
    meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
    QApplication::processEvents();
    const int before = meter.GetPaintCount();
    meter.SetValue(40);
    meter.SetValue(40);
    EXPECT_EQ(meter.GetPaintCount(), before + 1);
}

TEST_F(MeterControlsTest, AMalformedSettingsFileLeavesTheControlDrawable) {
    testkit::ScopedLogCapture log(LOG_INFO);
    std::ofstream(folder.Dir() / "46.grf")
        << "[General Settings]\nLow Value=70\nHigh Value=70\nAuto Scaling=FALSE\n"
           "[Graph Settings]\nStep Size=0\n";
    CGraphMeterControl control("Flat", 46);
    control.resize(300, 150);
    control.LoadSettings();
    EXPECT_EQ(control.Graph()->Graph().GetStepSize(), 1);
    for (double value : {10.0, 70.0, 90.0})
        control.AddValue(value);
    Grab(control, "graphmeter-high-equals-low");
    EXPECT_EQ(control.Graph()->Graph().GetLastValue(), 70.0);
}

// Which widget's graph menu a right-click on `target` opens (null when none opens); the menu is
// closed again at once.
QWidget* MenuOwnerOfARightClick(QWidget& target) {
    QWidget* owner = nullptr;
    QStringList items;
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || popup->objectName() != "GraphMenu")
            return;
        owner = popup->parentWidget();
        popup->close();
    });
    QTest::mouseClick(&target, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QApplication::processEvents();
    return owner;
}

TEST_F(MeterControlsTest, ARightClickOnTheGraphOpensTheGraphMetersMenuAndTheMeterItsOwn) {
    CGraphMeterControl control("Jitter", 47);
    control.resize(400, 200);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    EXPECT_EQ(MenuOwnerOfARightClick(*control.Graph()), &control);
    EXPECT_EQ(MenuOwnerOfARightClick(*control.TitleLine()), &control);
    EXPECT_EQ(MenuOwnerOfARightClick(*control.Meter()), control.Meter());
}

TEST_F(MeterControlsTest, TheControlsDrawTheSameOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("MeterControlsTest.The*:-*XServer*",
                                     std::chrono::seconds(120));
}

} // namespace
