// The large-value viewer on a real file: a double click on a pubs pub_info
// logo cell opens it on the cell's pointer, shows the GIF as hexadecimal with
// its size, saves the bytes once and only once; a long text shows capped;
// a cell without the marker opens nothing; the viewer is modal and on top.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/frmgetlobdata.h"
#include "app/string_grid.h"
#include "support/fixtures.h"
#include "support/window_test_support.h"

namespace kelvaro {
namespace {

using testing::SaveScreenshot;

class LobViewerTest : public testing::ScannedWindowTest {
 protected:
  // The grid column whose header is `name` (-1 when none).
  int Column(const QString& name) const {
    for (int c = 1; c < form->StringGrid1->ColCount(); ++c) {
      if (form->StringGrid1->Cell(c, 0) == name) return c;
    }
    return -1;
  }
  // A double click on grid cell (col, row), as the user makes it.
  void DoubleClick(int col, int row) {
    StringGrid* grid = form->StringGrid1;
    const QModelIndex index = grid->model()->index(row - 1, col - 1);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // The events a double click delivers to the view, in their order.
    QWidget* viewport = grid->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
  }
};

TEST_F(LobViewerTest, LogoOpensShowsAndSavesOnce) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs.mdf");
  OpenAndScan(path);
  Select("pub_info");
  const int logo = Column("logo");
  const int prInfo = Column("pr_info");
  ASSERT_GT(logo, 0);
  ASSERT_GT(prInfo, 0);
  ASSERT_EQ(form->StringGrid1->Cell(1, 1), "0736");
  ASSERT_TRUE(form->StringGrid1->Cell(logo, 1).startsWith("dbclick more:0x"));

  const std::string saved = (std::filesystem::temp_directory_path() / "kelvaro-lob-logo.gif").string();
  std::filesystem::remove(saved);
  int shown = 0;
  form->lobViewerShown = [&](Tfrmgetlobdata& viewer) {
    ++shown;
    EXPECT_TRUE(viewer.isModal());
    EXPECT_TRUE(viewer.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("详细信息"));
    EXPECT_EQ(viewer.Label1->text(), "lobpointer");
    EXPECT_EQ(viewer.Button1->text(), QStringLiteral("getdata(取数据)"));
    EXPECT_EQ(viewer.Button2->text(), QStringLiteral("save to file(保存到文件)"));
    EXPECT_EQ(viewer.LobColumnType, 34);
    EXPECT_EQ("dbclick more:0x" + viewer.Edit1->text(), form->StringGrid1->Cell(logo, 1));
    // The logo of publisher 0736 is a GIF of 643 bytes.
    EXPECT_EQ(viewer.Label2->text(), "total bytes643");
    EXPECT_TRUE(viewer.RichEdit1->toPlainText().startsWith("0x474946383961D3001F00"));
    EXPECT_EQ(viewer.RichEdit1->toPlainText().size(), 2 + 2 * 643);
    viewer.show();
    SaveScreenshot(&viewer, "lob_viewer_pub_info_logo");
    dialogs.AnswerFile(QString::fromStdString(saved));
    viewer.Button2->click();
    viewer.Button2->click();  // a second save in the same run
  };
  DoubleClick(logo, 1);
  ASSERT_EQ(shown, 1);
  std::ifstream in(saved, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 643u);
  EXPECT_EQ(std::string(bytes.data(), 6), "GIF89a");
  EXPECT_EQ(bytes.back(), ';');  // a GIF's trailer
  EXPECT_EQ(state.shared.LobFileCount, 1);
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().kind, "Message");
  EXPECT_EQ(dialogs.calls.back().text, "save only once");
  std::filesystem::remove(saved);

  // A text of 65071 bytes: 10001 characters, then the note.
  form->lobViewerShown = [&](Tfrmgetlobdata& viewer) {
    ++shown;
    EXPECT_EQ(viewer.Label2->text(), "total bytes65071");
    EXPECT_TRUE(viewer.RichEdit1->toPlainText().startsWith("This is sample text data for New Moon Books"));
    EXPECT_TRUE(viewer.RichEdit1->toPlainText().endsWith("...(remaining bytes55071)"));
  };
  DoubleClick(prInfo, 1);
  EXPECT_EQ(shown, 2);

  // A cell without the marker opens nothing.
  DoubleClick(1, 1);
  EXPECT_EQ(shown, 2);
}

// A value whose pages are gone: the root is found, its links are not. What
// was read is shown with its size and never as the whole value.
TEST_F(LobViewerTest, IncompleteValueSaysSo) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs.mdf");
  std::vector<char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  OpenAndScan(path);
  Select("pub_info");
  const int prInfo = Column("pr_info");
  ASSERT_GT(prInfo, 0);
  // The text pointer: id (4 bytes), 4 bytes, then the root's page id.
  const QString cell = form->StringGrid1->Cell(prInfo, 1);
  ASSERT_TRUE(cell.startsWith("dbclick more:0x"));
  const QString hex = cell.mid(QStringLiteral("dbclick more:0x").size());
  uint32_t rootPage = 0;
  for (int i = 3; i >= 0; --i) rootPage = rootPage * 256 + hex.mid(16 + 2 * i, 2).toUInt(nullptr, 16);
  // Every other text page zeroed.
  int zeroed = 0;
  for (size_t page = 0; (page + 1) * 8192 <= bytes.size(); ++page) {
    const uint8_t type = uint8_t(bytes[page * 8192 + 1]);
    if ((type == 3 || type == 4) && page != rootPage) {
      std::fill(bytes.begin() + long(page * 8192), bytes.begin() + long((page + 1) * 8192), char(0));
      ++zeroed;
    }
  }
  ASSERT_GT(zeroed, 0);
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() / ("kelvaro-lob-damaged-" + std::to_string(::getpid()) + ".mdf");
  {
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  form.reset();
  form = std::make_unique<TForm1>(state, dialogs);
  testing::ShowActive(form.get());
  OpenAndScan(copy.string());
  Select("pub_info");
  int shown = 0;
  form->lobViewerShown = [&](Tfrmgetlobdata& viewer) {
    ++shown;
    EXPECT_TRUE(viewer.Label2->text().contains(QStringLiteral("incomplete"))) << viewer.Label2->text().toStdString();
    EXPECT_FALSE(viewer.Label2->text().startsWith(QStringLiteral("total bytes65071")));
  };
  DoubleClick(Column("pr_info"), 1);
  EXPECT_EQ(shown, 1);
  form.reset();
  std::filesystem::remove(copy);
}

// Without the hook the viewer is shown modally and the double click returns
// once it is closed.
TEST_F(LobViewerTest, ShownModally) {
  KELVARO_REQUIRE_FIXTURE(path, "pubs-2008/pubs.mdf");
  OpenAndScan(path);
  Select("pub_info");
  const int logo = Column("logo");
  ASSERT_GT(logo, 0);
  QString seen;
  QTimer::singleShot(0, [&seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* viewer = qobject_cast<Tfrmgetlobdata*>(modal)) {
      seen = viewer->Label2->text();
      viewer->close();
    }
  });
  DoubleClick(logo, 2);
  EXPECT_EQ(seen, "total bytes523");
}

}  // namespace
}  // namespace kelvaro
