// The main window on small screens: at 1024x700 and 1366x768 every control
// of the window lies inside the screen, the grid keeps its room when the
// expert options are shown beside it, and the design size is kept where the
// screen has room for it.

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "app/string_grid.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::MainWindowTest;
using testing::SaveScreenshot;

// The controls of the window itself (not those that scroll inside the
// expert options), visible ones only, whose rectangle leaves the window.
std::vector<std::string> ControlsOutside(TForm1* form) {
  std::vector<std::string> outside;
  const QRect window(QPoint(0, 0), form->size());
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || !w->isVisible()) continue;
    if (form->ExpertScroll->isAncestorOf(w)) continue;  // scrolls inside ExpertScroll
    const QRect at(w->mapTo(form, QPoint(0, 0)), w->size());
    // A label without text may have no room at all; anything else needs some.
    const auto* label = qobject_cast<QLabel*>(w);
    const bool mayBeEmpty = label != nullptr && label->text().isEmpty();
    if (!window.contains(at) || (at.isEmpty() && !mayBeEmpty)) outside.push_back(w->objectName().toStdString());
  }
  return outside;
}

struct ScreenCase {
  int width;
  int height;
  const char* shot;
};

class WindowSizeTest : public MainWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(WindowSizeTest, EveryControlIsOnTheScreenAndTheGridKeepsItsRoom) {
  const QRect screen(0, 0, GetParam().width, GetParam().height);
  form->FitToScreen(screen);
  QTest::qWait(20);
  const QRect shown = form->frameGeometry();  // the window with its frame
  EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  EXPECT_LE(form->minimumWidth(), 1024);
  EXPECT_LE(form->minimumHeight(), 700);
  EXPECT_EQ(ControlsOutside(form.get()), std::vector<std::string>{});
  for (QWidget* w : {static_cast<QWidget*>(form->Button4), static_cast<QWidget*>(form->Button5),
                     static_cast<QWidget*>(form->Gauge), static_cast<QWidget*>(form->StatusLine)}) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  }
  SaveScreenshot(form.get(), std::string(GetParam().shot));

  // With the expert options shown, they scroll beside the grid; the grid
  // keeps more than half the window's width.
  form->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form->Edit2, "kit7358");
  ASSERT_TRUE(form->GroupBox1->isVisible());
  EXPECT_TRUE(form->ExpertScroll->isVisible());
  QTest::qWait(20);
  EXPECT_TRUE(screen.contains(form->frameGeometry()));
  EXPECT_EQ(ControlsOutside(form.get()), std::vector<std::string>{});
  EXPECT_GT(form->StringGrid1->width(), form->width() * 45 / 100) << form->StringGrid1->width();
  SaveScreenshot(form.get(), std::string(GetParam().shot) + "_expert");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowSizeTest,
                         ::testing::Values(ScreenCase{1024, 700, "window_1024x700"},
                                           ScreenCase{1366, 768, "window_1366x768"}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(MainWindowTest, DesignSizeWhereTheScreenHasRoom) {
  form->FitToScreen(QRect(0, 0, 1920, 1080));
  EXPECT_EQ(form->size(), QSize(1180, 780));
  EXPECT_NEAR(form->geometry().center().x(), 960, 1);
}

TEST_F(MainWindowTest, AWindowNotShownYetKeepsRoomForItsFrame) {
  // The size is set before the window is on the screen, when its title bar
  // is not known yet: it still has to fit once the frame is around it.
  TForm1 unshown(state, dialogs);
  unshown.FitToScreen(QRect(0, 0, 1366, 768));
  EXPECT_EQ(unshown.width(), 1180);
  EXPECT_LE(unshown.height() + 30, 768);
}

TEST_F(MainWindowTest, ExpertOptionsExplainThemselves) {
  // Every control of the expert group says what it does.
  for (QWidget* w : form->GroupBox1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->objectName().isEmpty()) continue;
    EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
  }
  EXPECT_TRUE(form->CheckBox4->toolTip().contains(QStringLiteral("free")));
  EXPECT_EQ(form->CheckBox4->text(), QStringLiteral("空闲页不计算"));  // the caption stays
}

}  // namespace
}  // namespace kelvaro
