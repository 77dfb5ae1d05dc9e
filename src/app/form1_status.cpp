// Main window: the status line under the grid (the table, the rows shown,
// the page run, what the read skipped), the progress text of a read that
// takes more than a second, and the stop of a running read (Escape or the
// "stop" link): the page run ends after the page it is reading and the rows
// read so far stay.

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <algorithm>

#include "app/app_state.h"
#include "app/form1.h"
#include "app/qt_host.h"
#include "app/result_grid.h"
#include "app/string_grid.h"

namespace kelvaro {
namespace {

// A read shows its progress text once it has run this long.
constexpr qint64 kBusyAfterMs = 1000;
const QString kSeparator = QStringLiteral("  ·  ");

}  // namespace

void TForm1::BuildStatusLine() {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TForm1::RequestStop);
  connect(StopLink, &QLabel::linkActivated, this, [this] { RequestStop(); });
}

void TForm1::RequestStop() {
  if (!state_.commands.Running()) return;
  host_->RequestStop();
  StatusLine->setText(StatusLine->text() + kSeparator + QStringLiteral("stopping after this page…"));
}

QString TForm1::StatusText() const { return StatusLine->text(); }

void TForm1::UpdateStatusLine() {
  QStringList parts;
  if (!statusTable_.isEmpty()) parts << statusTable_;
  parts << QStringLiteral("%1 rows shown").arg(std::max<int64_t>(resultGrid_->DataRowCount(), 0));
  const int64_t total = int64_t(state_.run.PageList.size());
  if (!statusTable_.isEmpty() && total > 0) {
    const int64_t last = std::clamp<int64_t>(
        state_.run.failedPageIndex >= 0 ? state_.run.failedPageIndex : state_.run.NextPageIndex, 0, total);
    const int64_t first = last - state_.run.pagesParsed + 1;
    if (state_.run.pagesParsed > 0 && first >= 1) {
      parts << QStringLiteral("pages %1–%2 of %3").arg(first).arg(last).arg(total);
    } else {
      parts << QStringLiteral("no page read of %1").arg(total);
    }
  }
  if (stopped_) {
    parts << (state_.run.MorePages ? QStringLiteral("stopped by the user (\"%1\" reads on)").arg(Button4->text())
                                   : QStringLiteral("stopped by the user"));
  }
  // The damage notes and summary, as DamageLabel shows them beside the row count.
  if (!DamageLabel->text().isEmpty()) parts << DamageLabel->text();
  StatusLine->setText(parts.join(kSeparator));
  StatusLine->setToolTip(StatusLine->text());
  StopLink->setVisible(false);
}

void TForm1::ShowBusyStatus() {
  if (!state_.commands.Running() || !commandClock_.isValid()) return;
  const qint64 ms = commandClock_.elapsed();
  if (ms < kBusyAfterMs) return;
  const QString what = statusTable_.isEmpty() ? QStringLiteral("working") : QStringLiteral("reading ") + statusTable_;
  QString text = QStringLiteral("%1…  %2 s, %3 rows so far")
                     .arg(what)
                     .arg(double(ms) / 1000.0, 0, 'f', 1)
                     .arg(std::max(StringGrid1->GridRowNumber() - 1, 0));
  if (host_->StopRequested()) text += kSeparator + QStringLiteral("stopping after this page…");
  StatusLine->setText(text);
  StopLink->setVisible(true);
}

}  // namespace kelvaro
