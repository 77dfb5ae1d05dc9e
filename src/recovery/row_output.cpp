#include "recovery/row_output.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "catalog/value_decoder.h"

namespace kelvaro {

namespace {

// Bytes that make a csv field quoted, and bytes a tsv field escapes.
constexpr std::array<bool, 256> MakeByteSet(std::string_view bytes) {
  std::array<bool, 256> set{};
  for (char c : bytes) set[uint8_t(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kCsvSpecial = MakeByteSet(",\"\r\n");
constexpr std::array<bool, 256> kTsvSpecial = MakeByteSet("\\\t\r\n");

size_t FirstSpecial(std::string_view value, const std::array<bool, 256>& set) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (set[uint8_t(value[i])]) return i;
  }
  return value.size();
}

void AppendQuoted(std::string_view value, size_t from, std::string& out) {
  out += '"';
  out.append(value.data(), from);
  for (size_t i = from; i < value.size(); ++i) {
    if (value[i] == '"') out += '"';
    out += value[i];
  }
  out += '"';
}

}  // namespace

bool ParseRowFormat(std::string_view text, RowFormat& format) {
  if (text == "csv") {
    format = RowFormat::kCsv;
    return true;
  }
  if (text == "tsv") {
    format = RowFormat::kTsv;
    return true;
  }
  return false;
}

void AppendCsvHeaderField(std::string_view name, std::string& out) {
  if (name.empty()) {
    out += "\"\"";
    return;
  }
  const size_t special = FirstSpecial(name, kCsvSpecial);
  if (special == name.size()) {
    out.append(name);
  } else {
    AppendQuoted(name, special, out);
  }
}

void AppendCsvField(std::string_view value, std::string& out) {
  if (value == kAbsentValueText) return;  // NULL: the empty unquoted field
  AppendCsvHeaderField(value, out);
}

void AppendTsvField(std::string_view value, std::string& out) {
  size_t special = FirstSpecial(value, kTsvSpecial);
  out.append(value.data(), special);
  for (size_t i = special; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += value[i]; break;
    }
  }
}

OutputBuffer::OutputBuffer(int fd, size_t capacity) : fd_(fd), capacity_(capacity == 0 ? 1 : capacity) {
  buffer_.reserve(capacity_ + 64 * 1024);
}

OutputBuffer::~OutputBuffer() { Flush(); }

bool OutputBuffer::Flush() {
  if (failed_) {
    buffer_.clear();
    return false;
  }
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    p += n;
    left -= size_t(n);
    written_ += n;
  }
  buffer_.clear();
  return !failed_;
}

void RowTextSink::WriteHeader(const ColumnDescriptors& columns) {
  std::string& out = output_.text();
  for (size_t c = 0; c < columns.size(); ++c) {
    if (format_ == RowFormat::kCsv) {
      if (c > 0) out += ',';
      AppendCsvHeaderField(columns[c].name, out);
    } else {
      if (c > 0) out += '\t';
      AppendTsvField(columns[c].name, out);
    }
  }
  out += '\n';
  output_.Commit();
}

void RowTextSink::StoreCatalogRow(int32_t, const ColumnDescriptors&, const RowValues&) { ++catalogRows_; }

void RowTextSink::AppendGridRow(const ColumnDescriptors&, const RowValues& values) {
  if (full()) {
    ++dropped_;
    return;
  }
  std::string& out = output_.text();
  const size_t count = values.size();
  if (format_ == RowFormat::kCsv) {
    for (size_t c = 0; c < count; ++c) {
      if (c > 0) out += ',';
      AppendCsvField(values[c], out);
    }
  } else {
    for (size_t c = 0; c < count; ++c) {
      if (c > 0) out += '\t';
      AppendTsvField(values[c], out);
    }
  }
  out += '\n';
  ++rows_;
  output_.Commit();
}

}  // namespace kelvaro
