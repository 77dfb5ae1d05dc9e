// Main window: "advance recover" (Button8). A table is read out of a data
// file whose catalog cannot be scanned, with the structure and key of the
// table last read from a healthy early copy: the damaged file is opened as
// the whole page space, its page directory is built from its own page
// headers, and the table-data command reads it with the early structure kept
// (CommandContext 100, RecoveryMode 1).

#include <QCheckBox>
#include <QLineEdit>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/system_text.h"
#include "catalog/catalog_lookups.h"
#include "common/number_forms.h"
#include "storage/mount.h"

namespace kelvaro {

void TForm1::Button8Click() {
  const SqlVersion version = CheckedVersion();
  state_.shared.SqlVersion = version;
  const QString cr = QStringLiteral("\r");
  if (!dialogs_.YesNo(Msg(34), Msg(34) + cr + Msg(60) + cr + Msg(61))) return;
  if (!dialogs_.YesNo(Msg(34), Msg(34) + QStringLiteral("：") + cr + Msg(62) + cr + Msg(63) + cr + Msg(64) + cr +
                                   Msg(65))) {
    return;
  }

  // The key of the table last read from the early file.
  if (version == SqlVersion::k2000) {
    const int32_t id = ParseCatalogInt(state_.shared.LastTableKey);
    if (id == -10) return;
    Edit3->setText(QStringLiteral("U"));
    Edit4->setText(QString::number(id));
  } else {
    const int64_t unit = ParseCatalogInt64(state_.shared.LastTableKey);
    if (unit == -10) return;
    const AllocUnitParts parts = SplitAllocUnitId(unit);
    edit5->setText(QString::number(parts.objectPart));
    Edit3->setText(QStringLiteral("U"));
    Edit6->setText(QString::number(parts.indexPart));
  }

  const std::optional<QString> path = dialogs_.OpenFile(Msg(66), QString());
  if (!path) return;
  // A fresh mount: the directory holds the damaged file's pages alone, so no
  // entry of the early file can stand for a page the damaged file lacks.
  // The version is the one chosen, whatever the damaged file's boot page says.
  MountRequest request;
  request.primaryPath = ToSystem(*path);
  request.readPfsAllocation = CheckBox4->isChecked();
  request.forcedVersion = version;
  state_.versionChoice = version;
  BeginDamageReport();
  if (!MountFileSet(request, state_.files, state_.versionChoice, state_.shared, state_.tables, host())) return;
  state_.shared.CatalogMode = false;
  state_.shared.CommandContext = CommandKind::kKeepStructure;
  state_.shared.RecoveryMode = GridContent::kTableData;
  Button2Click();
}

}  // namespace kelvaro
