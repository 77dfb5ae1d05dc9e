// A TargetDatabase over a Qt SQL connection (see qt_sql_target.h).
#include "target/qt_sql_target.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

namespace kelvaro {

namespace {

// The text's length is passed explicitly, so the view does not need a terminating null and
// embedded nulls are kept.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string ErrorText(const QSqlError& error) {
  std::string text = error.text().toStdString();
  // An empty driver message is replaced, so a failing call always leaves a non-empty reason in
  // *error.
  return text.empty() ? "unknown error" : text;
}

QVariant ToVariant(const BoundValue& value) {
  switch (value.kind) {
    // A null QVariant typed as a string, so the driver binds SQL NULL rather than a value.
    case BoundValue::Kind::kNull: return QVariant(QMetaType(QMetaType::QString));
    case BoundValue::Kind::kString:
    case BoundValue::Kind::kText: return QVariant(ToQString(value.text));
    case BoundValue::Kind::kBinary:
      // A zero-length value is an empty byte array, not a null one (which
      // the drivers bind as NULL): "" gives it a place to point at.
      if (value.bytes.empty()) return QVariant(QByteArray(""));
      return QVariant(QByteArray(reinterpret_cast<const char*>(value.bytes.data()), qsizetype(value.bytes.size())));
  }
  return {};
}

}  // namespace

QtSqlTarget::QtSqlTarget(TargetDialect dialect, const QString& driver)
    : dialect_(dialect),
      name_(QStringLiteral("kelvaro-target-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)) {
  QSqlDatabase::addDatabase(driver, name_);
}

QtSqlTarget::~QtSqlTarget() {
  // The kept query is released first, since it still refers to the connection that is about to be
  // closed and removed.
  prepared_.reset();
  {
    // This handle lives only inside the block, so no copy of the connection is still held when
    // removeDatabase runs.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

bool QtSqlTarget::Open(const QString& databaseName, std::string* error) {
  // The false argument looks the connection up without opening it; it is invalid when addDatabase
  // could not load the driver.
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.isValid()) {
    if (error != nullptr) *error = "the database driver is not installed";
    return false;
  }
  db.setDatabaseName(databaseName);
  if (!db.open()) {
    if (error != nullptr) *error = ErrorText(db.lastError());
    return false;
  }
  return true;
}

bool QtSqlTarget::IsOpen() const { return QSqlDatabase::database(name_, false).isOpen(); }

bool QtSqlTarget::Execute(std::string_view statement, std::string* error) {
  QSqlQuery query(QSqlDatabase::database(name_, false));
  query.setForwardOnly(true);
  if (!query.exec(ToQString(statement))) {
    if (error != nullptr) *error = ErrorText(query.lastError());
    return false;
  }
  return true;
}

bool QtSqlTarget::ExecuteBound(std::string_view statement, const std::vector<BoundValue>& values,
                               std::string* error) {
  // The statement is prepared again only when its text changes. For example, one insert text sent
  // for 830 rows is prepared once and then executed 830 times.
  if (prepared_ == nullptr || preparedText_ != statement) {
    prepared_ = std::make_unique<QSqlQuery>(QSqlDatabase::database(name_, false));
    prepared_->setForwardOnly(true);
    // The text is cleared before preparing, so a failed prepare can never leave an old text that
    // would match the next call.
    preparedText_.clear();
    if (!prepared_->prepare(ToQString(statement))) {
      if (error != nullptr) *error = ErrorText(prepared_->lastError());
      prepared_.reset();
      return false;
    }
    preparedText_.assign(statement);
  }
  // Values bind by position, value i to placeholder i, and each call overwrites the values bound
  // for the previous row.
  for (size_t i = 0; i < values.size(); ++i) prepared_->bindValue(int(i), ToVariant(values[i]));
  if (!prepared_->exec()) {
    if (error != nullptr) *error = ErrorText(prepared_->lastError());
    return false;
  }
  return true;
}

std::optional<int64_t> QtSqlTarget::QueryInteger(std::string_view statement, std::string_view field,
                                                 std::string* error) {
  QSqlQuery query(QSqlDatabase::database(name_, false));
  query.setForwardOnly(true);
  if (!query.exec(ToQString(statement))) {
    if (error != nullptr) *error = ErrorText(query.lastError());
    return std::nullopt;
  }
  // An empty result gives nullopt without setting *error; only the first row is read.
  if (!query.next()) return std::nullopt;
  bool ok = false;
  const qlonglong value = query.record().value(ToQString(field)).toLongLong(&ok);
  // A NULL or non-numeric field also gives nullopt.
  if (!ok) return std::nullopt;
  return int64_t(value);
}

// Begin leaves any kept prepared statement in place; only Commit and Rollback release it.
bool QtSqlTarget::Begin() { return QSqlDatabase::database(name_, false).transaction(); }
bool QtSqlTarget::Commit() {
  prepared_.reset();  // a statement still open would keep the transaction from ending
  preparedText_.clear();
  return QSqlDatabase::database(name_, false).commit();
}
bool QtSqlTarget::Rollback() {
  prepared_.reset();
  preparedText_.clear();
  return QSqlDatabase::database(name_, false).rollback();
}

}  // namespace kelvaro
