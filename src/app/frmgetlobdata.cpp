/*
 * Implements the modal large-value viewer. A LOB pointer typed into Edit1 is fetched through the
 * recovery layer into state_.shared.LobBuffer. The fetch reports the value's size and any
 * completeness note in Label2, a root-record count in Label3, and shows the value as text in
 * RichEdit1. SaveLobValue writes whatever that buffer holds to a chosen file, so a fetch must come
 * first. A save is refused once state_.shared.LobFileCount reaches 1. LobColumnType and
 * LobCodePage decide how the bytes are fetched and decoded for display.
 */
#include "app/frmgetlobdata.h"

#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/system_text.h"
#include "recovery/lob_display.h"
#include "recovery/lob_fetch.h"

namespace kelvaro {

Tfrmgetlobdata::Tfrmgetlobdata(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), state_(state), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmgetlobdata"));
  setWindowTitle(QStringLiteral("详细信息"));
  // The on-top hint is added to the existing flags rather than replacing them.
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setModal(true);
  Label1 = new QLabel(QStringLiteral("lobpointer"), this);
  Edit1 = new QLineEdit(QStringLiteral("Edit1"), this);
  Button1 = new QPushButton(QStringLiteral("getdata(取数据)"), this);
  Button2 = new QPushButton(QStringLiteral("save to file(保存到文件)"), this);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setPlainText(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setAcceptRichText(false);
  // A font that holds the Chinese characters of the texts.
  QFont font = RichEdit1->font();
  // The current family comes first, followed by two CJK families that supply glyphs the first one
  // lacks.
  font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  RichEdit1->setFont(font);
  Label2 = new QLabel(QStringLiteral("Label2"), this);
  Label3 = new QLabel(QStringLiteral("Label3"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2->setObjectName(QStringLiteral("Button2"));
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Label3->setObjectName(QStringLiteral("Label3"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1, 1, 3);
  grid->addWidget(Button1, 1, 0);
  grid->addWidget(Button2, 1, 1);
  grid->addWidget(Label2, 1, 2);
  grid->addWidget(Label3, 1, 3);
  grid->addWidget(RichEdit1, 2, 0, 1, 4);
  grid->setColumnStretch(3, 1);
  resize(760, 520);
  connect(Button1, &QPushButton::clicked, this, [this] { FetchLobValue(); });
  connect(Button2, &QPushButton::clicked, this, [this] { SaveLobValue(); });
}

void Tfrmgetlobdata::FetchLobValue() {
  const std::string pointer = ToSystem(Edit1->text());
  // The context hands the fetch the files and the shared values, where the buffer lands, plus the
  // trace and the damage report by pointer.
  LobFetchContext context{state_.files, state_.shared, &state_.trace, &state_.damage};
  const LobFetchResult result = kelvaro::FetchLobValue(pointer, LobColumnType, context);
  // kNone means Edit1 held no pointer. The labels and the text then keep the previous value's
  // content.
  if (result.kind == LobPointerKind::kNone) return;  // no pointer: nothing changes
  const std::string failure = LobFailureText(result);
  // A non-empty failure text replaces the displayed value, while Label2 keeps the previous size.
  if (!failure.empty()) {
    RichEdit1->setPlainText(FromSystem(failure));
    return;
  }
  const bool overflow = result.kind == LobPointerKind::kRowOverflow;
  // Label3 is set only when the candidate count is known (at least 0) and is not one, and a root
  // page is known. For example, 2 candidates on page 150 give "rowdelete rootrecord2page150";
  // otherwise Label3 keeps its old text.
  if (result.rootCandidates >= 0 && result.rootCandidates != 1 && result.rootPage >= 0) {
    const QString m = QString::number(result.rootCandidates);
    const QString g = QString::number(result.rootPage);
    Label3->setText(overflow ? QStringLiteral("行删除root记录") + m + QStringLiteral("不为一条,page") + g
                             : QStringLiteral("rowdelete rootrecord") + m + QStringLiteral("page") + g);
  }
  // Without a candidate, neither the size nor the buffer is shown.
  if (result.failure == LobFetchFailure::kNoCandidate) return;
  const std::vector<uint8_t>& bytes = state_.shared.LobBuffer;
  // A value that could not be read whole says so beside its size: its bytes
  // are shown, but never as the complete value.
  QString incomplete;
  // Only these three failures add a note. For example, 3 skipped links and 1 cut cycle give "
  // (incomplete: 3 links skipped, 1 repeated records cut)".
  switch (result.failure) {
    case LobFetchFailure::kLinksSkipped:
      incomplete = QStringLiteral(" (incomplete: %1 links skipped, %2 repeated records cut)")
                       .arg(result.linksSkipped)
                       .arg(result.cyclesCut);
      break;
    case LobFetchFailure::kBadRoot:
      incomplete = QStringLiteral(" (not read: the root record is damaged)");
      break;
    case LobFetchFailure::kLevelNotWalked:
      incomplete = QStringLiteral(" (not read: a root above level 1)");
      break;
    default:
      break;
  }
  Label2->setText(QStringLiteral("total bytes") + QString::number(qulonglong(bytes.size())) + incomplete);
  // While an export runs, only row-overflow values go on to be decoded as text; all other values
  // stop after their size is shown.
  if (state_.shared.ExportRunning && !overflow) return;
  const std::string text = LobDisplayText(bytes, LobDisplayFormOf(LobColumnType), !overflow, state_.text, LobCodePage);
  RichEdit1->setPlainText(FromSystem(text));
}

void Tfrmgetlobdata::SaveLobValue() {
  // Only a completed write increments the count, so a cancelled dialog or a failed write still
  // leaves a save possible.
  if (state_.shared.LobFileCount >= 1) {
    dialogs_.Message(QString(), QStringLiteral("save only once"));
    return;
  }
  const std::optional<QString> path = dialogs_.SaveFile(QString(), QString());
  if (!path.has_value()) return;
  QFile file(*path);
  const std::vector<uint8_t>& bytes = state_.shared.LobBuffer;
  // A failed open and a short write show the same error. Truncate overwrites an existing file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
    dialogs_.Error(QStringLiteral("could not write ") + *path);
    return;
  }
  file.close();
  ++state_.shared.LobFileCount;
}

}  // namespace kelvaro
